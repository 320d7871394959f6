// The control panels as tables. Each panel is a list of rows (a heading, a
// note, or a widget bound to a parameter of the parameter table) that the
// GUI (ui/PanelRows.h) turns into widgets and the tools read for labels.
// Data only: no GUI here.
#pragma once

#include <cstdint>
#include <span>

#include "sphere/GeneratorKind.h"

enum class PanelRowKind {
    Heading, // an empty line, then the text
    Note,    // one line of text
    Slider,  // SliderInt, SliderFloat or SliderFloat3 by the parameter's type
    Checkbox,
    Colour, // ColorEdit3 without alpha
};

// Whether an edit made in the row asks the generator for a rebuild.
enum class RowEdit { Rebuilds, ShaderOnly };

struct PanelRow {
    PanelRowKind kind;
    const char* label;                  // widget label, or the text of a heading or note
    const char* parameter = nullptr;    // member name in the parameter table; null for text rows
    float dragLow = 0.0f;               // slider range (not the clamp range, which the parameter table holds)
    float dragHigh = 0.0f;              // ...
    const char* format = nullptr;       // slider format, "%d" or "%.3f"
    RowEdit edit = RowEdit::ShaderOnly; // what an edit asks for
};

constexpr PanelRow heading(const char* text) {
    return PanelRow{PanelRowKind::Heading, text};
}
constexpr PanelRow note(const char* text) {
    return PanelRow{PanelRowKind::Note, text};
}
constexpr PanelRow slider(const char* label, const char* parameter, float low, float high, const char* format,
                          RowEdit edit) {
    return PanelRow{PanelRowKind::Slider, label, parameter, low, high, format, edit};
}
constexpr PanelRow checkbox(const char* label, const char* parameter, RowEdit edit) {
    return PanelRow{PanelRowKind::Checkbox, label, parameter, 0.0f, 0.0f, nullptr, edit};
}
constexpr PanelRow colour(const char* label, const char* parameter) {
    return PanelRow{PanelRowKind::Colour, label, parameter};
}

// The title of the generator's panel window.
const char* panelTitle(GeneratorKind kind);
// The rows of the generator's panel.
std::span<const PanelRow> panelRows(GeneratorKind kind);
// The label whose width the panel's sliders leave room for.
const char* panelLongestLabel(GeneratorKind kind);

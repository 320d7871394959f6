// The control panels as tables. Each panel is a list of rows (a heading, a
// note, or a widget bound to a parameter of the parameter table) that
// drawPanelRows turns into Dear ImGui widgets. Every widget row's value is
// clamped into the range the parameter table gives it for the generator
// right after its widget, so a typed value can never skip its clamp.
#pragma once

#include <cstdint>
#include <span>

#include "planet/GeneratorKind.h"

class Planet;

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

// The rows of "Planet Controls" (the surface generator's panel).
std::span<const PanelRow> planetPanelRows();
// The rows of "Marching Cubes Controls".
std::span<const PanelRow> marchingCubesPanelRows();

// Draws the rows into the current Dear ImGui window, clamping each widget's
// value after it. True when an edit in a Rebuilds row changed a value; a
// clamp alone never counts. Every row's parameter must be in the parameter
// table and a member of the planet's generator (asserted).
bool drawPanelRows(Planet& planet, std::span<const PanelRow> rows);

// A whole-number row's edited value as an int32: rounded, held to the int32
// range (so a typed value never wraps), 0 for a value that is not a number;
// the row's clamp then brings it into the parameter's range.
int32_t typedWholeNumber(double value);

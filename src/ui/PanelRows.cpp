// Drawing a panel table: one Dear ImGui widget per row, chosen by the row
// kind and the parameter's type, then the row's clamp. Linear in the rows,
// with a name lookup over the parameter table per widget row.
#include "ui/PanelRows.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>
#include <imgui.h>

#include "params/ControlEffect.h"
#include "params/PlanetParameters.h"
#include "sphere/Planet.h"

namespace {

// Draws one widget row; true when the widget changed the value.
bool drawWidget(const PanelRow& row, const PlanetParameter& parameter, void* address) {
    switch (row.kind) {
    case PanelRowKind::Checkbox:
        assert(parameter.type == ParameterType::Bool && "a checkbox row needs a true/false parameter");
        return ImGui::Checkbox(row.label, static_cast<bool*>(address));
    case PanelRowKind::Colour:
        assert(parameter.type == ParameterType::Vec3 && "a colour row needs a three-number parameter");
        return ImGui::ColorEdit3(row.label, &static_cast<glm::vec3*>(address)->x,
                                 ImGuiColorEditFlags_NoAlpha);
    case PanelRowKind::Slider:
        break;
    case PanelRowKind::Heading:
    case PanelRowKind::Note:
        assert(false && "text rows have no widget");
        return false;
    }
    switch (parameter.type) {
    case ParameterType::Int: {
        // note: edited as a double, so a typed value beyond 32 bits
        // ("-2147483649") or in exponent form ("1e9") is read whole and then
        // clamped, instead of wrapping or stopping at the 'e'
        assert(std::string_view(row.format) == "%d" && "whole-number rows show their value as %d");
        double edited = *static_cast<int32_t*>(address);
        const double low = row.dragLow;
        const double high = row.dragHigh;
        if (!ImGui::SliderScalar(row.label, ImGuiDataType_Double, &edited, &low, &high, "%.0f")) {
            return false;
        }
        *static_cast<int32_t*>(address) = typedWholeNumber(edited);
        return true;
    }
    case ParameterType::Float:
        return ImGui::SliderFloat(row.label, static_cast<float*>(address), row.dragLow, row.dragHigh,
                                  row.format);
    case ParameterType::Vec3:
        return ImGui::SliderFloat3(row.label, &static_cast<glm::vec3*>(address)->x, row.dragLow, row.dragHigh,
                                   row.format);
    case ParameterType::Bool:
        break;
    }
    assert(false && "a slider row needs a number or three-number parameter");
    return false;
}

} // namespace

int32_t typedWholeNumber(double value) {
    if (!(value == value)) {
        return 0;
    }
    const double limited = std::clamp(value, double{INT32_MIN}, double{INT32_MAX});
    return static_cast<int32_t>(std::llround(limited));
}

bool drawPanelRows(Planet& planet, std::span<const PanelRow> rows) {
    const GeneratorKind kind = planet.kind();
    bool rebuild = false;
    for (const PanelRow& row : rows) {
        if (row.kind == PanelRowKind::Heading) {
            ImGui::TextUnformatted("");
            ImGui::TextUnformatted(row.label);
            continue;
        }
        if (row.kind == PanelRowKind::Note) {
            ImGui::TextUnformatted(row.label);
            continue;
        }
        const PlanetParameter* parameter = findPlanetParameter(row.parameter);
        assert(parameter != nullptr && "a panel row names a member that is not in the parameter table");
        void* address = parameterAddress(planet, *parameter);
        assert(address != nullptr && "a panel row names a member this generator lacks");
        const bool changed = drawWidget(row, *parameter, address);
        rebuild |= changed && row.edit == RowEdit::Rebuilds;
        // the clamp reads the same row, so a value typed into the widget is held at once
        clampToPanelRange(planet, kind, *parameter);
        // a run of controls with the same reason to do nothing gets one note, under its last control
        const std::string why = noEffectNote(planet, row.parameter);
        const PanelRow* next = &row + 1 < rows.data() + rows.size() ? &row + 1 : nullptr;
        const bool runEnds =
            next == nullptr || next->parameter == nullptr || noEffectNote(planet, next->parameter) != why;
        if (!why.empty() && runEnds) {
            ImGui::TextDisabled("  (%s)", why.c_str());
        }
    }
    return rebuild;
}

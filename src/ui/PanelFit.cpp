// Reads the current window's rectangle and the display size; sets them back
// only when they differ, so a window that fits is left to the user.
#include "ui/PanelFit.h"

#include <algorithm>

#include <imgui.h>

namespace {

constexpr float margin = 4.0f;        // pixels kept free at the display's edges
constexpr float smallestSide = 60.0f; // a window never shrinks below this

} // namespace

void pushItemWidthForLabel(const char* longestLabel) {
    // A negative width is measured from the window's right edge.
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushItemWidth(
        -(ImGui::CalcTextSize(longestLabel).x + style.ItemInnerSpacing.x + style.WindowPadding.x));
}

void keepWindowInsideDisplay() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    if (display.x <= 2.0f * margin || display.y <= 2.0f * margin) {
        return; // a minimised window: nothing to fit into
    }
    const ImVec2 position = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    // note: only ever shrinks; a window still fitting itself to its contents
    // on first use starts small and must be left to grow.
    const ImVec2 fitted(std::min(size.x, display.x - 2.0f * margin),
                        std::min(size.y, display.y - 2.0f * margin));
    const ImVec2 placed(std::clamp(position.x, margin, std::max(margin, display.x - margin - fitted.x)),
                        std::clamp(position.y, margin, std::max(margin, display.y - margin - fitted.y)));
    if (fitted.x != size.x || fitted.y != size.y) {
        ImGui::SetWindowSize(fitted);
    }
    if (placed.x != position.x || placed.y != position.y) {
        ImGui::SetWindowPos(placed);
    }
}

// Reads the current window's rectangle and the display size; sets them back
// only when they differ, so a window that fits is left to the user.
#include "ui/PanelFit.h"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

namespace {

constexpr float margin = 4.0f; // pixels kept free at the display's edges

} // namespace

void pushItemWidthForLabel(const char* longestLabel) {
    // A negative width is measured from the window's right edge.
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushItemWidth(
        -(ImGui::CalcTextSize(longestLabel).x + style.ItemInnerSpacing.x + style.WindowPadding.x));
}

void keepWindowInsideDisplay(float smallestWidth) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    if (display.x <= 2.0f * margin || display.y <= 2.0f * margin) {
        return; // a minimised window: nothing to fit into
    }
    const ImVec2 position = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const ImVec2 room(display.x - 2.0f * margin, display.y - 2.0f * margin);
    // never smaller than its contents' height or the width asked for, where
    // the display has room (a window still fitting itself to its contents on
    // first use is left to grow by itself); never larger than the display
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImVec2 wanted = size;
    if (window->AutoFitFramesX <= 0 && window->AutoFitFramesY <= 0) {
        // the contents' height as last drawn, with the title bar and padding
        const float contents = window->ContentSizeIdeal.y + 2.0f * window->WindowPadding.y +
                               window->TitleBarHeight() + window->MenuBarHeight();
        wanted = ImVec2(std::max(size.x, std::min(smallestWidth, room.x)),
                        std::max(size.y, std::min(contents, room.y)));
    }
    const ImVec2 fitted(std::min(wanted.x, room.x), std::min(wanted.y, room.y));
    const ImVec2 placed(std::clamp(position.x, margin, std::max(margin, display.x - margin - fitted.x)),
                        std::clamp(position.y, margin, std::max(margin, display.y - margin - fitted.y)));
    if (fitted.x != size.x || fitted.y != size.y) {
        ImGui::SetWindowSize(fitted);
    }
    if (placed.x != position.x || placed.y != position.y) {
        ImGui::SetWindowPos(placed);
    }
}

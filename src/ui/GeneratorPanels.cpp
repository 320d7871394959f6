// Both generators' panels share one layout: a window wide enough on first use
// for the longest label, the table's rows, then the frame time.
#include "ui/GeneratorPanels.h"

#include <string>

#include <imgui.h>

#include "params/NoisePrecision.h"
#include "params/PanelTable.h"
#include "sphere/Planet.h"
#include "ui/PanelFit.h"
#include "ui/PanelRows.h"

namespace {

constexpr float panelWidth = 580.0f;

} // namespace

void drawControls(Planet& planet, double frameMilliseconds, double framesPerSecond) {
    const GeneratorKind kind = planet.kind();
    // Wide enough on first use that the longest label is not cut off; the
    // height fits the contents. The user's own layout wins afterwards.
    ImGui::SetNextWindowSize(ImVec2(panelWidth, 0.0f), ImGuiCond_FirstUseEver);
    ImGui::Begin(panelTitle(kind));
    keepWindowInsideDisplay(panelWidth);
    pushItemWidthForLabel(panelLongestLabel(kind));
    planet.regenerate |= drawPanelRows(planet, panelRows(kind));
    if (const std::string warning = noisePrecisionWarning(planet); !warning.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(ImVec4(1.0f, 0.75f, 0.3f, 1.0f), "%s", warning.c_str());
        ImGui::PopTextWrapPos();
    }

    ImGui::Text("Application average %.3f ms/frame (%.1f FPS)", frameMilliseconds, framesPerSecond);
    ImGui::PopItemWidth();
    ImGui::End();
}

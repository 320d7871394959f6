// Both control panels, opened at their default width, show every label
// whole: nothing they draw reaches past the window's inner right edge.
#include <memory>

#include <gtest/gtest.h>

#include "marching/MarchingCubes.h"
#include "support/HeadlessPanel.h"
#include "ui/GeneratorPanels.h"

namespace {

// Each test stores a planet first, because drawPanel dereferences it on every frame, then has
// expectWhole draw that planet's panel and compare the content width ImGui measured with the room
// inside the window.
class PanelWidth : public HeadlessPanel {
protected:
    PanelWidth() : HeadlessPanel(ImVec2(1900.0f, 1000.0f)) {}
    void drawPanel() override { drawControls(*planet); }

    void expectWhole(const char* title) {
        // ImGui sizes a window from contents measured on an earlier frame, so one frame is not
        // enough to settle it.
        for (int frame = 0; frame < 3; ++frame) {
            drawFrame();
        }
        const ImGuiWindow* window = ImGui::FindWindowByName(title);
        ASSERT_NE(window, nullptr) << title;
        // Padding counts on both sides: at 8 pixels, a window 400 wide leaves 384 for its
        // contents.
        const float inner = window->Size.x - 2.0f * ImGui::GetStyle().WindowPadding.x;
        EXPECT_LE(window->ContentSize.x, inner) << title << ": a label runs past the right edge";
    }

    std::unique_ptr<Planet> planet;
};

TEST_F(PanelWidth, marchingCubesLabelsFit) {
    planet = std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
    expectWhole("Marching Cubes Controls");
}

TEST_F(PanelWidth, aPanelShrunkWithTheWindowGrowsBackToItsContents) {
    planet = std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
    expectWhole("Marching Cubes Controls");
    const ImGuiWindow* window = ImGui::FindWindowByName("Marching Cubes Controls");
    // A failed assert inside expectWhole leaves only that helper, so the pointer is checked again
    // here.
    ASSERT_NE(window, nullptr);
    // Copied, because the window is ImGui's live object and its size changes with the frames
    // below.
    const ImVec2 whole = window->Size;
    const float scrollBefore = window->ScrollMax.y;

    // the window shrinks to 50 x 50, then grows back
    ImGui::GetIO().DisplaySize = ImVec2(50.0f, 50.0f);
    for (int frame = 0; frame < 3; ++frame) {
        drawFrame();
    }
    EXPECT_LE(window->Size.x, 50.0f);
    EXPECT_LE(window->Size.y, 50.0f);
    ImGui::GetIO().DisplaySize = ImVec2(1900.0f, 1000.0f);
    expectWhole("Marching Cubes Controls");
    EXPECT_GE(window->Size.x, whole.x) << "the panel grows back to its width";
    EXPECT_GE(window->Size.y, whole.y) << "the panel grows back to its contents";
    EXPECT_LE(window->ScrollMax.y, scrollBefore) << "no more to scroll than before the shrink";
}

TEST_F(PanelWidth, sphereLabelsFit) {
    // A plain Planet makes the same drawControls call open the other panel.
    planet = std::make_unique<Planet>();
    expectWhole("Planet Controls");
}

} // namespace

// The "Marching Cubes Controls" panel driven through headless Dear ImGui
// frames (no window, no GL): colour edits never request a rebuild, and a
// real drag or click on a shaping widget does (the clamps of typed values are
// checked row by row in tests/planet/test_panel_clamps.cpp).
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "marching/MarchingCubes.h"
#include "support/HeadlessPanel.h"
#include "ui/GeneratorPanels.h"

namespace {

class PanelTest : public HeadlessPanel {
protected:
    PanelTest() : HeadlessPanel(ImVec2(1920.0f, 1080.0f)) {}

    void SetUp() override {
        HeadlessPanel::SetUp();
        generator.regenerate = false;
    }

    void drawPanel() override { drawControls(generator); }
    void frame() { drawFrame(); }

    // Where the mouse hovers the widget with this label (or, with part, the
    // sub-widget of that name inside it); (-1, -1) when no row hovers it.
    ImVec2 locate(const char* label, const char* part = nullptr) {
        frame();
        ImVec2 at(-1.0f, -1.0f);
        const bool found = sweepFor("Marching Cubes Controls", itemId("Marching Cubes Controls", label, part),
                                    ImGui::GetStyle().WindowPadding.x + 4.0f, 2.0f, at);
        EXPECT_TRUE(found) << label;
        return at;
    }

    MarchingCubes generator{MarchingCubes::InitialBuild::Deferred};
};

} // namespace

TEST_F(PanelTest, colourEditsNeverRequestARebuild) {
    generator.shoreCol = glm::vec3(0.1f, 0.2f, 0.3f);
    generator.steepCol = glm::vec3(-1.0f, 0.5f, 0.5f);
    frame();
    EXPECT_EQ(generator.shoreCol, glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(generator.steepCol, glm::vec3(0.0f, 0.5f, 0.5f));
    EXPECT_FALSE(generator.regenerate);

    // drag across the red component of "Grass"
    const ImVec2 at = locate("Grass", "##X");
    ASSERT_GE(at.x, 0.0f) << "the Grass colour edit was not found";
    ImGuiIO& io = ImGui::GetIO();
    const glm::vec3 before = generator.grassCol;
    io.MouseDown[0] = true;
    frame();
    io.MousePos = ImVec2(at.x + 200.0f, at.y);
    frame();
    io.MouseDown[0] = false;
    frame();
    EXPECT_NE(generator.grassCol, before) << "the drag did not reach the colour";
    EXPECT_FALSE(generator.regenerate);
}

TEST_F(PanelTest, draggingNoiseScaleToZeroRebuildsAtTheClamp) {
    const ImVec2 at = locate("Noise Scale");
    ASSERT_GE(at.x, 0.0f) << "the Noise Scale slider was not found";
    ImGuiIO& io = ImGui::GetIO();
    io.MouseDown[0] = true;
    frame();
    generator.regenerate = false;
    // far past the slider's left end: the slider reaches 0, the clamp lifts it
    io.MousePos = ImVec2(0.0f, at.y);
    frame();
    EXPECT_EQ(generator.noiseScale, 0.01f);
    EXPECT_TRUE(generator.regenerate);
    io.MouseDown[0] = false;
    frame();
}

TEST_F(PanelTest, clickingEnableCavesRequestsARebuild) {
    const ImVec2 at = locate("Enable Caves");
    ASSERT_GE(at.x, 0.0f) << "the Enable Caves checkbox was not found";
    ImGuiIO& io = ImGui::GetIO();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
    EXPECT_TRUE(generator.enableCaves);
    EXPECT_TRUE(generator.regenerate);
}

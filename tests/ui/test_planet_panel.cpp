// The "Planet Controls" panel, driven through headless Dear ImGui frames (no
// window, no GL): which edits ask for a rebuild (the clamps of typed values
// are checked row by row in test_panel_clamps.cpp).
#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

#include "sphere/Planet.h"
#include "support/HeadlessPanel.h"
#include "ui/GeneratorPanels.h"

namespace {

class HeadlessGui : public HeadlessPanel {
protected:
    Planet planet;

    HeadlessGui() : HeadlessPanel(ImVec2(1900.0f, 2000.0f)) {}

    void SetUp() override {
        HeadlessPanel::SetUp();
        planet.regenerate = false;
        // Two frames let the new window size itself to its contents.
        frame();
        frame();
    }

    void drawPanel() override { drawControls(planet); }

    void frame(ImVec2 mouse = ImVec2(-FLT_MAX, -FLT_MAX), bool mouseDown = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = mouseDown;
        drawFrame();
    }

    static ImGuiID panelItemId(const char* label) { return itemId("Planet Controls", label); }

    bool findWidget(ImGuiID id, ImVec2& at) { return sweepFor("Planet Controls", id, 60.0f, 3.0f, at); }

    // Presses the mouse on the widget, drags it `dragX` to the right, releases.
    void drag(ImVec2 at, float dragX) {
        frame(at, true);
        frame(ImVec2(at.x + dragX * 0.5f, at.y), true);
        frame(ImVec2(at.x + dragX, at.y), true);
        frame(ImVec2(at.x + dragX, at.y), false);
    }
};

} // namespace

TEST_F(HeadlessGui, DefaultsPassThroughUntouched) {
    const Planet defaults;
    frame();
    EXPECT_EQ(planet.meshDetail, defaults.meshDetail);
    EXPECT_EQ(planet.noiseScale, defaults.noiseScale);
    EXPECT_EQ(planet.noiseRoughnessBase, defaults.noiseRoughnessBase);
    EXPECT_EQ(planet.shoreHeight, defaults.shoreHeight);
    EXPECT_EQ(planet.shallowOceanCol, defaults.shallowOceanCol);
    EXPECT_FALSE(planet.regenerate);
}

TEST_F(HeadlessGui, DraggingMeshDetailStopsAtTheSliderEndAndRebuilds) {
    ImVec2 at;
    ASSERT_TRUE(findWidget(panelItemId("Mesh Detail"), at));
    drag(at, 3000.0f);
    EXPECT_EQ(planet.meshDetail, 500);
    EXPECT_TRUE(planet.regenerate);
}

TEST_F(HeadlessGui, ShapingSlidersAskForARebuild) {
    for (const char* label : {"Noise Scale", "Detail Level", "Gain"}) {
        SCOPED_TRACE(label);
        planet.regenerate = false;
        ImVec2 at;
        ASSERT_TRUE(findWidget(panelItemId(label), at));
        drag(at, -3000.0f);
        EXPECT_TRUE(planet.regenerate);
    }
    EXPECT_EQ(planet.noiseScale, 0.01f);
    EXPECT_EQ(planet.detailLevel, 1);
    EXPECT_EQ(planet.gain, 0.0f);
}

TEST_F(HeadlessGui, RadiusAndColouringEditsDoNotRebuild) {
    ImVec2 at;
    ASSERT_TRUE(findWidget(panelItemId("Planet Radius"), at));
    drag(at, 3000.0f);
    EXPECT_EQ(planet.planetRadius, 10.0f);

    ASSERT_TRUE(findWidget(panelItemId("Shore Height"), at));
    drag(at, -3000.0f);
    EXPECT_EQ(planet.shoreHeight, 1.0f);

    // The red channel of a colour edit is a 0..255 drag inside the edit's own id scope.
    const glm::vec3 grass = planet.grassCol;
    ASSERT_TRUE(findWidget(ImHashStr("##X", 0, panelItemId("Grass Colour")), at));
    drag(at, 60.0f);
    EXPECT_GT(planet.grassCol.x, grass.x);
    EXPECT_EQ(planet.grassCol.y, grass.y);

    EXPECT_FALSE(planet.regenerate);
}

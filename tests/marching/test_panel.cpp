// The "Marching Cubes Controls" panel driven through headless Dear ImGui
// frames (no window, no GL): typed values end up inside the clamp ranges
// without a rebuild, colour edits never request one, and a real drag or
// click on a shaping widget does.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "planet/MarchingCubes.h"
#include "support/HeadlessPanel.h"

namespace {

class PanelTest : public HeadlessPanel {
protected:
    PanelTest() : HeadlessPanel(ImVec2(1920.0f, 1080.0f)) {}

    void SetUp() override {
        HeadlessPanel::SetUp();
        generator.regenerate = false;
    }

    void drawPanel() override { generator.drawControls(); }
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

TEST_F(PanelTest, typedValuesAreClampedWithoutARebuild) {
    generator.gridDetail = 1000;
    generator.noiseScale = 0.001f;
    generator.basePlanetNoiseFrequency = 7.0f;
    generator.noiseRoughnessBase = 500.0f;
    generator.noiseRoughnessScalar = 0.5f;
    generator.noiseLayers = 0;
    generator.noisePersistence = 1.5f;
    generator.detailLevel = 11;
    generator.detailPersistence = -0.5f;
    generator.detailLacunarity = 6.0f;
    generator.mountainFrequency = -1.0f;
    generator.mountainHeight = 80.0f;
    generator.baseHeight = -3.0f;
    generator.mountainRoughness = 5.0f;
    generator.caveMultiplier = 25.0f;
    generator.caveMaskMultiplier = 25.0f;
    generator.caveMaskCount = 0;
    generator.grassCol = glm::vec3(-0.5f, 0.7f, 300.0f);
    generator.noiseOffset = glm::vec3(50.0f);
    generator.maskOffset = glm::vec3(-20000.0f);
    generator.power = 20.0f; // no widget here: not clamped
    frame();

    EXPECT_EQ(generator.gridDetail, 600);
    EXPECT_EQ(generator.noiseScale, 0.01f);
    EXPECT_EQ(generator.basePlanetNoiseFrequency, 3.0f);
    EXPECT_EQ(generator.noiseRoughnessBase, 400.0f);
    EXPECT_EQ(generator.noiseRoughnessScalar, 1.0f);
    EXPECT_EQ(generator.noiseLayers, 1);
    EXPECT_EQ(generator.noisePersistence, 1.0f);
    EXPECT_EQ(generator.detailLevel, 10);
    EXPECT_EQ(generator.detailPersistence, 0.0f);
    EXPECT_EQ(generator.detailLacunarity, 5.0f);
    EXPECT_EQ(generator.mountainFrequency, 0.0f);
    EXPECT_EQ(generator.mountainHeight, 50.0f);
    EXPECT_EQ(generator.baseHeight, -2.0f);
    EXPECT_EQ(generator.mountainRoughness, 4.0f);
    EXPECT_EQ(generator.caveMultiplier, 20.0f);
    EXPECT_EQ(generator.caveMaskMultiplier, 20.0f);
    EXPECT_EQ(generator.caveMaskCount, 1);
    EXPECT_EQ(generator.grassCol, glm::vec3(0.0f, 0.7f, 255.0f));
    EXPECT_EQ(generator.noiseOffset, glm::vec3(50.0f));
    EXPECT_EQ(generator.maskOffset, glm::vec3(-20000.0f));
    EXPECT_EQ(generator.power, 20.0f);
    EXPECT_FALSE(generator.regenerate) << "a clamp alone must not request a rebuild";

    // the low ends, and the one field with no lower bound
    generator.gridDetail = 10;
    generator.caveMaskMultiplier = -5.0f;
    generator.noiseScale = 0.5f;
    frame();
    EXPECT_EQ(generator.gridDetail, 50);
    EXPECT_EQ(generator.caveMaskMultiplier, -5.0f);
    EXPECT_EQ(generator.noiseScale, 0.2f);
    EXPECT_FALSE(generator.regenerate);
}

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

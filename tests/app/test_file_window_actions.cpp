// The File window's actions without a window: they report in the window and
// on standard output, and a bad preset leaves the planet as it was.
#include <gtest/gtest.h>

#include "app/FileWindow.h"
#include "exchange/ExportMesh.h"
#include "exchange/PlanetPreset.h"
#include "planet/MarchingCubes.h"
#include "support/MeshFileReaders.h"
#include "support/ScratchFolder.h"

using namespace testsupport;

TEST(FileWindowActions, PresetRoundTripRebuildsWithTheSavedValues) {
    ScratchFolder scratch;
    const std::string file = (scratch / "saved.json").string();
    FileWindow window;
    MarchingCubes source(MarchingCubes::InitialBuild::Deferred);
    source.gridDetail = 77;
    source.enableCaves = true;
    source.shoreCol = glm::vec3(0.25f, 0.5f, 0.75f);
    ASSERT_TRUE(window.savePreset(source, file)) << window.message;
    EXPECT_FALSE(window.messageIsError);

    MarchingCubes target(MarchingCubes::InitialBuild::Deferred);
    target.regenerate = false;
    ASSERT_TRUE(window.loadPreset(target, file)) << window.message;
    EXPECT_TRUE(target.regenerate);
    EXPECT_EQ(target.gridDetail, 77);
    EXPECT_TRUE(target.enableCaves);
    EXPECT_EQ(target.shoreCol, glm::vec3(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(presetText(captureSettings(target)), presetText(captureSettings(source)));
}

TEST(FileWindowActions, BadPresetsLeaveThePlanetAsItWas) {
    ScratchFolder scratch;
    const std::vector<std::pair<std::string, std::string>> presets = {
        {R"({"version": 1, "gridDetail": 80, "noiseScale": 9})", "noiseScale = 9 is outside"},
        {R"({"version": 1, "generator": "sphere", "meshDetail": 20})",
         "the preset is for the sphere generator"},
        {R"({"version": 1, "gridDetail": 80, )", "not valid JSON"},
    };
    for (const auto& [text, message] : presets) {
        writeText(scratch / "bad.json", text);
        FileWindow window;
        MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
        planet.regenerate = false;
        const std::string before = presetText(captureSettings(planet));
        testing::internal::CaptureStdout();
        EXPECT_FALSE(window.loadPreset(planet, (scratch / "bad.json").string()));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(window.messageIsError);
        EXPECT_NE(window.message.find(message), std::string::npos) << window.message;
        EXPECT_NE(printed.find(message), std::string::npos) << printed;
        EXPECT_FALSE(planet.regenerate);
        EXPECT_EQ(presetText(captureSettings(planet)), before);
    }
}

TEST(FileWindowActions, ExportAndScreenshotCheckTheExtension) {
    ScratchFolder scratch;
    FileWindow window;
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    planet.gridDetail = 50;
    planet.update();
    EXPECT_FALSE(window.exportMesh(planet, (scratch / "planet.stl").string()));
    EXPECT_NE(window.message.find("must end in .glb, .obj or .ply"), std::string::npos);
    ASSERT_TRUE(window.exportMesh(planet, (scratch / "planet.obj").string())) << window.message;
    // The cleaned export mesh, not the generator's arrays.
    const ExportMesh exported = prepareExport(planet, ExportOptions{});
    const MeshCounts counts = readObj(scratch / "planet.obj");
    EXPECT_EQ(counts.vertices, exported.positions.size());
    EXPECT_EQ(counts.triangles, exported.indices.size() / 3);
    window.lodLevels = 3;
    ASSERT_TRUE(window.exportMesh(planet, (scratch / "planet.glb").string())) << window.message;
    EXPECT_NE(window.message.find("with 2 coarser levels"), std::string::npos) << window.message;

    EXPECT_FALSE(window.exportHeightmap(planet, (scratch / "height.tif").string()));
    EXPECT_NE(window.message.find("must end in .png"), std::string::npos);
    ASSERT_TRUE(window.exportHeightmap(planet, (scratch / "height.png").string())) << window.message;
    EXPECT_TRUE(fs::exists(scratch / "height.png"));
    EXPECT_TRUE(fs::exists(scratch / "height.json"));

    EXPECT_FALSE(window.requestScreenshot((scratch / "shot.jpg").string()));
    EXPECT_TRUE(window.pendingScreenshot.empty());
    EXPECT_TRUE(window.requestScreenshot((scratch / "shot.png").string()));
    EXPECT_EQ(window.pendingScreenshot, (scratch / "shot.png").string());
}

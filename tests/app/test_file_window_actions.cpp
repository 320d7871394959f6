// The File window's actions without a window: they report in the window and
// on standard output, and a bad preset leaves the planet as it was.
#include <cmath>
#include <limits>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/FileWindow.h"
#include "exchange/ExportMesh.h"
#include "exchange/LodFiles.h"
#include "exchange/PlanetPreset.h"
#include "marching/MarchingCubes.h"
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
    // Cleared first, so that the true checked after the load can only come from loadPreset.
    target.regenerate = false;
    ASSERT_TRUE(window.loadPreset(target, file)) << window.message;
    EXPECT_TRUE(target.regenerate);
    EXPECT_EQ(target.gridDetail, 77);
    EXPECT_TRUE(target.enableCaves);
    EXPECT_EQ(target.shoreCol, glm::vec3(0.25f, 0.5f, 0.75f));
    // Comparing the whole preset texts also covers the settings that are not checked by name
    // above.
    EXPECT_EQ(presetText(captureSettings(target)), presetText(captureSettings(source)));
}

TEST(FileWindowActions, BadPresetsLeaveThePlanetAsItWas) {
    ScratchFolder scratch;
    // Each row pairs an input with a fragment its message must contain. In the first row
    // gridDetail is acceptable and only noiseScale is out of range: a loader that applied keys as
    // it read them would leave 80 behind, and the comparison with the earlier settings would show
    // it.
    const std::vector<std::pair<std::string, std::string>> presets = {
        {R"({"version": 1, "gridDetail": 80, "noiseScale": 9})", "noiseScale = 9 is outside"},
        {R"({"version": 1, "generator": "sphere", "meshDetail": 20})",
         "the preset is for the sphere generator"},
        {R"({"version": 1, "gridDetail": 80, )", "not valid JSON"},
        {std::string(100000, '[') + std::string(100000, ']'), "must be a JSON object"},
        {R"({"version": 1, "a": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
         "nested deeper than"},
        {R"({"version": 1, ")" + std::string(20000, 'k') + R"(": 1})", "... (20000 bytes)"},
        {R"({"version": 1, "gridDetail": 80, "gridDetail": 600})", "duplicate key \"gridDetail\""},
        {"PATH:fifo", "a FIFO, not a regular file"},
        {"PATH:folder", "a directory, not a regular file"},
        {"PATH:/dev/zero", "a character device, not a regular file"},
        {"PATH:", "cannot open the preset file"},
    };
    // A plain open of a FIFO for reading blocks until a writer appears, and /dev/zero never
    // reaches an end. The loader therefore has to look at the kind of file before reading, or this
    // test would hang rather than fail.
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
    fs::create_directory(scratch / "folder");
    for (const auto& [text, message] : presets) {
        // "PATH:name" loads that path (in the scratch folder unless absolute) instead of a file's text.
        std::string path = (scratch / "bad.json").string();
        // A prefix test: "PATH:fifo" becomes the scratch folder's fifo, "PATH:/dev/zero" stays as
        // it is, and "PATH:" alone gives the empty path.
        if (text.rfind("PATH:", 0) == 0) {
            const std::string name = text.substr(5);
            // empty() has to be asked first, since front() on an empty string is undefined.
            path = name.empty() || name.front() == '/' ? name : (scratch / name).string();
        } else {
            writeText(scratch / "bad.json", text);
        }
        // A new window and planet for each row, so no message or setting carries over from the row
        // before.
        FileWindow window;
        MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
        planet.regenerate = false;
        const std::string before = presetText(captureSettings(planet));
        // The capture spans just the load and ends at GetCapturedStdout. The checks in between are
        // EXPECTs because a failing ASSERT would return with standard output still captured.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(window.loadPreset(planet, path));
        // The limit matters for the row with the 20000-byte key: the message has to shorten the
        // key and give its length instead of quoting it whole.
        EXPECT_LT(window.message.size(), 400u) << "one line of the window holds the message";
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(window.messageIsError);
        EXPECT_NE(window.message.find(message), std::string::npos) << window.message;
        EXPECT_NE(printed.find(message), std::string::npos) << printed;
        // A refused preset must not start a rebuild either, so the flag stays as it was set before
        // the load.
        EXPECT_FALSE(planet.regenerate);
        EXPECT_EQ(presetText(captureSettings(planet)), before);
    }
}

// A value the window holds but no preset may (JSON has no infinity) is
// refused on save with a message, and nothing is written.
TEST(FileWindowActions, SaveRefusesValuesThatCouldNotBeLoadedAgain) {
    ScratchFolder scratch;
    FileWindow window;
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    planet.noiseOffset.x = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(window.savePreset(planet, (scratch / "p.json").string()));
    EXPECT_TRUE(window.messageIsError);
    EXPECT_NE(window.message.find("noiseOffset must be finite"), std::string::npos) << window.message;
    // Back to a finite value, so that power is the one bad setting left and the next message must
    // be about it.
    planet.noiseOffset.x = 0.0f;
    planet.power = -20.0f;
    EXPECT_FALSE(window.savePreset(planet, (scratch / "p.json").string()));
    EXPECT_NE(window.message.find("power = -20 is outside"), std::string::npos) << window.message;
    // Checked after both refusals, and over the whole folder, so a partly written file under
    // another name would be noticed too.
    EXPECT_TRUE(scratch.entries().empty());

    EXPECT_FALSE(window.savePreset(planet, ""));
    EXPECT_FALSE(window.exportMesh(planet, ""));
    // This reads the message of exportMesh, the later of the two calls.
    EXPECT_NE(window.message.find("empty"), std::string::npos) << window.message;
}

TEST(FileWindowActions, ExportAndScreenshotCheckTheExtension) {
    ScratchFolder scratch;
    FileWindow window;
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    planet.gridDetail = 50;
    // The deferred constructor leaves the mesh unbuilt, so update() has to run before there is a
    // surface to export.
    planet.update();
    EXPECT_FALSE(window.exportMesh(planet, (scratch / "planet.stl").string()));
    EXPECT_NE(window.message.find("must end in .glb, .obj or .ply"), std::string::npos);
    ASSERT_TRUE(window.exportMesh(planet, (scratch / "planet.obj").string())) << window.message;
    // The cleaned export mesh, not the generator's arrays.
    const ExportMesh exported = prepareExport(planet, ExportOptions{});
    // The file is read back and compared with a second prepareExport of the same planet under
    // default options; three indices make one triangle.
    const MeshCounts counts = readObj(scratch / "planet.obj");
    EXPECT_EQ(counts.vertices, exported.positions.size());
    EXPECT_EQ(counts.triangles, exported.indices.size() / 3);
    // levels for every format, beside the file, as the bake tool writes them
    window.lodLevels = 3;
    // lodLevels counts the named file as well: 3 means the full mesh plus levels 1 and 2. Hence
    // the message speaks of 2 coarser levels, the file for level 2 must exist and the one for
    // level 3 must not.
    for (const char* name : {"planet.glb", "planet.ply", "planet.obj"}) {
        ASSERT_TRUE(window.exportMesh(planet, (scratch / name).string())) << window.message;
        EXPECT_NE(window.message.find("and 2 coarser levels beside it: " +
                                      lodFilePath((scratch / name).string(), 1)),
                  std::string::npos)
            << window.message;
        EXPECT_TRUE(fs::exists(lodFilePath((scratch / name).string(), 2))) << name;
        EXPECT_FALSE(fs::exists(lodFilePath((scratch / name).string(), 3))) << name;
    }
    // coarserLevels begins with level 1, so the file of level 2 corresponds to index 1. Matching
    // triangle counts show that the file holds that level's mesh and not another's.
    EXPECT_EQ(readObj(lodFilePath((scratch / "planet.obj").string(), 2)).triangles,
              prepareExport(planet, ExportOptions{false, 3}).coarserLevels[1].indices.size() / 3);

    EXPECT_FALSE(window.exportHeightmap(planet, (scratch / "height.tif").string()));
    EXPECT_NE(window.message.find("must end in .png"), std::string::npos);
    ASSERT_TRUE(window.exportHeightmap(planet, (scratch / "height.png").string())) << window.message;
    EXPECT_TRUE(fs::exists(scratch / "height.png"));
    // The heightmap export writes two files: the .json takes the picture's name with the extension
    // changed.
    EXPECT_TRUE(fs::exists(scratch / "height.json"));

    EXPECT_FALSE(window.requestScreenshot((scratch / "shot.jpg").string()));
    // A refused request must leave nothing pending; an accepted one is kept as its path in
    // pendingScreenshot, which is what the last check compares.
    EXPECT_TRUE(window.pendingScreenshot.empty());
    EXPECT_TRUE(window.requestScreenshot((scratch / "shot.png").string()));
    EXPECT_EQ(window.pendingScreenshot, (scratch / "shot.png").string());
}

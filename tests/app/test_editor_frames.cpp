// The editor's rules in headless GUI frames: keys typed into a field stay in
// the field, Escape there leaves the field and not the program, a value that
// ends where the last build was starts no rebuild, and undo / redo walk back
// and forth over a mixed run of edits to the exact parameter sets.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "EditorFrames.h"
#include "params/ParameterSets.h"
#include "params/Seed.h"
#include "support/ScratchFolder.h"

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Editor = EditorFrames;

TEST_F(Editor, keysTypedIntoAFocusedFieldMoveNothing) {
    ASSERT_TRUE(hover("File", "Path"));
    click();
    ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "the path field did not take the keyboard";

    // every movement key held while typing
    keys.w = keys.a = keys.x = keys.c = keys.r = true;
    type("wax.json");
    keys = HeldKeys{};
    EXPECT_EQ(shown.position, glm::vec3(0.0f));
    EXPECT_EQ(shown.rotation, glm::vec3(0.0f));
    EXPECT_NE(std::string(fileWindow.path).find("wax.json"), std::string::npos) << fileWindow.path;

    // Once the field is left the same keys move the planet again.
    pressKey(keyEnter);
    keys.w = true;
    drawFrame();
    EXPECT_LT(shown.position.z, 0.0f);
    EXPECT_EQ(builds, 0) << "typing a path must not rebuild the planet";
}

TEST_F(Editor, escapeInAFieldLeavesTheFieldAndKeepsRunning) {
    ASSERT_TRUE(hover("File", "Path"));
    click();
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);

    // Escape held over several frames: the first leaves the field, none quits.
    ImGui::GetIO().KeysDown[keyEscape] = true;
    keys.escape = true;
    for (int frame = 0; frame < 4; ++frame) {
        drawFrame();
        EXPECT_FALSE(commands.quit) << "frame " << frame;
    }
    EXPECT_FALSE(ImGui::GetIO().WantTextInput) << "Escape did not leave the field";
    ImGui::GetIO().KeysDown[keyEscape] = false;
    keys.escape = false;
    drawFrame();

    // A new press outside any field quits.
    keys.escape = true;
    drawFrame();
    EXPECT_TRUE(commands.quit);
}

TEST_F(Editor, typingANoiseScaleRebuildsOnlyForNewValues) {
    // "0" reads as 0 every frame and the clamp lifts it to 0.01 every frame:
    // one build for 0.01, however many frames the field shows "0".
    ASSERT_TRUE(hover("Marching Cubes Controls", "Noise Scale"));
    click(true);
    type("0");
    for (int frame = 0; frame < 10; ++frame) {
        drawFrame();
    }
    EXPECT_EQ(generator.noiseScale, 0.01f);
    EXPECT_EQ(builds, 1);
    type(".15");
    pressKey(keyEnter);
    EXPECT_EQ(generator.noiseScale, 0.15f);
    std::printf("typing \"0.15\" into Noise Scale started %d rebuilds\n", builds);
    EXPECT_EQ(builds, 3) << "0.01, 0.1 and 0.15";

    // Entering the value the planet was built with, or one the clamp pulls
    // back to it, starts nothing.
    builds = 0;
    typeIntoSlider("Noise Scale", "0.15");
    typeIntoSlider("Noise Scale", "0.9");
    EXPECT_EQ(generator.noiseScale, 0.2f);
    EXPECT_EQ(builds, 1);
    typeIntoSlider("Noise Scale", "5");
    EXPECT_EQ(builds, 1);
    // a colour edit reaches the shader only
    generator.grassCol = glm::vec3(0.5f);
    drawFrame();
    EXPECT_EQ(builds, 1);
}

TEST_F(Editor, undoAndRedoWalkAMixedRunOfEditsExactly) {
    std::vector<PlanetSettings> steps{captureSettings(generator)};
    const auto step = [&] { steps.push_back(captureSettings(generator)); };

    // 1: a drag over several frames is one step
    ASSERT_TRUE(hover("Marching Cubes Controls", "Noise Persistence"));
    ImGuiIO& io = ImGui::GetIO();
    io.MouseDown[0] = true;
    for (int frame = 0; frame < 6; ++frame) {
        io.MousePos.x += 25.0f;
        drawFrame();
    }
    io.MouseDown[0] = false;
    drawFrame();
    ASSERT_NE(generator.noisePersistence, 0.5f) << "the drag did not reach the slider";
    step();
    // 2: a typed value
    typeIntoSlider("Noise Layers", "3");
    ASSERT_EQ(generator.noiseLayers, 3);
    step();
    // 3: a preset: the keys it names, defaults for the rest
    const std::string preset = testing::TempDir() + "editor-undo.json";
    std::ofstream(preset)
        << R"({"version": 1, "generator": "marching-cubes", "gridDetail": 80, "enableCaves": true})";
    ASSERT_TRUE(fileWindow.loadPreset(generator, preset)) << fileWindow.message;
    drawFrame();
    EXPECT_EQ(generator.gridDetail, 80);
    EXPECT_EQ(generator.noiseLayers, 8) << "a key the preset leaves out takes its default";
    step();
    // 4: a random seed
    ASSERT_TRUE(hover("Editor", "Random", 200.0f));
    click();
    ASSERT_TRUE(session.showsSeed(generator));
    EXPECT_EQ(generator.maskOffset, offsetsForSeed(session.seed).maskOffset);
    step();
    // 5: reset to defaults
    ASSERT_TRUE(hover("Editor", "Reset to defaults", 420.0f));
    click();
    EXPECT_TRUE(sameValues(captureSettings(generator), defaultSettings(GeneratorKind::MarchingCubes)));
    step();

    ASSERT_EQ(session.history.size(), steps.size()) << "each edit must be exactly one undo step";
    for (size_t i = steps.size() - 1; i > 0; --i) {
        ASSERT_TRUE(session.undo(generator));
        drawFrame();
        EXPECT_TRUE(sameValues(captureSettings(generator), steps[i - 1])) << "undo to step " << i - 1;
    }
    EXPECT_FALSE(session.undo(generator));
    // ctrl+Z is undo, never "up"; ctrl+Y redo
    keys.ctrl = keys.y = true;
    drawFrame();
    keys = HeldKeys{};
    drawFrame();
    EXPECT_TRUE(sameValues(captureSettings(generator), steps[1]));
    EXPECT_EQ(shown.position, glm::vec3(0.0f));
    for (size_t i = 2; i < steps.size(); ++i) {
        ASSERT_TRUE(session.redo(generator));
        drawFrame();
        EXPECT_TRUE(sameValues(captureSettings(generator), steps[i])) << "redo to step " << i;
    }
    keys.ctrl = keys.z = true;
    drawFrame();
    EXPECT_EQ(shown.position, glm::vec3(0.0f)) << "ctrl+Z moved the planet";
    EXPECT_TRUE(sameValues(captureSettings(generator), steps[steps.size() - 2]));
}

TEST_F(Editor, windowsStayInsideAShrunkenFramebuffer) {
    drawFrame();
    ImGui::GetIO().DisplaySize = ImVec2(1200.0f, 700.0f);
    drawFrame();
    drawFrame();
    for (const char* name : {"Marching Cubes Controls", "File", "Editor"}) {
        const ImGuiWindow* window = ImGui::FindWindowByName(name);
        ASSERT_NE(window, nullptr) << name;
        EXPECT_GE(window->Pos.x, 0.0f) << name;
        EXPECT_GE(window->Pos.y, 0.0f) << name;
        EXPECT_LE(window->Pos.x + window->Size.x, 1200.0f) << name;
        EXPECT_LE(window->Pos.y + window->Size.y, 700.0f) << name;
    }
}

// A button that would replace an existing file asks first; only "Replace" writes.
TEST_F(Editor, savingOverAnExistingFileAsksBeforeReplacingIt) {
    testsupport::ScratchFolder scratch;
    const std::string file = (scratch / "kept.json").string();
    std::ofstream(file) << "precious";
    const size_t length = file.copy(fileWindow.path, sizeof(fileWindow.path) - 1);
    fileWindow.path[length] = '\0';

    ASSERT_TRUE(hover("File", "Save preset"));
    click();
    EXPECT_NE(fileWindow.replaceQuestion.find("exists. Replace it?"), std::string::npos);
    EXPECT_EQ(fileText(file), "precious") << "nothing is written before the answer";

    ASSERT_TRUE(hover("File", "Cancel", 100.0f));
    click();
    EXPECT_TRUE(fileWindow.replaceQuestion.empty());
    EXPECT_EQ(fileText(file), "precious");

    ASSERT_TRUE(hover("File", "Save preset"));
    click();
    ASSERT_TRUE(hover("File", "Replace"));
    click();
    EXPECT_TRUE(fileWindow.replaceQuestion.empty());
    EXPECT_NE(fileText(file).find("\"generator\""), std::string::npos) << "Replace writes the preset";
}

} // namespace

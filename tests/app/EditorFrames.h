// Headless frames of the app's editor: the marching-cubes panel, the File
// window and the Editor window drawn together, with the app's per-frame
// rules (key routing, window layout, editor requests, undo recording, the
// rebuild gate) applied exactly as the frame loop applies them. A "build" only records
// that the gate let one through; no mesh is made.
#pragma once

#include <string>

#include <imgui.h>

#include "app/EditSession.h"
#include "app/EditorWindow.h"
#include "app/FileWindow.h"
#include "app/InputRouting.h"
#include "app/WindowArrangement.h"
#include "marching/MarchingCubes.h"
#include "params/PanelTable.h"
#include "render/Mesh.h"
#include "support/HeadlessPanel.h"
#include "ui/GeneratorPanels.h"

class EditorFrames : public HeadlessPanel {
protected:
    EditorFrames() : HeadlessPanel(ImVec2(1900.0f, 1000.0f)) {}

    // GLFW's codes, as the GLFW back end maps them.
    static constexpr int keyEscape = 256;
    static constexpr int keyEnter = 257;

    void SetUp() override {
        HeadlessPanel::SetUp();
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Escape] = keyEscape;
        io.KeyMap[ImGuiKey_Enter] = keyEnter;
        // the constructor's build, as the app has it at start-up
        generator.regenerate = false;
        session.builtFor(generator);
        session.history.record(captureSettings(generator));
    }

    void drawPanel() override {
        const bool keyboardAtStart = guiHasKeyboard();
        drawControls(generator);
        arrangeEditorAndFile(arranger, panelTitle(GeneratorKind::MarchingCubes), editor, fileWindow);
        fileWindow.draw(generator);
        EditorStatus status;
        status.canUndo = session.history.canUndo();
        status.canRedo = session.history.canRedo();
        status.seedShown = session.showsSeed(generator);
        status.seedEverApplied = session.seedApplied;
        status.seed = session.seed;
        const EditorActions actions = editor.draw(status);
        commands = router.route(keys, keyboardAtStart || guiHasKeyboard());
        if (commands.move) {
            applyMovementKeys(keys, movementTimeStep(frameSeconds), shown.position, shown.rotation);
        }
        session.applyRequests(actions, commands.undo, commands.redo, generator);
        session.endOfFrame(generator, ImGui::IsAnyItemActive());
        if (generator.regenerate) {
            ++builds;
            session.builtFor(generator);
            generator.regenerate = false;
        }
    }

    static bool guiHasKeyboard() {
        const ImGuiIO& io = ImGui::GetIO();
        return io.WantCaptureKeyboard || io.WantTextInput;
    }

    // Clicks where the mouse is: one frame down, one frame up.
    void click(bool withCtrl = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = withCtrl;
        io.MouseDown[0] = true;
        drawFrame();
        io.MouseDown[0] = false;
        drawFrame();
        io.KeyCtrl = false;
    }

    // Moves the mouse onto a widget of a window; fails the test when absent.
    bool hover(const char* window, const char* label, float xOffset = 40.0f) {
        drawFrame();
        ImVec2 at;
        const bool found = sweepFor(window, itemId(window, label), xOffset, 2.0f, at);
        EXPECT_TRUE(found) << label << " in " << window;
        return found;
    }

    // Types text into the focused field, one character per frame.
    void type(const std::string& text) {
        for (char c : text) {
            ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
            drawFrame();
        }
    }

    void pressKey(int key) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[key] = true;
        drawFrame();
        io.KeysDown[key] = false;
        drawFrame();
    }

    // ctrl+click on a slider of the marching-cubes panel, the whole text in
    // one frame (as pasted), Enter.
    void typeIntoSlider(const char* label, const std::string& text) {
        ASSERT_TRUE(hover("Marching Cubes Controls", label));
        click(true);
        ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
        drawFrame();
        pressKey(keyEnter);
    }

    MarchingCubes generator{MarchingCubes::InitialBuild::Deferred};
    Mesh shown; // where the window shows the planet (no GL objects without a context)
    FileWindow fileWindow;
    EditorWindow editor;
    WindowArranger arranger;
    EditSession session;
    KeyRouter router;
    HeldKeys keys;        // held by the scripted user
    KeyCommands commands; // what the last frame's keys did
    float frameSeconds = 1.0f / 60.0f;
    int builds = 0; // frames the gate let a rebuild through
};

// The Editor window's widgets, top to bottom; each button sets one action.
#include "app/EditorWindow.h"

#include <random>

#include <imgui.h>

#include "planet/PanelFit.h"

namespace {

constexpr float left = 650.0f; // right of the generator's panel

// A disabled-looking button that reports no click when not enabled.
bool buttonIf(bool enabled, const char* label) {
    if (!enabled) {
        ImGui::BeginDisabled();
    }
    const bool clicked = ImGui::Button(label);
    if (!enabled) {
        ImGui::EndDisabled();
    }
    return clicked && enabled;
}

} // namespace

EditorActions EditorWindow::draw(const EditorStatus& status) {
    EditorActions actions;
    // A short strip at the top, between the generator's panel and the File
    // window, clear of the planet, until the user moves it.
    ImGui::SetNextWindowPos(ImVec2(left, 10.0f), ImGuiCond_FirstUseEver);
    // Its height follows its rows (the sphere's erosion row comes and goes).
    ImGui::Begin("Editor", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    keepWindowInsideDisplay();

    int generator = status.generator == GeneratorKind::MarchingCubes ? 0 : 1;
    const bool pickedMarching = ImGui::RadioButton("Marching cubes", &generator, 0);
    ImGui::SameLine();
    const bool pickedSphere = ImGui::RadioButton("Eroded sphere", &generator, 1);
    if (pickedMarching || pickedSphere) {
        actions.generator = generator == 0 ? GeneratorKind::MarchingCubes : GeneratorKind::Sphere;
        actions.switchGenerator = actions.generator != status.generator;
    }
    ImGui::SameLine(0.0f, 30.0f);
    actions.undo = buttonIf(status.canUndo, "Undo");
    ImGui::SameLine();
    actions.redo = buttonIf(status.canRedo, "Redo");
    ImGui::SameLine();
    actions.resetToDefaults = ImGui::Button("Reset to defaults");
    ImGui::SameLine();
    actions.resetView = ImGui::Button("Reset view");

    // A typed seed applies when the field is left (Enter or a click
    // elsewhere), so the digits typed on the way build nothing.
    ImGui::SetNextItemWidth(140.0f);
    ImGui::InputScalar("Seed", ImGuiDataType_U32, &seed);
    actions.applySeed = ImGui::IsItemDeactivatedAfterEdit();
    ImGui::SameLine();
    if (ImGui::Button("Random")) {
        seed = std::random_device{}();
        actions.applySeed = true;
    }
    ImGui::SameLine(0.0f, 30.0f);
    ImGui::TextDisabled("Keys (?)");
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("Outside text fields:\n"
                          "W/S A/D X/Z  move the planet\n"
                          "Q/E C/V R/F  turn it\n"
                          "Home         reset the view\n"
                          "ctrl+Z       undo\n"
                          "ctrl+Y, ctrl+shift+Z  redo\n"
                          "Escape       quit (in a field: leave the field)");
    }

    if (status.generator == GeneratorKind::Sphere) {
        // The buttons lead the row so they stay put while the count grows.
        if (status.erosionPaused) {
            actions.resumeErosion = ImGui::Button("Resume");
        } else {
            actions.pauseErosion = ImGui::Button("Pause");
        }
        ImGui::SameLine();
        actions.restartErosion = ImGui::Button("Restart erosion");
        ImGui::SameLine();
        const float share = status.dropletBudget > 0 ? static_cast<float>(status.dropletsDone) /
                                                           static_cast<float>(status.dropletBudget)
                                                     : 1.0f;
        ImGui::ProgressBar(share, ImVec2(160.0f, 0.0f));
        ImGui::SameLine();
        ImGui::Text("Erosion: %d / %d droplets%s", status.dropletsDone, status.dropletBudget,
                    status.erosionHalted ? " (halted)" : (status.erosionPaused ? " (paused)" : ""));
    }
    ImGui::End();
    return actions;
}

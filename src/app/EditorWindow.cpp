// The Editor window's widgets, top to bottom; each button sets one action.
#include "app/EditorWindow.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <random>

#include <imgui.h>
#include <imgui_internal.h>

#include "params/Seed.h"
#include "ui/PanelFit.h"

namespace {

constexpr float groupSpacing = 30.0f; // between groups of widgets on a row
constexpr float seedWidth = 140.0f;   // the Seed field

// Places a row's widgets left to right and starts a new line where the next
// one would pass the right limit; also sums the row's width on one line.
class RowFlow {
public:
    explicit RowFlow(float rightLimit) : limit(rightLimit) {}
    // Call before each widget with its width and the spacing before it (negative: the style's).
    void next(float width, float spacing = -1.0f) {
        if (!started) {
            started = true;
            oneLine = width;
            return;
        }
        const float gap = spacing >= 0.0f ? spacing : ImGui::GetStyle().ItemSpacing.x;
        oneLine += gap + width;
        if (ImGui::GetItemRectMax().x + gap + width <= limit) {
            ImGui::SameLine(0.0f, gap);
        }
    }
    float oneLine = 0.0f; // the row's width if nothing wrapped

private:
    float limit;
    bool started = false;
};

float buttonWidth(const char* label) {
    return ImGui::CalcTextSize(label).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

float radioWidth(const char* label) {
    return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(label).x;
}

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
    // window, clear of the planet; the app places it (see WindowLayout.h).
    if (placement.moveNow) {
        ImGui::SetNextWindowPos(ImVec2(placement.rect.x, placement.rect.y), ImGuiCond_Always);
        placement.moveNow = false;
    } else if (!placement.placed) {
        ImGui::SetNextWindowPos(ImVec2(650.0f, layoutEdge), ImGuiCond_FirstUseEver);
    }
    // Its height follows its rows (the sphere's erosion row comes and goes);
    // its width too, up to what the app allows, where the rows wrap.
    const float maxWidth = placement.placed ? placement.rect.width : FLT_MAX;
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(maxWidth, FLT_MAX));
    ImGui::Begin("Editor", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    keepWindowInsideDisplay();
    const float padding = ImGui::GetStyle().WindowPadding.x;
    const float rightLimit = placement.placed ? ImGui::GetWindowPos().x + maxWidth - padding : FLT_MAX;

    RowFlow choices(rightLimit);
    int generator = status.generator == GeneratorKind::MarchingCubes ? 0 : 1;
    choices.next(radioWidth("Marching cubes"));
    const bool pickedMarching = ImGui::RadioButton("Marching cubes", &generator, 0);
    choices.next(radioWidth("Eroded sphere"));
    const bool pickedSphere = ImGui::RadioButton("Eroded sphere", &generator, 1);
    if (pickedMarching || pickedSphere) {
        actions.generator = generator == 0 ? GeneratorKind::MarchingCubes : GeneratorKind::Sphere;
        actions.switchGenerator = actions.generator != status.generator;
    }
    choices.next(buttonWidth("Undo"), groupSpacing);
    actions.undo = buttonIf(status.canUndo, "Undo");
    choices.next(buttonWidth("Redo"));
    actions.redo = buttonIf(status.canRedo, "Redo");
    choices.next(buttonWidth("Reset to defaults"));
    actions.resetToDefaults = ImGui::Button("Reset to defaults");
    choices.next(buttonWidth("Reset view"));
    actions.resetView = ImGui::Button("Reset view");

    // A typed seed applies when the field is left (Enter or a click
    // elsewhere), so the digits typed on the way build nothing; Escape
    // leaves it unchanged. Outside an edit the field shows the shown
    // planet's seed, or says that the planet is edited past its seed (or
    // never had one).
    RowFlow seeds(rightLimit);
    seeds.next(seedWidth + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize("Seed").x);
    ImGui::SetNextItemWidth(seedWidth);
    const ImGuiID seedId = ImGui::GetID("Seed");
    if (ImGui::GetActiveID() != seedId) {
        if (status.seedShown) {
            std::snprintf(seedText, sizeof(seedText), "%u", status.seed);
        } else {
            seedText[0] = '\0';
        }
    }
    ImGui::InputTextWithHint("Seed", status.seedEverApplied ? "edited" : "none", seedText, sizeof(seedText),
                             ImGuiInputTextFlags_CharsDecimal | ImGuiInputTextFlags_AutoSelectAll);
    if (ImGui::IsItemDeactivatedAfterEdit() &&
        !ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        actions.applySeed = parseSeed(seedText, actions.seed);
    }
    seeds.next(buttonWidth("Random"));
    if (ImGui::Button("Random")) {
        actions.seed = std::random_device{}();
        actions.applySeed = true;
    }
    seeds.next(ImGui::CalcTextSize("Keys (?)").x, groupSpacing);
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

    float widestRow = std::max(choices.oneLine, seeds.oneLine);
    if (status.generator == GeneratorKind::Sphere) {
        // The buttons lead the row so they stay put while the count grows.
        RowFlow erosion(rightLimit);
        const char* pause = status.erosionPaused ? "Resume" : "Pause";
        erosion.next(buttonWidth(pause));
        if (status.erosionPaused) {
            actions.resumeErosion = ImGui::Button(pause);
        } else {
            actions.pauseErosion = ImGui::Button(pause);
        }
        erosion.next(buttonWidth("Restart erosion"));
        actions.restartErosion = ImGui::Button("Restart erosion");
        const float share = status.dropletBudget > 0 ? static_cast<float>(status.dropletsDone) /
                                                           static_cast<float>(status.dropletBudget)
                                                     : 1.0f;
        constexpr float barWidth = 160.0f;
        erosion.next(barWidth);
        ImGui::ProgressBar(share, ImVec2(barWidth, 0.0f));
        char count[96];
        std::snprintf(count, sizeof(count), "Erosion: %d / %d droplets%s", status.dropletsDone,
                      status.dropletBudget,
                      status.erosionHalted ? " (halted)" : (status.erosionPaused ? " (paused)" : ""));
        erosion.next(ImGui::CalcTextSize(count).x);
        ImGui::TextUnformatted(count);
        widestRow = std::max(widestRow, erosion.oneLine);
    }
    oneLineWidth = widestRow + 2.0f * padding;
    drawnHeight = ImGui::GetWindowSize().y;
    ImGui::End();
    return actions;
}

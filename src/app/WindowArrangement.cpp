// Reads three numbers from Dear ImGui and hands them to the layout.
#include "app/WindowArrangement.h"

#include <imgui.h>

void arrangeEditorAndFile(WindowArranger& arranger, const char* panelTitle, EditorWindow& editor,
                          FileWindow& file) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    if (display.x <= 0.0f || display.y <= 0.0f) {
        return; // minimised: nothing to lay out, the last layout stays
    }
    // note: Begin on a window drawn earlier this frame only appends to it
    ImGui::Begin(panelTitle);
    const float panelRight = ImGui::GetWindowPos().x + ImGui::GetWindowSize().x;
    ImGui::End();

    WindowLayoutInput input;
    input.displayWidth = display.x;
    input.displayHeight = display.y;
    input.panelRight = panelRight;
    input.editorWidth = editor.oneLineWidth;
    input.editorHeight = editor.drawnHeight;
    arranger.arrange(input, editor.placement, file.placement);
}

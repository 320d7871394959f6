// A Dear ImGui context with a built font atlas, no settings file, no window
// and no GL: a control panel is drawn frame by frame with a scripted mouse.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

class HeadlessPanel : public ::testing::Test {
protected:
    explicit HeadlessPanel(ImVec2 displaySize) : displaySize_(displaySize) {}

    // Draws the panel under test; called once per frame.
    virtual void drawPanel() = 0;

    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr; // leave no layout file behind
        io.DisplaySize = displaySize_;
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }

    void TearDown() override { ImGui::DestroyContext(); }

    // One frame with the mouse as io holds it.
    void drawFrame() {
        ImGui::NewFrame();
        drawPanel();
        ImGui::EndFrame();
    }

    // The id of a widget (or of a named part inside it) in a top-level window.
    static ImGuiID itemId(const char* windowName, const char* label, const char* part = nullptr) {
        const ImGuiID id = ImHashStr(label, 0, ImHashStr(windowName));
        return part != nullptr ? ImHashStr(part, 0, id) : id;
    }

    // Sweeps the mouse down the window, xOffset from its left edge, until the
    // widget with this id is hovered; the button stays as it is, so a released
    // mouse edits nothing on the way. False when no row hovers it.
    bool sweepFor(const char* windowName, ImGuiID id, float xOffset, float step, ImVec2& at) {
        const ImGuiWindow* window = ImGui::FindWindowByName(windowName);
        if (window == nullptr) {
            return false;
        }
        const float x = window->Pos.x + xOffset;
        for (float y = window->Pos.y; y < window->Pos.y + window->Size.y; y += step) {
            ImGui::GetIO().MousePos = ImVec2(x, y);
            drawFrame();
            if (GImGui->HoveredId == id) {
                at = ImVec2(x, y);
                return true;
            }
        }
        return false;
    }

private:
    ImVec2 displaySize_;
};

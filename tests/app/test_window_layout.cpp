// The Editor and File windows at any window size: the layout keeps them
// apart and inside the display over a table of sizes, keeps today's places
// on a large display, and moves the windows only when a place changes; the
// real windows, drawn headless while the display shrinks and grows, leave
// every File widget reachable and nothing cut off at the right, and a long
// error message in the File window shows to its last line.
#include <algorithm>

#include <gtest/gtest.h>

#include "EditorFrames.h"
#include "app/WindowLayout.h"
#include "support/ScratchFolder.h"

namespace {

constexpr float panelRight = 640.0f;          // the generator's panel where it opens
constexpr float editorOneLine = 590.0f;       // the Editor's rows unwrapped (about its real width)
constexpr float editorOneLineSphere = 700.0f; // with the erosion row

WindowLayoutInput inputFor(float width, float height, float editorWidth = editorOneLine,
                           float editorHeight = 60.0f) {
    return WindowLayoutInput{width, height, panelRight, editorWidth, editorHeight};
}

bool inside(const ScreenRect& rect, float width) {
    return rect.x >= 0.0f && rect.right() <= width;
}

} // namespace

TEST(WindowLayout, editorAndFileNeverMeetAndStayInsideTheDisplay) {
    struct Size {
        float width, height;
    };
    const Size sizes[] = {{1920, 1080}, {1900, 1000}, {1700, 720}, {1280, 720}, {1100, 700},
                          {1000, 600},  {800, 600},   {640, 480},  {470, 400}};
    for (const Size& size : sizes) {
        for (float editorWidth : {editorOneLine, editorOneLineSphere, 0.0f}) {
            const WindowLayout layout = layoutWindows(inputFor(size.width, size.height, editorWidth));
            SCOPED_TRACE(testing::Message()
                         << size.width << "x" << size.height << ", Editor " << editorWidth);
            EXPECT_FALSE(layout.editor.overlaps(layout.file));
            EXPECT_TRUE(inside(layout.editor, size.width));
            EXPECT_TRUE(inside(layout.file, size.width));
            EXPECT_EQ(layout.file.width, fileWindowWidth) << "the File window's buttons need its full width";
            EXPECT_GE(layout.file.height, size.height - layout.file.y - layoutEdge);
            if (editorWidth > 0.0f) {
                EXPECT_LE(layout.editor.width, editorWidth);
            }
            // where the column right of the panel holds the File window, neither covers the panel
            if (panelRight + layoutGap + fileWindowWidth + layoutEdge <= size.width) {
                EXPECT_GE(layout.editor.x, panelRight);
                EXPECT_GE(layout.file.x, panelRight);
            }
            // the File window stays at the top right unless the Editor beside it would be squeezed
            if (editorWidth > 0.0f) {
                const float narrowest = std::min(editorWidth, editorNarrowest);
                if (layout.file.y == layoutEdge) {
                    EXPECT_GE(layout.editor.width, narrowest) << "the Editor squeezed beside the File window";
                } else {
                    EXPECT_LT(layout.file.x - layoutGap - layout.editor.x, narrowest)
                        << "stacked with room beside";
                }
            }
        }
    }
}

TEST(WindowLayout, theFileWindowKeepsTheTopRightWhileTheEditorFitsBeside) {
    struct Case {
        float width;
        ScreenRect editor; // x, y, width, height
        float fileY;
    };
    const Case cases[] = {
        {1900, {650, 10, editorOneLine, 60}, 10},              // where the window tests and the soak click
        {1600, {650, 10, 1600 - 650 - 10 - 10 - 440, 60}, 10}, // the Editor's rows wrap
        {1280, {650, 10, editorOneLine, 60}, 80},              // too narrow beside: under the Editor
        {1100, {650, 10, 440, 60}, 80},
        {900, {450, 10, 440, 60}, 80}, // the column reaches over the panel
    };
    for (const Case& c : cases) {
        const WindowLayout layout = layoutWindows(inputFor(c.width, 700));
        EXPECT_EQ(layout.editor, c.editor) << c.width;
        EXPECT_EQ(layout.file.x, c.width - 450) << c.width;
        EXPECT_EQ(layout.file.y, c.fileY) << c.width;
    }
}

TEST(WindowLayout, windowsMoveOnlyWhenAPlaceChanges) {
    WindowArranger arranger;
    WindowPlacement editor;
    WindowPlacement file;
    const auto arrange = [&](const WindowLayoutInput& input) {
        editor.moveNow = file.moveNow = false;
        arranger.arrange(input, editor, file);
        EXPECT_EQ(editor.moveNow, file.moveNow);
        return file.moveNow;
    };
    EXPECT_TRUE(arrange(inputFor(1900, 1000))) << "the first layout places both";
    EXPECT_FALSE(arrange(inputFor(1900, 1000))) << "nothing changed";
    EXPECT_FALSE(arrange(inputFor(1900, 700))) << "a shorter display moves nothing";
    EXPECT_EQ(file.rect.height, 700 - 10 - 10) << "but the File window's room follows it";

    EXPECT_TRUE(arrange(inputFor(1100, 700))) << "narrow: the File window goes under the Editor";
    EXPECT_EQ(file.rect.y, 10 + 60 + 10);
    EXPECT_FALSE(arrange(inputFor(1100, 700)));
    EXPECT_TRUE(arrange(inputFor(1100, 700, editorOneLine, 95))) << "the Editor grew a row";
    EXPECT_EQ(file.rect.y, 10 + 95 + 10);
    EXPECT_TRUE(arrange(inputFor(1900, 1000))) << "wide again: back to the top right";
    EXPECT_EQ(file.rect.x, 1450);
    EXPECT_EQ(file.rect.y, 10);
}

namespace {

class LaidOutWindows : public EditorFrames {
protected:
    void resize(float width, float height) {
        ImGui::GetIO().DisplaySize = ImVec2(width, height);
        for (int frame = 0; frame < 4; ++frame) { // the windows fit themselves over two frames
            drawFrame();
        }
    }

    static ImGuiWindow* window(const char* name) {
        ImGuiWindow* found = ImGui::FindWindowByName(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static ScreenRect rectOf(const ImGuiWindow* w) {
        return ScreenRect{w->Pos.x, w->Pos.y, w->Size.x, w->Size.y};
    }

    void expectUsable(float width, float height) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        const ImGuiWindow* editorWindow = window("Editor");
        const ImGuiWindow* file = window("File");
        ASSERT_TRUE(editorWindow != nullptr && file != nullptr);
        EXPECT_FALSE(rectOf(editorWindow).overlaps(rectOf(file)));
        for (const ImGuiWindow* w : {editorWindow, file}) {
            EXPECT_TRUE(inside(rectOf(w), width)) << w->Name;
            EXPECT_LE(w->Pos.y + w->Size.y, height) << w->Name;
            const float inner = w->Size.x - 2.0f * ImGui::GetStyle().WindowPadding.x;
            EXPECT_LE(w->ContentSize.x, inner) << w->Name << ": a widget runs past the right edge";
        }
        // the mouse over each of these reaches the File window's widget, not a window above it
        for (const char* label : {"Path", "Load preset", "Screenshot"}) {
            ImVec2 at;
            bool found = false;
            for (float x = 10.0f; x < file->Size.x && !found; x += 40.0f) {
                found = sweepFor("File", itemId("File", label), x, 4.0f, at);
            }
            EXPECT_TRUE(found) << label << " cannot be reached";
        }
    }
};

} // namespace

TEST_F(LaidOutWindows, shrinkingAndGrowingTheWindowKeepsFileAndEditorUsable) {
    resize(1900, 1000);
    expectUsable(1900, 1000);
    resize(1600, 860);
    expectUsable(1600, 860);
    resize(1280, 720);
    expectUsable(1280, 720);
    resize(1100, 700);
    expectUsable(1100, 700);
    resize(1900, 1000);
    expectUsable(1900, 1000);
    EXPECT_EQ(window("File")->Pos.x, 1900 - 450) << "the File window went back to the top right";
}

TEST_F(LaidOutWindows, aLongErrorInTheFileWindowShowsWhole) {
    // a truncated preset: the parser's message names the file, the place and an excerpt
    testsupport::ScratchFolder scratch;
    const std::string bad = (scratch / "bad.json").string();
    testsupport::writeText(
        bad, R"({"version": 1, "generator": "marching-cubes", "gridDetail": 60, "baseHeight": )");
    for (const ImVec2 size : {ImVec2(1900, 1000), ImVec2(1100, 700)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        fileWindow.message.clear();
        resize(size.x, size.y);
        const float heightBefore = window("File")->Size.y;
        ASSERT_FALSE(fileWindow.loadPreset(generator, bad));
        ASSERT_GT(ImGui::CalcTextSize(fileWindow.message.c_str()).x, 2.0f * fileWindowWidth)
            << "the message should take three lines or more: " << fileWindow.message;
        resize(size.x, size.y);
        const ImGuiWindow* file = window("File");
        EXPECT_EQ(file->ScrollMax.y, 0.0f) << "the message's last lines are cut off";
        EXPECT_GT(file->Size.y, heightBefore) << "the window did not grow with the message";
        expectUsable(size.x, size.y);
    }
}

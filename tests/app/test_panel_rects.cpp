// Where the panels draw: real ImGui windows drawn headless, whose
// rectangles must hold every vertex the backend draws (in GL's bottom-up
// rows), stay inside the framebuffer and leave out what lies outside it.
#include <gtest/gtest.h>

#include "app/PanelRects.h"
#include "support/HeadlessPanel.h"

namespace {

struct PanelPlace {
    const char* title;
    ImVec2 position;
    ImVec2 size;
};

class PanelRectsTest : public HeadlessPanel {
protected:
    PanelRectsTest() : HeadlessPanel(ImVec2(800.0f, 600.0f)) {}

    std::vector<PanelPlace> panels;

    void drawPanel() override {
        for (const PanelPlace& panel : panels) {
            ImGui::SetNextWindowPos(panel.position);
            ImGui::SetNextWindowSize(panel.size);
            ImGui::Begin(panel.title);
            ImGui::TextUnformatted("a line of text");
            ImGui::End();
        }
    }

    // The rectangles of a rendered frame at the display's size.
    std::vector<PixelRect> renderedRects() {
        ImGui::NewFrame();
        drawPanel();
        ImGui::Render();
        return panelRects(*ImGui::GetDrawData(), 800, 600);
    }
};

// The rectangle holds `inner` and reaches at most two pixels past it on each
// side (the anti-aliased fringe of the window's border).
void expectAround(const PixelRect& rect, const PixelRect& inner) {
    EXPECT_LE(rect.x, inner.x);
    EXPECT_LE(rect.y, inner.y);
    EXPECT_GE(rect.x + rect.width, inner.x + inner.width);
    EXPECT_GE(rect.y + rect.height, inner.y + inner.height);
    EXPECT_GE(rect.x, inner.x - 2);
    EXPECT_GE(rect.y, inner.y - 2);
    EXPECT_LE(rect.x + rect.width, inner.x + inner.width + 2);
    EXPECT_LE(rect.y + rect.height, inner.y + inner.height + 2);
}

bool holds(const PixelRect& rect, float x, float y) {
    // a vertex at (x, y) from the top touches the pixels around it
    const float glY = 600.0f - y;
    return x >= static_cast<float>(rect.x) && x <= static_cast<float>(rect.x + rect.width) &&
           glY >= static_cast<float>(rect.y) && glY <= static_cast<float>(rect.y + rect.height);
}

TEST_F(PanelRectsTest, EachWindowIsOneRectangleHoldingAllItsVerticesInGlRows) {
    panels = {{"left", ImVec2(10.0f, 20.0f), ImVec2(200.0f, 300.0f)},
              {"right", ImVec2(500.0f, 400.0f), ImVec2(150.0f, 100.0f)}};
    const std::vector<PixelRect> rects = renderedRects();
    ASSERT_EQ(rects.size(), 2u);
    const ImDrawData& data = *ImGui::GetDrawData();
    for (int n = 0; n < data.CmdListsCount; ++n) {
        for (const ImDrawVert& vertex : data.CmdLists[n]->VtxBuffer) {
            EXPECT_TRUE(holds(rects[static_cast<size_t>(n)], vertex.pos.x, vertex.pos.y))
                << "vertex " << vertex.pos.x << ", " << vertex.pos.y;
        }
    }
    // the window at (10, 20) from the top, 300 high: rows 280 to 580 from the bottom
    expectAround(rects[0], PixelRect{10, 280, 200, 300});
    expectAround(rects[1], PixelRect{500, 100, 150, 100});
}

TEST_F(PanelRectsTest, WindowsReachingPastTheFramebufferAreClampedOrLeftOut) {
    panels = {{"past the corner", ImVec2(700.0f, 550.0f), ImVec2(300.0f, 300.0f)},
              {"outside", ImVec2(900.0f, 700.0f), ImVec2(100.0f, 100.0f)}};
    const std::vector<PixelRect> rects = renderedRects();
    ASSERT_EQ(rects.size(), 1u);
    expectAround(rects[0], PixelRect{700, 0, 100, 50});
    EXPECT_EQ(rects[0].y, 0);
    EXPECT_EQ(rects[0].x + rects[0].width, 800);
}

TEST_F(PanelRectsTest, NothingForAnInvalidFrameOrAnEmptyFramebuffer) {
    panels = {{"left", ImVec2(10.0f, 20.0f), ImVec2(200.0f, 300.0f)}};
    renderedRects();
    EXPECT_TRUE(panelRects(*ImGui::GetDrawData(), 0, 600).empty());
    ImDrawData invalid;
    EXPECT_TRUE(panelRects(invalid, 800, 600).empty());
}

} // namespace

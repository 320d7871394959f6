// A list draws only inside its commands' clip rectangles (moved by the
// display position and scaled by the framebuffer scale, as the backend does
// before its scissor test) and inside the box of its vertices; the two boxes'
// overlap, widened to whole pixels, holds every pixel the backend can touch.
#include "app/PanelRects.h"

#include <algorithm>
#include <cmath>

std::vector<PixelRect> panelRects(const ImDrawData& data, int width, int height) {
    std::vector<PixelRect> rects;
    if (!data.Valid || width <= 0 || height <= 0) {
        return rects;
    }
    const ImVec2 origin = data.DisplayPos;
    const ImVec2 scale = data.FramebufferScale;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.ElemCount == 0) {
                continue;
            }
            left = std::min(left, (cmd.ClipRect.x - origin.x) * scale.x);
            top = std::min(top, (cmd.ClipRect.y - origin.y) * scale.y);
            right = std::max(right, (cmd.ClipRect.z - origin.x) * scale.x);
            bottom = std::max(bottom, (cmd.ClipRect.w - origin.y) * scale.y);
        }
        // the clip rectangles can be the whole display (a window's border
        // is clipped to the screen only): the vertices bound the triangles
        float vertexLeft = INFINITY, vertexTop = INFINITY, vertexRight = -INFINITY, vertexBottom = -INFINITY;
        for (const ImDrawVert& vertex : list.VtxBuffer) {
            vertexLeft = std::min(vertexLeft, vertex.pos.x);
            vertexTop = std::min(vertexTop, vertex.pos.y);
            vertexRight = std::max(vertexRight, vertex.pos.x);
            vertexBottom = std::max(vertexBottom, vertex.pos.y);
        }
        left = std::max(left, (vertexLeft - origin.x) * scale.x);
        top = std::max(top, (vertexTop - origin.y) * scale.y);
        right = std::min(right, (vertexRight - origin.x) * scale.x);
        bottom = std::min(bottom, (vertexBottom - origin.y) * scale.y);
        if (!(left < right && top < bottom)) {
            continue;
        }
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        const int x0 = static_cast<int>(std::clamp(std::floor(left), 0.0f, w));
        const int x1 = static_cast<int>(std::clamp(std::ceil(right), 0.0f, w));
        // ImGui counts rows from the top, GL from the bottom
        const int y0 = static_cast<int>(std::clamp(h - std::ceil(bottom), 0.0f, h));
        const int y1 = static_cast<int>(std::clamp(h - std::floor(top), 0.0f, h));
        if (x0 < x1 && y0 < y1) {
            rects.push_back(PixelRect{x0, y0, x1 - x0, y1 - y0});
        }
    }
    return rects;
}

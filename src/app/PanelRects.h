// Where the panels draw in a frame: one rectangle of whole pixels per ImGui
// draw list (a window, a popup, a tooltip), holding every pixel its
// commands can draw. No GL; a pass over the commands and the vertices.
#pragma once

#include <vector>

#include <imgui.h>

#include "view/ScreenFootprint.h"

// The rectangles, with the origin at the lower left as GL counts pixels,
// clamped to a framebuffer of width x height; lists without commands and
// rectangles with nothing inside the framebuffer are left out.
std::vector<PixelRect> panelRects(const ImDrawData& data, int width, int height);

// Presenting a frame by copying only what it changed, where that pays: under a
// software renderer every frame's swap copies the whole window and its back
// buffer is undefined afterwards, so a frame that changed only the panels
// still copies the composite in full and draws the panels over it. Where the
// display offers GLX_MESA_copy_sub_buffer and the renderer is a software one
// (llvmpipe, softpipe, swrast), frames are presented by copying rectangles
// of the back buffer to the window instead of swapping: the back buffer then
// keeps the last frame, and such a frame restores only the composite under
// the panels (this frame's and the last frame's places) and copies only those
// rectangles. Elsewhere (a GPU, another window system) every frame is
// swapped as before.
#pragma once

#include <vector>

#include "view/ScreenFootprint.h"

struct GLFWwindow;

class PartialPresent {
public:
    // With the window's context current: looks for the extension and the renderer.
    void start();
    bool active() const { return copySubBuffer != nullptr; }
    // Whether the back buffer holds the last presented frame, at this size.
    bool holdsLastFrame(int width, int height) const {
        return active() && backHoldsFrame && !exposed && shownWidth == width && shownHeight == height;
    }
    // The window system lost some of the window's pixels (an expose): the
    // next frame is copied whole.
    void windowExposed() { exposed = true; }
    // Presents the frame: only the regions (lower-left origin) when given, the
    // whole window otherwise. A frame of a new size is swapped: the renderer
    // takes the window's new size at a swap, and the back buffer is
    // undefined until the next frame has been drawn whole.
    void present(GLFWwindow* window, const std::vector<PixelRect>* regions, int width, int height);

private:
    using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width,
                                   int height);
    CopySubBuffer copySubBuffer = nullptr;
    int shownWidth = -1; // the size of the last presented frame
    int shownHeight = -1;
    bool backHoldsFrame = false; // the last present copied, so the back buffer is that frame
    bool exposed = false;
};

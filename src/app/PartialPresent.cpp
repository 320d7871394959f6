// GLX lookups only: the current display and drawable come from GLX itself,
// so the window library's native handles are not needed.
#include "app/PartialPresent.h"

#include <cstring>
#include <string_view>

#include <GL/glew.h>
#include <GL/glx.h>
#include <GLFW/glfw3.h>

namespace {

// A null renderer string counts as no software renderer, so presenting stays with plain swaps.
bool softwareRenderer() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr) {
        return false;
    }
    const std::string_view name(renderer);
    return name.find("llvmpipe") != std::string_view::npos ||
           name.find("softpipe") != std::string_view::npos || name.find("swrast") != std::string_view::npos;
}

} // namespace

void PartialPresent::start() {
    // The pointer stays null on every early return below, which keeps active() false and makes
    // present swap.
    copySubBuffer = nullptr;
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr || glXGetCurrentDrawable() == 0 || !softwareRenderer()) {
        return;
    }
    // The extension string is checked before the lookup because glXGetProcAddress may return a
    // non-null pointer for a function the display does not support.
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (extensions == nullptr || std::strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr) {
        return;
    }
    copySubBuffer = reinterpret_cast<CopySubBuffer>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

void PartialPresent::present(GLFWwindow* window, const std::vector<PixelRect>* regions, int width,
                             int height) {
    if (copySubBuffer == nullptr) {
        glfwSwapBuffers(window);
        return;
    }
    // The sizes start at -1, so the first frame is swapped too. At a steady 800x600, frame one
    // swaps, frame two must be drawn whole and is copied, and from frame three holdsLastFrame can
    // be true.
    if (width != shownWidth || height != shownHeight) {
        glfwSwapBuffers(window);
        shownWidth = width;
        shownHeight = height;
        backHoldsFrame = false;
        return;
    }
    void* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    // Null means the whole window, while an empty list copies nothing.
    if (regions == nullptr) {
        copySubBuffer(display, drawable, 0, 0, width, height);
    } else {
        for (const PixelRect& r : *regions) {
            copySubBuffer(display, drawable, r.x, r.y, r.width, r.height);
        }
    }
    // The flag is cleared whatever was copied, so after an expose the caller must pass null
    // regions.
    backHoldsFrame = true;
    exposed = false;
}

// The screenshot writer: one glReadPixels of the whole colour buffer, a row
// flip, PNG encoding by stb_image_write, then an atomic file write. Time and
// memory are linear in the pixels (three copies of the RGB rows at most).
#include "view/FramebufferPng.h"

#include <algorithm>
#include <vector>

#include <GL/glew.h>
#include <stb_image_write.h>

#include "files/AtomicFile.h"

namespace {

void appendBytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(context);
    const auto* begin = static_cast<const unsigned char*>(data);
    bytes->insert(bytes->end(), begin, begin + size);
}

} // namespace

bool writeFramebufferPng(uint32_t framebuffer, int width, int height, const std::string& file,
                         std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "nothing to capture (" + std::to_string(width) + "x" + std::to_string(height) + ")";
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<unsigned char> pixels(rowBytes * static_cast<size_t>(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadBuffer(framebuffer == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);

    // GL's rows run bottom to top; PNG's top to bottom.
    std::vector<unsigned char> flipped(pixels.size());
    for (int y = 0; y < height; ++y) {
        std::copy_n(pixels.data() + static_cast<size_t>(height - 1 - y) * rowBytes, rowBytes,
                    flipped.data() + static_cast<size_t>(y) * rowBytes);
    }
    std::vector<unsigned char> png;
    if (stbi_write_png_to_func(appendBytes, &png, width, height, 3, flipped.data(),
                               static_cast<int>(rowBytes)) == 0) {
        error = "could not encode the PNG";
        return false;
    }
    return writeFileAtomically(file, png.data(), png.size(), error);
}

/*
 * Copies the back buffer out of GL into a top-row-first RGBA image and writes it as PNG.
 * save_screenshot chains the two steps, with a Pixels value carrying the image between them. Only
 * the read needs a current GL context.
 */
#include "platform/render/screenshot.h"

#include "platform/core/log.h"
#include "platform/render/gl.h"

#include <cstring>
#include <stb_image_write.h>

namespace toni {

Pixels read_back_buffer(int width, int height) {
    Pixels p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL_BACK names a buffer of the default framebuffer, so that one must be bound for reading.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    // GL's rows run bottom up; images run top down.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> swap(row);
    // Rows trade places in pairs: with height 5, rows 0 and 1 swap with 4 and 3, and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = p.rgba.data() + static_cast<size_t>(y) * row;
        uint8_t* b = p.rgba.data() + static_cast<size_t>(height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    return p;
}

bool save_png(const Pixels& pixels, const std::string& path) {
    if (!stbi_write_png(path.c_str(), pixels.width, pixels.height, 4, pixels.rgba.data(),
                        pixels.width * 4)) {
        log_error("cannot write the screenshot " + path);
        return false;
    }
    return true;
}

bool save_screenshot(int width, int height, const std::string& path) {
    return save_png(read_back_buffer(width, height), path);
}

} // namespace toni

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace toni {

// The pixels of the bound back buffer, RGBA, top row first.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Reads what has been drawn so far (call before the swap).
Pixels read_back_buffer(int width, int height);
// Writes PNG; false (and one error line) when the file cannot be written.
bool save_png(const Pixels& pixels, const std::string& path);
// Both in one: reads the back buffer and saves it.
bool save_screenshot(int width, int height, const std::string& path);

} // namespace toni

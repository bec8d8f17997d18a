#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace toni {

// The width in pixels that `utf8` (already in visual order) takes at the size being laid out.
using MeasureText = std::function<float(std::string_view utf8)>;

// Wraps text given in reading order (an Arabic label's source) by words into lines no wider
// than `width` pixels, each line measured as it will be drawn (shaped), and shapes each
// paragraph's lines with shape_arabic_lines: the result holds the lines top to bottom, each in
// visual order, separated by '\n'. A word wider than the line stays whole on a line of its own;
// a '\n' in the source ends a paragraph.
std::string wrap_shaped(std::string_view logical, float width, const MeasureText& measure);

// Right-to-left labels laid out for drawing, kept while they are drawn so that a steady frame
// shapes and allocates nothing. Entries are keyed by the label's text, its source, the width
// and the font size; entries unused for a while are dropped.
class ShapedTextCache {
public:
    struct Line {
        uint32_t begin = 0, end = 0; // bytes of `Layout::text`
        float width = 0.0f;          // pixels
    };
    struct Layout {
        std::string text; // visual lines separated by '\n'
        std::vector<Line> lines;
    };

    // The layout of a label showing `label` (visual order). When `source` is its reading-order
    // source and `label` is what shaping the source gives, the lines come from wrapping the
    // source; otherwise (the label was written by other code) they are the label's own lines.
    const Layout& get(std::string_view label, std::string_view source, float width, float size,
                      const MeasureText& measure);
    // Drops entries not used in the last few frames. Call once a frame, after drawing.
    void end_frame();

    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string label, source;
        float width = 0.0f, size = 0.0f;
        uint64_t used = 0; // frame of the last use
        Layout layout;
    };
    std::vector<Entry> entries_;
    uint64_t frame_ = 1;
};

} // namespace toni

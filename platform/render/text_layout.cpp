/*
 * Breaks label text into drawable lines and remembers the result from frame to frame.
 * Reading-order text is cut at newlines and then word by word, each trial line being shaped before
 * it is measured, because joined Arabic letters differ in width from separate ones. The cache
 * looks a label up by its key, lays it out on a miss, and ages its entries through a frame counter
 * that end_frame advances.
 */
#include "platform/render/text_layout.h"

#include "platform/ui/arabic_text.h"

#include <algorithm>

namespace toni {

namespace {

// Frames an entry is kept after its last use.
constexpr uint64_t k_keep_frames = 120;

// The lines of one paragraph in reading order, joined by '\n'.
std::string wrap_paragraph(std::string_view paragraph, float width, const MeasureText& measure) {
    std::string lines, line, candidate;
    for (size_t start = 0; start <= paragraph.size();) {
        size_t end = paragraph.find(' ', start);
        if (end == std::string_view::npos) end = paragraph.size();
        const std::string_view word = paragraph.substr(start, end - start);
        // Steps past the space, or past the end after the last word, which stops the loop;
        // repeated spaces give empty words and collapse.
        start = end + 1;
        if (word.empty()) continue;
        // The first word of a line is taken unmeasured, so a word too wide for any line still gets
        // placed.
        if (line.empty()) {
            line = word;
            continue;
        }
        candidate.assign(line).append(1, ' ').append(word);
        if (measure(shape_arabic(candidate)) <= width) {
            line.swap(candidate);
        } else {
            lines.append(line).append(1, '\n');
            line = word;
        }
    }
    return lines.append(line);
}

} // namespace

std::string wrap_shaped(std::string_view logical, float width, const MeasureText& measure) {
    std::string out;
    for (size_t start = 0;;) {
        const size_t end = logical.find('\n', start);
        const std::string_view paragraph =
            logical.substr(start, end == std::string_view::npos ? end : end - start);
        out += shape_arabic_lines(wrap_paragraph(paragraph, width, measure));
        if (end == std::string_view::npos) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

// The reference points into entries_, so it holds only until the next call of get or end_frame.
const ShapedTextCache::Layout& ShapedTextCache::get(std::string_view label, std::string_view source,
                                                    float width, float size,
                                                    const MeasureText& measure) {
    for (Entry& e : entries_)
        if (e.width == width && e.size == size && e.label == label && e.source == source) {
            e.used = frame_;
            return e.layout;
        }

    Entry& e = entries_.emplace_back();
    e.label = label;
    e.source = source;
    e.width = width;
    e.size = size;
    e.used = frame_;
    e.layout.text = !source.empty() && shape_arabic(source) == label
                        ? wrap_shaped(source, width, measure)
                        : std::string(label);
    const std::string& text = e.layout.text;
    for (size_t start = 0;;) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        e.layout.lines.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end),
                                  measure(std::string_view(text).substr(start, end - start))});
        if (end == text.size()) break;
        start = end + 1;
    }
    return e.layout;
}

void ShapedTextCache::end_frame() {
    const uint64_t now = frame_++;
    // An entry last used in frame 10 goes at the end of frame 131. Subtracting from `now` instead
    // would wrap around in the first frames.
    std::erase_if(entries_, [now](const Entry& e) { return e.used + k_keep_frames < now; });
}

} // namespace toni

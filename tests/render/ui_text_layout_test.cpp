#include "platform/render/text_layout.h"
#include "platform/ui/arabic_text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace toni::testing {
namespace {

// Every character 10 pixels wide: line widths are easy to reason about.
constexpr float k_char = 10.0f;
float code_points(std::string_view s) {
    float n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1.0f : 0.0f;
    return n;
}
const MeasureText k_measure = [](std::string_view s) { return k_char * code_points(s); };

std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> out(1);
    for (char c : s)
        if (c == by)
            out.emplace_back();
        else
            out.back().push_back(c);
    return out;
}

std::string join(const std::vector<std::string>& words, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) out += (i > from ? " " : "") + words[i];
    return out;
}

// "Find the stolen drug bag in the city, then take it back to the base quickly".
const std::string k_sentence = "ابحث عن حقيبة مخدرات مسروقة في المدينة ثم عد بها إلى القاعدة بسرعة";

TEST(UiTextLayout, ArabicWrapsByWordsInReadingOrderEachLineShapedOnItsOwn) {
    const std::vector<std::string> words = split(k_sentence, ' ');
    for (const float width : {120.0f, 160.0f, 250.0f}) {
        SCOPED_TRACE(width);
        const std::vector<std::string> lines =
            split(wrap_shaped(k_sentence, width, k_measure), '\n');
        ASSERT_GT(lines.size(), 2u);
        // Each visual line is some next run of words, shaped alone: the lines follow the
        // sentence top to bottom and none was reordered with its neighbours.
        size_t next = 0;
        for (const std::string& line : lines) {
            EXPECT_LE(k_measure(line), width) << line;
            size_t end = next + 1;
            while (end <= words.size() && shape_arabic(join(words, next, end)) != line) ++end;
            ASSERT_LE(end, words.size()) << "line is not the next words shaped: " << line;
            // Greedy: the next word would not have fitted.
            if (end < words.size()) {
                EXPECT_GT(k_measure(shape_arabic(join(words, next, end + 1))), width);
            }
            next = end;
        }
        EXPECT_EQ(next, words.size());
        // The sentence's first word opens the first line, at its right end on screen.
        const std::string first = shape_arabic(words[0]);
        ASSERT_GE(lines[0].size(), first.size());
        EXPECT_EQ(lines[0].substr(lines[0].size() - first.size()), first);
    }
}

TEST(UiTextLayout, EdgeCasesOfWrapping) {
    struct Case {
        const char* what;
        std::string source;
        float width;
        std::vector<std::string> logical_lines; // expected, each shaped on its own
    };
    const std::vector<Case> cases = {
        {"fits on one line", "ابحث عن حقيبة", 1000, {"ابحث عن حقيبة"}},
        {"a word wider than the line stays whole", "المدينة عن", 30, {"المدينة", "عن"}},
        {"paragraphs stay apart", "عن حقيبة\nثم عد", 1000, {"عن حقيبة", "ثم عد"}},
        {"runs of spaces are one break", "عن   حقيبة", 50, {"عن", "حقيبة"}},
        {"Latin wraps the same way", "find the bag", 80, {"find the", "bag"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string expected;
        for (size_t i = 0; i < c.logical_lines.size(); ++i)
            expected += (i ? "\n" : "") + shape_arabic(c.logical_lines[i]);
        EXPECT_EQ(wrap_shaped(c.source, c.width, k_measure), expected);
    }
}

// A steady frame must neither shape nor measure: the cache answers.
TEST(UiTextLayout, CacheLaysOutOnceAndKnowsLabelsWrittenByOtherCode) {
    int measured = 0;
    const MeasureText counting = [&](std::string_view s) {
        ++measured;
        return k_measure(s);
    };
    ShapedTextCache cache;
    const std::string shaped = shape_arabic(k_sentence);
    const auto& first = cache.get(shaped, k_sentence, 160, 24, counting);
    EXPECT_GT(first.lines.size(), 2u);
    EXPECT_EQ(first.text, wrap_shaped(k_sentence, 160, k_measure));
    cache.end_frame();

    measured = 0;
    const auto& again = cache.get(shaped, k_sentence, 160, 24, counting);
    EXPECT_EQ(measured, 0);
    EXPECT_EQ(again.text, wrap_shaped(k_sentence, 160, k_measure));
    // Another width or size is another layout.
    EXPECT_NE(cache.get(shaped, k_sentence, 400, 24, counting).lines.size(), again.lines.size());
    EXPECT_EQ(cache.size(), 2u);

    // Code wrote the label after the shaping component: its own lines are drawn as they are.
    const std::string written = shape_arabic("عن") + "\n" + shape_arabic("حقيبة");
    const auto& own = cache.get(written, k_sentence, 160, 24, counting);
    EXPECT_EQ(own.text, written);
    ASSERT_EQ(own.lines.size(), 2u);
    EXPECT_EQ(own.lines[1].width, k_measure(shape_arabic("حقيبة")));

    // Labels no longer drawn are dropped after a while.
    for (int i = 0; i < 200; ++i) {
        cache.get(written, k_sentence, 160, 24, counting);
        cache.end_frame();
    }
    EXPECT_EQ(cache.size(), 1u);
}

} // namespace
} // namespace toni::testing

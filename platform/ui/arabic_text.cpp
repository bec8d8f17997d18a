#include "platform/ui/arabic_text.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/ui/graphic.h"

#include <fribidi.h>
#include <vector>

namespace toni {

namespace {

constexpr FriBidiChar k_line_separator = 0x2028;

// FriBidi's pipeline with buffers kept from call to call, so that reshaping a label costs no
// allocation once the buffers have grown to its length.
class Shaper {
public:
    // Replaces `out`. `wrapped`: the '\n'-separated lines are one paragraph.
    void shape(std::string_view utf8, bool wrapped, std::string& out) {
        out.clear();
        if (wrapped) {
            shape_paragraph(utf8, true, out);
            return;
        }
        for (size_t start = 0;;) {
            const size_t end = utf8.find('\n', start);
            shape_paragraph(utf8.substr(start, end == std::string_view::npos ? end : end - start),
                            false, out);
            if (end == std::string_view::npos) break;
            out += '\n';
            start = end + 1;
        }
    }

private:
    void shape_paragraph(std::string_view utf8, bool wrapped, std::string& out) {
        if (utf8.empty()) return;
        chars_.resize(utf8.size() + 1);
        const FriBidiStrIndex n =
            fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, utf8.data(),
                                       static_cast<FriBidiStrIndex>(utf8.size()), chars_.data());
        // Wrapped lines are told apart by a line separator: it joins with nothing and, unlike a
        // paragraph separator, leaves the paragraph's direction alone.
        line_starts_.assign(1, 0);
        if (wrapped)
            for (FriBidiStrIndex i = 0; i < n; ++i)
                if (chars_[i] == '\n') {
                    chars_[i] = k_line_separator;
                    line_starts_.push_back(i + 1);
                }
        line_starts_.push_back(n + 1);

        types_.resize(n);
        brackets_.resize(n);
        levels_.resize(n);
        joining_.resize(n);
        fribidi_get_bidi_types(chars_.data(), n, types_.data());
        fribidi_get_bracket_types(chars_.data(), n, types_.data(), brackets_.data());
        FriBidiParType base = FRIBIDI_PAR_ON;
        if (!fribidi_get_par_embedding_levels_ex(types_.data(), brackets_.data(), n, &base,
                                                 levels_.data()))
            return unshaped(utf8, out);
        fribidi_get_joining_types(chars_.data(), n, joining_.data());
        fribidi_join_arabic(types_.data(), n, levels_.data(), joining_.data());
        const FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
        fribidi_shape(flags, levels_.data(), n, joining_.data(), chars_.data());
        // Marks stay behind their letters in visual order: the font draws them over the
        // letter to their left.
        for (size_t l = 0; l + 1 < line_starts_.size(); ++l) {
            const FriBidiStrIndex start = line_starts_[l], end = line_starts_[l + 1] - 1;
            if (end > start &&
                !fribidi_reorder_line(flags & ~FRIBIDI_FLAG_REORDER_NSM, types_.data(), end - start,
                                      start, base, levels_.data(), chars_.data(), nullptr))
                return unshaped(utf8, out);
        }

        // The lam-alef ligature leaves a filler where the alef was.
        FriBidiStrIndex kept = 0;
        for (FriBidiStrIndex i = 0; i < n; ++i) {
            if (chars_[i] == FRIBIDI_CHAR_FILL) continue;
            chars_[kept++] =
                chars_[i] == k_line_separator && wrapped ? FriBidiChar('\n') : chars_[i];
        }
        bytes_.resize(static_cast<size_t>(kept) * 4 + 1);
        const FriBidiStrIndex written =
            fribidi_unicode_to_charset(FRIBIDI_CHAR_SET_UTF8, chars_.data(), kept, bytes_.data());
        out.append(bytes_.data(), static_cast<size_t>(written));
    }

    // FriBidi fails only when it runs out of memory.
    static void unshaped(std::string_view utf8, std::string& out) {
        log_error("Arabic shaping failed; the text is shown unshaped");
        out += utf8;
    }

    std::vector<FriBidiChar> chars_;
    std::vector<FriBidiCharType> types_;
    std::vector<FriBidiBracketType> brackets_;
    std::vector<FriBidiLevel> levels_;
    std::vector<FriBidiArabicProp> joining_;
    std::vector<FriBidiStrIndex> line_starts_; // each line's first index; the last is n + 1
    std::vector<char> bytes_;
};

Shaper& shaper() {
    thread_local Shaper s;
    return s;
}

} // namespace

std::string shape_arabic(std::string_view utf8) {
    std::string out;
    shaper().shape(utf8, false, out);
    return out;
}

std::string shape_arabic_lines(std::string_view utf8_lines) {
    std::string out;
    shaper().shape(utf8_lines, true, out);
    return out;
}

void ArabicText::declare(TypeBuilder<ArabicText>& type) {
    type.field("source_text", &ArabicText::source_text_);
}

void ArabicText::update() {
    if (!pending_) return;
    pending_ = false;
    Text* label = object().get_component<Text>();
    if (!label) {
        log_error("ArabicText on '" + object().name() +
                  "': no text label on the object to write to");
        return;
    }
    shaper().shape(source_text_, false, shaped_);
    label->set_text(shaped_);
    label->set_right_to_left(true);
}

} // namespace toni

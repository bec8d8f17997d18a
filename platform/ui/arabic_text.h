#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

#include <string>
#include <string_view>

namespace toni {

// Right-to-left shaping of UTF-8 text for drawing with a font that has the Arabic presentation
// forms: letters joined into their initial, medial, final or isolated forms (lam-alef as one
// ligature), and each line put in visual order, left to right on screen. Digits and Latin runs
// keep their own order inside a right-to-left line. A '\n' ends a paragraph; each paragraph
// takes its direction from its first strong letter.
std::string shape_arabic(std::string_view utf8);

// The same for the lines of one paragraph that the caller has already wrapped (in reading
// order, separated by '\n'): one direction for the whole paragraph, each line reordered on its
// own, lines kept top to bottom.
std::string shape_arabic_lines(std::string_view utf8_lines);

// The Arabic shaping component of a text label. Its tick (the update hook, so only while it is
// enabled and its object active) writes the shaped source text into the label on the same
// object whenever the source text has been set since the last write, even to the same text. A
// label written by other code in between stays as it is until the source text is set again.
// A source text given in the scene is written at the first tick.
class ArabicText : public Behaviour {
public:
    ArabicText() = default;

    static void declare(TypeBuilder<ArabicText>& type);

    const std::string& source_text() const { return source_text_; }
    void set_source_text(std::string_view text) {
        source_text_.assign(text);
        pending_ = true;
    }

    void update() override;

protected:
    void on_awake() override { pending_ = pending_ || !source_text_.empty(); }

private:
    std::string source_text_; // "source_text", UTF-8 in reading order
    std::string shaped_;      // kept to reuse its storage
    bool pending_ = false;    // set since the last write
};

} // namespace toni

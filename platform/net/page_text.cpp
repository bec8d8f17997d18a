/*
 * Decodes the start of a page body into UTF-8, up to a given number of characters. A byte order
 * mark picks the encoding, then a loop asks that encoding's step function for one character at a
 * time, appends it and advances by the bytes the step took. Ill-formed input becomes U+FFFD and
 * still advances. A character cut off at the end stops the loop if more bytes may come, and is
 * replaced if the body is over. No state is kept between calls, so a grown body is decoded from
 * its beginning again.
 */
#include "platform/net/page_text.h"

#include <array>
#include <cstdint>

namespace toni {
namespace {

constexpr char32_t k_replacement = 0xFFFD;

struct ByteOrderMark {
    std::string_view bytes;
    TextEncoding encoding;
};
// UTF-32 LE first: its mark begins with the UTF-16 LE one.
constexpr std::array<ByteOrderMark, 5> k_marks = {{
    {std::string_view("\xFF\xFE\x00\x00", 4), TextEncoding::utf32_le},
    {std::string_view("\xEF\xBB\xBF", 3), TextEncoding::utf8},
    {std::string_view("\xFF\xFE", 2), TextEncoding::utf16_le},
    {std::string_view("\x00\x00\xFE\xFF", 4), TextEncoding::utf32_be},
    {std::string_view("\xFE\xFF", 2), TextEncoding::utf16_be},
}};

// One step of decoding: the bytes the next character takes (0: it is cut off and more bytes
// may come) and the character.
struct Step {
    size_t bytes;
    char32_t character;
};

// Ill-formed input is replaced one maximal part at a time: the longest start of a well-formed
// sequence, or one byte when nothing starts one.
Step utf8_step(const unsigned char* p, size_t n, bool end) {
    // Needs n of at least 1, which the decoding loop ensures.
    const unsigned char lead = p[0];
    if (lead < 0x80) return {1, lead};
    size_t follow;
    char32_t c;
    unsigned char low = 0x80, high = 0xBF; // the range of the next byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        follow = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        follow = 2;
        c = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;  // no overlong forms
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        follow = 3;
        c = lead & 0x07;
        // Below 0x90 the value would fit in three bytes.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F; // nothing above U+10FFFF
    } else {
        // Not a lead byte: a stray continuation byte, C0 or C1, which could only start overlong
        // forms, or F5 and above.
        return {1, k_replacement};
    }
    for (size_t i = 1; i <= follow; ++i) {
        // E2 82 at the end of the body is one replacement for both bytes; before the end it takes
        // 0 bytes and waits.
        if (i >= n) return {end ? i : 0, k_replacement};
        const unsigned char b = p[i];
        // The byte that does not fit is not consumed: E2 41 gives a replacement for E2, then 'A'.
        if (b < low || b > high) return {i, k_replacement};
        // Only the second byte of a sequence can have a narrowed range.
        low = 0x80;
        high = 0xBF;
        // Six bits per byte: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    return {follow + 1, c};
}

char32_t read16(const unsigned char* p, bool big_endian) {
    return big_endian ? char32_t(p[0] << 8 | p[1]) : char32_t(p[1] << 8 | p[0]);
}

Step utf16_step(const unsigned char* p, size_t n, bool end, bool big_endian) {
    if (n < 2) return {end ? n : 0, k_replacement};
    const char32_t unit = read16(p, big_endian);
    if (unit < 0xD800 || unit > 0xDFFF) return {2, unit};
    if (unit >= 0xDC00) return {2, k_replacement}; // a low surrogate alone
    // At the end only the high surrogate is taken; a single byte left after it gets its own
    // replacement.
    if (n < 4) return {end ? size_t{2} : size_t{0}, k_replacement};
    const char32_t low = read16(p + 2, big_endian);
    // The second unit is left for the next step, since it may be a character of its own.
    if (low < 0xDC00 || low > 0xDFFF) return {2, k_replacement};
    // Each surrogate carries ten bits: D83D DE00 is 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return {4, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)};
}

Step utf32_step(const unsigned char* p, size_t n, bool end, bool big_endian) {
    if (n < 4) return {end ? n : 0, k_replacement};
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 does not fit a
    // signed int.
    const uint32_t v =
        big_endian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                   : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    // All four bytes are taken even for a bad value, which keeps the following units aligned.
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return {4, k_replacement};
    return {4, static_cast<char32_t>(v)};
}

// Relies on the steps for a value of at most 0x10FFFF that is no surrogate. U+00E9 becomes C3 A9:
// 0xC0 | 3, then 0x80 | 0x29.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

PageText decode_page_text(std::string_view body, size_t max_characters, bool end_of_body) {
    PageText text;
    if (max_characters == 0) return text;
    // While the bytes so far could still grow into a mark, nothing is decoded. FF FE alone waits
    // too, as two zero bytes would make it UTF-32 LE; an empty body also returns here.
    if (!end_of_body)
        for (const ByteOrderMark& mark : k_marks)
            if (body.size() < mark.bytes.size() && mark.bytes.starts_with(body)) return text;
    for (const ByteOrderMark& mark : k_marks)
        if (body.starts_with(mark.bytes)) {
            text.encoding = mark.encoding;
            // The mark counts as used bytes but not as a character, and does not reach the text.
            text.bytes_used = mark.bytes.size();
            break;
        }

    const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
    while (text.characters < max_characters && text.bytes_used < body.size()) {
        const unsigned char* p = bytes + text.bytes_used;
        const size_t n = body.size() - text.bytes_used;
        Step step{};
        switch (text.encoding) {
        case TextEncoding::utf8:
            step = utf8_step(p, n, end_of_body);
            break;
        case TextEncoding::utf16_le:
            step = utf16_step(p, n, end_of_body, false);
            break;
        case TextEncoding::utf16_be:
            step = utf16_step(p, n, end_of_body, true);
            break;
        case TextEncoding::utf32_le:
            step = utf32_step(p, n, end_of_body, false);
            break;
        case TextEncoding::utf32_be:
            step = utf32_step(p, n, end_of_body, true);
            break;
        }
        if (step.bytes == 0) break; // wait for the rest of this character
        append_utf8(text.utf8, step.character);
        text.bytes_used += step.bytes;
        ++text.characters;
    }
    return text;
}

} // namespace toni

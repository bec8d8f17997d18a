#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace toni {

// How a page body is written: UTF-8 unless it starts with the byte-order mark of another.
enum class TextEncoding { utf8, utf16_le, utf16_be, utf32_le, utf32_be };

// The beginning of a page body as text.
struct PageText {
    std::string utf8;      // the characters, re-encoded as UTF-8
    size_t characters = 0; // Unicode code points in `utf8`
    size_t bytes_used = 0; // body bytes they came from, the byte-order mark included
    TextEncoding encoding = TextEncoding::utf8;
};

// Decodes at most `max_characters` characters from the start of `body`: UTF-8, or UTF-16 or
// UTF-32 in either byte order when the body starts with that byte-order mark (the mark is not
// text; FF FE 00 00 reads as UTF-32). Each ill-formed part becomes one U+FFFD. When
// `end_of_body` is false the body may go on: a character (or a mark) cut off at the end is left
// for more bytes instead of being replaced. Pure: no allocation beyond the result.
PageText decode_page_text(std::string_view body, size_t max_characters, bool end_of_body);

// The most body bytes `max_characters` characters can take, the byte-order mark included. A
// reader holding this many bytes has all the characters it wants.
constexpr size_t max_page_bytes(size_t max_characters) {
    return 4 + 4 * max_characters;
}

} // namespace toni

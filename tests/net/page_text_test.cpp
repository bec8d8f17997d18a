/*
 * Checks the page-text decoder through a table of byte bodies and the exact result expected of
 * each. One test compares text, character count and bytes used with the table; the others check
 * the encoding chosen, decoding of cut-off prefixes, and the size bound on a fetched body. The
 * table is shared by the first and third tests, so a new row is also tried at every cut when it
 * describes a complete body.
 */
#include "platform/net/page_text.h"

#include <gtest/gtest.h>

#include <string>

namespace toni {
namespace {

using namespace std::string_literals;

// One call to decode_page_text and what it must return. Characters are code points, while
// bytes_used counts bytes of the input including any mark: the mark EF BB BF followed by "hi"
// gives 2 characters and 5 bytes.
struct Case {
    const char* name;
    std::string body;
    size_t max_characters;
    bool end_of_body;
    std::string text;
    size_t characters;
    size_t bytes_used;
};

// Must stay above k_cases, whose initialisers read it: within one source file such objects are
// built from top to bottom.
const std::string k_bad = "\xEF\xBF\xBD"; // U+FFFD

// Bodies with a zero byte carry the s suffix, because a plain literal would end at the first zero
// when it becomes a std::string. A literal is split after a hex escape when the next character is
// itself a hex digit: "\xFFa" would be read as one escape.
const Case k_cases[] = {
    {"ascii", "hello", 80, true, "hello", 5, 5},
    {"stops at the limit", "abcdef", 3, true, "abc", 3, 3},
    {"empty body", "", 80, true, "", 0, 0},
    {"no characters wanted", "abc", 0, true, "", 0, 0},
    {"code 0 is a character", "\0a"s, 80, true, "\0a"s, 2, 2},
    {"multi-byte counted as characters", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 80, true,
     "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 3, 9},
    {"multi-byte limit", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 2, true, "\xC3\xA9\xC3\xA9", 2, 4},
    {"utf-8 mark", "\xEF\xBB\xBFhi", 80, true, "hi", 2, 5},
    {"utf-8 mark counts no character",
     "\xEF\xBB\xBF"
     "abc",
     2, true, "ab", 2, 5},
    {"utf-16 le mark", "\xFF\xFEh\0i\0"s, 80, true, "hi", 2, 6},
    {"utf-16 be mark", "\xFE\xFF\0h\0i"s, 80, true, "hi", 2, 6},
    {"utf-16 surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, 80, true, "\xF0\x9F\x98\x80", 1, 6},
    {"utf-32 le mark", "\xFF\xFE\0\0h\0\0\0"s, 80, true, "h", 1, 8},
    {"utf-32 be mark", "\0\0\xFE\xFF\0\0\0h"s, 80, true, "h", 1, 8},
    {"a lone mark", "\xFF\xFE", 80, true, "", 0, 2},
    // Ill-formed input: one replacement per maximal ill-formed part.
    {"bad lead byte",
     "\xFF"
     "a",
     80, true, k_bad + "a", 2, 2},
    {"overlong form", "\xC0\xAF", 80, true, k_bad + k_bad, 2, 2},
    {"overlong three-byte form", "\xE0\x80", 80, true, k_bad + k_bad, 2, 2},
    {"utf-8 surrogate", "\xED\xA0\x80", 80, true, k_bad + k_bad + k_bad, 3, 3},
    {"cut-off sequence inside",
     "\xF0\x9F\x98"
     "A",
     80, true, k_bad + "A", 2, 4},
    {"cut off at the end", "a\xE2\x82", 80, true, "a" + k_bad, 2, 3},
    {"odd utf-16 byte at the end", "\xFF\xFEh\0i"s, 80, true, "h" + k_bad, 2, 5},
    {"lone low surrogate", "\xFF\xFE\x00\xDC"s, 80, true, k_bad, 1, 4},
    {"high surrogate without its low one", "\xFF\xFE\x3D\xD8h\0"s, 80, true, k_bad + "h", 2, 6},
    {"utf-32 beyond unicode", "\xFF\xFE\0\0\0\0\x11\0"s, 80, true, k_bad, 1, 8},
    // More may come: what is cut off waits.
    {"waits for the rest of a character", "a\xE2\x82", 80, false, "a", 1, 1},
    {"waits for the rest of a mark", "\xEF\xBB", 80, false, "", 0, 0},
    {"waits to tell utf-16 from utf-32", "\xFF\xFE", 80, false, "", 0, 0},
    {"waits for a surrogate's partner", "\xFF\xFEh\0\x3D\xD8"s, 80, false, "h", 1, 4},
    {"a cut-off mark at the end is text", "\xEF\xBB", 80, true, k_bad, 1, 2},
};

TEST(PageText, DecodesTheStartOfABody) {
    for (const Case& c : k_cases) {
        // With end_of_body false an unfinished tail is left out of both text and bytes_used, so
        // the caller can offer it again. The bytes 61 E2 82 then use 1 byte, but with true they
        // use 3 and end in one replacement.
        const PageText t = decode_page_text(c.body, c.max_characters, c.end_of_body);
        EXPECT_EQ(t.utf8, c.text) << c.name;
        EXPECT_EQ(t.characters, c.characters) << c.name;
        EXPECT_EQ(t.bytes_used, c.bytes_used) << c.name;
    }
}

// Each body is a mark followed by the letter a, except the first, which has no mark and falls back
// to UTF-8.
TEST(PageText, ByteOrderMarksChooseTheEncoding) {
    // FF FE opens both little-endian marks, so the longer one has to be tried before UTF-16 is
    // settled on: FF FE 00 00 is UTF-32, not UTF-16 text starting with character 0.
    const std::pair<std::string, TextEncoding> cases[] = {
        {"abc", TextEncoding::utf8},
        {"\xEF\xBB\xBF"
         "a",
         TextEncoding::utf8},
        {"\xFF\xFE"
         "a\0"s,
         TextEncoding::utf16_le},
        {"\xFE\xFF\0a"s, TextEncoding::utf16_be},
        {"\xFF\xFE\0\0a\0\0\0"s, TextEncoding::utf32_le},
        {"\0\0\xFE\xFF\0\0\0a"s, TextEncoding::utf32_be},
    };
    for (auto& [body, encoding] : cases)
        EXPECT_EQ(decode_page_text(body, 80, true).encoding, encoding) << body.size();
}

// Reading a body piece by piece never takes back what was decoded, and the whole body read so
// gives what it gives read at once.
TEST(PageText, PiecesAgreeWithTheWhole) {
    for (const Case& c : k_cases) {
        // Only rows that describe a complete body are cut into prefixes here.
        if (!c.end_of_body) continue;
        const PageText whole = decode_page_text(c.body, c.max_characters, true);
        for (size_t n = 0; n <= c.body.size(); ++n) {
            // End of body stays false even when n is the full size, so a broken tail still waits.
            // For 61 E2 82 the last part is "a", a prefix of the whole's "a" plus replacement.
            const PageText part = decode_page_text(c.body.substr(0, n), c.max_characters, false);
            EXPECT_TRUE(whole.utf8.starts_with(part.utf8)) << c.name << " at " << n;
            EXPECT_LE(part.bytes_used, n) << c.name << " at " << n;
        }
    }
}

// The fetch keeps max_page_bytes of a body at most: that must always be enough.
TEST(PageText, TheByteBoundHoldsEveryCharacterWanted) {
    const size_t wanted = 80;
    struct Widest {
        std::string mark, unit;
    };
    // The longest need is the UTF-32 row: a 4-byte mark and 80 characters of 4 bytes make 324
    // bytes, so max_page_bytes(80) must not be less.
    const Widest widest[] = {
        {"", "\xF0\x9F\x98\x80"},             // 4-byte UTF-8
        {"\xFF\xFE", "\x3D\xD8\x00\xDE"s},    // a UTF-16 surrogate pair
        {"\xFF\xFE\0\0"s, "\x00\xF6\x01\0"s}, // UTF-32
        {"\xEF\xBB\xBF", "\xF0\x9F\x98\x80"}, // 4-byte UTF-8 after its mark
        {"", "\xFF"},                         // bad bytes, one character each
    };
    for (const Widest& w : widest) {
        std::string body = w.mark;
        while (body.size() < max_page_bytes(wanted)) body += w.unit;
        // The filling loop can run past the bound by part of a unit. Cutting back to it leaves
        // exactly what a full fetch would keep, perhaps ending inside a character.
        body.resize(max_page_bytes(wanted));
        // End of body is false, so a character cut by the bound cannot count as a replacement and
        // hide a bound that is too small.
        EXPECT_EQ(decode_page_text(body, wanted, false).characters, wanted)
            << w.mark.size() << " " << w.unit.size();
    }
}

} // namespace
} // namespace toni

// The connectivity fetch's page-body decoding. The first byte picks how many characters are
// wanted and whether the body is complete; the rest is the body. Besides not crashing, the
// decoder must give well-formed UTF-8 of the stated length, and decoding a cut-off start of the
// body must give a start of what the whole body gives (the fetch decodes as bytes arrive).
#include "platform/net/page_text.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Code points in well-formed UTF-8; -1 for anything else.
long utf8_characters(std::string_view s) {
    long count = 0;
    for (size_t i = 0; i < s.size(); ++count) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const size_t length = lead < 0x80                    ? 1
                              : lead >= 0xC2 && lead <= 0xDF ? 2
                              : lead >= 0xE0 && lead <= 0xEF ? 3
                              : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                             : 0;
        if (length == 0 || i + length > s.size()) return -1;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return -1;
            c = c << 6 | (b & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
        i += length;
    }
    return count;
}

void check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t mode = data[0];
    // Mostly small limits (they cut bodies short), sometimes one the body never reaches.
    const size_t max_characters = (mode & 0x7F) == 0x7F ? SIZE_MAX / 8 : mode & 0x7F;
    const size_t cut = data[1];
    const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);

    const toni::PageText whole = toni::decode_page_text(body, max_characters, true);
    check(whole.characters <= max_characters);
    check(whole.bytes_used <= body.size());
    check(utf8_characters(whole.utf8) == static_cast<long>(whole.characters));
    if (whole.characters < max_characters) check(whole.bytes_used == body.size());

    const std::string_view start = body.substr(0, cut < body.size() ? cut : body.size());
    const toni::PageText part = toni::decode_page_text(start, max_characters, mode & 0x80);
    check(part.bytes_used <= start.size());
    check(utf8_characters(part.utf8) == static_cast<long>(part.characters));
    if (!(mode & 0x80)) {
        check(whole.utf8.starts_with(part.utf8));
        check(part.bytes_used <= whole.bytes_used);
    }
    return 0;
}

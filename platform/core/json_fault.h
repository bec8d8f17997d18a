#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace toni {

// Where and why JSON text cannot be read: a syntax error, or a number too large for any number
// type (the parser reports that one as out of range, without a position of its own).
struct JsonFault {
    size_t byte = 0;  // one past the offending character, as the parser counts
    std::string what; // the parser's message
};

// For the readers' error messages once parsing has thrown: the first fault in `text`.
JsonFault find_json_fault(std::string_view text);

} // namespace toni

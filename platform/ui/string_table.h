#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace toni {

// A strings file that cannot be used. The message names the file and the entry.
class StringTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Arabic for the English texts the game shows, from assets/strings.json:
// {"arabic": {"Play": "...", "Mission {n}": "... {n}", ...}}. A key holding "{n}" once stands
// for every text with a whole number (digits only) in its place; the number is carried over.
class StringTable {
public:
    // Throws StringTableError.
    static StringTable load(const std::string& path);
    static StringTable parse(std::string_view json_text, const std::string& file_name);
    // assets/strings.json, loaded on first use.
    static const StringTable& shared();

    // The Arabic, in reading order, for `english`; false when the table has none.
    bool arabic(std::string_view english, std::string& out) const;
    size_t size() const { return exact_.size() + patterns_.size(); }

private:
    struct Pattern {
        std::string before, after; // of "{n}" in the English
        std::string arabic;        // with "{n}" where the number goes
    };
    std::map<std::string, std::string, std::less<>> exact_;
    std::vector<Pattern> patterns_;
};

} // namespace toni

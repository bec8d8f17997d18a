/*
 * Turns a JSON file of English and Arabic texts into a lookup table and answers queries from it.
 * parse checks each entry and files it either as a plain text in a map or as a pattern split
 * around its number slot. arabic tries the map first and the patterns second, relying on what
 * parse has already enforced.
 */
#include "platform/ui/string_table.h"

#include "platform/core/assets.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace toni {

using nlohmann::json;

namespace {

constexpr std::string_view k_number = "{n}";

bool all_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

StringTable StringTable::parse(std::string_view text, const std::string& file) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        throw StringTableError(file + ": not valid JSON (" + e.what() + ")");
    }
    if (!doc.is_object() || !doc.contains("arabic") || !doc["arabic"].is_object())
        throw StringTableError(file + ": expected {\"arabic\": {english: arabic, ...}}");
    for (auto& [key, value] : doc.items())
        if (key != "arabic") throw StringTableError(file + ": unknown property '" + key + "'");
    StringTable table;
    // nlohmann::json iterates an object in sorted key order, so patterns_ is filled, and later
    // tried, in that order and not in the order of the file.
    for (auto& [english, entry] : doc["arabic"].items()) {
        const std::string where = file + ": entry '" + english + "'";
        if (english.empty()) throw StringTableError(file + ": an entry needs an English text");
        if (!entry.is_string() || entry.get<std::string>().empty())
            throw StringTableError(where + ": expected the Arabic as a non-empty string");
        const std::string arabic = entry.get<std::string>();
        const size_t at = english.find(k_number);
        if (at == std::string::npos) {
            if (arabic.find(k_number) != std::string::npos)
                throw StringTableError(where + ": the Arabic has a {n} the English lacks");
            table.exact_.emplace(english, arabic);
            continue;
        }
        if (english.find(k_number, at + 1) != std::string::npos)
            throw StringTableError(where + ": at most one {n}");
        if (arabic.find(k_number) == std::string::npos)
            throw StringTableError(where + ": the Arabic must carry the {n} too");
        // "Mission {n}" has at = 8 and splits into "Mission " and an empty after.
        table.patterns_.push_back(
            {english.substr(0, at), english.substr(at + k_number.size()), arabic});
    }
    return table;
}

StringTable StringTable::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw StringTableError(path + ": cannot be read");
    std::stringstream buffer;
    buffer << in.rdbuf();
    return parse(buffer.str(), path);
}

const StringTable& StringTable::shared() {
    // If load throws, the static stays uninitialised and the next call tries the file again.
    static const StringTable table = load(asset_path("strings.json"));
    return table;
}

bool StringTable::arabic(std::string_view english, std::string& out) const {
    if (auto it = exact_.find(english); it != exact_.end()) {
        out = it->second;
        return true;
    }
    for (const Pattern& p : patterns_) {
        // The text must be longer than both fixed parts together, which leaves at least one
        // character for the number and keeps the subtraction below from wrapping. "Mission 12" has
        // 10 characters, 8 of them fixed, and leaves "12".
        if (english.size() <= p.before.size() + p.after.size() || !english.starts_with(p.before) ||
            !english.ends_with(p.after))
            continue;
        const std::string_view number =
            english.substr(p.before.size(), english.size() - p.before.size() - p.after.size());
        if (!all_digits(number)) continue;
        out = p.arabic;
        // parse refuses a pattern whose Arabic lacks the slot, so find succeeds here. number still
        // views the caller's text, which therefore must not be stored in out.
        out.replace(out.find(k_number), k_number.size(), number);
        return true;
    }
    return false;
}

} // namespace toni

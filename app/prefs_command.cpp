#include "app/prefs_command.h"

#include "platform/prefs/settings_store.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>

namespace toni {
namespace {

constexpr const char* k_usage =
    "usage: toni prefs dump | get KEY | set KEY int|float|string VALUE | delete KEY "
    "[--prefs PATH]\n";

// The whole of `text` as a number, or nothing.
template <typename Number>
std::optional<Number> parse_number(const std::string& text) {
    Number value{};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// Writes the value; false (with a message) when it does not read as its type.
bool set_value(SettingsStore& store, const std::string& key, const std::string& type,
               const std::string& value, std::ostream& err) {
    if (type == "int") {
        if (auto number = parse_number<int>(value)) {
            store.set_int(key, *number);
            return true;
        }
        err << "toni prefs: \"" << value << "\" is not a 32-bit integer\n";
    } else if (type == "float") {
        if (auto number = parse_number<float>(value); number && std::isfinite(*number)) {
            store.set_float(key, *number);
            return true;
        }
        err << "toni prefs: \"" << value << "\" is not a finite 32-bit float\n";
    } else if (type == "string") {
        store.set_string(key, value);
        return true;
    } else {
        err << "toni prefs: unknown type \"" << type << "\" (int, float or string)\n";
    }
    return false;
}

} // namespace

int run_prefs_command(const std::vector<std::string>& args) {
    return run_prefs_command(args, std::cout, std::cerr);
}

int run_prefs_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<std::string> path;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--prefs") {
            words.push_back(args[i]);
        } else if (i + 1 < args.size()) {
            path = args[++i];
        } else {
            err << "toni prefs: --prefs needs a path\n" << k_usage;
            return 2;
        }
    }
    const std::string command = words.empty() ? "" : words[0];
    const std::size_t expected = command == "dump"                         ? 1
                                 : command == "get" || command == "delete" ? 2
                                 : command == "set"                        ? 4
                                                                           : 0;
    if (expected == 0 || words.size() != expected) {
        err << k_usage;
        return 2;
    }

    SettingsStore store = SettingsStore::open(path ? *path : default_settings_path());
    if (command == "dump") {
        for (const SettingEntry& entry : store.entries())
            out << entry.key << '\t' << setting_kind_name(entry.kind) << '\t' << entry.value
                << '\n';
    } else if (command == "get") {
        const auto entries = store.entries();
        auto found = std::ranges::find(entries, words[1], &SettingEntry::key);
        if (found == entries.end()) {
            err << "toni prefs: no key \"" << words[1] << "\"\n";
            return 1;
        }
        out << found->value << '\n';
    } else if (command == "set") {
        if (!set_value(store, words[1], words[2], words[3], err)) return 2;
    } else {
        store.delete_key(words[1]);
    }
    return 0;
}

} // namespace toni

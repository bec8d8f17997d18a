/*
 * Runs one command against the settings store and returns the process's exit code. The arguments
 * are first split into the store's path and the command's words, whose number is checked before
 * the store is opened, so a malformed command line touches no file. Then the store is opened and
 * the command is carried out on it, with set going through set_value. Results go to `out` and
 * messages to `err`, so a caller can read one without the other.
 */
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
    "[--prefs PATH]\n"
    "dump prints KEY<TAB>TYPE<TAB>VALUE lines, a tab, newline and backslash written as \\t, "
    "\\n and \\\\\n";

// One field of a dump line: what would split the line or the field is escaped.
std::string escaped(const std::string& text) {
    // The backslash is escaped as well, so that a line can be read back without doubt: a tab
    // becomes \t, while a backslash followed by a t becomes \\t.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

// The whole of `text` as a number, or nothing.
template <typename Number>
std::optional<Number> parse_number(const std::string& text) {
    Number value{};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // "12abc" reads as 12 with `stop` short of the end, and 2147483648 sets `error` for a 32-bit
    // int; neither gives a number.
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// The exit code of writing the value: 2 (with a message) when it does not read as its type,
// 3 when the store did not take it.
int set_value(SettingsStore& store, const std::string& key, const std::string& type,
              const std::string& value, std::ostream& err) {
    // Each type's branch either returns 2 or sets this from the store's answer, so the lines after
    // the branches report a failed write for all three types.
    bool written = false;
    if (type == "int") {
        const auto number = parse_number<int>(value);
        if (!number) {
            err << "toni prefs: \"" << value << "\" is not a 32-bit integer\n";
            return 2;
        }
        written = store.set_int(key, *number);
    } else if (type == "float") {
        const auto number = parse_number<float>(value);
        // from_chars accepts "inf" and "nan", so reading the text is not enough.
        if (!number || !std::isfinite(*number)) {
            err << "toni prefs: \"" << value << "\" is not a finite 32-bit float\n";
            return 2;
        }
        written = store.set_float(key, *number);
    } else if (type == "string") {
        // Passed on as typed: the escapes that dump writes are not turned back into tabs or
        // newlines here.
        written = store.set_string(key, value);
    } else {
        err << "toni prefs: unknown type \"" << type << "\" (int, float or string)\n";
        return 2;
    }
    if (written) return 0;
    err << "toni prefs: \"" << key << "\" was not stored in " << store.path() << "\n";
    return 3;
}

} // namespace

int run_prefs_command(const std::vector<std::string>& args) {
    return run_prefs_command(args, std::cout, std::cerr);
}

int run_prefs_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Tells no --prefs, which means the default path, from an empty one, which is a usage error.
    std::optional<std::string> path;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].starts_with("--prefs=")) {
            // 8 is the length of "--prefs=". The option may stand before, between or after the
            // command's words, and the last one given wins.
            path = args[i].substr(8);
        } else if (args[i] != "--prefs") {
            words.push_back(args[i]);
        } else if (i + 1 < args.size()) {
            path = args[++i];
        } else {
            err << "toni prefs: --prefs needs a path\n" << k_usage;
            return 2;
        }
    }
    const std::string command = words.empty() ? "" : words[0];
    // The number of words including the command itself: "set KEY TYPE VALUE" is 4. 0 marks an
    // unknown or absent command. Once this matches, words[1] to words[3] can be indexed below
    // without further checks.
    const std::size_t expected = command == "dump"                         ? 1
                                 : command == "get" || command == "delete" ? 2
                                 : command == "set"                        ? 4
                                                                           : 0;
    if (expected == 0 || words.size() != expected || (path && path->empty())) {
        err << k_usage;
        return 2;
    }

    const std::string file = path ? *path : default_settings_path();
    std::string problem;
    const bool writes = command == "set" || command == "delete";
    std::optional<SettingsStore> opened = SettingsStore::open_file(file, writes, problem);
    if (!opened) {
        err << "toni prefs: cannot use the settings store " << file << ": " << problem
            << "; nothing was changed\n";
        return 3;
    }
    SettingsStore& store = *opened;
    if (command == "dump") {
        // The lines keep the order of entries(); nothing is sorted here.
        for (const SettingEntry& entry : store.entries())
            out << escaped(entry.key) << '\t' << setting_kind_name(entry.kind) << '\t'
                << escaped(entry.value) << '\n';
    } else if (command == "get") {
        // Held in a local because `found` points into it.
        const auto entries = store.entries();
        auto found = std::ranges::find(entries, words[1], &SettingEntry::key);
        if (found == entries.end()) {
            err << "toni prefs: no key \"" << words[1] << "\"\n";
            return 1;
        }
        // Printed raw, unlike in dump, so a value with a newline spans several lines.
        out << found->value << '\n';
    } else if (command == "set") {
        return set_value(store, words[1], words[2], words[3], err);
    } else if (!store.delete_key(words[1])) {
        // The deletion itself ran in the condition above.
        err << "toni prefs: \"" << words[1] << "\" was not deleted from " << file << "\n";
        return 3;
    }
    return 0;
}

} // namespace toni

/*
 * Converts between Key values and the names scripts use. Letters and digits are worked out from
 * their character code, while the other named keys come from one table read in both directions, so
 * a name from key_name() leads back to its key.
 */
#include "platform/input/keys.h"

#include <array>

namespace toni {
namespace {

struct NamedKey {
    Key key;
    std::string_view name;
};

// The size must match the rows: a spare one would be Key::none with an empty name, and
// key_from_name("") would then succeed.
constexpr std::array<NamedKey, 23> k_named_keys = {{
    {Key::backspace, "backspace"},
    {Key::tab, "tab"},
    {Key::enter, "enter"},
    {Key::escape, "escape"},
    {Key::space, "space"},
    {Key::up, "up"},
    {Key::down, "down"},
    {Key::left, "left"},
    {Key::right, "right"},
    {Key::shift, "shift"},
    {Key::control, "control"},
    {Key::f1, "f1"},
    {Key::f2, "f2"},
    {Key::f3, "f3"},
    {Key::f4, "f4"},
    {Key::f5, "f5"},
    {Key::f6, "f6"},
    {Key::f7, "f7"},
    {Key::f8, "f8"},
    {Key::f9, "f9"},
    {Key::f10, "f10"},
    {Key::f11, "f11"},
    {Key::f12, "f12"},
}};

// Every character code once, so that a printable key's name is one character of it.
constexpr std::array<char, k_key_count> k_characters = [] {
    std::array<char, k_key_count> table{};
    for (int code = 0; code < k_key_count; ++code) table[code] = static_cast<char>(code);
    return table;
}();

bool printable(uint8_t code) {
    return (code >= '0' && code <= '9') || (code >= 'a' && code <= 'z');
}

} // namespace

std::string_view key_name(Key key) {
    const auto code = static_cast<uint8_t>(key);
    // The view points into the static table, so it outlives the call; a view of the local code
    // would dangle.
    if (printable(code)) return {&k_characters[code], 1};
    for (const NamedKey& k : k_named_keys)
        if (k.key == key) return k.name;
    return {};
}

std::optional<Key> key_from_name(std::string_view name) {
    // Upper-case letters fail this test and match no row, so "A" gives nothing while "a" gives
    // Key::a.
    if (name.size() == 1 && printable(static_cast<uint8_t>(name[0])))
        return static_cast<Key>(name[0]);
    for (const NamedKey& k : k_named_keys)
        if (k.name == name) return k.key;
    return std::nullopt;
}

} // namespace toni

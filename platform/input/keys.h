#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace toni {

// A keyboard key. Printable keys carry their lower-case character code; the phone's back key
// is reported as escape (27).
enum class Key : uint8_t {
    none = 0,
    backspace = 8,
    tab = 9,
    enter = 13,
    escape = 27,
    space = 32,
    digit_0 = '0',
    digit_1,
    digit_2,
    digit_3,
    digit_4,
    digit_5,
    digit_6,
    digit_7,
    digit_8,
    digit_9,
    a = 'a',
    b,
    c,
    d,
    e,
    f,
    g,
    h,
    i,
    j,
    k,
    l,
    m,
    n,
    o,
    p,
    q,
    r,
    s,
    t,
    u,
    v,
    w,
    x,
    y,
    z,
    up = 128,
    down,
    left,
    right,
    shift,
    control,
    f1 = 140,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
};

inline constexpr int k_key_count = 256; // every value a Key can take

// The name an input script uses: "escape", "enter", "space", "tab", "backspace", "up", "down",
// "left", "right", "shift", "control", "f1".."f12", "a".."z", "0".."9". Empty for none.
std::string_view key_name(Key key);
std::optional<Key> key_from_name(std::string_view name);

} // namespace toni

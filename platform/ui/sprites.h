#pragma once

#include "platform/core/math.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace toni {

// A sprites file that cannot be used. The message names the file, the sprite and the field.
class SpriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class SpriteShape { rect, rounded, circle, ring, glyph };
const char* sprite_shape_name(SpriteShape s);

// A picture drawn from a few numbers; sizes are fractions of the smaller side of the rectangle
// it fills.
struct Sprite {
    std::string name;
    SpriteShape shape = SpriteShape::rect;
    Color color{1.0f};          // the fill (the glyph itself for the glyph shape)
    Color outline{0.0f};        // alpha (w) 0: none
    float outline_width = 0.0f; // 0..0.5
    float radius = 0.0f;        // rounded: corner radius, 0..0.5
    float thickness = 0.0f;     // ring: band width, 0..0.5
    std::string glyph;          // one character (UTF-8) drawn on top, or empty
    Color glyph_color{1.0f};
    float glyph_scale = 0.7f; // glyph height, 0..1
};

// Every sprite the UI may name, from assets/sprites.json:
// {"sprites": {"name": {"shape": "...", "color": [r, g, b, a], ...}}}.
class SpriteCatalog {
public:
    // Throws SpriteError.
    static SpriteCatalog load(const std::string& path);
    static SpriteCatalog parse(std::string_view json_text, const std::string& file_name);
    // assets/sprites.json, loaded on first use.
    static const SpriteCatalog& shared();

    const Sprite* find(std::string_view name) const;
    size_t size() const { return sprites_.size(); }
    std::vector<std::string> names() const;

private:
    std::map<std::string, Sprite, std::less<>> sprites_;
};

} // namespace toni

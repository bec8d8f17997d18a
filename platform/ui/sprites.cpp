/*
 * Reads the sprite descriptions from JSON into a catalog looked up by name. Text is parsed, the
 * outer object checked, and each entry passed to a reader that validates its fields and fills in
 * defaults that depend on the shape. The first problem found throws a SpriteError naming the file
 * and, inside an entry, the sprite, so a half-read catalog is never returned. The shared catalog
 * is loaded on first use.
 */
#include "platform/ui/sprites.h"

#include "platform/core/assets.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace toni {

using nlohmann::json;

namespace {

// The order must match SpriteShape: an index in this table is cast to the enum when reading, and
// the enum indexes the table when a name is wanted.
constexpr const char* k_shapes[] = {"rect", "rounded", "circle", "ring", "glyph"};

// The number of code points in valid UTF-8, or -1.
int utf8_length(const std::string& s) {
    int count = 0;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte give the sequence length. For 0xC3, shifting right by 5
        // leaves 6, so two bytes. A continuation byte in first place matches no pattern and gives
        // 0.
        const size_t len = c < 0x80           ? 1
                           : (c >> 5) == 0x6  ? 2
                           : (c >> 4) == 0xE  ? 3
                           : (c >> 3) == 0x1E ? 4
                                              : 0;
        // Checked before the following bytes are read, so a sequence cut off at the end of the
        // string is not read past it.
        if (len == 0 || i + len > s.size()) return -1;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return -1;
        i += len;
        ++count;
    }
    return count;
}

class SpriteReader {
public:
    SpriteReader(const std::string& file, const std::string& name)
        : where_(file + ": sprite '" + name + "'") {}

    [[noreturn]] void fail(const std::string& what) const {
        throw SpriteError(where_ + ": " + what);
    }

    Sprite read(const std::string& name, const json& entry) const {
        if (!entry.is_object()) fail("must be an object");
        static const char* known[] = {"shape",         "color",       "outline",
                                      "outline_width", "radius",      "thickness",
                                      "glyph",         "glyph_color", "glyph_scale"};
        // Refusing unknown fields turns a misspelt name into an error instead of a silently used
        // default.
        for (auto& [key, value] : entry.items())
            if (std::find(std::begin(known), std::end(known), key) == std::end(known))
                fail("unknown field '" + key + "'");
        Sprite s;
        s.name = name;
        if (!entry.contains("shape") || !entry["shape"].is_string())
            fail("needs a \"shape\": rect, rounded, circle, ring or glyph");
        const std::string shape = entry["shape"].get<std::string>();
        auto it = std::find_if(std::begin(k_shapes), std::end(k_shapes),
                               [&](const char* k) { return shape == k; });
        if (it == std::end(k_shapes))
            fail("field 'shape': '" + shape + "' is not rect, rounded, circle, ring or glyph");
        // The position in the table is the enum value: "ring" is found at index 3.
        s.shape = static_cast<SpriteShape>(it - std::begin(k_shapes));
        if (!entry.contains("color")) fail("needs a \"color\"");
        s.color = color(entry["color"], "color");
        if (entry.contains("outline")) s.outline = color(entry["outline"], "outline");
        // The outline colour has to be read first, because the default width depends on its alpha:
        // 0.05 when it is above 0, otherwise no width.
        s.outline_width = fraction(entry, "outline_width", s.outline.w > 0 ? 0.05f : 0.0f, 0.5f);
        s.radius = fraction(entry, "radius", s.shape == SpriteShape::rounded ? 0.2f : 0.0f, 0.5f);
        s.thickness =
            fraction(entry, "thickness", s.shape == SpriteShape::ring ? 0.15f : 0.0f, 0.5f);
        if (entry.contains("glyph")) {
            // One character means one code point, so a letter followed by a separate combining
            // mark counts as two and is refused, as is an empty string.
            if (!entry["glyph"].is_string() || utf8_length(entry["glyph"].get<std::string>()) != 1)
                fail("field 'glyph': expected one character");
            s.glyph = entry["glyph"].get<std::string>();
        }
        if (s.shape == SpriteShape::glyph && s.glyph.empty())
            fail("the glyph shape needs a \"glyph\"");
        if (s.shape == SpriteShape::glyph) {
            if (entry.contains("glyph_color"))
                fail("the glyph shape draws its glyph in \"color\"; drop \"glyph_color\"");
            // The glyph shape has a single colour, copied here so that glyph_color also holds the
            // colour its glyph is drawn in.
            s.glyph_color = s.color;
        } else if (entry.contains("glyph_color")) {
            s.glyph_color = color(entry["glyph_color"], "glyph_color");
        }
        s.glyph_scale = fraction(entry, "glyph_scale", s.glyph_scale, 1.0f);
        // The range check lets 0 through, which would make a glyph vanish, so it is refused here,
        // but only when there is a glyph to draw.
        if (s.glyph_scale == 0.0f && !s.glyph.empty()) fail("field 'glyph_scale': must be above 0");
        return s;
    }

private:
    Color color(const json& v, const char* field) const {
        if (!v.is_array() || (v.size() != 3 && v.size() != 4))
            fail(std::string("field '") + field + "': expected [r, g, b] or [r, g, b, a]");
        // Alpha starts at 1, so a colour given as three numbers is opaque.
        float c[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) fail(std::string("field '") + field + "': expected numbers");
            c[i] = v[i].get<float>();
            if (c[i] < 0 || c[i] > 1)
                fail(std::string("field '") + field + "': components are 0..1");
        }
        return Color(c[0], c[1], c[2], c[3]);
    }

    float fraction(const json& entry, const char* field, float fallback, float max) const {
        if (!entry.contains(field)) return fallback;
        const json& v = entry[field];
        if (!v.is_number()) fail(std::string("field '") + field + "': expected a number");
        const float f = v.get<float>();
        // Both ends of the range are allowed. The message can name only 1 or 0.5 as the upper
        // limit, so a caller with another maximum needs that text extended.
        if (f < 0 || f > max)
            fail(std::string("field '") + field + "': " + std::to_string(f) + " is not within 0.." +
                 (max == 1.0f ? "1" : "0.5"));
        return f;
    }

    std::string where_;
};

} // namespace

const char* sprite_shape_name(SpriteShape s) {
    return k_shapes[static_cast<int>(s)];
}

SpriteCatalog SpriteCatalog::parse(std::string_view text, const std::string& file) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) { // a syntax error, or a number out of range
        // Library errors are rethrown as SpriteError, so callers have one type to catch for bad
        // files.
        throw SpriteError(file + ": not valid JSON (" + e.what() + ")");
    }
    if (!doc.is_object() || !doc.contains("sprites") || !doc["sprites"].is_object())
        throw SpriteError(file + ": expected {\"sprites\": {name: sprite, ...}}");
    for (auto& [key, value] : doc.items())
        if (key != "sprites") throw SpriteError(file + ": unknown property '" + key + "'");
    SpriteCatalog catalog;
    for (auto& [name, entry] : doc["sprites"].items()) {
        if (name.empty()) throw SpriteError(file + ": a sprite needs a name");
        catalog.sprites_.emplace(name, SpriteReader(file, name).read(name, entry));
    }
    return catalog;
}

SpriteCatalog SpriteCatalog::load(const std::string& path) {
    // Binary mode hands the bytes to the parser without line-end translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SpriteError(path + ": cannot be read");
    std::stringstream buffer;
    buffer << in.rdbuf();
    return parse(buffer.str(), path);
}

const SpriteCatalog& SpriteCatalog::shared() {
    // Loading happens once, on the first call. If it throws, the static stays uninitialised and
    // the next call tries again.
    static const SpriteCatalog catalog = load(asset_path("sprites.json"));
    return catalog;
}

const Sprite* SpriteCatalog::find(std::string_view name) const {
    auto it = sprites_.find(name);
    // The pointer refers into this catalog, so it must not be used after the catalog is gone. An
    // unknown name gives null.
    return it == sprites_.end() ? nullptr : &it->second;
}

std::vector<std::string> SpriteCatalog::names() const {
    std::vector<std::string> out;
    out.reserve(sprites_.size());
    for (auto& [name, s] : sprites_) out.push_back(name);
    return out;
}

} // namespace toni

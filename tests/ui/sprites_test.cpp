/*
 * Checks a sprite catalogue from three sides: the shipped sprites.json holds the names listed
 * here, fields left out take defaults that depend on the shape, and unusable input raises
 * SpriteError. The first test loads the real asset, while the others mainly hand literal JSON to
 * parse, whose second argument is the file name that opens each message. Lookups go through find,
 * which returns null for an unknown name.
 */
#include "platform/core/assets.h"
#include "platform/ui/sprites.h"

#include <gtest/gtest.h>

namespace toni {
namespace {

TEST(Sprites, TheShippedFileHasEverySpriteTheGameNames) {
    const SpriteCatalog catalog = SpriteCatalog::load(asset_path("sprites.json"));
    std::vector<std::string> wanted = {
        "white",       "panel",      "button",      "joystick_base", "joystick_knob",
        "heart",       "coin",       "slot_empty",  "crosshair",     "loading_ring",
        "loading_bar", "toggle_box", "toggle_check"};
    // The pickups' type table, in its order: six coins, three jar shapes in six colours, the lamp.
    wanted.push_back("pickup_coin_black_evil");
    // Black is missing from this list because the black coin was pushed just above under its
    // longer name; one plus these five makes six.
    for (const char* c : {"blue", "green", "pink", "red", "yellow"})
        wanted.push_back(std::string("pickup_coin_") + c);
    // Three shapes times six colours give 18 names, from pickup_jar_big_black to
    // pickup_jar_small_yellow.
    for (const char* shape : {"big", "cup", "small"})
        for (const char* c : {"black", "blue", "green", "pink", "red", "yellow"})
            wanted.push_back(std::string("pickup_jar_") + shape + "_" + c);
    wanted.push_back("pickup_lamp");
    // The mission item catalogue, in its order.
    for (const char* item : {"item_coke_bag", "item_secret_file", "item_money_bag",
                             "item_nuclear_bag", "item_saw", "item_shopping_bags"})
        wanted.push_back(item);
    // EXPECT rather than ASSERT, so one run reports every missing name instead of stopping at the
    // first.
    for (const std::string& name : wanted) EXPECT_NE(catalog.find(name), nullptr) << name;

    const Sprite* heart = catalog.find("heart");
    // ASSERT ends the test here on null, because the next lines dereference the pointer.
    ASSERT_NE(heart, nullptr);
    EXPECT_EQ(heart->shape, SpriteShape::glyph);
    EXPECT_EQ(heart->glyph, "♥");
    EXPECT_EQ(catalog.find("no such sprite"), nullptr);
}

TEST(Sprites, DefaultsFollowTheShape) {
    const SpriteCatalog catalog = SpriteCatalog::parse(
        R"({"sprites": {"r": {"shape": "rounded", "color": [1, 0, 0]}, "o": {"shape": "ring", "color": [0, 0, 1, 0.5],
            "outline": [1, 1, 1]}}})",
        "test.json");
    const Sprite& r = *catalog.find("r");
    // Neither sprite states a radius, thickness or outline width, so these values can only be
    // defaults.
    EXPECT_FLOAT_EQ(r.radius, 0.2f);
    // Three colour components get an alpha of 1.
    EXPECT_EQ(r.color, Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(r.outline_width, 0.0f);
    const Sprite& o = *catalog.find("o");
    EXPECT_FLOAT_EQ(o.thickness, 0.15f);
    // An outline colour alone is enough to get a width of 0.05; without one, as in "r", the width
    // stays 0.
    EXPECT_FLOAT_EQ(o.outline_width, 0.05f);
}

TEST(Sprites, ADamagedFileIsRefusedWithTheSpriteAndFieldAtFault) {
    struct Case {
        const char* json;
        const char* message;
    };
    // In the second case the syntax is fine but 1e999 overflows a double, so the JSON library
    // throws its own error, which must also arrive as a SpriteError.
    const Case cases[] = {
        {R"({"sprites": {)", "test.json: not valid JSON"},
        {R"({"sprites": {"a": {"shape": "rect", "radius": 1e999}}})",
         "test.json: not valid JSON ([json.exception.out_of_range.406] number overflow"},
        {R"({"images": {}})", "test.json: expected {\"sprites\": {name: sprite, ...}}"},
        {R"({"sprites": {}, "extra": 1})", "test.json: unknown property 'extra'"},
        {R"({"sprites": {"a": {"shape": "star", "color": [1, 1, 1]}}})",
         "test.json: sprite 'a': field 'shape': 'star' is not rect, rounded, circle, ring or "
         "glyph"},
        {R"({"sprites": {"a": {"color": [1, 1, 1]}}})", "test.json: sprite 'a': needs a \"shape\""},
        {R"({"sprites": {"a": {"shape": "rect"}}})", "test.json: sprite 'a': needs a \"color\""},
        {R"({"sprites": {"a": {"shape": "rect", "color": [1, 1]}}})",
         "test.json: sprite 'a': field 'color': expected [r, g, b] or [r, g, b, a]"},
        {R"({"sprites": {"a": {"shape": "rect", "color": [255, 0, 0]}}})",
         "test.json: sprite 'a': field 'color': components are 0..1"},
        {R"({"sprites": {"a": {"shape": "rect", "color": [1, 1, 1], "colour": [1, 1, 1]}}})",
         "test.json: sprite 'a': unknown field 'colour'"},
        {R"({"sprites": {"a": {"shape": "glyph", "color": [1, 1, 1]}}})",
         "test.json: sprite 'a': the glyph shape needs a \"glyph\""},
        {R"({"sprites": {"a": {"shape": "circle", "color": [1, 1, 1], "glyph": "ab"}}})",
         "test.json: sprite 'a': field 'glyph': expected one character"},
        {R"({"sprites": {"a": {"shape": "rounded", "color": [1, 1, 1], "radius": 0.7}}})",
         "test.json: sprite 'a': field 'radius': 0.700000 is not within 0..0.5"},
        {R"({"sprites": {"a": {"shape": "glyph", "color": [1, 1, 1], "glyph": "x", "glyph_color": [1, 0, 0]}}})",
         "test.json: sprite 'a': the glyph shape draws its glyph in \"color\""},
        {R"({"sprites": {"a": []}})", "test.json: sprite 'a': must be an object"},
    };
    for (const Case& c : cases) {
        try {
            SpriteCatalog::parse(c.json, "test.json");
            // Reached only if parse did not throw; the failure is recorded and the loop goes on to
            // the next case.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const SpriteError& e) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test and the table may leave off the parser's own detail.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    EXPECT_THROW(SpriteCatalog::load("/nonexistent/sprites.json"), SpriteError);
}

} // namespace
} // namespace toni

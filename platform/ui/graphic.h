#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

#include <string>
#include <string_view>

namespace toni {

// Anything the UI draws on its object's rectangle. A graphic that is a tap target catches taps
// over its rectangle (and hands them to the nearest button or toggle at or above it), and as far
// around it as its tap margin reaches: a small control is still a finger's size to hit.
class Graphic : public Component {
public:
    const Color& color() const { return color_; }
    void set_color(const Color& c) { color_ = c; }
    bool tap_target() const { return tap_target_; }
    void set_tap_target(bool on) { tap_target_ = on; }
    float tap_margin() const { return tap_margin_ > 0 ? tap_margin_ : 0.0f; }
    void set_tap_margin(float units) { tap_margin_ = units; }

protected:
    Graphic(Color color, bool tap_target) : color_(color), tap_target_(tap_target) {}

    template <class T>
    static void declare_graphic(TypeBuilder<T>& type) {
        type.template field<Color>("color", &Graphic::color_)
            .template field<bool>("tap_target", &Graphic::tap_target_)
            .template field<float>("tap_margin", &Graphic::tap_margin_);
    }

private:
    Color color_;             // "color", r g b a in 0..1, multiplies the sprite's own colours
    bool tap_target_;         // "tap_target"
    float tap_margin_ = 0.0f; // "tap_margin": canvas units the tap area reaches past each side
};

// How an image is cut down by its fill amount ("none": drawn whole).
enum class FillMethod { none, horizontal, vertical, radial90, radial180, radial360 };
// Where the fill starts. Horizontal: left, right. Vertical: bottom, top. Radial 90: a corner.
// Radial 180 and 360: bottom, left, top, right (the edge the sweep starts from).
enum class FillOrigin { left, right, bottom, top, bottom_left, top_left, top_right, bottom_right };

const char* fill_method_name(FillMethod m);
const char* fill_origin_name(FillOrigin o);
// The origin a method starts from when none (or one that does not fit it) is given.
FillOrigin default_fill_origin(FillMethod m);
bool fill_origin_fits(FillMethod m, FillOrigin o);

// A sprite from assets/sprites.json drawn over the rectangle, tinted by the colour, optionally
// cut down by the fill amount.
class Image : public Graphic {
public:
    Image() : Graphic(Color(1.0f), true) {}

    static void declare(TypeBuilder<Image>& type) { declare_image(type); }

    const std::string& sprite() const { return sprite_; }
    void set_sprite(std::string_view name) { sprite_.assign(name); }

    // Always within 0..1: setting clamps, and so does reading a value a scene file wrote.
    float fill_amount() const { return clamp_fill(fill_amount_); }
    void set_fill_amount(float amount) { fill_amount_ = clamp_fill(amount); }

    FillMethod fill_method() const { return fill_method_; }
    FillOrigin fill_origin() const { return fill_origin_; }
    bool fill_clockwise() const { return fill_clockwise_; }
    // An origin that does not fit the method becomes the method's default.
    void set_fill(FillMethod method, FillOrigin origin, bool clockwise = true);

protected:
    Image(std::string sprite, Color color) : Graphic(color, true), sprite_(std::move(sprite)) {}

    template <class T>
    static void declare_image(TypeBuilder<T>& type) {
        declare_graphic(type);
        type.template field<std::string>("sprite", &Image::sprite_)
            .template field<float>("fill_amount", &Image::fill_amount_)
            .template field<std::string>("fill_method", &Image::fill_method_name_)
            .template field<std::string>("fill_origin", &Image::fill_origin_name_)
            .template field<bool>("fill_clockwise", &Image::fill_clockwise_);
    }

    // Reads the fill names a scene file wrote.
    void on_awake() override;

private:
    static float clamp_fill(float v) { return v >= 1.0f ? 1.0f : v > 0.0f ? v : 0.0f; } // NaN: 0

    std::string sprite_ = "white"; // "sprite", a name in assets/sprites.json
    float fill_amount_ = 1.0f;     // "fill_amount", 0..1
    std::string fill_method_name_ =
        "none"; // "fill_method": none, horizontal, vertical, radial90, radial180, radial360
    std::string fill_origin_name_; // "fill_origin": see FillOrigin; empty: the method's default
    bool fill_clockwise_ = true;   // "fill_clockwise", radial fills only
    FillMethod fill_method_ = FillMethod::none;
    FillOrigin fill_origin_ = FillOrigin::left;
};

// A backdrop: an image that shows the panel sprite, slightly see-through, by default.
class Panel : public Image {
public:
    Panel() : Image("panel", Color(1.0f, 1.0f, 1.0f, 0.9f)) {}
    static void declare(TypeBuilder<Panel>& type) {
        declare_image(type);
        type.field("modal", &Panel::modal_);
    }

    // While a modal panel shows, the screen behind it is dimmed and every tap that does not
    // land on the panel's own controls (or on something drawn above it) is taken by it.
    bool modal() const { return modal_; }
    void set_modal(bool on) { modal_ = on; }

private:
    bool modal_ = false; // "modal"
};

enum class TextAlignment {
    upper_left,
    upper_center,
    upper_right,
    middle_left,
    middle_center,
    middle_right,
    lower_left,
    lower_center,
    lower_right
};
const char* text_alignment_name(TextAlignment a);

// A text label. Setting the text takes effect at once.
class Text : public Graphic {
public:
    Text() : Graphic(Color(0.1f, 0.1f, 0.1f, 1.0f), false) {}

    static void declare(TypeBuilder<Text>& type);

    const std::string& text() const { return text_; }
    void set_text(std::string_view text) { text_.assign(text); }

    int font_size() const { return font_size_; }
    void set_font_size(int pixels) { font_size_ = pixels; }
    TextAlignment alignment() const { return alignment_; }
    void set_alignment(TextAlignment a);
    // The text is a right-to-left paragraph already in visual order (see ArabicText): the
    // renderer must not reorder it, and wraps it from its logical source.
    bool right_to_left() const { return right_to_left_; }
    void set_right_to_left(bool on) { right_to_left_ = on; }
    // A sprite drawn over the label's rectangle under the text while there is text to show, so
    // that a message stays readable over the scene; empty for none.
    const std::string& plate() const { return plate_; }

protected:
    void on_awake() override;

private:
    std::string text_;                             // "text", UTF-8
    int font_size_ = 24;                           // "font_size", canvas units
    std::string alignment_name_ = "middle_center"; // "alignment": upper_left ... lower_right
    bool right_to_left_ = false;                   // "right_to_left"
    std::string plate_;                            // "plate": a sprite name
    TextAlignment alignment_ = TextAlignment::middle_center;
};

} // namespace toni

#pragma once

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace toni {

class Selectable;
class StringTable;

// Pixels per canvas unit on a screen of `pixels`, for a canvas laid out `reference_height` units
// tall at its narrowest aspect, 4:3: a taller screen scales it up, and one narrower than 4:3 (a
// phone held upright) scales it by its width instead, so that what sits at the left and right
// edges still fits side by side. What is drawn outside the UI tree (the minimap, the feedback)
// scales by it too.
inline float ui_scale(Vec2 pixels, float reference_height = 720.0f) {
    if (reference_height <= 0) return 1.0f;
    return std::min(pixels.y, pixels.x * 0.75f) / reference_height;
}

// Drawn over the whole screen right behind a modal panel.
inline constexpr const char* k_modal_backdrop_sprite = "modal_backdrop";

// One thing to draw, in drawing order (later ones on top). Strings point into the components
// and stay valid until the scene next changes.
struct UiDrawItem {
    enum class Kind { image, text };
    Kind kind = Kind::image;
    const SceneObject* object = nullptr;
    ScreenRect rect;
    Color color{1.0f};
    // image
    std::string_view sprite;
    float fill_amount = 1.0f;
    FillMethod fill_method = FillMethod::none;
    FillOrigin fill_origin = FillOrigin::left;
    bool fill_clockwise = true;
    // text
    std::string_view text;
    float font_size = 0.0f; // pixels
    TextAlignment alignment = TextAlignment::middle_center;
    bool right_to_left = false;
    std::string_view source; // right to left: the text in reading order, when known here
};

// The UI's share of the frame: taps are delivered in the UI phase (right after the update
// hooks, at any time scale), the back key is held for one frame, and the tree of UI objects is
// walked for drawing and for finding what a tap at a screen point hits.
//
// The UI tree: every object with a RectTransform; one whose parent has none is a root, laid
// out on the whole screen. Objects that are not active in hierarchy, and everything below them,
// are neither drawn nor tappable; so is the graphic of a toggle that is off. A modal panel takes
// every tap behind it, by point or by object.
class UiSystem : public System {
public:
    UiSystem();

    // ---- screen
    void set_screen_size(Vec2 pixels);
    Vec2 screen_size() const { return screen_size_; }
    // Canvas units are laid out for a screen this tall; a taller screen scales them up (see
    // ui_scale).
    void set_reference_height(float units);
    float scale() const { return scale_; } // pixels per canvas unit
    // The UI reads right to left (Arabic): a label with an English text that the string table
    // has is drawn in Arabic (the label itself keeps its text; labels with a shaping component
    // of their own are left to it), and what is drawn in a screen corner outside the UI tree
    // (the minimap) takes the other side, and what is marked RightToLeftMirror is laid out left
    // for right. Set by the game; kept across scenes. Turning it on
    // loads the string table: throws StringTableError when it cannot be used.
    void set_right_to_left(bool on);
    bool right_to_left() const { return right_to_left_; }

    // ---- taps
    // Taps the control on this object (or the nearest one above it), to be delivered in the
    // next UI phase: this frame's if the tap comes before it. False, and nothing queued, when
    // there is none or it does not take taps now (inactive, disabled, not interactable).
    bool tap(SceneObject& object);
    // The same for the active object found by this name or path.
    bool tap(std::string_view name_or_path);
    // A tap at a screen point goes to the topmost tap-target graphic there, and from it to the
    // nearest control at or above it. False when no control takes it (a backdrop swallows it).
    bool tap_at(Vec2 screen_point);
    // A modal panel is showing and this object is behind it: it takes no taps.
    bool covered_by_modal(const SceneObject& object) const;
    size_t pending_taps() const { return pending_.size(); }
    // Told of each tap as it is delivered, with the control's object (the sound of a tap).
    void set_tap_listener(std::function<void(SceneObject&)> listener) {
        tap_listener_ = std::move(listener);
    }

    // ---- back key (the input layer reports presses here)
    // "Went down": true throughout the first frame that begins after the press, then false.
    void press_back();
    bool back_key_down() const;

    // ---- drawing
    // Replaces `out` with what to draw now, back to front. Keeps `out`'s storage.
    void collect_draw_list(std::vector<UiDrawItem>& out) const;
    // Finds the UI roots again by walking the scene (after building UI before adding this
    // system, or after re-parenting UI objects).
    void refresh_roots();

    void ui_phase() override;
    void on_scene_loaded() override {
        refresh_roots();
        follow_reading_direction();
    }
    void on_scene_unloaded() override;

private:
    friend class RectTransform;

    // A RectTransform woke up: its object may be a new root.
    void note_element(SceneObject& object);

    template <class Visit>
    void walk(Visit&& visit) const;
    template <class Visit>
    void walk_object(SceneObject& object, const ScreenRect& parent, Visit& visit) const;
    void collect_roots(SceneObject& object);
    // Brings every RightToLeftMirror in the UI tree, active or not, to the reading direction.
    void follow_reading_direction();
    void follow_reading_direction(SceneObject& object);

    Vec2 screen_size_{1280.0f, 720.0f};
    float reference_height_ = 720.0f;
    float scale_ = 1.0f;
    bool right_to_left_ = false;
    // What each label text seen in right-to-left mode is drawn as; empty `shaped` for a text
    // the table lacks. Its strings stay put while it grows, so draw items can point into it.
    struct Translation {
        std::string arabic, shaped;
    };
    const StringTable* strings_ = nullptr;
    mutable std::map<std::string, Translation, std::less<>> translations_;
    const Translation& translation(std::string_view english) const;

    std::vector<Ref<SceneObject>> roots_; // scene order; objects made later come after
    std::vector<Ref<Selectable>> pending_, delivering_;
    std::function<void(SceneObject&)> tap_listener_;
    mutable std::vector<const SceneObject*> hidden_; // graphics of toggles that are off
    std::array<uint64_t, 2> back_frames_{0, 0};      // the frames in which the back key is down
};

} // namespace toni

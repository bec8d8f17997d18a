/*
 * Walks the tree of UI objects to build the draw list and to decide which control a tap reaches.
 * Drawing, hit testing and the modal check share one traversal, walk, so they agree on order and
 * on what is hidden. An accepted tap waits in a queue until ui_phase delivers it. In right-to-left
 * mode, label texts go through a cache of shaped translations that the draw items point into.
 */
#include "platform/ui/ui_system.h"

#include "platform/core/world.h"
#include "platform/ui/arabic_text.h"
#include "platform/ui/right_to_left_mirror.h"
#include "platform/ui/selectable.h"
#include "platform/ui/string_table.h"

#include <algorithm>

namespace toni {

UiSystem::UiSystem() {
    pending_.reserve(8);
    delivering_.reserve(8);
    hidden_.reserve(8);
}

void UiSystem::set_screen_size(Vec2 pixels) {
    screen_size_ = pixels;
    scale_ = ui_scale(pixels, reference_height_);
}

void UiSystem::set_reference_height(float units) {
    reference_height_ = units;
    // Recomputes scale_, which depends on both values: 600 x 1200 pixels at 720 units gives
    // min(1200, 450) / 720 = 0.625.
    set_screen_size(screen_size_);
}

void UiSystem::set_right_to_left(bool on) {
    // Loading comes first, so a throw leaves the reading direction unchanged.
    if (on && !strings_) strings_ = &StringTable::shared();
    right_to_left_ = on;
    follow_reading_direction();
}

void UiSystem::follow_reading_direction() {
    for (const Ref<SceneObject>& root : roots_)
        if (root) follow_reading_direction(*root);
}

void UiSystem::follow_reading_direction(SceneObject& object) {
    if (auto* mirror = object.get_component<RightToLeftMirror>()) mirror->follow(right_to_left_);
    for (SceneObject* child : object.children()) follow_reading_direction(*child);
}

const UiSystem::Translation& UiSystem::translation(std::string_view english) const {
    if (auto it = translations_.find(english); it != translations_.end()) return it->second;
    Translation t;
    // A text the table lacks is cached too, with shaped left empty, so later frames skip the
    // pattern search. strings_ must be set before this is called.
    if (strings_->arabic(english, t.arabic)) t.shaped = shape_arabic(t.arabic);
    return translations_.emplace(std::string(english), std::move(t)).first->second;
}

// ---- the tree

void UiSystem::note_element(SceneObject& object) {
    const SceneObject* parent = object.parent();
    if (parent && parent->get_component<RectTransform>()) return;
    // Refs to destroyed objects are dropped here, and the search below keeps an object that wakes
    // again from being listed, and so drawn, twice.
    std::erase_if(roots_, [](const Ref<SceneObject>& r) { return !r; });
    if (std::find(roots_.begin(), roots_.end(), Ref<SceneObject>(&object)) == roots_.end())
        roots_.emplace_back(&object);
}

void UiSystem::collect_roots(SceneObject& object) {
    if (object.get_component<RectTransform>()) {
        roots_.emplace_back(&object);
        return;
    }
    for (SceneObject* child : object.children()) collect_roots(*child);
}

void UiSystem::refresh_roots() {
    roots_.clear();
    for (SceneObject* root : world().roots()) collect_roots(*root);
}

template <class Visit>
void UiSystem::walk(Visit&& visit) const {
    ScreenRect screen;
    screen.max = screen_size_;
    // hidden_ is scratch space shared by all walks, so a visitor must not start another walk from
    // inside this one.
    hidden_.clear();
    for (const Ref<SceneObject>& ref : roots_) {
        SceneObject* root = ref.get();
        if (!root) continue;
        // Re-parented under another element since it was noted: reached from there.
        const SceneObject* parent = root->parent();
        if (parent && parent->get_component<RectTransform>()) continue;
        walk_object(*root, screen, visit);
    }
}

template <class Visit>
void UiSystem::walk_object(SceneObject& object, const ScreenRect& parent, Visit& visit) const {
    if (!object.active_in_hierarchy()) return;
    if (std::find(hidden_.begin(), hidden_.end(), &object) != hidden_.end()) return;
    const RectTransform* rect = object.get_component<RectTransform>();
    if (!rect) return;
    const ScreenRect r = rect->screen_rect_in(parent, scale_);
    for (auto& c : object.components()) {
        if (auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->enabled())
            visit(object, *g, r);
        // The graphic is skipped, with everything below it, only if the walk reaches it after this
        // toggle, for instance as a child of the toggle's object.
        if (auto* t = dynamic_cast<const Toggle*>(c.get()); t && !t->is_on() && t->graphic())
            hidden_.push_back(t->graphic());
    }
    for (SceneObject* child : object.children()) walk_object(*child, r, visit);
}

void UiSystem::collect_draw_list(std::vector<UiDrawItem>& out) const {
    // Items from the last call may view strings in translations_, so they go before that map can
    // be cleared. A list held in another vector loses those strings when it is.
    out.clear();
    const bool translate = right_to_left_ && strings_;
    // Numbers come and go (money, health, percentages): forget them once in a while, before
    // any draw item points into the map.
    if (translations_.size() > 512) translations_.clear();
    walk([&](const SceneObject& object, const Graphic& g, const ScreenRect& r) {
        UiDrawItem item;
        item.object = &object;
        item.rect = r;
        item.color = g.color();
        if (auto* panel = dynamic_cast<const Panel*>(&g); panel && panel->modal()) {
            // Pushed before the panel's own item, so it covers everything drawn so far but lies
            // under the panel and its children.
            UiDrawItem backdrop;
            backdrop.object = &object;
            backdrop.rect.max = screen_size_;
            backdrop.sprite = k_modal_backdrop_sprite;
            out.push_back(backdrop);
        }
        if (auto* image = dynamic_cast<const Image*>(&g)) {
            item.kind = UiDrawItem::Kind::image;
            item.sprite = image->sprite();
            item.fill_amount = image->fill_amount();
            item.fill_method = image->fill_method();
            item.fill_origin = image->fill_origin();
            item.fill_clockwise = image->fill_clockwise();
        } else if (auto* text = dynamic_cast<const Text*>(&g)) {
            if (!text->plate().empty() && !text->text().empty()) {
                // Copied while item is still of the image kind, with white in place of the text's
                // colour.
                UiDrawItem plate = item;
                plate.color = Color(1.0f);
                plate.sprite = text->plate();
                out.push_back(plate);
            }
            item.kind = UiDrawItem::Kind::text;
            item.text = text->text();
            item.font_size = static_cast<float>(text->font_size()) * scale_;
            item.alignment = text->alignment();
            item.right_to_left = text->right_to_left();
            if (translate && !item.right_to_left && !item.text.empty() &&
                !object.get_component<ArabicText>()) {
                const Translation& t = translation(item.text);
                if (!t.shaped.empty()) {
                    item.text = t.shaped;
                    item.source = t.arabic;
                    item.right_to_left = true;
                }
            }
        } else {
            return;
        }
        out.push_back(item);
    });
}

// ---- taps

bool UiSystem::covered_by_modal(const SceneObject& object) const {
    // Drawn before the last modal panel and not inside it: behind it.
    size_t order = 0, object_at = 0, modal_at = 0;
    // Graphics are numbered in drawing order. With a button at 2 and a modal panel at 3 the button
    // is behind; a button at 4 is not. The last modal panel visited is the one that counts.
    const SceneObject* modal = nullptr;
    walk([&](const SceneObject& o, const Graphic& g, const ScreenRect&) {
        ++order;
        if (auto* panel = dynamic_cast<const Panel*>(&g); panel && panel->modal()) {
            modal = &o;
            modal_at = order;
        }
        // An object with no graphic of its own is placed by its ancestors' graphics; with none at
        // all it stays at 0, before any panel.
        for (const SceneObject* up = &object; up; up = up->parent())
            if (up == &o) object_at = order;
    });
    if (!modal || object_at > modal_at) return false;
    // The panel itself, or a child of it without a graphic, ties with modal_at and is let through
    // here.
    for (const SceneObject* up = &object; up; up = up->parent())
        if (up == modal) return false;
    return true;
}

bool UiSystem::tap(SceneObject& object) {
    if (covered_by_modal(object)) return false;
    for (SceneObject* o = &object; o; o = o->parent()) {
        if (!o->active_in_hierarchy()) return false;
        for (auto& c : o->components()) {
            auto* s = dynamic_cast<Selectable*>(c.get());
            if (!s || !s->enabled()) continue;
            // A disabled control is passed over and the climb goes on, but an enabled one that
            // refuses taps ends it, so the tap does not reach a control further up.
            if (!s->takes_taps()) return false;
            pending_.emplace_back(s);
            return true;
        }
    }
    return false;
}

bool UiSystem::tap(std::string_view name_or_path) {
    SceneObject* o = world().find(name_or_path);
    return o && tap(*o);
}

bool UiSystem::tap_at(Vec2 point) {
    SceneObject* hit = nullptr;
    // The walk runs back to front, so the last match is the topmost. Tap margins are in canvas
    // units: 10 at scale 1.5 becomes 15 pixels.
    walk([&](SceneObject& object, const Graphic& g, const ScreenRect& r) {
        if (auto* panel = dynamic_cast<const Panel*>(&g); panel && panel->modal())
            hit = &object; // the whole screen is its backdrop
        else if (g.tap_target() && r.grown(g.tap_margin() * scale_).contains(point))
            hit = &object;
    });
    return hit && tap(*hit);
}

void UiSystem::ui_phase() {
    if (pending_.empty()) return;
    // Taps made while these are delivered wait for the next frame.
    delivering_.swap(pending_);
    // An earlier tap in this batch may have destroyed a control or made it refuse taps, so each is
    // checked again at its turn.
    for (const Ref<Selectable>& ref : delivering_)
        if (Selectable* s = ref.get(); s && s->takes_taps()) {
            if (tap_listener_) tap_listener_(s->object());
            s->on_tap();
        }
    delivering_.clear();
}

void UiSystem::on_scene_unloaded() {
    // delivering_ is left alone, since ui_phase may be looping over it when a tap unloads the
    // scene.
    pending_.clear();
    roots_.clear();
}

// ---- back key

void UiSystem::press_back() {
    // A press counts for the next frame. A press during frame 10 records 11; another during 11
    // records 12 and moves 11 to slot 0, so the key still reads as down for the rest of 11. A
    // repeat for the same frame is ignored, as it would push 11 out.
    const uint64_t frame = world().frame_count() + 1;
    if (back_frames_[1] == frame) return;
    back_frames_[0] = back_frames_[1];
    back_frames_[1] = frame;
}

bool UiSystem::back_key_down() const {
    const uint64_t now = world().frame_count();
    // The slots start at 0, so without the first test frame 0 would read as a press.
    return now != 0 && (back_frames_[0] == now || back_frames_[1] == now);
}

} // namespace toni

#include "platform/render/scene_instances.h"

#include "platform/animation/animator.h"
#include "platform/animation/animator_controller.h"
#include "platform/core/appearance.h"
#include "platform/core/camera.h"
#include "platform/core/layers.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/render/figure_pose.h"
#include "platform/vehicles/car_body.h"

#include <cmath>
#include <cstdint>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>

namespace toni {

namespace {

constexpr Color k_ground{0.36f, 0.47f, 0.30f, 1};
constexpr Color k_road{0.22f, 0.22f, 0.24f, 1};
constexpr Color k_default_box{0.55f, 0.55f, 0.58f, 1};
constexpr Color k_base{0.78f, 0.22f, 0.16f, 1};
constexpr Color k_skin{0.87f, 0.68f, 0.52f, 1};
constexpr Color k_glass{0.12f, 0.16f, 0.22f, 1};
constexpr Color k_tyre{0.07f, 0.07f, 0.07f, 1};
constexpr Color k_hub{0.75f, 0.75f, 0.78f, 1};
constexpr Color k_headlight{1.0f, 0.95f, 0.6f, 1};

uint32_t name_hash(std::string_view s) {
    uint32_t h = 2166136261u; // FNV-1a
    for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

// A saturated colour from a hue in 0..1.
Color hue_color(float hue, float saturation, float value) {
    const float h = hue * 6.0f;
    const float c = value * saturation;
    const float x = c * (1 - std::abs(std::fmod(h, 2.0f) - 1));
    const float m = value - c;
    Vec3 rgb;
    switch (static_cast<int>(h) % 6) {
    case 0:
        rgb = {c, x, 0};
        break;
    case 1:
        rgb = {x, c, 0};
        break;
    case 2:
        rgb = {0, c, x};
        break;
    case 3:
        rgb = {0, x, c};
        break;
    case 4:
        rgb = {x, 0, c};
        break;
    default:
        rgb = {c, 0, x};
        break;
    }
    return {rgb + Vec3(m), 1};
}

float hash_unit(std::string_view s) {
    return static_cast<float>(name_hash(s) % 1000u) / 1000.0f;
}

// The clothes of each kind of character, by its appearance's outfit.
struct Outfit {
    std::string_view name;
    Color shirt;
    Color trousers;
    bool shirt_by_name; // civilians: a shirt of their own
};

constexpr Outfit k_outfits[] = {
    {"player", {1.0f, 0.78f, 0.05f, 1}, {0.10f, 0.12f, 0.35f, 1}, false},
    {"soldier", {0.30f, 0.38f, 0.16f, 1}, {0.24f, 0.28f, 0.14f, 1}, false},
    {"guard", {0.55f, 0.08f, 0.10f, 1}, {0.15f, 0.05f, 0.05f, 1}, false},
    {"policeman", {0.55f, 0.70f, 0.95f, 1}, {0.04f, 0.07f, 0.25f, 1}, false},
    {"driver", {0.95f, 0.95f, 0.95f, 1}, {0.05f, 0.05f, 0.05f, 1}, false},
    {"civilian", {0.6f, 0.6f, 0.6f, 1}, {0.35f, 0.30f, 0.25f, 1}, true},
    {"dancer", {0.9f, 0.2f, 0.7f, 1}, {0.2f, 0.2f, 0.2f, 1}, true},
};

const Outfit& outfit_for(std::string_view name) {
    for (const Outfit& o : k_outfits)
        if (o.name == name) return o;
    static const Outfit& civilian = outfit_for("civilian"); // anyone else dresses so
    return civilian;
}

constexpr Color k_pickup_color{1.0f, 0.85f, 0.2f, 1}; // a pickup that gives no colour

glm::mat4 pose_of(const SceneObject& o) {
    return glm::translate(glm::mat4(1.0f), o.position()) * glm::mat4_cast(o.rotation());
}

glm::mat4 scaled(const glm::mat4& m, const Vec3& centre, const Vec3& size) {
    return glm::scale(glm::translate(m, centre), size);
}

glm::mat4 rotated(const glm::mat4& m, float degrees, const Vec3& axis) {
    return glm::rotate(m, degrees * k_deg_to_rad, axis);
}

} // namespace

SceneInstances::SceneInstances()
    : ground_layer_(LayerTable::shared().index_of("ground")),
      buildings_layer_(LayerTable::shared().index_of("buildings")),
      vehicles_layer_(LayerTable::shared().index_of("vehicles")) {}

void SceneInstances::gather(const World& world) {
    for (auto& list : lists_) list.clear();
    night_ = false;
    time_ = world.time();
    camera_ = active_camera(world);
    for (const SceneObject* root : world.roots()) {
        if (!root->active_in_hierarchy()) continue;
        if (root->name() == "Sky") {
            const SceneObject* sky_night = root->find_child("SkyNight");
            night_ = sky_night && sky_night->active_in_hierarchy();
            continue;
        }
        visit(*root);
    }
}

void SceneInstances::visit(const SceneObject& object) {
    if (!object.active_in_hierarchy()) return;
    if (const Appearance* look = object.get_component<Appearance>())
        add_appearance(object, *look);
    else
        add_static_box(object);
    for (const SceneObject* child : object.children()) visit(*child);
}

void SceneInstances::add_appearance(const SceneObject& object, const Appearance& look) {
    if (look.model == "figure") {
        add_figure(object, look);
    } else if (look.model == "car") {
        add_car(object);
    } else if (look.model == "pickup") {
        add_pickup(object, look.has_color() ? look.color : k_pickup_color);
    } else if (look.model == "base") {
        if (const auto* box = object.get_component<BoxCollider>()) add_base(object, *box);
    } else if (look.model == "road") {
        push(MeshKind::box,
             scaled(pose_of(object), Vec3(0), object.lossy_scale() * Vec3(1, 0.02f, 1)), k_road);
    } else {
        add_static_box(object);
    }
}

void SceneInstances::add_static_box(const SceneObject& object) {
    for (const auto& component : object.components()) {
        const auto* box = dynamic_cast<const BoxCollider*>(component.get());
        if (!box || !box->enabled()) continue;
        if (box->is_trigger) continue;
        Color color;
        if (object.layer() == ground_layer_) {
            color = k_ground;
        } else if (object.layer() == buildings_layer_) {
            // Concrete and plaster in a few shades, each building its own.
            const float shade = 0.55f + 0.3f * hash_unit(object.name());
            color = Color(shade, shade * 0.93f, shade * 0.82f, 1);
        } else if (object.layer() == vehicles_layer_) {
            continue; // drawn with its car
        } else {
            color = k_default_box;
        }
        push(MeshKind::box,
             scaled(pose_of(object), box->center * object.lossy_scale(),
                    box->size * object.lossy_scale()),
             color);
    }
}

// The base is a volume the player walks into: a pad on the ground with a post at each corner,
// so the view from inside it stays clear.
void SceneInstances::add_base(const SceneObject& object, const BoxCollider& box) {
    const glm::mat4 pose = pose_of(object);
    const Vec3 size = box.size * object.lossy_scale();
    const Vec3 centre = box.center * object.lossy_scale();
    const float floor = centre.y - size.y * 0.5f;
    constexpr float k_pad = 0.06f, k_post = 0.25f;
    push(MeshKind::box,
         scaled(pose, Vec3(centre.x, floor + k_pad * 0.5f, centre.z), Vec3(size.x, k_pad, size.z)),
         k_base);
    for (const float sx : {-0.5f, 0.5f})
        for (const float sz : {-0.5f, 0.5f}) {
            const Vec3 at(centre.x + sx * (size.x - k_post), centre.y,
                          centre.z + sz * (size.z - k_post));
            push(MeshKind::box, scaled(pose, at, Vec3(k_post, size.y, k_post)), k_base);
        }
}

void SceneInstances::add_car(const SceneObject& object) {
    const CarBody* car = object.get_component<CarBody>();
    if (!car) return;
    const glm::mat4 pose = pose_of(object);
    Vec3 size(1.8f, 1.0f, 4.2f), centre(0, 0.95f, 0);
    if (const auto* box = object.get_component<BoxCollider>()) {
        size = box->size;
        centre = box->center;
    }
    const Color paint = hue_color(hash_unit(object.name()), 0.75f, 0.85f);
    // The body sits a little narrower and higher than its collider, so the wheels show.
    centre.y += size.y * 0.1f;
    size *= Vec3(0.88f, 0.8f, 1.0f);
    push(MeshKind::box, scaled(pose, centre, size), paint);
    // The cabin, set back from the bonnet.
    const Vec3 cabin_size(size.x * 0.86f, size.y * 0.55f, size.z * 0.48f);
    push(MeshKind::box,
         scaled(pose, centre + Vec3(0, (size.y + cabin_size.y) * 0.5f, -size.z * 0.1f), cabin_size),
         k_glass);
    for (float side : {-1.0f, 1.0f})
        push(MeshKind::box,
             scaled(pose, centre + Vec3(side * size.x * 0.32f, 0.1f, size.z * 0.5f),
                    Vec3(0.35f, 0.15f, 0.05f)),
             k_headlight);
    // The wheels are placed (steered and spun) by the car physics; a hub bar shows the spin.
    for (const auto& ref : car->wheels) {
        const SceneObject* wheel = ref.get();
        if (!wheel) continue;
        const glm::mat4 w = pose_of(*wheel);
        const float r = car->wheel_radius;
        push(MeshKind::wheel, glm::scale(w, Vec3(0.28f, r, r)), k_tyre);
        push(MeshKind::box, glm::scale(w, Vec3(0.3f, r * 1.4f, r * 0.25f)), k_hub);
    }
}

void SceneInstances::add_figure(const SceneObject& object, const Appearance& look) {
    const Animator* animator = object.get_component<Animator>();
    float seconds = 0;
    if (const AnimatorState* state = animator ? animator->state() : nullptr) {
        const auto& states = state->controller().states();
        if (state->current_state() >= 0 && state->current_state() < static_cast<int>(states.size()))
            seconds =
                static_cast<float>(state->normalized_time() *
                                   states[static_cast<size_t>(state->current_state())].length());
    }
    const FigurePose p =
        pose_for_clip(animator ? animator->current_clip_name() : std::string_view(), seconds);
    const Outfit& outfit = outfit_for(look.outfit);
    Color shirt = outfit.shirt;
    if (look.has_color())
        shirt = look.color;
    else if (outfit.shirt_by_name)
        shirt = hue_color(hash_unit(object.name()), 0.7f, 0.9f);

    constexpr float k_hip = 0.9f; // metres above the feet
    glm::mat4 body = glm::translate(pose_of(object), Vec3(0, p.lift, 0));
    body = rotated(body, p.turn, {0, 1, 0});
    body = rotated(body, -p.fall, {1, 0, 0}); // falls on its back, about the feet

    glm::mat4 hips = glm::translate(body, Vec3(0, k_hip, 0));
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        glm::mat4 leg = glm::translate(hips, Vec3(side * 0.13f, 0, 0));
        leg = rotated(leg, -p.leg_swing[i], {1, 0, 0});
        leg = rotated(leg, side * p.leg_spread[i], {0, 0, 1});
        push(MeshKind::limb, glm::scale(leg, Vec3(0.18f, k_hip, 0.2f)), outfit.trousers);
    }
    const glm::mat4 chest = rotated(hips, p.torso_pitch, {1, 0, 0});
    push(MeshKind::box, scaled(chest, Vec3(0, 0.3f, 0), Vec3(0.5f, 0.62f, 0.28f)), shirt);
    const glm::mat4 neck =
        rotated(glm::translate(chest, Vec3(0, 0.62f, 0)), p.head_pitch, {1, 0, 0});
    push(MeshKind::box, scaled(neck, Vec3(0, 0.15f, 0.02f), Vec3(0.26f, 0.28f, 0.26f)), k_skin);
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        glm::mat4 arm = glm::translate(chest, Vec3(side * 0.33f, 0.58f, 0));
        arm = rotated(arm, -p.arm_swing[i], {1, 0, 0});
        arm = rotated(arm, side * p.arm_spread[i], {0, 0, 1});
        push(MeshKind::limb, glm::scale(arm, Vec3(0.13f, 0.62f, 0.13f)), shirt);
    }
}

void SceneInstances::add_pickup(const SceneObject& object, Color color) {
    const float phase = hash_unit(object.name()) * 6.28f;
    glm::mat4 m = glm::translate(
        glm::mat4(1.0f), object.position() + Vec3(0, 0.15f * std::sin(time_ * 2.5f + phase), 0));
    m = rotated(m, time_ * 90.0f + phase * 57.3f, {0, 1, 0});
    push(MeshKind::gem, glm::scale(m, Vec3(0.25f, 0.35f, 0.25f)), color);
}

} // namespace toni

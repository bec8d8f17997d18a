/*
 * Turns the world's object tree into the lists of boxes, model copies and posed characters that a
 * frame draws. gather() empties the lists, takes the frame's camera, clock, night and culling
 * planes into members, then walks the active roots. visit() sends an object by its Appearance, or
 * by its box colliders when it has none, to the add_ methods, which mostly test a bounding ball
 * against the view and the swept shadow before pushing a copy. The walk reads those members, so
 * they are set before it; sorting, lamps and the character runs follow it.
 */
#include "platform/render/scene_instances.h"

#include "platform/animation/animator.h"
#include "platform/animation/animator_controller.h"
#include "platform/core/appearance.h"
#include "platform/core/assets.h"
#include "platform/core/camera.h"
#include "platform/core/layers.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/camera_clearance.h"
#include "platform/physics/collider.h"
#include "platform/render/model_library.h"
#include "platform/vehicles/car_body.h"

#include <algorithm>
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
constexpr Color k_white{1.0f, 1.0f, 1.0f, 1};
constexpr Color k_pickup_color{1.0f, 0.85f, 0.2f, 1}; // a pickup that gives no colour
constexpr const char* k_car_bodies[] = {"car_sedan", "car_hatch", "car_pickup"};
constexpr float k_faded_alpha = 0.5f; // a figure in the camera's way (see-through below 1)
// A model lower than this, or smaller than this from its origin, casts no shadow: a pavement
// slab's or a coin's shadow is not worth its fill of the shadow map.
constexpr size_t k_max_lamps = 8; // the lit pass's u_lamps
// A model has to reach both limits to cast: one 0.2 m high is left out however wide it is, and so
// is a tall one whose farthest vertex lies 0.9 m from its origin.
constexpr float k_shadow_min_height = 0.3f, k_shadow_min_radius = 1.0f;
constexpr float k_lowest_ground = -1.0f; // metres: no shadow falls lower than this

// Gives the same number for the same name in each frame and each run, so looks derived from it
// stay put without being stored; two objects of one name look alike.
uint32_t name_hash(std::string_view s) {
    uint32_t h = 2166136261u; // FNV-1a
    for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

// A saturated colour from a hue in 0..1.
Color hue_color(float hue, float saturation, float value) {
    // The hue circle is cut into six sectors; c is the strongest channel, x the one that rises or
    // falls within the sector, and m lifts the sum to the wanted value. Hue 0.5 with saturation
    // 0.75 and value 0.85 gives h = 3, c = x = 0.6375 and m = 0.2125, so (0.2125, 0.85, 0.85).
    const float h = hue * 6.0f;
    const float c = value * saturation;
    const float x = c * (1 - std::abs(std::fmod(h, 2.0f) - 1));
    const float m = value - c;
    Vec3 rgb;
    // The remainder brings a hue of exactly 1 (h = 6) back to sector 0, where x is 0: the same red
    // as hue 0.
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

// Maps a name to one of 1000 steps from 0 to 0.999; 1 itself is not reached.
float hash_unit(std::string_view s) {
    return static_cast<float>(name_hash(s) % 1000u) / 1000.0f;
}

// Place and rotation without scale: callers that want the object's scale apply lossy_scale()
// themselves.
glm::mat4 pose_of(const SceneObject& o) {
    return glm::translate(glm::mat4(1.0f), o.position()) * glm::mat4_cast(o.rotation());
}

// The centre is an offset in m's own axes and is not multiplied by size, because the scale is
// applied to the mesh before the translation. Callers with a scaled object must scale the centre
// first.
glm::mat4 scaled(const glm::mat4& m, const Vec3& centre, const Vec3& size) {
    return glm::scale(glm::translate(m, centre), size);
}

// Turns a missing model into an error at start-up, so the ids kept from here can index the
// per-model lists unchecked.
int required_model(const ModelLibrary& library, const char* name) {
    const int id = library.find(name);
    if (id < 0) throw ModelError(asset_path(std::string("models/") + name + ".glb") + ": missing");
    return id;
}

} // namespace

// The first active root named "Sky" decides, and later ones are not looked at. No such root, no
// "SkyNight" child or an inactive one means day.
bool night_sky(const World& world) {
    for (const SceneObject* root : world.roots())
        if (root->active_in_hierarchy() && root->name() == "Sky") {
            const SceneObject* sky_night = root->find_child("SkyNight");
            return sky_night && sky_night->active_in_hierarchy();
        }
    return false;
}

// Members are initialised in the order the class declares them: the library and the humanoid's id
// come before the outfit table and the per-model lists, which are built from them.
SceneInstances::SceneInstances()
    : library_(ModelLibrary::shared()), humanoid_(required_model(library_, "humanoid")),
      humanoid_far_(required_model(library_, "humanoid_far")),
      wheel_(required_model(library_, "wheel")),
      outfits_(OutfitTable::load(asset_path("outfits.json"), library_.at(humanoid_))),
      model_lists_(static_cast<size_t>(library_.size())),
      shadow_model_lists_(static_cast<size_t>(library_.size())),
      ground_layer_(LayerTable::shared().index_of("ground")),
      buildings_layer_(LayerTable::shared().index_of("buildings")),
      vehicles_layer_(LayerTable::shared().index_of("vehicles")) {
    for (const char* body : k_car_bodies) car_bodies_.push_back(required_model(library_, body));
    // Fills the tables indexed by model id, so each pass of the loop has to push exactly one entry
    // to each of model_radius_, lamp_head_of_ and casts_shadow_, in id order.
    for (int id = 0; id < library_.size(); ++id) {
        // A model without vertices keeps these start values: its radius is 0 and its height
        // negative, so it casts no shadow.
        float radius = 0, low = 1e9f, high = -1e9f;
        for (const ModelVertex& v : library_.at(id).vertices) {
            radius = std::max(radius, glm::length(v.position));
            low = std::min(low, v.position.y);
            high = std::max(high, v.position.y);
        }
        model_radius_.push_back(radius);
        const ModelData& model = library_.at(id);
        // The head of a lamp is the mean of the vertices whose material is named "light"; the
        // count n tells whether there were any and guards the division.
        Vec3 head(0.0f);
        int n = 0;
        for (const ModelVertex& v : model.vertices)
            if (model.materials[v.material].name == "light") {
                head += v.position;
                ++n;
            }
        // Starts as "no lamp" and is overwritten below, which keeps the table in step with the
        // ids.
        lamp_head_of_.push_back(-1);
        if (n > 0 && model.joints.empty()) {
            lamp_head_of_.back() = static_cast<int>(lamp_heads_.size());
            lamp_heads_.emplace_back(id, head / float(n));
        }
        casts_shadow_.push_back(id != wheel_ && high - low >= k_shadow_min_height &&
                                radius >= k_shadow_min_radius);
    }
    const ModelData& human = library_.at(humanoid_);
    const ModelData& far = library_.at(humanoid_far_);
    // Both meshes are drawn from one row of joint matrices and palette colours, so a joint or
    // material index has to mean the same in either. Counts are compared first, which keeps the
    // loop over the names inside both lists.
    bool same =
        far.joints.size() == human.joints.size() && far.materials.size() == human.materials.size();
    for (size_t m = 0; same && m < far.materials.size(); ++m)
        same = far.materials[m].name == human.materials[m].name;
    if (!same)
        throw ModelError(asset_path("models/humanoid_far.glb") +
                         ": its joints and materials differ from the humanoid's");
    lamps_.reserve(k_max_lamps);
    // Three texels a joint, then one colour a material: 16 joints and 10 materials would make 48 +
    // 10 = 58 texels a character.
    joint_rows_ = human.joints.size() * 3;
    figure_stride_ = joint_rows_ + human.materials.size();
}

// Rebuilds the lists from scratch. With no culling, every bounding test passes and every character
// lands in the near run.
void SceneInstances::gather(const World& world, const Culling* culling) {
    for (auto& list : lists_) list.clear();
    for (auto& list : shadow_lists_) list.clear();
    flat_boxes_.clear();
    ground_boxes_.clear();
    for (auto& list : model_lists_) list.clear();
    for (auto& list : shadow_model_lists_) list.clear();
    lamp_candidates_.clear();
    for (auto& run : figure_runs_) run.clear();
    figure_texels_.clear();
    figure_count_ = 0;
    // The caller's object is kept by pointer, not copied, and is read until the lamps are chosen,
    // so it has to outlive this call.
    culling_ = culling;
    if (culling) {
        // The frustum's planes from the rows of its matrix.
        const glm::mat4 t = glm::transpose(culling->view_projection);
        // After the transpose t[i] is row i of the matrix. A point is inside the left plane when
        // clip x >= -w, which is dot(t[3] + t[0], p) >= 0; the other five follow the same way.
        frustum_ = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
        // With a normal of length 1 the dot product is a distance in metres, which in_view() can
        // compare with a radius.
        for (glm::vec4& plane : frustum_) plane /= glm::length(Vec3(plane));
    }
    night_ = false;
    time_ = world.time();
    camera_ = active_camera(world);
    clearance_ = camera_ ? camera_->object().get_component<CameraClearance>() : nullptr;
    // Has to be known before the walk, since add_model_copy() collects lamp heads only at night.
    night_ = night_sky(world);
    for (const SceneObject* root : world.roots())
        if (root->active_in_hierarchy() && root->name() != "Sky") visit(*root);
    // Joined on after the walk because ground objects may be met before the roads that lie on
    // them.
    flat_boxes_.insert(flat_boxes_.end(), ground_boxes_.begin(), ground_boxes_.end());
    if (culling_) {
        // Near to far, so that the depth test spares what is hidden its shading.
        const Vec3 eye = culling_->eye;
        const auto nearer = [&](const MeshInstance& a, const MeshInstance& b) {
            // The last column of a model matrix is its place; squared distances sort the same as
            // distances and save the roots.
            const Vec3 da = Vec3(a.model[3]) - eye, db = Vec3(b.model[3]) - eye;
            return glm::dot(da, da) < glm::dot(db, db);
        };
        std::sort(lists_[static_cast<size_t>(MeshKind::box)].begin(),
                  lists_[static_cast<size_t>(MeshKind::box)].end(), nearer);
        for (auto& list : model_lists_) std::sort(list.begin(), list.end(), nearer);
    }
    gather_lamps();
    std::array<size_t, 4> runs{};
    // Joins the four runs into one block and counts the characters in each from its texels.
    for (size_t r = 0; r < figure_runs_.size(); ++r) {
        runs[r] = figure_runs_[r].size() / figure_stride_;
        figure_texels_.insert(figure_texels_.end(), figure_runs_[r].begin(), figure_runs_[r].end());
    }
    // The runs overlap by design of their order: with 2, 3, 4 and 5 characters, the far range is
    // {0, 5}, the casters {2, 12} and the near range {9, 5}. The casters thus take in the whole
    // near run, whether or not a near character's shadow falls in view.
    far_ = {0, runs[0] + runs[1]};
    casters_ = {runs[0], runs[1] + runs[2] + runs[3]};
    near_ = {runs[0] + runs[1] + runs[2], runs[3]};
    figure_count_ = figure_texels_.size() / figure_stride_;
}

// The nearest lamps, kept sorted by distance in a list that never outgrows k_max_lamps.
void SceneInstances::gather_lamps() {
    lamps_.clear();
    if (!night_) return;
    // Without culling there is no view to be near to, so the distance is taken from the world's
    // origin.
    const Vec3 centre = culling_ ? culling_->shadow_centre : Vec3(0.0f);
    const auto distance = [&](const Vec3& p) { return glm::length(p - centre); };
    for (const Vec3& at : lamp_candidates_) {
        const float d = distance(at);
        // Once the list is full, back() is the farthest lamp kept; one no nearer than that is
        // passed over, and otherwise the farthest makes room before the insert, so the count stays
        // within the reserved eight.
        if (lamps_.size() == k_max_lamps && d >= distance(lamps_.back())) continue;
        if (lamps_.size() == k_max_lamps) lamps_.pop_back();
        // Steps past lamps at the same distance too, so that equals keep the order in which the
        // walk met them.
        auto it = lamps_.begin();
        while (it != lamps_.end() && distance(*it) <= d) ++it;
        lamps_.insert(it, at);
    }
}

// An inactive object hides its whole subtree. Children are visited whatever the parent was drawn
// as, even as "none".
void SceneInstances::visit(const SceneObject& object) {
    if (!object.active_in_hierarchy()) return;
    // An Appearance takes the place of the collider boxes; they come back only as the fallback in
    // add_appearance().
    if (const Appearance* look = object.get_component<Appearance>())
        add_appearance(object, *look);
    else
        add_static_box(object);
    for (const SceneObject* child : object.children()) visit(*child);
}

void SceneInstances::add_appearance(const SceneObject& object, const Appearance& look) {
    // The special names are tested before the library, so a library model called "car" or "road"
    // would not be reached through this path.
    if (look.model == "figure") {
        add_figure(object, look);
    } else if (look.model == "car") {
        add_car(object);
    } else if (look.model == "none") {
        // drawn by its children
    } else if (look.model == "road") {
        // The height is cut to a fiftieth: a road object of scale (6, 1, 40) becomes a slab 2 cm
        // thick. It goes to the flat boxes, so it casts no shadow.
        push_flat(scaled(pose_of(object), Vec3(0), object.lossy_scale() * Vec3(1, 0.02f, 1)),
                  k_road, Surface::road);
    } else if (const int id = library_.find(look.model);
               id >= 0 && library_.at(id).joints.empty()) {
        add_model(object, look, id);
    } else if (look.spin) { // a pickup whose model is missing still shows
        // The id -1 tells add_model() to draw the gem instead of a library model.
        add_model(object, look, -1);
    } else {
        // Reached by an unknown name, and by a model with joints, which cannot be drawn as a
        // static copy.
        add_static_box(object);
    }
}

// Draws one box for each enabled, solid box collider, so an object with several shows several.
void SceneInstances::add_static_box(const SceneObject& object) {
    for (const auto& component : object.components()) {
        const auto* box = dynamic_cast<const BoxCollider*>(component.get());
        if (!box || !box->enabled()) continue;
        if (box->is_trigger) continue;
        Color color;
        Surface surface = Surface::plain;
        if (object.layer() == ground_layer_) {
            color = k_ground;
        } else if (object.layer() == buildings_layer_) {
            // Concrete and plaster in a few shades, each building its own.
            const float shade = 0.55f + 0.3f * hash_unit(object.name());
            // The shade runs from 0.55 to just under 0.85, with less green and blue for warmth: a
            // name hashing to 0.5 gives 0.7 and the colour (0.7, 0.651, 0.574).
            color = Color(shade, shade * 0.93f, shade * 0.82f, 1);
            surface = Surface::facade;
        } else if (object.layer() == vehicles_layer_) {
            continue; // drawn with its car
        } else {
            color = k_default_box;
        }
        // The collider's centre and size are in the object's own units, so both take its scale,
        // and the pose then turns the box with the object.
        const glm::mat4 model = scaled(pose_of(object), box->center * object.lossy_scale(),
                                       box->size * object.lossy_scale());
        // Ground boxes skip the view test and stay out of the shadow list; they wait apart so that
        // gather() can put them last.
        if (object.layer() == ground_layer_)
            ground_boxes_.push_back({model, color, static_cast<float>(surface)});
        else
            add_box(model, color, surface);
    }
}

void SceneInstances::add_car(const SceneObject& object) {
    const CarBody* car = object.get_component<CarBody>();
    // A "car" without a CarBody is not drawn, not even as a box.
    if (!car) return;
    // Each car its own body and paint.
    const uint32_t h = name_hash(object.name());
    const Color paint = hue_color(hash_unit(object.name()), 0.75f, 0.85f);
    // The body comes from the hash shifted by eight bits while the paint uses its remainder by
    // 1000, so the two choices do not simply go together.
    const int body = car_bodies_[(h >> 8) % car_bodies_.size()];
    add_model_copy(body, pose_of(object), paint);
    // The wheels are placed (steered and spun) by the car physics.
    for (const auto& ref : car->wheels) {
        const SceneObject* wheel = ref.get();
        if (!wheel) continue;
        const float r = car->wheel_radius;
        // The wheel is 0.28 wide along x and r in the other two axes, which fits a model of radius
        // 1 with its axle along x.
        add_model_copy(wheel_, glm::scale(pose_of(*wheel), Vec3(0.28f, r, r)), k_white);
    }
}

// True unless the ball lies wholly behind one plane. A ball near a corner of the view may pass
// though it is outside, which costs a draw but loses nothing.
bool SceneInstances::in_view(const Vec3& centre, float radius) const {
    if (!culling_) return true;
    for (const glm::vec4& plane : frustum_)
        if (glm::dot(plane, glm::vec4(centre, 1.0f)) < -radius) return false;
    return true;
}

bool SceneInstances::in_shadow_map(const Vec3& centre, float radius) const {
    return !culling_ ||
           glm::length(centre - culling_->shadow_centre) <= culling_->shadow_radius + radius;
}

// Whether the ball's shadow may fall in view: the ball swept away from the light down to the
// lowest ground stays outside no plane of the view.
bool SceneInstances::casts_into_view(const Vec3& centre, float radius) const {
    if (!culling_) return true;
    const Vec3& to_light = culling_->to_light;
    // How far the ball has to fall until its top reaches the lowest ground; 0 when it is already
    // below. A ball of radius 1 at height 2 gives 2 + 1 + 1 = 4.
    const float drop = std::max(centre.y + radius - k_lowest_ground, 0.0f);
    // Moves along the light until the height has dropped by that much: 4 m down with to_light.y at
    // 0.8 is 5 m along the ray. The floor of 0.1 keeps a level light from dividing by zero or
    // sweeping without end.
    const Vec3 end = centre - to_light * (drop / std::max(to_light.y, 0.1f));
    for (const glm::vec4& plane : frustum_)
        if (std::max(glm::dot(plane, glm::vec4(centre, 1.0f)),
                     glm::dot(plane, glm::vec4(end, 1.0f))) < -radius)
            return false;
    return in_shadow_map(centre, radius);
}

bool SceneInstances::seen(const Vec3& centre, float radius) const {
    return in_view(centre, radius) || in_shadow_map(centre, radius);
}

void SceneInstances::push_flat(const glm::mat4& model, const Color& color, Surface surface) {
    // The columns' lengths give back the box's size, since a rotation does not change them; half
    // the diagonal is then the radius of a ball round the box.
    const Vec3 size(glm::length(Vec3(model[0])), glm::length(Vec3(model[1])),
                    glm::length(Vec3(model[2])));
    if (in_view(Vec3(model[3]), 0.5f * glm::length(size)))
        flat_boxes_.push_back({model, color, static_cast<float>(surface)});
}

// A box (its model matrix scales the unit cube) where the passes need it.
void SceneInstances::add_box(const glm::mat4& model, const Color& color, Surface surface) {
    const Vec3 size(glm::length(Vec3(model[0])), glm::length(Vec3(model[1])),
                    glm::length(Vec3(model[2])));
    const Vec3 centre(model[3]);
    // A box of 10 by 20 by 10 has a diagonal of about 24.5, so the ball's radius is about 12.2.
    const float radius = 0.5f * glm::length(size);
    const MeshInstance copy{model, color, static_cast<float>(surface)};
    const auto kind = static_cast<size_t>(MeshKind::box);
    if (in_view(centre, radius)) lists_[kind].push_back(copy);
    if (casts_into_view(centre, radius)) shadow_lists_[kind].push_back(copy);
}

// A copy of a static model in the passes that need it; the lamps among them, near the view,
// may light the night.
void SceneInstances::add_model_copy(int id, const glm::mat4& model, const Color& color) {
    const auto at = static_cast<size_t>(id);
    // The largest of the three scales is used, so the ball still holds the model when it is
    // stretched along one axis.
    const float scale = std::max(
        {glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
    const Vec3 centre(model[3]);
    const float radius = model_radius_[at] * scale;
    if (in_view(centre, radius)) model_lists_[at].push_back({model, color, 0});
    if (casts_shadow_[at] && casts_into_view(centre, radius))
        shadow_model_lists_[at].push_back({model, color, 0});
    // A lamp out of view still counts when it is near the shadow map's centre, as it can light
    // ground that is in view.
    if (night_ && lamp_head_of_[at] >= 0 && seen(centre, radius))
        lamp_candidates_.push_back(Vec3(
            model * glm::vec4(lamp_heads_[static_cast<size_t>(lamp_head_of_[at])].second, 1.0f)));
}

void SceneInstances::add_model(const SceneObject& object, const Appearance& look, int id) {
    // The look's own colour wins; without one a pickup takes the default gold, and other models
    // white.
    const Color paint = look.has_color() ? look.color : (look.spin ? k_pickup_color : k_white);
    if (!look.spin) {
        // Models that do not spin take the object's scale; the spinning ones below get fixed sizes
        // and ignore it.
        add_model_copy(id, glm::scale(pose_of(object), object.lossy_scale()), paint);
        return;
    }
    // Pickups bob, each at its own phase; they turn by their own Rotator.
    const float phase = hash_unit(object.name()) * 6.28f;
    // The offset stands left of the pose, so the bob is along the world's y however the pickup is
    // turned: 0.15 m up and down, once in about 2.5 s.
    const glm::mat4 m =
        glm::translate(glm::mat4(1.0f), Vec3(0, 0.15f * std::sin(time_ * 2.5f + phase), 0)) *
        pose_of(object);
    if (id < 0) {
        // The octahedron has radius 1, so its longest half axis becomes 0.35 m, which is the
        // radius tested below.
        const glm::mat4 gem = glm::scale(m, Vec3(0.25f, 0.35f, 0.25f));
        if (in_view(Vec3(m[3]), 0.35f))
            lists_[static_cast<size_t>(MeshKind::gem)].push_back({gem, paint, 0});
        if (casts_into_view(Vec3(m[3]), 0.35f))
            shadow_lists_[static_cast<size_t>(MeshKind::gem)].push_back({gem, paint, 0});
    } else
        add_model_copy(id, glm::scale(m, Vec3(0.5f)), paint);
}

const ModelClip* SceneInstances::clip_named(const std::string& name) {
    // The key is the string's address, not its text: a hit needs the same string object. A name
    // the model does not have is stored as null, so it is not searched for again.
    const auto it = clips_.find(&name);
    if (it != clips_.end()) return it->second;
    const ModelClip* clip = library_.at(humanoid_).clip(name);
    clips_.emplace(&name, clip); // the controllers live as long as the program
    return clip;
}

// The humanoid posed at its animator's clip time, cross-faded into the next state's clip while
// a transition runs.
void SceneInstances::pose_figure(const SceneObject& object) {
    const ModelData& human = library_.at(humanoid_);
    // Without an animator, a state or a usable clip, the character is drawn in this rest pose.
    rest_pose(human, pose_);
    const Animator* animator = object.get_component<Animator>();
    const AnimatorState* state = animator ? animator->state() : nullptr;
    if (!state) return;
    const auto& states = state->controller().states();
    // Leaves the pose as it was when the index is out of range, the state has no clip or the
    // humanoid's model lacks it.
    const auto sample = [&](int index, double seconds, SkeletonPose& pose) {
        if (index < 0 || index >= static_cast<int>(states.size())) return;
        const auto& clip = states[static_cast<size_t>(index)].clip;
        if (!clip) return;
        const ModelClip* model_clip = clip_named(clip->name);
        if (!model_clip) return;
        float t = static_cast<float>(seconds);
        // A looping clip wraps by the controller's length, so 5 s into a 2 s loop samples at 1 s;
        // another holds its last frame at the model clip's duration.
        t = clip->loop ? std::fmod(t, clip->length) : std::min(t, model_clip->duration);
        sample_clip(*model_clip, t, pose);
    };
    const int current = state->current_state();
    // Normalised time counts in lengths of the state, so it is turned into seconds first: 1.5 of a
    // 2 s state is 3 s.
    if (current >= 0 && current < static_cast<int>(states.size()))
        sample(current, state->normalized_time() * states[static_cast<size_t>(current)].length(),
               pose_);
    if (state->in_transition()) {
        // The next pose starts from rest as well, so nothing of the character posed before is left
        // in the shared buffer.
        rest_pose(human, next_pose_);
        sample(state->next_state(), state->next_state_time(), next_pose_);
        blend_pose(pose_, next_pose_, state->transition_progress(), human.joints.size());
    }
}

void SceneInstances::add_figure(const SceneObject& object, const Appearance& look) {
    constexpr float k_reach = 1.3f; // metres from the waist: a character with arms out
    constexpr float k_near = 20.0f; // metres from the camera: nearer ones in full detail
    // These stand when there is no culling, and put the character in the near run.
    bool visible = true, casts = true, near = true;
    if (culling_) {
        const Vec3 centre = object.position() + Vec3(0, 0.9f, 0);
        visible = in_view(centre, k_reach);
        casts = casts_into_view(centre, k_reach);
        // Leaves before the pose is computed, the costly part of a character.
        if (!visible && !casts) return;
        near = glm::length(centre - culling_->eye) < k_near;
    }
    const ModelData& human = library_.at(humanoid_);
    pose_figure(object);
    // The runs, in order: far and not casting, far and casting, casting only, near.
    const size_t run = !visible ? 2 : (near ? 3 : (casts ? 1 : 0));
    std::vector<glm::vec4>& texels = figure_runs_[run];
    // An index, not a pointer, because the resize may move the storage.
    const size_t at = texels.size();
    texels.resize(at + figure_stride_);
    skin_rows(human, pose_, pose_of(object), &texels[at]);
    // The name's hash picks the variation, so a character wears the same from frame to frame.
    outfits_.palette(look.outfit, name_hash(object.name()), look.color, palette_);
    // In the camera's way: drawn see-through (what it does not wear stays at alpha 0).
    const bool faded = clearance_ && clearance_->is_faded(object);
    for (size_t m = 0; m < human.materials.size(); ++m) {
        glm::vec4 color = palette_[m];
        if (faded && color.w > 0) color.w = k_faded_alpha;
        texels[at + joint_rows_ + m] = color;
    }
}

} // namespace toni

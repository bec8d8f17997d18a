/*
 * Keeps a tree of objects whose world poses are computed on demand by walking up the parents, so
 * moving a parent touches no child. Setters store local values and bump the version; world-space
 * setters convert through the parent first. Activation flows the other way: a change to a flag or
 * a parent goes down through propagate_active, which wakes components and refreshes their enabled
 * state. Objects not yet in the scene only record their flags and links.
 */
#include "platform/core/scene_object.h"

#include "platform/core/behaviour.h"
#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

#include <algorithm>
#include <exception>

namespace toni {

SceneObject::SceneObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

// ---- transform

void SceneObject::set_local_position(const Vec3& p) {
    local_position_ = p;
    mark_transform_changed();
}
void SceneObject::set_local_rotation(const Quat& q) {
    // Normalizing stops repeated products, as in rotate(), from drifting away from unit length.
    local_rotation_ = glm::normalize(q);
    mark_transform_changed();
}
void SceneObject::set_local_scale(const Vec3& s) {
    local_scale_ = s;
    mark_transform_changed();
}

Vec3 SceneObject::position_below_parent() const {
    return parent_->transform_point(local_position_);
}

Quat SceneObject::rotation_below_parent() const {
    return parent_->rotation() * local_rotation_;
}

Vec3 SceneObject::lossy_scale() const {
    if (!parent_) return local_scale_;
    return parent_->lossy_scale() * local_scale_;
}

Vec3 SceneObject::transform_point(const Vec3& local) const {
    return position() + rotation() * (lossy_scale() * local);
}

// Undoes transform_point in reverse order: offset, rotation, then scale. With an unrotated object
// at x = 10 and scale 2, world x = 14 gives 4, then 2. An axis scaled to zero yields 0 instead of
// a division by zero.
Vec3 SceneObject::inverse_transform_point(const Vec3& world_point) const {
    const Vec3 s = lossy_scale();
    const Vec3 p = glm::inverse(rotation()) * (world_point - position());
    return {s.x != 0 ? p.x / s.x : 0, s.y != 0 ? p.y / s.y : 0, s.z != 0 ? p.z / s.z : 0};
}

void SceneObject::set_position(const Vec3& world_position) {
    set_local_position(parent_ ? parent_->inverse_transform_point(world_position) : world_position);
}

void SceneObject::set_rotation(const Quat& world_rotation) {
    set_local_rotation(parent_ ? glm::inverse(parent_->rotation()) * world_rotation
                               : world_rotation);
}

// ---- hierarchy

void SceneObject::set_parent(SceneObject* parent, bool keep_world_pose) {
    if (parent == parent_ || parent == this) return;
    // Read before the relinking below, because both walk up through parent_.
    const Vec3 p = position();
    const Quat r = rotation();
    if (parent_) {
        std::erase(parent_->children_, this);
    } else if (in_scene_) {
        std::erase(world_->roots_, this);
    }
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(this);
    else if (in_scene_)
        world_->roots_.push_back(this);
    // Position and rotation are re-expressed under the new parent; the local scale stays as it
    // was, so the world scale can change.
    if (keep_world_pose) {
        set_position(p);
        set_rotation(r);
    }
    // Needed when the local pose is kept, as no setter has bumped the version then.
    mark_transform_changed();
    if (in_scene_) propagate_active(parent_ ? parent_->active_in_hierarchy_ : true);
}

SceneObject* SceneObject::child(int index) const {
    if (index < 0 || index >= child_count()) return nullptr;
    return children_[index];
}

int SceneObject::sibling_index() const {
    if (!parent_) return 0;
    auto& siblings = parent_->children_;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

SceneObject& SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

// Consumes one path part per turn: "a/b" looks for "a" here, then "b" below it. Empty parts and
// "." are skipped, so an empty path returns this object. Among children of equal name the first
// wins, with no return to try the others.
SceneObject* SceneObject::find_child(std::string_view path) const {
    const SceneObject* at = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        const SceneObject* next = nullptr;
        for (auto* c : at->children_)
            if (c->name_ == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return const_cast<SceneObject*>(at);
}

// ---- activation

void SceneObject::set_active(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    if (!in_scene_) return;
    propagate_active(parent_ ? parent_->active_in_hierarchy_ : true);
}

void SceneObject::propagate_active(bool parent_active) {
    const bool now = parent_active && active_self_ && !is_template_;
    // An unchanged result ends the walk here, since nothing below depends on anything else from
    // above.
    if (now == active_in_hierarchy_) return;
    active_in_hierarchy_ = now;
    // Indexed, because a hook may add components and make the vector reallocate.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (now && !c.awoken_) {
            // Set before the call, so a nested pass can't awaken it twice and a failed awake is
            // not retried.
            c.awoken_ = true;
            try {
                c.on_awake();
            } catch (const std::exception& e) {
                log_error("awake failed on '" + name_ + "': " + e.what());
            }
        }
        c.refresh_enabled_state();
        if (!now)
            if (auto* b = dynamic_cast<Behaviour*>(&c)) world_->cancel_sequences_of(*b);
    }
    // A hook above may have changed the hierarchy; walk what is there now.
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->propagate_active(active_in_hierarchy_);
}

// ---- components

void SceneObject::attach(std::unique_ptr<Component> component) {
    // Taken before the move empties the pointer; the owner is set before the world sees the
    // component.
    Component& c = *component;
    c.object_ = this;
    components_.push_back(std::move(component));
    if (auto* b = dynamic_cast<Behaviour*>(&c)) behaviours_.push_back(b);
    world_->register_component(c);
}

} // namespace toni

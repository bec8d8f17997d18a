#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace toni {

class Behaviour;
class Component;
class World;

// A node of the scene graph: name, tag, layer, own active flag, transform, ordered children
// and components.
class SceneObject : public Object {
public:
    SceneObject(World& world, std::string name);
    ~SceneObject() override;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    World& world() const { return *world_; }

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void set_layer(int layer) { layer_ = layer; }

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    // Deactivating stops the sequences of every behaviour below; activating wakes them up
    // (awake the first time, on-enable each time).
    void set_active(bool active);

    bool is_template() const { return is_template_; }
    bool pending_destroy() const { return pending_destroy_; }

    // ---- transform
    const Vec3& local_position() const { return local_position_; }
    const Quat& local_rotation() const { return local_rotation_; }
    const Vec3& local_scale() const { return local_scale_; }
    void set_local_position(const Vec3& p);
    void set_local_rotation(const Quat& q);
    void set_local_scale(const Vec3& s);
    // A root's pose is its own: read in place, without a call.
    Vec3 position() const { return parent_ ? position_below_parent() : local_position_; }
    Quat rotation() const { return parent_ ? rotation_below_parent() : local_rotation_; }
    Vec3 lossy_scale() const;
    void set_position(const Vec3& world_position);
    void set_rotation(const Quat& world_rotation);
    Vec3 local_euler_angles() const { return euler_angles(local_rotation_); }
    Vec3 euler_angles_world() const { return euler_angles(rotation()); }
    Vec3 forward() const { return forward_of(rotation()); }
    Vec3 right() const { return right_of(rotation()); }
    Vec3 up() const { return up_of(rotation()); }
    // Turns about its own axes by Euler degrees (z, then x, then y).
    void rotate(const Vec3& euler_degrees) {
        set_local_rotation(local_rotation_ * euler(euler_degrees));
    }
    void translate_world(const Vec3& offset) { set_position(position() + offset); }
    Vec3 transform_point(const Vec3& local) const;
    Vec3 inverse_transform_point(const Vec3& world_point) const;
    Vec3 transform_direction(const Vec3& local) const { return rotation() * local; }
    // Bumped by every change to this object's own transform (not its parent's).
    uint64_t transform_version() const { return transform_version_; }

    // ---- hierarchy
    SceneObject* parent() const { return parent_; }
    // Keeps the world pose unless told otherwise. nullptr makes it a root.
    void set_parent(SceneObject* parent, bool keep_world_pose = true);
    int child_count() const { return static_cast<int>(children_.size()); }
    // Counts inactive children too; nullptr when out of range.
    SceneObject* child(int index) const;
    const std::vector<SceneObject*>& children() const { return children_; }
    int sibling_index() const;
    SceneObject& root();
    // A direct child by name, or a path "a/b/c" below this object; inactive ones included.
    SceneObject* find_child(std::string_view path) const;

    // ---- components
    template <class T, class... Args>
    T& add_component(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        ref.frame_hooks_ = frame_hooks_of<T>();
        attach(std::move(component));
        return ref;
    }
    void attach(std::unique_ptr<Component> component);
    // The first of that class in component order, or nullptr. Works on inactive objects and
    // disabled components.
    template <class T>
    T* get_component() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth first.
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy_) return nullptr;
        if (auto* t = get_component<T>()) return t;
        for (auto* c : children_)
            if (auto* t = c->get_component_in_children<T>(include_inactive)) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    const std::vector<Behaviour*>& behaviours() const { return behaviours_; }

private:
    friend class World;
    friend class Component;
    friend class TemplateLibrary;
    friend class SceneFileLoader;
    friend class HierarchyCopier;

    void mark_transform_changed() { ++transform_version_; }
    Vec3 position_below_parent() const;
    Quat rotation_below_parent() const;
    // Recomputes active-in-hierarchy below here and sends the lifecycle hooks.
    void propagate_active(bool parent_active);

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false; // set when the world adopts it
    bool is_template_ = false;
    bool pending_destroy_ = false;
    bool in_scene_ = false;
    uint64_t creation_order_ = 0;
    uint64_t transform_version_ = 0;

    Vec3 local_position_{0.0f};
    Quat local_rotation_ = k_identity;
    Vec3 local_scale_{1.0f};

    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<Behaviour*> behaviours_;
};

} // namespace toni

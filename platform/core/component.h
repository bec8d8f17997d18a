#pragma once

#include "platform/core/handle.h"

namespace toni {

class SceneObject;
class World;

// Anything attached to a scene object. The world creates components and calls their
// lifecycle hooks; services (colliders, agents, animators, UI) and game behaviours derive
// from it.
class Component : public Object {
public:
    Component() = default;
    // Copies are made through the registry only (a fresh component given the declared fields),
    // so that the runtime state of the original stays behind and no field is left out.
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    SceneObject& object() const { return *object_; }
    World& world() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    // Enabled, and its object active in hierarchy.
    bool is_active_and_enabled() const;

protected:
    // Once, when the object is first active in hierarchy; runs whether enabled or not.
    virtual void on_awake() {}
    // When enabled and active in hierarchy (after awake), and each time it becomes so again.
    virtual void on_enable() {}
    // When it stops being enabled and active, and before on_destroy.
    virtual void on_disable() {}
    virtual void on_destroy() {}

private:
    friend class SceneObject;
    friend class World;
    friend class SceneFileLoader;
    friend class HierarchyCopier;

    // Brings on_enable/on_disable in line with the current state.
    void refresh_enabled_state();

    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enabled_notified_ = false; // on_enable ran, on_disable not yet
};

} // namespace toni

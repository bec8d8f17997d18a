#pragma once

#include "platform/core/handle.h"

#include <cstdint>
#include <type_traits>

namespace toni {

class Behaviour;
class SceneObject;
class World;

// The per-frame hooks a behaviour class overrides, as bits: the world walks each hook's
// behaviours only, and an animator asks only those that may have a root-motion hook. Unknown (a
// class it cannot tell) counts as all of them.
inline constexpr std::uint8_t k_update_hook = 1, k_fixed_update_hook = 2, k_late_update_hook = 4,
                              k_root_motion_hook = 8, k_every_hook = 15;

// Worked out from the class: a hook it does not override is found as Behaviour's own. One that
// cannot be named from outside (private, overloaded, ambiguous) counts as overridden.
template <class T>
constexpr std::uint8_t frame_hooks_of() {
    std::uint8_t hooks = 0;
    using Own = void (Behaviour::*)();
    if constexpr (!requires { requires std::is_same_v<decltype(&T::update), Own>; })
        hooks |= k_update_hook;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::fixed_update), Own>; })
        hooks |= k_fixed_update_hook;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::late_update), Own>; })
        hooks |= k_late_update_hook;
    using OwnQuestion = bool (Behaviour::*)() const;
    if constexpr (!requires {
                      requires std::is_same_v<decltype(&T::has_root_motion_hook), OwnQuestion>;
                  })
        hooks |= k_root_motion_hook;
    return hooks;
}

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
    // The hooks its class has (k_update_hook, ...).
    std::uint8_t frame_hooks() const { return frame_hooks_; }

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
    friend class Registry;

    // Brings on_enable/on_disable in line with the current state.
    void refresh_enabled_state();

    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enabled_notified_ = false;           // on_enable ran, on_disable not yet
    std::uint8_t frame_hooks_ = k_every_hook; // set by the class where it is made
};

} // namespace toni

#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/navigation/nav_crowd.h"

namespace toni {

class NavigationSystem;

// A navigation agent on its scene object: walks the navmesh of the world's NavigationSystem
// towards a destination. Paths asked for are computed in the next navigation phase; the read-outs
// are those of the last navigation phase. The fields may be changed at any time and count from
// the next navigation phase.
class NavMeshAgent : public Component {
public:
    float speed = 3.5f;             // metres per second along the path
    float acceleration = 8.0f;      // metres per second squared
    float angular_speed = 120.0f;   // degrees per second (turning the object, update_rotation)
    float stopping_distance = 0.0f; // metres before the path end where the agent stops
    bool auto_braking = true;       // slow down before the stop
    bool update_position = true;    // the agent moves the object, and takes its object's moves
    bool update_rotation = true;    // the agent turns the object towards its walk
    bool is_stopped = false;        // keeps its path but stands (slowing down first)

    NavMeshAgent() = default;

    static void declare(TypeBuilder<NavMeshAgent>& t);

    // Asks for a path to the walkable point nearest `target`. False, and nothing happens, when
    // the agent is disabled or not on the navmesh.
    bool set_destination(const Vec3& target);
    // Forgets the path; the agent stops where it is.
    void reset_path();
    // Puts the agent and its object on the navmesh point nearest `position`, without a path.
    // False when no mesh is in reach.
    bool warp(const Vec3& position);

    bool path_pending() const;
    bool has_path() const;
    // The path ends short of the destination, which cannot be reached.
    bool path_partial() const;
    bool is_on_navmesh() const;
    // Metres along the path to its end; 0 before any destination.
    float remaining_distance() const;
    Vec3 desired_velocity() const; // metres per second
    Vec3 velocity() const;         // metres per second
    // Where the agent is on the mesh (its object's position too, with update_position on).
    Vec3 next_position() const;
    // The end of the current path.
    Vec3 path_end() const;
    // Up to `max` corners of the path ahead, ending at the path end; 0 without a path.
    int path_corners(Vec3* out, int max) const;

protected:
    void on_enable() override;
    void on_disable() override;

private:
    friend class NavigationSystem;

    NavAgentParams params() const;
    bool live() const;

    NavigationSystem* system_ = nullptr; // set while enabled in a world with navigation
    NavAgentId id_;                      // set while the system has a mesh
    Vec3 written_position_{0.0f};        // the object's position as the agent last left it
    int slot_ = -1;                      // index in the system's list
    bool shares_object_ = false;         // joined while another agent of its object was in
};

} // namespace toni

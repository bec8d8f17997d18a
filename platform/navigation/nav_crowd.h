#pragma once

#include "platform/core/math.h"
#include "platform/navigation/nav_mesh.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace toni {

struct NavAgentParams {
    float speed = 3.5f;             // metres per second, the most the agent walks along its path
    float acceleration = 8.0f;      // metres per second squared, speeding up and slowing down
    float angular_speed = 120.0f;   // degrees per second, turning of the facing
    float stopping_distance = 0.0f; // metres; within it of the path end the agent wants to stop
    bool auto_braking = true;       // slow down so as to stop at the stopping distance
    bool is_stopped = false;        // keep the path but stand still (slowing down as usual)
    // Read by the owner of the agent: the agent's position is coupled both ways with its
    // object's; the facing turns the object.
    bool update_position = true;
    bool update_rotation = true;
};

// Handle of an agent in a crowd; stale handles are caught by their generation.
struct NavAgentId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0; // 0 is never a live agent
    explicit operator bool() const { return generation != 0; }
    bool operator==(const NavAgentId&) const = default;
};

// Every agent of one navmesh, advanced in bulk once per navigation phase. Agents walk the
// string-pulled path exactly (no avoidance, no separation), so where they go is predictable.
class NavCrowd {
public:
    explicit NavCrowd(const NavMesh& mesh);
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // A new enabled agent placed on the mesh point nearest `position` (is_on_navmesh() is false
    // when there is none in reach).
    NavAgentId add_agent(const Vec3& position, const NavAgentParams& params = {});
    void remove_agent(NavAgentId id);
    bool contains(NavAgentId id) const;
    int agent_count() const { return live_; }

    const NavAgentParams& params(NavAgentId id) const;
    void set_params(NavAgentId id, const NavAgentParams& params);

    // Disabling forgets the path and stops the agent. Enabling places it on the mesh point
    // nearest `position`.
    void disable(NavAgentId id);
    bool enable(NavAgentId id, const Vec3& position);
    bool enabled(NavAgentId id) const;

    // Asks for a path to the walkable point nearest `target`; it is computed at the next
    // update(). False (and nothing changes) when the agent is disabled or off the mesh.
    bool set_destination(NavAgentId id, const Vec3& target);
    // Forgets the path: the agent stops where it is.
    void reset_path(NavAgentId id);
    // Places the agent on the mesh point nearest `position` and forgets the path. False when
    // there is no mesh in reach (the agent is left as it was).
    bool warp(NavAgentId id, const Vec3& position);
    // The owner moved the agent's object (physics, code): the next update() takes this position,
    // projected onto the mesh, as the agent's own before advancing.
    void set_position(NavAgentId id, const Vec3& position);

    // Advances every agent by `dt` seconds: computes every path asked for since the last update,
    // takes positions set from outside, walks each agent along its path (never past its end),
    // then refreshes the read-outs below.
    void update(double dt);

    // Read-outs, as of the last update().
    bool path_pending(NavAgentId id) const;
    bool has_path(NavAgentId id) const;
    bool path_partial(NavAgentId id) const;
    bool is_on_navmesh(NavAgentId id) const;
    // Metres from the agent along the path to its end; 0 before any path.
    float remaining_distance(NavAgentId id) const;
    Vec3 desired_velocity(NavAgentId id) const; // metres per second
    Vec3 velocity(NavAgentId id) const;         // metres per second
    // Where the agent stands: its point on the mesh, at the height of the ground under it.
    Vec3 position(NavAgentId id) const;
    // End of the current path (the reachable point nearest the destination).
    Vec3 path_end(NavAgentId id) const;
    // Up to `max` corners of the path ahead of the agent, the last one the path end when it is
    // among them; 0 without a path. For drawing the path.
    int path_corners(NavAgentId id, Vec3* out, int max) const;
    // Facing as a turn about +y from +z, radians (so +pi/2 faces +x).
    float facing_yaw(NavAgentId id) const;
    void set_facing_yaw(NavAgentId id, float yaw);

    struct Agent;
    struct Worker;

private:
    Agent& agent(NavAgentId id);
    const Agent& agent(NavAgentId id) const;
    bool place(Agent& a, const Vec3& position);
    void compute_path(Agent& a);
    void take_outside_position(Agent& a, Worker& w);
    // Searches the corners ahead again, into the agent's cache.
    void find_corners(Agent& a, Worker& w);
    int corners_ahead(Agent& a, Worker& w, const float*& verts, const unsigned char*& flags);
    void advance(Agent& a, float dt, Worker& w);
    // One Worker for each worker thread (worker_slot()).
    void ensure_workers();

    const NavMesh::Detour& nav_;
    std::vector<std::unique_ptr<Agent>> agents_;
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> pending_;
    int live_ = 0;
    // Whether any agent was moved from outside, or must search its path again, since the last
    // update: the update's passes over them are skipped otherwise.
    std::atomic<bool> any_moved_outside_{false};
    std::atomic<bool> any_repath_{false};
    // Per thread: the buffers of one path search and one agent's corners, and a query of its
    // own (Detour's queries keep node pools); the first is the main thread's.
    std::vector<std::unique_ptr<Worker>> workers_;
};

} // namespace toni

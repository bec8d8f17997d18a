#include "platform/navigation/nav_crowd.h"

#include "platform/core/workers.h"
#include "platform/navigation/nav_corridor.h"
#include "platform/navigation/nav_detour.h"

#include <recastnavigation/DetourCommon.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <new>

namespace toni {

namespace {

// Corners looked at per agent and update; a path with more corners than this measures the rest
// of its length as a straight line to its end.
constexpr int k_corners = 32;
// Below this many metres from its end an agent has arrived.
constexpr float k_arrived = 1e-4f;
// An outside move the corridor cannot follow to within this (metres) needs a new path.
constexpr float k_follow_tolerance = 1e-3f;
// Agents per chunk of the bulk passes: walking one takes several hundred instructions.
constexpr std::size_t k_agent_grain = 128;

Vec3 to_vec(const float* p) {
    return Vec3(p[0], p[1], p[2]);
}

float approach(float value, float target, float max_change) {
    if (value < target) return std::min(target, value + max_change);
    return std::max(target, value - max_change);
}

float wrap_angle(float a) {
    constexpr float k_pi = 3.14159265358979f;
    while (a > k_pi) a -= 2.0f * k_pi;
    while (a < -k_pi) a += 2.0f * k_pi;
    return a;
}

} // namespace

// Laid out for the walk, which touches few cache lines of an agent: the state first, then the
// corners ahead (the first of them first), then the corridor (its position and first polygon
// first).
struct NavCrowd::Agent {
    std::uint32_t generation = 1;
    bool alive = false;
    bool enabled = false;
    bool on_mesh = false;
    bool pending = false;
    bool has_path = false;
    bool partial = false;
    bool moved_outside = false;
    bool repath = false; // pushed where its corridor could not follow: search the path again
    NavAgentParams params;
    Vec3 target{0.0f};      // the destination asked for
    Vec3 outside_pos{0.0f}; // where the owner put the object
    Vec3 velocity{0.0f};
    Vec3 desired{0.0f};
    float speed = 0.0f; // metres per second along the path
    float remaining = 0.0f;
    float yaw = 0.0f;
    float ground_y = 0.0f; // metres, height of the geometry under the corridor's position
    // The turn about +y (radians) of the last heading walked, and that heading's x and z as bits.
    float heading_yaw = 0.0f;
    std::uint32_t heading_key[2] = {0, 0};
    // The corners ahead, as the corridor's last corner search gave them. An agent walking
    // straight at the first one meets the same corners from every point of its way, so they are
    // searched again only once the corridor changed, the agent was held off that straight line
    // or it came to (or within reach of) the first corner.
    bool corners_stale = true;
    int corner_count = 0;
    unsigned char corner_flags[k_corners];
    float corner_verts[3 * k_corners];
    // Metres to each corner from the one before it (from the second on), and from the last to
    // the path end when it is not that: the length of the path past the first corner ahead.
    float corner_legs[k_corners];
    float tail_leg = 0.0f;
    NavCorridor corridor;
};

struct NavCrowd::Worker {
    dtNavMeshQuery* query = nullptr;
    bool own_query = false;
    dtPolyRef path[k_max_path_polys];
    float corner_verts[3 * k_corners];
    unsigned char corner_flags[k_corners];
    dtPolyRef corner_polys[k_corners];

    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() {
        if (own_query) dtFreeNavMeshQuery(query);
    }
};

// Walking along the surface needs only the query's small node pool.
constexpr int k_walk_nodes = 64;

NavCrowd::NavCrowd(const NavMesh& mesh) : nav_(*mesh.detour_) {
    workers_.push_back(std::make_unique<Worker>());
    workers_.back()->query = nav_.query;
}

NavCrowd::~NavCrowd() = default;

void NavCrowd::ensure_workers() {
    while (workers_.size() < static_cast<std::size_t>(worker_threads())) {
        auto w = std::make_unique<Worker>();
        w->query = dtAllocNavMeshQuery();
        w->own_query = true;
        if (!w->query || dtStatusFailed(w->query->init(nav_.mesh, k_walk_nodes)))
            throw std::bad_alloc();
        workers_.push_back(std::move(w));
    }
}

NavCrowd::Agent& NavCrowd::agent(NavAgentId id) {
    assert(contains(id));
    return *agents_[id.index];
}

const NavCrowd::Agent& NavCrowd::agent(NavAgentId id) const {
    assert(contains(id));
    return *agents_[id.index];
}

bool NavCrowd::contains(NavAgentId id) const {
    return id.index < agents_.size() && agents_[id.index]->alive &&
           agents_[id.index]->generation == id.generation;
}

NavAgentId NavCrowd::add_agent(const Vec3& position, const NavAgentParams& params) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(agents_.size());
        agents_.push_back(std::make_unique<Agent>());
        // set_destination() must never grow this during play.
        pending_.reserve(agents_.size());
    }
    Agent& a = *agents_[index];
    a.alive = true;
    a.params = params;
    a.enabled = true;
    a.on_mesh = place(a, position);
    ++live_;
    return NavAgentId{index, a.generation};
}

void NavCrowd::remove_agent(NavAgentId id) {
    Agent& a = agent(id);
    a.alive = false;
    a.pending = false;
    ++a.generation;
    free_.push_back(id.index);
    --live_;
}

const NavAgentParams& NavCrowd::params(NavAgentId id) const {
    return agent(id).params;
}
void NavCrowd::set_params(NavAgentId id, const NavAgentParams& params) {
    agent(id).params = params;
}

bool NavCrowd::place(Agent& a, const Vec3& position) {
    float on_mesh[3];
    const dtPolyRef ref = nav_.nearest(&position.x, on_mesh);
    if (ref == 0) return false;
    a.corridor.reset(ref, on_mesh);
    a.corners_stale = true;
    a.ground_y = nav_.ground_height(on_mesh);
    a.pending = false;
    a.has_path = false;
    a.partial = false;
    a.moved_outside = false;
    a.speed = 0.0f;
    a.velocity = a.desired = Vec3(0.0f);
    a.remaining = 0.0f;
    return true;
}

void NavCrowd::disable(NavAgentId id) {
    Agent& a = agent(id);
    a.enabled = false;
    a.pending = a.has_path = a.partial = a.moved_outside = false;
    a.speed = 0.0f;
    a.velocity = a.desired = Vec3(0.0f);
    a.remaining = 0.0f;
}

bool NavCrowd::enable(NavAgentId id, const Vec3& position) {
    Agent& a = agent(id);
    a.enabled = true;
    a.on_mesh = place(a, position);
    return a.on_mesh;
}

bool NavCrowd::enabled(NavAgentId id) const {
    return agent(id).enabled;
}

bool NavCrowd::set_destination(NavAgentId id, const Vec3& target) {
    Agent& a = agent(id);
    if (!a.enabled || !a.on_mesh) return false;
    a.target = target;
    if (!a.pending) {
        a.pending = true;
        pending_.push_back(id.index);
    }
    return true;
}

void NavCrowd::reset_path(NavAgentId id) {
    Agent& a = agent(id);
    a.pending = a.has_path = a.partial = false;
    a.corridor.reset(a.corridor.first_poly(), a.corridor.pos());
    a.corners_stale = true;
    a.speed = 0.0f;
    a.velocity = a.desired = Vec3(0.0f);
    a.remaining = 0.0f;
}

bool NavCrowd::warp(NavAgentId id, const Vec3& position) {
    Agent& a = agent(id);
    if (!a.enabled) return false;
    if (!place(a, position)) return false;
    a.on_mesh = true;
    return true;
}

void NavCrowd::set_position(NavAgentId id, const Vec3& position) {
    Agent& a = agent(id);
    a.outside_pos = position;
    a.moved_outside = true;
    // Callers set positions in bulk: once set, the flag is only read.
    if (!any_moved_outside_.load(std::memory_order_relaxed))
        any_moved_outside_.store(true, std::memory_order_relaxed);
}

// ---- the update

void NavCrowd::compute_path(Agent& a) {
    a.pending = false;
    a.corners_stale = true;
    const dtPolyRef start = a.corridor.first_poly();
    float start_pos[3];
    dtVcopy(start_pos, a.corridor.pos());
    float end_pos[3];
    bool partial = false;
    Worker& w = *workers_[0];
    const int count =
        plan_path(nav_, start, start_pos, &a.target.x, w.path, k_max_path_polys, end_pos, partial);
    if (count == 0) {
        a.corridor.reset(start, start_pos);
        a.has_path = a.partial = false;
        return;
    }
    a.corridor.set_path(end_pos, w.path, count);
    a.has_path = true;
    a.partial = partial;
}

void NavCrowd::take_outside_position(Agent& a, Worker& w) {
    a.moved_outside = false;
    if (!a.params.update_position) return;
    float on_mesh[3];
    const dtPolyRef ref = nav_.nearest(&a.outside_pos.x, on_mesh);
    // Nowhere on the mesh near the object: the agent keeps its own position.
    if (ref == 0) return;
    a.corners_stale = true;
    if (a.has_path) {
        // Small pushes slide the corridor along; anything it cannot follow (a jump, a push
        // through a wall) starts again from the new place towards the same destination.
        if (a.corridor.move_position(on_mesh, nav_, *w.query) &&
            dtVdist2DSqr(a.corridor.pos(), on_mesh) <= k_follow_tolerance * k_follow_tolerance) {
            return;
        }
        a.corridor.reset(ref, on_mesh);
        a.repath = true;
        if (!any_repath_.load(std::memory_order_relaxed))
            any_repath_.store(true, std::memory_order_relaxed);
    } else {
        a.corridor.reset(ref, on_mesh);
    }
}

void NavCrowd::find_corners(Agent& a, Worker& s) {
    const int n = a.corridor.find_corners(a.corner_verts, a.corner_flags, s.corner_polys, k_corners,
                                          *s.query);
    for (int i = 1; i < n; ++i)
        a.corner_legs[i] =
            glm::distance(to_vec(&a.corner_verts[3 * (i - 1)]), to_vec(&a.corner_verts[3 * i]));
    if (n > 0 && !(a.corner_flags[n - 1] & DT_STRAIGHTPATH_END))
        a.tail_leg =
            glm::distance(to_vec(&a.corner_verts[3 * (n - 1)]), to_vec(a.corridor.target()));
    a.corner_count = n;
    a.corners_stale = false;
}

// The corners ahead of the agent, from its cache or searched again when that is stale; their
// number. An agent a centimetre or less from its path end has none left to walk: then the end is
// the only corner, in the worker's buffer.
int NavCrowd::corners_ahead(Agent& a, Worker& s, const float*& verts, const unsigned char*& flags) {
    verts = a.corner_verts;
    flags = a.corner_flags;
    if (!a.has_path) return 0;
    const float* pos = a.corridor.pos();
    // The search leaves out corners this near the agent (metres): a first corner the agent has
    // come this near to since is reached.
    constexpr float k_reached = 0.01f;
    if (a.corner_count > 0 && dtVdist2DSqr(a.corner_verts, pos) <= k_reached * k_reached)
        a.corners_stale = true;
    if (a.corners_stale) find_corners(a, s);
    // The corridor drops an end nearer than a centimetre; walk that last bit too.
    if (a.corner_count == 0 && dtVdistSqr(pos, a.corridor.target()) > k_arrived * k_arrived) {
        dtVcopy(s.corner_verts, a.corridor.target());
        s.corner_flags[0] = DT_STRAIGHTPATH_END;
        verts = s.corner_verts;
        flags = s.corner_flags;
        return 1;
    }
    return a.corner_count;
}

void NavCrowd::advance(Agent& a, float dt, Worker& s) {
    const NavAgentParams& p = a.params;
    const float* corner_verts = nullptr;
    const unsigned char* corner_flags = nullptr;
    const int n = corners_ahead(a, s, corner_verts, corner_flags);
    const bool ends = n > 0 && (corner_flags[n - 1] & DT_STRAIGHTPATH_END);
    const bool to_end = !ends && a.has_path; // the path goes on past the last corner
    // Metres from `from` through corners [first, n) to the path end, given `leg`, the metres from
    // `from` to corner `first`: summed in that order, with the legs between corners as measured
    // when they were found.
    auto length_from = [&](const Vec3& from, int first, float leg) {
        if (first >= n) return to_end ? glm::distance(from, to_vec(a.corridor.target())) : 0.0f;
        float total = leg;
        for (int i = first + 1; i < n; ++i) total += a.corner_legs[i];
        if (to_end) total += a.tail_leg;
        return total;
    };
    // The speed the agent wants `remaining` metres before the path end. Braking is the speed
    // from which slowing down by acceleration x dt each update halts it at the stopping
    // distance: v^2 / 2a + v dt / 2 = distance left.
    const float half_dv = 0.5f * p.acceleration * dt;
    auto wanted_speed = [&](float remaining) {
        if (p.is_stopped || remaining <= p.stopping_distance + k_arrived) return 0.0f;
        if (!p.auto_braking) return p.speed;
        const float left = remaining - p.stopping_distance;
        const float braking = std::sqrt(half_dv * half_dv + 2.0f * p.acceleration * left) - half_dv;
        return std::min(p.speed, braking);
    };

    Vec3 pos = to_vec(a.corridor.pos());
    // The way to the first corner not yet reached, from where the agent is.
    Vec3 to_corner{0.0f};
    float d = 0.0f;
    if (n > 0) {
        to_corner = to_vec(corner_verts) - pos;
        d = glm::length(to_corner);
    }
    const float wanted = wanted_speed(length_from(pos, 0, d));
    a.speed = n > 0 ? approach(a.speed, wanted, p.acceleration * dt) : 0.0f;

    // Walk the corners, exactly along the string-pulled path.
    float step = a.speed * dt;
    int next = 0; // first corner not yet reached
    Vec3 heading{0.0f};
    bool moved = false;
    while (step > 0.0f && next < n) {
        const Vec3 corner = to_vec(&corner_verts[3 * next]);
        if (moved) {
            to_corner = corner - pos;
            d = glm::length(to_corner);
        }
        if (d > 0.0f) heading = to_corner / d;
        const Vec3 goal = step >= d ? corner : pos + to_corner * (step / d);
        const int polys_before = a.corridor.path_count();
        a.corridor.move_position(&goal.x, nav_, *s.query);
        pos = to_vec(a.corridor.pos());
        moved = true;
        // Held short of the goal, or through polygons the corridor did not have: the corners
        // ahead may differ from here.
        if (pos.x != goal.x || pos.z != goal.z || a.corridor.path_count() > polys_before)
            a.corners_stale = true;
        if (step < d) break;
        a.corners_stale = true; // at the corner
        step -= d;
        ++next;
    }
    if (next == n && ends) a.speed = 0.0f; // at the path end
    if (moved && next < n) {
        to_corner = to_vec(&corner_verts[3 * next]) - pos;
        d = glm::length(to_corner);
    }

    a.velocity = heading * a.speed;
    if (a.speed > 0.0f) {
        // Walkers mostly keep the very same heading from update to update.
        const std::uint32_t key[2] = {std::bit_cast<std::uint32_t>(heading.x),
                                      std::bit_cast<std::uint32_t>(heading.z)};
        if (key[0] != a.heading_key[0] || key[1] != a.heading_key[1]) {
            a.heading_key[0] = key[0];
            a.heading_key[1] = key[1];
            a.heading_yaw = std::atan2(heading.x, heading.z);
        }
        const float target_yaw = a.heading_yaw;
        const float max_turn = glm::radians(p.angular_speed) * dt;
        a.yaw = wrap_angle(a.yaw + std::clamp(wrap_angle(target_yaw - a.yaw), -max_turn, max_turn));
    }

    // Read-outs from where the agent now stands.
    a.ground_y = nav_.ground_height(a.corridor.pos());
    a.remaining = a.has_path ? length_from(pos, next, d) : 0.0f;
    a.desired = Vec3(0.0f);
    const float wanted_now = wanted_speed(a.remaining);
    for (int i = next; i < n && wanted_now > 0.0f; ++i) {
        if (i > next) {
            to_corner = to_vec(&corner_verts[3 * i]) - pos;
            d = glm::length(to_corner);
        }
        if (d > k_arrived) {
            a.desired = to_corner * (wanted_now / d);
            break;
        }
    }
}

void NavCrowd::update(double dt) {
    // Every path asked for since the last update, however far: nothing waits in a queue.
    for (const std::uint32_t index : pending_) {
        Agent& a = *agents_[index];
        if (a.alive && a.pending) compute_path(a);
    }
    pending_.clear();
    // Agents do not affect one another: each takes its outside position, then all walk and
    // refresh their read-outs, in bulk. A path searched again runs between the two on the main
    // thread's query, whose search may visit more polygons than a worker's.
    const auto walking = [](const Agent& a) { return a.alive && a.enabled && a.on_mesh; };
    ensure_workers();
    if (any_moved_outside_.exchange(false, std::memory_order_relaxed)) {
        parallel_for(agents_.size(), k_agent_grain, [&](std::size_t begin, std::size_t end) {
            Worker& w = *workers_[static_cast<std::size_t>(worker_slot())];
            for (std::size_t i = begin; i < end; ++i)
                if (walking(*agents_[i]) && agents_[i]->moved_outside)
                    take_outside_position(*agents_[i], w);
        });
    }
    if (any_repath_.exchange(false, std::memory_order_relaxed)) {
        for (const auto& ptr : agents_)
            if (ptr->repath) {
                ptr->repath = false;
                compute_path(*ptr);
            }
    }
    const float step = static_cast<float>(dt);
    parallel_for(agents_.size(), k_agent_grain, [&](std::size_t begin, std::size_t end) {
        Worker& w = *workers_[static_cast<std::size_t>(worker_slot())];
        for (std::size_t i = begin; i < end; ++i)
            if (walking(*agents_[i])) advance(*agents_[i], step, w);
    });
}

// ---- read-outs

bool NavCrowd::path_pending(NavAgentId id) const {
    return agent(id).pending;
}
bool NavCrowd::has_path(NavAgentId id) const {
    return agent(id).has_path;
}
bool NavCrowd::path_partial(NavAgentId id) const {
    return agent(id).partial;
}
bool NavCrowd::is_on_navmesh(NavAgentId id) const {
    const Agent& a = agent(id);
    return a.enabled && a.on_mesh;
}
float NavCrowd::remaining_distance(NavAgentId id) const {
    return agent(id).remaining;
}
Vec3 NavCrowd::desired_velocity(NavAgentId id) const {
    return agent(id).desired;
}
Vec3 NavCrowd::velocity(NavAgentId id) const {
    return agent(id).velocity;
}
Vec3 NavCrowd::position(NavAgentId id) const {
    const Agent& a = agent(id);
    const float* p = a.corridor.pos();
    return Vec3(p[0], a.ground_y, p[2]);
}
Vec3 NavCrowd::path_end(NavAgentId id) const {
    const float* p = agent(id).corridor.target();
    return Vec3(p[0], nav_.ground_height(p), p[2]);
}
int NavCrowd::path_corners(NavAgentId id, Vec3* out, int max) const {
    const Agent& a = agent(id);
    if (!a.has_path) return 0;
    Worker& s = *workers_[0];
    // The search counts the start among the points it prunes, so it is asked for all of them.
    const int n = std::min(max, a.corridor.find_corners(s.corner_verts, s.corner_flags,
                                                        s.corner_polys, k_corners, *s.query));
    for (int i = 0; i < n; ++i) out[i] = to_vec(&s.corner_verts[3 * i]);
    return std::max(n, 0);
}
float NavCrowd::facing_yaw(NavAgentId id) const {
    return agent(id).yaw;
}
void NavCrowd::set_facing_yaw(NavAgentId id, float yaw) {
    agent(id).yaw = wrap_angle(yaw);
}

} // namespace toni

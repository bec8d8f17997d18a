#pragma once

#include "platform/physics/queries.h"

#include <optional>
#include <vector>

namespace toni {

class PhysicsSystem;
class World;

// The pass whose queries a planner plans.
enum class PlanningPass : uint8_t { update, fixed_update };

// Queries that a component knows it will ask in the coming update or fixed update pass (a walker's
// ground probe and head-room sweep, a soldier's sight), answered in bulk over the worker threads
// just before the pass. A planned
// answer stands while the question is asked exactly as planned and nothing has changed for
// queries since (PhysicsWorld::query_version()); otherwise the query is asked there and then.
// Either way the answer is the one asking at that moment gives, whatever the thread count. Nothing
// is planned where the answers would not be shared among threads (one thread, a small crowd):
// answering ahead would only move the work.
class QueryPlanner {
public:
    QueryPlanner() = default;
    QueryPlanner(const QueryPlanner&) {} // a copy plans for itself once it joins
    QueryPlanner& operator=(const QueryPlanner&) { return *this; }
    virtual ~QueryPlanner();

protected:
    // Before each pass of its kind, while joined: plan the pass's queries. On the main thread
    // unless joined to plan anywhere.
    virtual void plan_queries() = 0;
    // Joins the planning of the world's physics with `slots` planned queries; leaves it.
    // `anywhere`: plan_queries() reads nothing but the planner's own state and the scene as it
    // stands, so the worker threads may run it, each planner's at once with its answers.
    void join_planning(World& world, int slots, PlanningPass pass = PlanningPass::update,
                       bool anywhere = false);
    void leave_planning();

    void plan_raycast(int slot, const Vec3& origin, const Vec3& direction, float max_distance,
                      LayerMask mask, QueryTriggers triggers = QueryTriggers::use_global);
    void plan_sphere_cast(int slot, const Vec3& origin, float radius, const Vec3& direction,
                          float max_distance, LayerMask mask,
                          QueryTriggers triggers = QueryTriggers::use_global);
    // physics::raycast() and physics::sphere_cast(), from the plan of `slot` where it stands.
    std::optional<physics::Hit> raycast(const World& world, int slot, const Vec3& origin,
                                        const Vec3& direction, float max_distance, LayerMask mask,
                                        QueryTriggers triggers = QueryTriggers::use_global) const;
    std::optional<physics::Hit>
    sphere_cast(const World& world, int slot, const Vec3& origin, float radius,
                const Vec3& direction, float max_distance, LayerMask mask,
                QueryTriggers triggers = QueryTriggers::use_global) const;
    // sphere_cast(...).has_value(), asked with physics::sphere_cast_meets() where no plan stands.
    bool sphere_cast_meets(const World& world, int slot, const Vec3& origin, float radius,
                           const Vec3& direction, float max_distance, LayerMask mask,
                           QueryTriggers triggers = QueryTriggers::use_global) const;

private:
    friend class PhysicsSystem;

    struct Planned {
        bool sphere = false;
        Vec3 origin{0.0f};
        Vec3 direction{0.0f};
        float radius = 0.0f;
        float max_distance = 0.0f;
        LayerMask mask;
        QueryTriggers triggers = QueryTriggers::use_global;
        bool answered = false;
        uint64_t version = 0; // of the world the answer was found in
        std::optional<RayHit> answer;

        bool same(bool is_sphere, const Vec3& o, const Vec3& d, float r, float max, LayerMask m,
                  QueryTriggers t) const {
            return sphere == is_sphere && origin == o && direction == d && radius == r &&
                   max_distance == max && mask.bits == m.bits && triggers == t;
        }
    };
    // The planned answer to this question, when it stands.
    const Planned* standing(int slot, bool sphere, const Vec3& origin, const Vec3& direction,
                            float radius, float max_distance, LayerMask mask,
                            QueryTriggers triggers) const;
    void plan(int slot, bool sphere, const Vec3& origin, const Vec3& direction, float radius,
              float max_distance, LayerMask mask, QueryTriggers triggers);

    PhysicsSystem* system_ = nullptr;
    int index_ = -1; // in the system's list
    PlanningPass pass_ = PlanningPass::update;
    bool anywhere_ = false;
    std::vector<Planned> planned_;
};

} // namespace toni

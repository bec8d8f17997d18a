/*
 * Lets physics queries be asked ahead of time in numbered slots, so the code that later needs a
 * result can pick up a ready answer instead of running the query. plan() stores a question and
 * marks it unanswered. The const query methods look in the slot through standing(), which accepts
 * an answer only for the same question and an unchanged query_version(). Failing that they run the
 * query on the spot, so a missing or outdated plan costs time, not the result. Slots exist only
 * after join_planning().
 */
#include "platform/physics/planned_queries.h"

#include "platform/core/world.h"
#include "platform/physics/physics_system.h"

namespace toni {

// The system was handed a reference to this planner on joining, so it has to be told before the
// object goes.
QueryPlanner::~QueryPlanner() {
    leave_planning();
}

// Leaves first, so joining again replaces the earlier membership. The pass and the emptied slots
// are in place before join() hands the planner over. `slots` must not be negative: the cast would
// turn -1 into a huge count.
void QueryPlanner::join_planning(World& world, int slots, PlanningPass pass, bool anywhere) {
    leave_planning();
    pass_ = pass;
    anywhere_ = anywhere;
    planned_.assign(static_cast<std::size_t>(slots), Planned{});
    if (auto* system = world.system<PhysicsSystem>()) system->join(*this);
}

void QueryPlanner::leave_planning() {
    if (system_) system_->leave(*this);
}

void QueryPlanner::plan(int slot, bool sphere, const Vec3& origin, const Vec3& direction,
                        float radius, float max_distance, LayerMask mask, QueryTriggers triggers) {
    if (!system_ || slot < 0 || static_cast<std::size_t>(slot) >= planned_.size()) return;
    Planned& p = planned_[static_cast<std::size_t>(slot)];
    // Still answered: nothing to ask again.
    if (standing(slot, sphere, origin, direction, radius, max_distance, mask, triggers)) return;
    p.sphere = sphere;
    p.origin = origin;
    p.direction = direction;
    p.radius = radius;
    p.max_distance = max_distance;
    p.mask = mask;
    p.triggers = triggers;
    p.answered = false;
}

void QueryPlanner::plan_raycast(int slot, const Vec3& origin, const Vec3& direction,
                                float max_distance, LayerMask mask, QueryTriggers triggers) {
    // raycast() looks the slot up with the same zero radius, so the radius never sets a planned
    // ray apart from the asked one.
    plan(slot, false, origin, direction, 0.0f, max_distance, mask, triggers);
}

void QueryPlanner::plan_sphere_cast(int slot, const Vec3& origin, float radius,
                                    const Vec3& direction, float max_distance, LayerMask mask,
                                    QueryTriggers triggers) {
    plan(slot, true, origin, direction, radius, max_distance, mask, triggers);
}

// Null means there is no usable answer; a query that hit nothing is still an answer, held as an
// empty optional. The pointer leads into planned_, so it must not be kept across join_planning().
const QueryPlanner::Planned* QueryPlanner::standing(int slot, bool sphere, const Vec3& origin,
                                                    const Vec3& direction, float radius,
                                                    float max_distance, LayerMask mask,
                                                    QueryTriggers triggers) const {
    if (!system_ || slot < 0 || static_cast<std::size_t>(slot) >= planned_.size()) return nullptr;
    const Planned& p = planned_[static_cast<std::size_t>(slot)];
    if (!p.answered || p.version != system_->simulation().query_version()) return nullptr;
    return p.same(sphere, origin, direction, radius, max_distance, mask, triggers) ? &p : nullptr;
}

// With a system joined, `world` is not consulted, so it must be the world given to
// join_planning().
std::optional<physics::Hit> QueryPlanner::raycast(const World& world, int slot, const Vec3& origin,
                                                  const Vec3& direction, float max_distance,
                                                  LayerMask mask, QueryTriggers triggers) const {
    if (const Planned* p =
            standing(slot, false, origin, direction, 0.0f, max_distance, mask, triggers))
        return system_->to_hit(p->answer);
    // The system planned for is the world's: no need to look it up.
    if (system_)
        return system_->to_hit(
            system_->simulation().raycast(origin, direction, max_distance, mask, triggers));
    return physics::raycast(world, origin, direction, max_distance, mask, triggers);
}

std::optional<physics::Hit> QueryPlanner::sphere_cast(const World& world, int slot,
                                                      const Vec3& origin, float radius,
                                                      const Vec3& direction, float max_distance,
                                                      LayerMask mask,
                                                      QueryTriggers triggers) const {
    if (const Planned* p =
            standing(slot, true, origin, direction, radius, max_distance, mask, triggers))
        return system_->to_hit(p->answer);
    if (system_)
        return system_->to_hit(system_->simulation().sphere_cast(origin, radius, direction,
                                                                 max_distance, mask, triggers));
    return physics::sphere_cast(world, origin, radius, direction, max_distance, mask, triggers);
}

bool QueryPlanner::sphere_cast_meets(const World& world, int slot, const Vec3& origin, float radius,
                                     const Vec3& direction, float max_distance, LayerMask mask,
                                     QueryTriggers triggers) const {
    // Shares its slots with sphere_cast(): a plan_sphere_cast() answer serves both, and here only
    // whether it holds a hit matters.
    if (const Planned* p =
            standing(slot, true, origin, direction, radius, max_distance, mask, triggers))
        return p->answer.has_value();
    if (system_)
        return system_->simulation().sphere_cast_meets(origin, radius, direction, max_distance,
                                                       mask, triggers);
    return physics::sphere_cast_meets(world, origin, radius, direction, max_distance, mask,
                                      triggers);
}

} // namespace toni

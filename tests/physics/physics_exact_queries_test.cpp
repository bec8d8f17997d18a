// Queries test our primitive shapes exactly. These tables hold the exact tests, on random cases,
// to a plain reference (marching along the ray by the distance from the surface, in double
// precision) within 0.1 mm, and to what Bullet's narrowphase answered before within the
// tolerance Bullet stops at; and they hold the world's gathering of candidates to testing every
// collider.
#include "platform/physics/physics_world.h"
#include "platform/physics/shape_geometry.h"
#include "tests/physics/bullet_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace toni::testing {
namespace {

using DVec3 = glm::dvec3;

struct Random {
    std::mt19937 engine;
    explicit Random(uint32_t seed) : engine(seed) {}
    float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(engine); }
    bool chance(float p) { return uniform(0.0f, 1.0f) < p; }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine); }
    Vec3 in_box(const Vec3& half) {
        return Vec3(uniform(-half.x, half.x), uniform(-half.y, half.y), uniform(-half.z, half.z));
    }
    Vec3 unit() {
        std::normal_distribution<float> n;
        return glm::normalize(Vec3(n(engine), n(engine), n(engine)));
    }
    Quat rotation() {
        std::normal_distribution<float> n;
        return glm::normalize(Quat(n(engine), n(engine), n(engine), n(engine)));
    }
};

// ---- the reference: the distance from the surface in double precision, and a march along the
// ray by it (never past the surface, since it is never more than the true distance)

double distance_from_surface(const ScaledShape& s, const DVec3& p) {
    switch (s.kind) {
    case ShapeKind::box: {
        const DVec3 d = glm::abs(p) - DVec3(s.half_extents);
        return glm::length(glm::max(d, DVec3(0.0))) + std::min(std::max({d.x, d.y, d.z}), 0.0);
    }
    case ShapeKind::sphere:
        return glm::length(p) - s.radius;
    case ShapeKind::capsule:
        break;
    }
    const double h = s.half_segment;
    return glm::length(p - DVec3(0.0, std::clamp(p.y, -h, h), 0.0)) - s.radius;
}

struct Traced {
    bool settled = true; // false: too close a pass to tell hit from miss
    std::optional<double> distance;
};

// Where a sphere of `radius` (0: a ray) from `origin` along `direction` first touches the shape
// within max_distance; nothing when it starts inside (a ray) or touching (a sphere).
Traced trace(const ScaledShape& s, const Vec3& origin, const Vec3& direction, double radius,
             double max_distance) {
    const DVec3 o(origin), d = glm::normalize(DVec3(direction));
    const double start = distance_from_surface(s, o) - radius;
    if (radius > 0 ? start <= 0 : start < 0) return {std::abs(start) > 1e-5, std::nullopt};
    double t = 0.0;
    for (int i = 0; i < 200000; ++i) {
        const double gap = distance_from_surface(s, o + d * t) - radius;
        if (gap < 1e-10) {
            if (std::abs(t - max_distance) < 1e-5) return {false, std::nullopt};
            if (t > max_distance) return {true, std::nullopt};
            return {true, t};
        }
        if (t > max_distance + 1e-5) return {gap > 1e-5, std::nullopt};
        t += gap;
    }
    return {false, std::nullopt};
}

DVec3 gradient(const ScaledShape& s, const DVec3& p) {
    const double h = 1e-7;
    return glm::normalize(DVec3(
        distance_from_surface(s, p + DVec3(h, 0, 0)) - distance_from_surface(s, p - DVec3(h, 0, 0)),
        distance_from_surface(s, p + DVec3(0, h, 0)) - distance_from_surface(s, p - DVec3(0, h, 0)),
        distance_from_surface(s, p + DVec3(0, 0, h)) -
            distance_from_surface(s, p - DVec3(0, 0, h))));
}

// Whether a point on a box's surface lies within `near` of one of its edges.
bool by_an_edge(const ScaledShape& s, const Vec3& point, float near) {
    if (s.kind != ShapeKind::box) return false;
    int at_faces = 0;
    for (int i = 0; i < 3; ++i) at_faces += std::abs(point[i]) > s.half_extents[i] - near;
    return at_faces >= 2;
}

ScaledShape grown(ScaledShape s, float by) {
    s.half_extents = glm::max(s.half_extents + by, Vec3(1e-4f));
    s.radius = std::max(s.radius + by, 1e-4f);
    return s;
}

// ---- the cases

struct ShapeCase {
    const char* name;
    Shape shape;
    bool turned; // at a random rotation, else with the world's axes
};

void PrintTo(const ShapeCase& c, std::ostream* out) {
    *out << c.name;
}

const ShapeCase k_shapes[] = {
    {"unit box", Shape::box(Vec3(1.0f)), false},
    {"turned slab", Shape::box(Vec3(4.0f, 0.3f, 2.0f)), true},
    {"building", Shape::box(Vec3(10.0f, 17.0f, 10.0f)), false},
    {"sphere", Shape::sphere(0.5f), false},
    {"turned big sphere", Shape::sphere(3.0f), true},
    {"walker capsule", Shape::capsule(0.4f, 1.8f), false},
    {"tilted capsule", Shape::capsule(0.3f, 3.0f), true},
    {"capsule all caps", Shape::capsule(0.5f, 0.9f), true},
};

// One random query at a shape placed at random: a ray, or a sweep when radius > 0. Most aim at
// a point of the shape's box; distances run out before, at or after it.
struct Query {
    Pose frame;
    Vec3 origin, direction; // world; direction unit
    float radius, max_distance;

    Vec3 local_origin() const { return glm::conjugate(frame.rotation) * (origin - frame.position); }
    Vec3 local_direction() const { return glm::conjugate(frame.rotation) * direction; }
};

Query random_query(Random& rng, const ShapeCase& c, const ScaledShape& shape, bool sweep) {
    Query q;
    q.frame = {rng.in_box(Vec3(50.0f)), c.turned ? rng.rotation() : k_identity};
    q.radius = sweep ? rng.uniform(0.05f, 1.0f) : 0.0f;
    const Vec3 half = bounds_half_extents(shape, k_identity);
    q.origin = q.frame.position + q.frame.rotation * rng.in_box(half * 3.0f + q.radius + 0.5f);
    const Vec3 target = q.frame.position + q.frame.rotation * rng.in_box(half * 1.1f);
    q.direction = rng.chance(0.75f) ? glm::normalize(target - q.origin) : rng.unit();
    q.max_distance = rng.uniform(0.0f, 1.5f) * glm::length(target - q.origin);
    return q;
}

std::optional<ShapeHit> exact(const ScaledShape& shape, const Query& q) {
    if (q.radius > 0)
        return sweep_sphere_shape(shape, q.local_origin(), q.radius, q.local_direction(),
                                  q.max_distance);
    return raycast_shape(shape, q.local_origin(), q.local_direction(), q.max_distance);
}

constexpr int k_queries = 3000; // per shape and kind of query

class ExactShapeQueries : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ExactShapeQueries, AgreeWithMarchingAlongTheRayToATenthOfAMillimetre) {
    const ShapeCase& c = GetParam();
    const ScaledShape shape = scale_shape(c.shape);
    Random rng(11);
    for (const bool sweep : {false, true}) {
        int hits = 0;
        for (int i = 0; i < k_queries; ++i) {
            const Query q = random_query(rng, c, shape, sweep);
            const auto got = exact(shape, q);
            const Traced want =
                trace(shape, q.local_origin(), q.local_direction(), q.radius, q.max_distance);
            if (!want.settled) continue;
            const std::string what = std::string(sweep ? "sweep " : "ray ") + std::to_string(i);
            ASSERT_EQ(got.has_value(), want.distance.has_value()) << what;
            if (!got) continue;
            ++hits;
            EXPECT_NEAR(got->distance, *want.distance, 1e-4) << what;
            // The normal is the surface's, at the ray's point or under the swept sphere.
            const DVec3 centre = DVec3(q.local_origin()) +
                                 glm::normalize(DVec3(q.local_direction())) * *want.distance;
            const Vec3 on_surface = sweep ? got->point : Vec3(centre);
            if (!by_an_edge(shape, on_surface, 1e-3f)) {
                const DVec3 n =
                    gradient(shape, sweep ? centre : centre - DVec3(got->normal) * 1e-5);
                EXPECT_GT(glm::dot(DVec3(got->normal), n), 0.9999) << what;
            }
            if (sweep) {
                EXPECT_NEAR(distance_from_surface(shape, DVec3(got->point)), 0.0, 1e-4) << what;
                EXPECT_NEAR(glm::distance(got->point + got->normal * q.radius, Vec3(centre)), 0.0f,
                            1e-4f)
                    << what;
            } else {
                EXPECT_NEAR(glm::distance(got->point, Vec3(centre)), 0.0f, 1e-4f) << what;
            }
        }
        // Enough of the random queries hit for the table to mean something.
        EXPECT_GT(hits, k_queries / 8) << (sweep ? "sweeps" : "rays");
    }
}

// Bullet's ray test stops once its point is within 1 cm of the surface and its sweep within
// 1 mm, so its distances fall short by up to that much over the cosine of the angle of
// incidence, never beyond, and passes that close, or starting that close, may go either way.
// Its boxes have edges rounded by their collision margin, which a sweep meets later than the
// true edge. And its ray test now and then reports a box hit at a point well off the box (up
// to metres): those are its faults, left out here.
TEST_P(ExactShapeQueries, AgreeWithBulletWithinTheToleranceItStopsAt) {
    const ShapeCase& c = GetParam();
    const ScaledShape shape = scale_shape(c.shape);
    Random rng(12);
    for (const bool sweep : {false, true}) {
        const float stop = sweep ? 1e-3f : 1e-2f; // metres from the surface
        const float rounding =
            sweep && shape.kind == ShapeKind::box ? test::bullet_box_margin(shape) : 0.0f;
        int compared = 0;
        for (int i = 0; i < k_queries; ++i) {
            const Query q = random_query(rng, c, shape, sweep);
            const auto got = exact(shape, q);
            const auto old =
                sweep ? test::bullet_sphere_cast(shape, q.frame, q.origin, q.radius, q.direction,
                                                 q.max_distance)
                      : test::bullet_raycast(shape, q.frame, q.origin, q.direction, q.max_distance);
            const Vec3 local_old =
                old ? glm::conjugate(q.frame.rotation) * (old->point - q.frame.position) : Vec3(0);
            if (old && std::abs(surface_distance(shape, local_old)) > stop + 1e-4f) continue;
            if (surface_distance(shape, q.local_origin()) - q.radius < stop) continue;
            const std::string what = std::string(sweep ? "sweep " : "ray ") + std::to_string(i);
            if (got.has_value() != old.has_value()) {
                // Only so close a pass: the shape grown by the tolerance is met, and shrunk by
                // it (and by the rounding) it is not.
                Query shrunk = q;
                shrunk.radius = std::max(q.radius - stop - rounding, 0.0f);
                EXPECT_TRUE(exact(grown(shape, stop), q).has_value()) << what;
                EXPECT_FALSE(exact(grown(shape, -stop - rounding), shrunk).has_value()) << what;
                continue;
            }
            if (!got) continue;
            ++compared;
            const float cosine = std::abs(glm::dot(got->normal, q.local_direction()));
            const float short_by = got->distance - old->distance;
            EXPECT_LT(short_by * cosine, stop + 1e-4f) << what;
            // Bullet's rounded edges are met later, never sooner.
            const float late = by_an_edge(shape, got->point, rounding + 1e-3f)
                                   ? rounding / std::max(cosine, 0.05f)
                                   : 0.0f;
            EXPECT_GT(short_by, -late - 1e-4f) << what;
        }
        EXPECT_GT(compared, k_queries / 8) << (sweep ? "sweeps" : "rays");
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ExactShapeQueries, ::testing::ValuesIn(k_shapes),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

// ---- the world: every query against testing each collider in turn

struct Street {
    const char* name;
    int statics, bodies;
    float size; // the largest a collider's measures get, metres
    bool wide;  // a ground and a long wall, too wide for the grid's columns
    bool far;   // a few colliders kilometres away
};

void PrintTo(const Street& s, std::ostream* out) {
    *out << s.name;
}

// A random street: static colliders and bodies of one or two colliders (some triggers, some
// turned, on four layers), perhaps a ground and a long wall, perhaps a few colliders
// kilometres away. Between rounds of queries it is shaken: bodies and statics moved, shapes, layers
// and triggers changed, colliders disabled and enabled, moved between bodies.
class RandomWorld : public ::testing::TestWithParam<Street> {
protected:
    PhysicsWorld physics;
    std::vector<ColliderId> colliders;
    std::vector<BodyId> bodies;
    Random rng{21};
    size_t first_loose_ = 0; // the colliders shaken about start here

    Shape random_shape() {
        const float size = GetParam().size;
        switch (rng.below(3)) {
        case 0:
            return Shape::box(
                Vec3(rng.uniform(0.02f, size), rng.uniform(0.02f, size), rng.uniform(0.02f, size)));
        case 1:
            return Shape::sphere(rng.uniform(0.01f, size / 2));
        default:
            return Shape::capsule(rng.uniform(0.01f, size / 4), rng.uniform(0.05f, size));
        }
    }
    Pose random_pose() {
        return {
            Vec3(rng.uniform(-40.0f, 40.0f), rng.uniform(-1.0f, 10.0f), rng.uniform(-40.0f, 40.0f)),
            rng.chance(0.5f) ? rng.rotation()
                             : glm::angleAxis(rng.uniform(0.0f, 6.3f), Vec3(0, 1, 0))};
    }
    ColliderSettings random_settings() {
        ColliderSettings s;
        s.shape = random_shape();
        s.shape.center = rng.chance(0.3f) ? rng.in_box(Vec3(1.0f)) : Vec3(0.0f);
        if (rng.chance(0.2f)) s.shape.scale = Vec3(rng.uniform(0.5f, 2.0f));
        s.is_trigger = rng.chance(0.15f);
        s.layer = rng.below(4);
        return s;
    }

    void SetUp() override {
        const Street& street = GetParam();
        if (street.wide) {
            ColliderSettings ground;
            ground.shape = Shape::box(Vec3(300.0f, 1.0f, 300.0f));
            colliders.push_back(physics.create_collider(ground, {Vec3(0, -1.5f, 0), k_identity}));
            ColliderSettings wall;
            wall.shape = Shape::box(Vec3(100.0f, 6.0f, 0.5f));
            wall.layer = 1;
            colliders.push_back(physics.create_collider(
                wall, {Vec3(0, 3, 25), glm::angleAxis(0.3f, Vec3(0, 1, 0))}));
        }
        for (int i = 0; i < (street.far ? 4 : 0); ++i) {
            ColliderSettings far = random_settings();
            colliders.push_back(physics.create_collider(
                far, {Vec3(5000.0f * (i % 2 ? 1 : -1), 0.0f, 3000.0f * i), k_identity}));
        }
        first_loose_ = colliders.size();
        for (int i = 0; i < street.statics; ++i)
            colliders.push_back(physics.create_collider(random_settings(), random_pose()));
        for (int i = 0; i < street.bodies; ++i) {
            BodySettings b;
            b.kind = rng.chance(0.5f) ? BodyKind::kinematic : BodyKind::dynamic;
            b.use_gravity = false;
            bodies.push_back(physics.create_body(b, random_pose()));
            for (int k = rng.chance(0.3f) ? 2 : 1; k > 0; --k) {
                const ColliderId c = physics.create_collider(random_settings(), {});
                physics.attach(c, bodies.back(), {rng.in_box(Vec3(1.5f)), rng.rotation()});
                colliders.push_back(c);
            }
        }
    }

    void shake() {
        const int statics = GetParam().statics, n = static_cast<int>(bodies.size());
        for (int i = 0; i < n / 2; ++i)
            physics.set_pose(bodies[static_cast<size_t>(rng.below(n))], random_pose());
        for (int i = 0; i < statics / 5; ++i) {
            const ColliderId c = colliders[first_loose_ + static_cast<size_t>(rng.below(statics))];
            switch (rng.below(6)) {
            case 0:
                physics.set_pose(c, random_pose());
                break;
            case 1:
                physics.set_shape(c, random_settings().shape);
                break;
            case 2:
                physics.set_layer(c, rng.below(4));
                break;
            case 3:
                physics.set_trigger(c, !physics.settings(c).is_trigger);
                break;
            case 4:
                physics.set_enabled(c, !physics.settings(c).enabled);
                break;
            default:
                physics.attach(c, bodies[static_cast<size_t>(rng.below(n))],
                               {rng.in_box(Vec3(1.0f)), k_identity});
                break;
            }
        }
        physics.step(0.02f);
    }

    struct Seen {
        ColliderId collider;
        float distance;
        bool tie; // another collider within a hair of the same distance
    };
    // The nearest hit over every enabled collider the query sees, as a ray (radius 0) or a
    // sweep, with the world's rules on the maximum distance.
    std::optional<Seen> each_collider(const Vec3& origin, float radius, const Vec3& direction,
                                      float max_distance, LayerMask mask, bool triggers) const {
        const float limit = std::min(max_distance, 1e6f);
        const float reach = radius > 0 ? limit : limit + 1e-5f;
        const Vec3 dir = glm::normalize(direction);
        std::optional<Seen> best;
        float second = std::numeric_limits<float>::infinity();
        for (ColliderId c : colliders) {
            const ColliderSettings& s = physics.settings(c);
            if (!s.enabled || !mask.contains(s.layer) || (s.is_trigger && !triggers)) continue;
            const ScaledShape shape = scale_shape(s.shape);
            const Pose object = physics.world_pose(c);
            const Vec3 at = object.position + object.rotation * shape.center;
            const Quat back = glm::conjugate(object.rotation);
            const auto hit =
                radius > 0
                    ? sweep_sphere_shape(shape, back * (origin - at), radius, back * dir, reach)
                    : raycast_shape(shape, back * (origin - at), back * dir, reach);
            if (!hit) continue;
            const float d = std::min(hit->distance, limit);
            if (!best || d < best->distance) {
                if (best) second = best->distance;
                best = Seen{c, d, false};
            } else {
                second = std::min(second, d);
            }
        }
        if (best) best->tie = second - best->distance < 1e-4f;
        return best;
    }

    Vec3 random_origin() {
        return Vec3(rng.uniform(-45.0f, 45.0f), rng.uniform(-1.0f, 12.0f),
                    rng.uniform(-45.0f, 45.0f));
    }
    Vec3 random_direction() {
        // Many along the ground, as sight rays go; some straight down, as ground rays go.
        if (rng.chance(0.3f)) return glm::normalize(Vec3(rng.unit().x, 0.0f, rng.unit().z));
        if (rng.chance(0.1f)) return Vec3(0, -1, 0);
        return rng.unit();
    }
    float random_distance() {
        if (rng.chance(0.05f)) return std::numeric_limits<float>::infinity();
        return rng.chance(0.5f) ? rng.uniform(0.0f, 3.0f) : rng.uniform(0.0f, 120.0f);
    }
    LayerMask random_mask() { return LayerMask{static_cast<uint32_t>(1 + rng.below(15))}; }
    QueryTriggers random_triggers() {
        return static_cast<QueryTriggers>(rng.below(3)); // use_global (on), hit, ignore
    }
};

TEST_P(RandomWorld, RaysAndSweepsFindWhatTestingEveryColliderFinds) {
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 600; ++i) {
            const bool sweep = i % 2 == 1;
            const Vec3 origin = random_origin();
            // Half of them aimed at a collider, to meet small ones from afar.
            const Vec3 aim =
                physics
                    .world_pose(colliders[first_loose_ +
                                          static_cast<size_t>(rng.below(GetParam().statics))])
                    .position;
            const Vec3 direction =
                rng.chance(0.5f) ? glm::normalize(aim - origin) : random_direction();
            const float radius = sweep ? rng.uniform(0.05f, 1.5f) : 0.0f;
            const float max_distance = random_distance();
            const LayerMask mask = random_mask();
            const QueryTriggers triggers = random_triggers();
            const auto got =
                sweep ? physics.sphere_cast(origin, radius, direction, max_distance, mask, triggers)
                      : physics.raycast(origin, direction, max_distance, mask, triggers);
            const auto want = each_collider(origin, radius, direction, max_distance, mask,
                                            triggers != QueryTriggers::ignore);
            const std::string what = "round " + std::to_string(round) +
                                     (sweep ? " sweep " : " ray ") + std::to_string(i);
            ASSERT_EQ(got.has_value(), want.has_value()) << what;
            if (sweep) {
                // Stopping at the first collider met must not change whether one is met.
                EXPECT_EQ(physics.sphere_cast_meets(origin, radius, direction, max_distance, mask,
                                                    triggers),
                          got.has_value())
                    << what;
            }
            if (!got) continue;
            EXPECT_NEAR(got->distance, want->distance, 1e-4f) << what;
            if (!want->tie) {
                EXPECT_EQ(got->collider, want->collider) << what;
            }
        }
        shake();
    }
}

TEST_P(RandomWorld, SphereOverlapsFindWhatTestingEveryColliderFinds) {
    std::vector<ColliderId> found, want;
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 300; ++i) {
            const Vec3 center = random_origin();
            const float radius =
                rng.chance(0.1f) ? rng.uniform(20.0f, 80.0f) : rng.uniform(0.0f, 6.0f);
            const LayerMask mask = random_mask();
            const QueryTriggers triggers = random_triggers();
            physics.overlap_sphere(center, radius, mask, found, triggers);
            want.clear();
            bool borderline = false;
            for (ColliderId c : colliders) { // in creation order
                const ColliderSettings& s = physics.settings(c);
                if (!s.enabled || !mask.contains(s.layer) ||
                    (s.is_trigger && triggers == QueryTriggers::ignore))
                    continue;
                const ScaledShape shape = scale_shape(s.shape);
                const Pose object = physics.world_pose(c);
                const Vec3 at = object.position + object.rotation * shape.center;
                const float d =
                    surface_distance(shape, glm::conjugate(object.rotation) * (center - at));
                borderline = borderline || std::abs(d - radius) < 1e-4f;
                if (d <= radius) want.push_back(c);
            }
            if (!borderline) {
                EXPECT_EQ(found, want) << "round " << round << " overlap " << i;
            }
        }
        shake();
    }
}

const Street k_streets[] = {
    {"crowded", 200, 80, 4.0f, true, true},
    {"sparse", 25, 10, 4.0f, false, true},
    {"pebbles", 600, 100, 0.3f, false, false},
    {"pebbles_on_the_ground", 600, 100, 0.3f, true, true},
};

INSTANTIATE_TEST_SUITE_P(Streets, RandomWorld, ::testing::ValuesIn(k_streets),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace toni::testing

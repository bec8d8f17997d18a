#pragma once

#include "platform/core/layers.h"
#include "platform/physics/box_columns.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/shape_geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace toni {

// The shapes that queries see, placed in the world and filed in columns by their bounding
// boxes, so a crowd walking costs little. Shapes too wide for a few columns (the ground) are kept
// on a list that every query tests. A query gathers the shapes on its mask in the columns it
// passes, nearest columns first, and tests each once against its true shape.
//
// Ids are the owner's small integers (collider slots). Queries only read the index, so several
// threads may ask at once while nobody changes it.
class QueryIndex {
public:
    struct Hit {
        uint32_t id = 0;
        ShapeHit hit; // world space
    };

    // `frame`: the shape's centre and axes in the world. `order` breaks ties between hits at one
    // distance: the lower wins.
    void insert(uint32_t id, const ScaledShape& shape, const Pose& frame, int layer, bool trigger,
                uint32_t order);
    void remove(uint32_t id);
    void move(uint32_t id, const Pose& frame);
    // move() in two halves, for moving many shapes over several threads: place() touches only
    // the shape's own entry, so threads may place different ids at once; file() then files
    // each placed id in the grid, one at a time, in the order the moves are meant to happen.
    void place(uint32_t id, const Pose& frame);
    void file(uint32_t id);
    // place() for a shape that has often only moved (turned exactly as before, its box keeps its
    // size), then, when it stays in the very columns it is filed under (or on the wide list),
    // file() by rewriting its records there: threads may shift different ids at once. False
    // when the shape still takes file(); the version is the caller's to move on.
    bool shift(uint32_t id, const Pose& frame);
    void reshape(uint32_t id, const ScaledShape& shape, const Pose& frame);
    void set_layer(uint32_t id, int layer);

    // The nearest shape on `mask` along the ray within max_distance; `direction` is unit.
    // Shapes containing the origin are not hit.
    std::optional<Hit> raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                               LayerMask mask, bool triggers) const;
    // The first shape a sphere of `radius` (> 0) meets moving from `origin` along the unit
    // `direction`; shapes it touches at the origin are not hit.
    std::optional<Hit> sweep(const Vec3& origin, float radius, const Vec3& direction,
                             float max_distance, LayerMask mask, bool triggers) const;
    // Whether sweep() would find a shape; it stops at the first one met, nearest or not.
    bool sweep_meets(const Vec3& origin, float radius, const Vec3& direction, float max_distance,
                     LayerMask mask, bool triggers) const;
    // Every shape on `mask` touching or inside the sphere, appended to `out` in no set order.
    void overlap(const Vec3& center, float radius, LayerMask mask, bool triggers,
                 std::vector<uint32_t>& out) const;

    // A shape's world bounding box, a millimetre wider all round so that rounding never files
    // it one column short of where a query looks for it.
    struct Box {
        Vec3 lo{0.0f}, hi{0.0f};
    };
    const Box& bounds(uint32_t id) const { return boxes_[id]; }

    // Grows with every change that may change an answer (shapes in, out, moved, reshaped).
    uint64_t version() const { return version_; }

private:
    struct Item {
        Vec3 position{0.0f};
        Quat rotation = k_identity;
        ScaledShape shape;
        uint32_t layer_bit = 0;
        uint32_t order = 0;
        bool trigger = false;
        bool present = false;
        bool wide = false;    // on the list every query tests, not in the grid
        uint32_t member = 0;  // its place in wide_
        bool turned = false;  // its rotation matters to its shape
        bool capsule = false; // an upright capsule, its frame the world's but for the position
        Vec3 half{0.0f};      // its box's half size
        // Where place() found it belongs, for file() to put it.
        BoxColumns::Range range;
        bool belongs_wide = false;

        // A world offset or direction in the shape's frame, and a hit back in the world.
        Vec3 into(const Vec3& v) const { return turned ? glm::conjugate(rotation) * v : v; }
        ShapeHit out_of(const ShapeHit& local) const {
            if (!turned) return {local.distance, position + local.point, local.normal};
            return {local.distance, position + rotation * local.point, rotation * local.normal};
        }
    };

    void place(Item& item, uint32_t id); // its box, and where it belongs
    void file(Item& item, uint32_t id);  // filed where it belongs
    BoxColumns::Record record_of(const Item& item, uint32_t id) const;
    void unfile(Item& item, uint32_t id);

    // The calling thread's marks, sized for every id, and a mark no id carries yet.
    uint32_t* next_mark(uint32_t& mark) const;
    // Calls visit(id, lo, hi) (the shape's box) once for each shape on the mask that a sphere of
    // `radius` may meet moving from `origin` along `direction` up to `reach` metres, which visit
    // may shorten; columns come nearest first so that shortening ends the walk early. A way in
    // one column may visit a shape twice (see walk_grid()).
    // Filed upright capsules for which skip(record) holds are passed over without a visit: a
    // miss that the visit's own tests would find too, told where the column is read.
    template <class Skip, class Visit>
    void walk(const Vec3& origin, const Vec3& direction, float radius, float& reach, LayerMask mask,
              bool triggers, Skip&& skip, Visit&& visit) const;
    // walk() over the grid alone; true when a visit stopped it.
    template <class Skip, class Visit>
    bool walk_grid(const Vec3& origin, const Vec3& direction, float radius, float& reach,
                   LayerMask mask, bool triggers, Skip& skip, Visit& visit) const;
    // Calls visit(id, lo, hi) for the shapes on the mask in the column whose boxes overlap
    // `bounds` and that skip() does not pass over, once for each `mark` (kept in `marks`), or
    // for each record without `marked`. A visit that returns true stops the walk there: then
    // so does this, returning true.
    template <bool marked, class Skip, class Visit>
    bool visit_column(int32_t x, int32_t z, LayerMask mask, bool triggers, const Box& bounds,
                      uint32_t* marks, uint32_t mark, Skip& skip, Visit& visit) const;

    std::vector<Item> items_;
    std::vector<Box> boxes_; // by id; the grid's records carry their own
    BoxColumns grid_;
    std::vector<uint32_t> wide_;
    uint64_t version_ = 0;
};

} // namespace toni

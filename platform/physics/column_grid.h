#pragma once

#include "platform/core/math.h"

#include <cstdint>
#include <span>
#include <vector>

namespace toni {

// Square columns over x and z (heights are not divided: a city is wide, not tall), each holding
// a record of every box that reaches into it. Columns are hashed into a power-of-two number of
// buckets, so a bucket may also hold records of far-away columns: readers test the boxes
// themselves. A box is filed under the owner's small integer id; moving it touches the grid only
// when it enters or leaves a column.
class ColumnGrid {
public:
    static constexpr float k_cell = 2.0f; // metres, a column's side

    struct Range { // columns, inclusive
        int32_t x0 = 0, z0 = 0, x1 = -1, z1 = -1;
        int64_t cells() const {
            return (static_cast<int64_t>(x1) - x0 + 1) * (static_cast<int64_t>(z1) - z0 + 1);
        }
        bool operator==(const Range&) const = default;
    };
    // What a reader may filter on before looking at the box: the owner's flag and tag.
    struct Ref {
        uint32_t id : 31;
        uint32_t flag : 1;
        uint32_t tag;
    };

    // The column holding coordinate `v` (along x or z), and where column `c` begins. Columns
    // begin at odd metres: levels are laid out on round coordinates (roads, walls, the world's
    // centre), and edges right there would file everything standing on them twice.
    static int32_t column_of(float v) {
        const float c = v * (1.0f / k_cell) - 0.5f;                           // see edge()
        if (!(c > -k_max_column)) return -static_cast<int32_t>(k_max_column); // NaN too
        if (c > k_max_column) return static_cast<int32_t>(k_max_column);
        // Rounded down by truncating a positive double: no branches, unlike std::floor.
        constexpr double k_shift = 2.0 * k_max_column;
        return static_cast<int32_t>(static_cast<int64_t>(static_cast<double>(c) + k_shift) -
                                    static_cast<int64_t>(k_shift));
    }
    static float edge(int32_t c) { return (static_cast<float>(c) + 0.5f) * k_cell; }
    static Range range_of(const Vec3& lo, const Vec3& hi) {
        return {column_of(lo.x), column_of(lo.z), column_of(hi.x), column_of(hi.z)};
    }
    // Whether a box over these columns belongs in the grid: at most about 16 m wide along x
    // and z (wider ones, like the ground, would fill many columns and are better tested on
    // their own).
    static bool fits(const Range& range) {
        constexpr int64_t k_max_span = static_cast<int64_t>(16.0f / k_cell) + 1; // columns
        return static_cast<int64_t>(range.x1) - range.x0 < k_max_span &&
               static_cast<int64_t>(range.z1) - range.z0 < k_max_span;
    }

    // Files `id` under the columns of `range`, or moves it there.
    void file(uint32_t id, const Range& range, bool flag, uint32_t tag);
    void unfile(uint32_t id);
    void retag(uint32_t id, bool flag, uint32_t tag);
    bool filed(uint32_t id) const { return id < entries_.size() && entries_[id].filed; }
    // Whether file() would leave `id` as it is: filed there already, flag and tag alike.
    bool filed_as(uint32_t id, const Range& range, bool flag, uint32_t tag) const {
        if (!filed(id)) return false;
        const Entry& e = entries_[id];
        return e.range == range && e.ref.flag == (flag ? 1u : 0u) && e.ref.tag == tag;
    }
    const Range& range(uint32_t id) const { return entries_[id].range; }

    // The records of the column's bucket.
    std::span<const Ref> column(int32_t x, int32_t z) const {
        if (buckets_.empty()) return {};
        return buckets_[bucket_of(x, z)];
    }
    // The ids filed, in no set order.
    const std::vector<uint32_t>& members() const { return members_; }
    // Columns covering everything filed (grown as boxes are filed, taken afresh when the
    // buckets grow).
    const Range& extent() const { return extent_; }

private:
    // Columns beyond this index (about 33,000 km out) share the outermost one.
    static constexpr float k_max_column = 16777216.0f;

    struct Entry {
        Range range;
        Ref ref{0, 0, 0};
        bool filed = false;
        uint32_t member = 0; // place in members_
    };

    uint32_t bucket_of(int32_t x, int32_t z) const;
    void add_records(const Entry& e);
    void remove_records(const Entry& e, uint32_t id);
    void grow();

    std::vector<Entry> entries_;
    std::vector<std::vector<Ref>> buckets_;
    std::vector<uint32_t> members_;
    int64_t records_ = 0;
    Range extent_;
};

} // namespace toni

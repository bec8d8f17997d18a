#pragma once

#include "platform/physics/column_grid.h"

#include <cstdint>
#include <span>
#include <vector>

namespace toni {

// ColumnGrid's columns, with each record carrying its box and what a query filters on, so that a
// reader rejects most records of a column without looking anywhere else. Every file() rewrites
// the records, not only when the box enters or leaves a column.
class BoxColumns {
public:
    using Range = ColumnGrid::Range;
    struct Record {
        Vec3 lo{0.0f}, hi{0.0f}; // the box
        uint32_t id : 30;
        uint32_t trigger : 1;
        uint32_t upright : 1; // an upright capsule, as below: a crowd's walkers
        uint32_t layer_bit = 0;
        Vec3 center{0.0f};
        float radius = 0.0f, half_segment = 0.0f;
    };

    // Files `record` under the columns of `range`, or moves it there.
    void file(const Record& record, const Range& range);
    // file() for a record whose columns stay as filed, when it has at most k_kept of them: its
    // own records are rewritten in place, so threads may do so for different ids at once. False,
    // with nothing done, when it takes file().
    bool refile_in_place(const Record& record, const Range& range);
    void unfile(uint32_t id);
    void retag(uint32_t id, bool trigger, uint32_t layer_bit);
    bool filed(uint32_t id) const { return id < entries_.size() && entries_[id].filed; }

    // The records of the column's bucket, which may hold other columns' records too.
    std::span<const Record> column(int32_t x, int32_t z) const {
        if (buckets_.empty()) return {};
        return buckets_[bucket_of(x, z)];
    }
    // The ids filed, in no set order.
    const std::vector<uint32_t>& members() const { return members_; }
    // Columns covering everything filed (grown as boxes are filed, taken afresh when the
    // buckets grow).
    const Range& extent() const { return extent_; }

private:
    // Records kept track of per entry: a walker's, in up to four columns, are rewritten on
    // every move without searching their buckets.
    static constexpr int k_kept = 4;
    struct Entry {
        Range range;
        Record record{Vec3(0.0f), Vec3(0.0f), 0, 0, 0, 0, Vec3(0.0f), 0.0f, 0.0f};
        bool filed = false;
        uint32_t member = 0; // place in members_
        // Where its records lie, column after column (z fastest), when it has k_kept or fewer.
        uint32_t bucket[k_kept] = {}, index[k_kept] = {};
        bool kept() const { return range.cells() <= k_kept; }
    };

    // Inline: a crowd's short queries read a column or two each, where a call costs as much as
    // the hashing.
    uint32_t bucket_of(int32_t x, int32_t z) const {
        uint32_t h =
            static_cast<uint32_t>(x) * 0x9e3779b1u + static_cast<uint32_t>(z) * 0x85ebca77u;
        h ^= h >> 15;
        return h & static_cast<uint32_t>(buckets_.size() - 1);
    }
    void add_records(Entry& e);
    void remove_records(Entry& e, uint32_t id);
    // Takes record `i` out of bucket `b`, keeping track of the record moved into its place.
    void take_out(uint32_t b, uint32_t i);
    // Writes the entry's record over each of its own (a bucket may hold several of them).
    void rewrite_records(const Entry& e, uint32_t id);
    void grow();

    std::vector<Entry> entries_;
    std::vector<std::vector<Record>> buckets_;
    std::vector<uint32_t> members_;
    int64_t records_ = 0;
    Range extent_;
};

} // namespace toni

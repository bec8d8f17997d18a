/*
 * Keeps a copy of each id's record in one hash bucket per column of its range. An entry remembers
 * the range and, for up to four columns, where each copy lies; the copies of wider entries are
 * found again by walking the range and searching the buckets. So copies, places and the running
 * record count change together, and the old range must stay until its records are out.
 */
#include "platform/physics/box_columns.h"

#include <algorithm>
#include <cassert>

namespace toni {

namespace {
// A power of two, which doubling preserves, because bucket_of() masks the hash with the bucket
// count less one.
constexpr size_t k_first_buckets = 256;

BoxColumns::Range merged(const BoxColumns::Range& a, const BoxColumns::Range& b) {
    return {std::min(a.x0, b.x0), std::min(a.z0, b.z0), std::max(a.x1, b.x1), std::max(a.z1, b.z1)};
}
} // namespace

// Both ends of the range count: x 2..3 with z 5..6 gives four records. Columns that hash alike put
// several copies of one id in the same bucket.
void BoxColumns::add_records(Entry& e) {
    int k = 0;
    for (int32_t x = e.range.x0; x <= e.range.x1; ++x)
        for (int32_t z = e.range.z0; z <= e.range.z1; ++z, ++k) {
            const uint32_t b = bucket_of(x, z);
            std::vector<Record>& bucket = buckets_[b];
            bucket.push_back(e.record);
            if (k < k_kept) {
                e.bucket[k] = b;
                e.index[k] = static_cast<uint32_t>(bucket.size() - 1);
            }
        }
}

// The bucket's last record fills the hole, so nothing else shifts, but the order within a bucket
// is not kept.
void BoxColumns::take_out(uint32_t b, uint32_t i) {
    std::vector<Record>& bucket = buckets_[b];
    const auto last = static_cast<uint32_t>(bucket.size() - 1);
    if (i != last) {
        bucket[i] = bucket[last];
        Entry& moved = entries_[bucket[i].id];
        if (moved.kept()) {
            const int n = static_cast<int>(moved.range.cells());
            for (int k = 0; k < n; ++k)
                if (moved.bucket[k] == b && moved.index[k] == last) {
                    moved.index[k] = i;
                    break;
                }
        }
    }
    bucket.pop_back();
}

void BoxColumns::remove_records(Entry& e, uint32_t id) {
    if (e.kept()) {
        const int n = static_cast<int>(e.range.cells());
        for (int k = 0; k < n; ++k) {
            assert(buckets_[e.bucket[k]][e.index[k]].id == id);
            take_out(e.bucket[k], e.index[k]);
        }
        return;
    }
    // One copy goes per column, so two columns that share a bucket take two copies out of it.
    for (int32_t x = e.range.x0; x <= e.range.x1; ++x)
        for (int32_t z = e.range.z0; z <= e.range.z1; ++z) {
            const uint32_t b = bucket_of(x, z);
            const std::vector<Record>& bucket = buckets_[b];
            const auto at = std::find_if(bucket.begin(), bucket.end(),
                                         [id](const Record& r) { return r.id == id; });
            assert(at != bucket.end());
            take_out(b, static_cast<uint32_t>(at - bucket.begin()));
        }
}

void BoxColumns::rewrite_records(const Entry& e, uint32_t id) {
    if (e.kept()) {
        const int n = static_cast<int>(e.range.cells());
        for (int k = 0; k < n; ++k) buckets_[e.bucket[k]][e.index[k]] = e.record;
        return;
    }
    for (int32_t x = e.range.x0; x <= e.range.x1; ++x)
        for (int32_t z = e.range.z0; z <= e.range.z1; ++z)
            for (Record& r : buckets_[bucket_of(x, z)])
                if (r.id == id) r = e.record;
}

void BoxColumns::file(const Record& record, const Range& range) {
    const uint32_t id = record.id;
    if (id >= entries_.size()) entries_.resize(id + 1);
    if (buckets_.empty()) buckets_.resize(k_first_buckets);
    Entry& e = entries_[id];
    if (e.filed) {
        e.record = record;
        if (e.range == range) {
            rewrite_records(e, id);
            return;
        }
        remove_records(e, id);
        records_ -= e.range.cells();
    } else {
        e.filed = true;
        e.member = static_cast<uint32_t>(members_.size());
        members_.push_back(id);
        e.record = record;
    }
    // A sole member sets the extent afresh, dropping what earlier ones left behind.
    extent_ = members_.size() == 1 ? range : merged(extent_, range);
    e.range = range;
    add_records(e);
    records_ += range.cells();
    if (records_ > 2 * static_cast<int64_t>(buckets_.size())) grow();
}

bool BoxColumns::refile_in_place(const Record& record, const Range& range) {
    if (record.id >= entries_.size()) return false;
    Entry& e = entries_[record.id];
    // Past this check only this id's entry and its existing records are written: no bucket changes
    // size and no shared total moves.
    if (!e.filed || !(e.range == range) || !e.kept()) return false;
    e.record = record;
    const int n = static_cast<int>(range.cells());
    for (int k = 0; k < n; ++k) buckets_[e.bucket[k]][e.index[k]] = record;
    return true;
}

void BoxColumns::unfile(uint32_t id) {
    Entry& e = entries_[id];
    assert(e.filed);
    remove_records(e, id);
    records_ -= e.range.cells();
    // The last member takes the vacant place: [5, 9, 2] without 5 becomes [2, 9], and entry 2 gets
    // place 0. The extent does not shrink.
    const uint32_t last = members_.back();
    members_[e.member] = last;
    entries_[last].member = e.member;
    members_.pop_back();
    e.filed = false;
}

void BoxColumns::retag(uint32_t id, bool trigger, uint32_t layer_bit) {
    if (!filed(id)) return;
    Entry& e = entries_[id];
    e.record.trigger = trigger ? 1u : 0u;
    e.record.layer_bit = layer_bit;
    rewrite_records(e, id);
}

// Needs at least one member. With 513 records in 256 buckets, 512 is still too few, so the table
// goes to 1024.
void BoxColumns::grow() {
    size_t n = buckets_.size();
    while (static_cast<int64_t>(n) < records_) n *= 2;
    // Empties every bucket, while records_ stands, since the same records go back in at new
    // places.
    buckets_.assign(n, {});
    extent_ = entries_[members_.front()].range;
    for (uint32_t id : members_) {
        add_records(entries_[id]);
        extent_ = merged(extent_, entries_[id].range);
    }
}

} // namespace toni

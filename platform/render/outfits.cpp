/*
 * Turns a JSON file of outfits into a table indexed by the humanoid's materials, then fills one
 * character's palette from it. Loading resolves each slot name to a material index and rejects bad
 * input, so palette() can index without checks. A palette is built in three passes whose order
 * matters: own colours, then slots that follow another, then the caller's shirt.
 */
#include "platform/render/outfits.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace toni {

namespace {

Color read_color(const nlohmann::json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 3) throw std::runtime_error(where + ": expected [r, g, b]");
    for (const auto& x : v)
        if (!x.is_number()) throw std::runtime_error(where + ": expected numbers");
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), 1.0f};
}

} // namespace

OutfitTable OutfitTable::load(const std::string& path, const ModelData& humanoid) {
    // Every slot index is below the material count, so this check keeps palette() inside its
    // fixed-size arrays.
    if (humanoid.materials.size() > k_max_outfit_slots)
        throw std::runtime_error(path + ": the humanoid has more materials than a palette holds");
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    // With exceptions off, a syntax error gives a discarded value, which the object test below
    // rejects.
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object()) throw std::runtime_error(path + ": not a JSON object");
    OutfitTable table;
    table.shirt_ = humanoid.material_index("shirt");
    table.sleeves_ = humanoid.material_index("sleeves");
    for (const auto& [name, slots] : doc.items()) {
        if (name.starts_with("_")) continue;
        const std::string where = path + ": " + name;
        if (!slots.is_object()) throw std::runtime_error(where + ": expected an object");
        // One slot per material from the start: those the file leaves out stay without choices and
        // so are not worn.
        Kind kind{name, std::vector<Slot>(humanoid.materials.size())};
        for (const auto& [slot_name, value] : slots.items()) {
            const std::string at = where + "." + slot_name;
            const int slot = humanoid.material_index(slot_name);
            if (slot < 0)
                throw std::runtime_error(at + ": the humanoid has no material \"" + slot_name +
                                         "\"");
            Slot& s = kind.slots[static_cast<size_t>(slot)];
            // A value takes one of three forms: "shirt" follows that slot, [[1,0,0],[0,0,1]]
            // offers two colours, and [1,0,0] is a single one. An empty array falls to the last
            // branch, where read_color throws.
            if (value.is_string()) {
                s.same_as = humanoid.material_index(value.get<std::string>());
                if (s.same_as < 0) throw std::runtime_error(at + ": no slot " + value.dump());
            } else if (value.is_array() && !value.empty() && value[0].is_array()) {
                for (size_t i = 0; i < value.size(); ++i)
                    s.choices.push_back(read_color(value[i], at + "[" + std::to_string(i) + "]"));
            } else {
                s.choices.push_back(read_color(value, at));
            }
        }
        // Checked once all slots are read, since a followed slot may come later in the file.
        // Following is one level deep because palette() copies in a single pass; a slot that
        // follows itself is rejected too.
        for (size_t i = 0; i < kind.slots.size(); ++i) {
            const int other = kind.slots[i].same_as;
            if (other >= 0 && kind.slots[static_cast<size_t>(other)].same_as >= 0)
                throw std::runtime_error(where + ": a slot follows a slot that follows another");
        }
        // The index this kind is about to get. Without a "civilian" entry the fallback stays 0,
        // the first kind stored.
        if (name == "civilian") table.fallback_ = table.kinds_.size();
        table.kinds_.push_back(std::move(kind));
    }
    if (table.kinds_.empty()) throw std::runtime_error(path + ": no outfits");
    return table;
}

void OutfitTable::palette(std::string_view outfit, uint32_t seed, const Color& shirt,
                          Palette& out) const {
    const Kind* kind = &kinds_[fallback_];
    for (const Kind& k : kinds_)
        if (k.name == outfit) kind = &k;
    out.fill(Color(0.0f));
    const size_t n = kind->slots.size();
    std::array<uint32_t, k_max_outfit_slots> picks{};
    for (size_t i = 0; i < n; ++i) {
        const Slot& s = kind->slots[i];
        if (s.choices.empty()) continue;
        // Each slot its own pick: a multiplicative hash of the seed and the slot.
        const uint32_t h = (seed ^ (static_cast<uint32_t>(i) * 0x9E3779B9u)) * 2654435761u;
        // Uses the high half of the product, as its low bits depend only on the low bits of the
        // input. Seed 1 in slot 0 gives 40503, so among four colours index 3 is picked.
        picks[i] = (h >> 16) % static_cast<uint32_t>(s.choices.size());
        out[i] = s.choices[picks[i]];
    }
    // Runs after all picks, so a slot can follow one with a higher index; following an unworn slot
    // copies its alpha 0.
    for (size_t i = 0; i < n; ++i)
        if (const int other = kind->slots[i].same_as; other >= 0)
            out[i] = out[static_cast<size_t>(other)];
    if (shirt.w > 0) {
        if (shirt_ >= 0) out[static_cast<size_t>(shirt_)] = shirt;
        if (sleeves_ >= 0 && out[static_cast<size_t>(sleeves_)].w > 0)
            out[static_cast<size_t>(sleeves_)] = shirt;
    }
}

} // namespace toni

/*
 * Reads the layer table from JSON and turns layer names into indices and masks. A bad file or
 * entry throws before any table is returned, so callers never see one half filled.
 */
#include "platform/core/layers.h"

#include "platform/core/assets.h"
#include "platform/core/scene_file.h"
#include "platform/core/scene_object.h"

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>

namespace toni {

LayerTable LayerTable::load(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw SceneError(path + ": cannot be read");
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw SceneError(path + ": not valid JSON (" + e.what() + ")");
    }
    LayerTable table;
    if (!doc.is_object()) throw SceneError(path + ": expected an object of layer: name");
    for (auto& [key, value] : doc.items()) {
        int layer = -1;
        const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), layer);
        // The whole key must be a number in range: "3a" leaves a character unread, and "32" is
        // past the last layer.
        if (ec != std::errc() || end != key.data() + key.size() || layer < 0 ||
            layer >= k_layer_count || !value.is_string())
            throw SceneError(path + ": entry '" + key + "' must map 0..31 to a name");
        table.names_[layer] = value.get<std::string>();
    }
    return table;
}

LayerTable& LayerTable::shared() {
    // Read again when the assets folder changes (tests switch to their fixtures).
    static LayerTable table;
    static std::string loaded_from;
    if (loaded_from != assets_dir()) {
        table = load(asset_path("layers.json"));
        // Set only after load succeeds; if it throws, the old table stays and the next call tries
        // again.
        loaded_from = assets_dir();
    }
    return table;
}

int LayerTable::index_of(std::string_view name) const {
    // Unnamed layers are skipped, or an empty name would match the first of them.
    for (int i = 0; i < k_layer_count; ++i)
        if (!names_[i].empty() && names_[i] == name) return i;
    return -1;
}

LayerMask LayerTable::mask_of(std::initializer_list<std::string_view> names) const {
    LayerMask mask;
    // Layers 3 and 5 give 8 | 32 = 40. The shifted 1 is unsigned so that layer 31 fits.
    for (std::string_view name : names)
        if (const int layer = index_of(name); layer >= 0) mask.bits |= 1u << layer;
    return mask;
}

} // namespace toni

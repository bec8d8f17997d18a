#pragma once

#include "platform/render/model_file.h"

#include <string>
#include <string_view>
#include <vector>

namespace toni {

// Every model of assets/models, by file name without ".glb", read once when first asked for.
class ModelLibrary {
public:
    // Throws ModelError naming the file that cannot be read.
    static const ModelLibrary& shared();
    explicit ModelLibrary(const std::string& folder);

    int find(std::string_view name) const; // -1 when there is none
    const ModelData& at(int id) const { return models_[static_cast<size_t>(id)]; }
    const std::string& name(int id) const { return names_[static_cast<size_t>(id)]; }
    int size() const { return static_cast<int>(models_.size()); }
    double load_seconds() const { return load_seconds_; } // wall time the reading took

private:
    std::vector<std::string> names_;
    std::vector<ModelData> models_;
    double load_seconds_ = 0;
};

} // namespace toni

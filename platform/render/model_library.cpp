/*
 * Reads each .glb file of a folder into memory once and serves the models by integer id. An id is
 * a position shared by two parallel lists, names and models, which grow together. Callers normally
 * go through shared(), then turn a name into an id with find().
 */
#include "platform/render/model_library.h"

#include "platform/core/assets.h"
#include "platform/core/log.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

namespace toni {

ModelLibrary::ModelLibrary(const std::string& folder) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".glb") files.push_back(entry.path());
    if (error) throw ModelError(folder + ": " + error.message());
    // Directory order is unspecified, so sorting keeps ids the same between runs over the same
    // files.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        models_.push_back(load_model(file.string()));
        names_.push_back(file.stem().string());
    }
    load_seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    log_debug("Models: " + std::to_string(models_.size()) + " read from " + folder + " in " +
              std::to_string(static_cast<int>(load_seconds_ * 1000)) + " ms");
}

const ModelLibrary& ModelLibrary::shared() {
    // Read again when the assets folder changes (tests switch to their fixtures).
    static std::unique_ptr<ModelLibrary> library;
    static std::string loaded_from;
    // A reload destroys the old library, so references and ids taken from it must not be kept
    // across a change of folder.
    if (!library || loaded_from != assets_dir()) {
        library = std::make_unique<ModelLibrary>(asset_path("models"));
        loaded_from = assets_dir();
    }
    return *library;
}

int ModelLibrary::find(std::string_view name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<int>(i);
    return -1;
}

} // namespace toni

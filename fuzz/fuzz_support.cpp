/*
 * Gives fuzz targets a scratch folder, a writable mirror of the assets and a loader that absorbs
 * scene errors. Both folders are made on first use and kept in function statics, so later calls
 * return the same paths. The mirror lies inside the scratch folder, so one exit handler removes
 * both.
 */
#include "fuzz/fuzz_support.h"

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/scene_file.h"
#include "platform/core/world.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace toni::fuzz {

namespace fs = std::filesystem;

const std::string& scratch_dir() {
    // Never destroyed: the exit handler that removes the folder runs after static destructors.
    static const std::string& dir = *[] {
        auto* pattern = new std::string((fs::temp_directory_path() / "toni-fuzz-XXXXXX").string());
        // mkdtemp replaces the X's in place, so the string then holds the real folder's path.
        if (!mkdtemp(pattern->data())) throw std::runtime_error("fuzz: no scratch folder");
        // remove_all deletes the symlinks themselves, not the assets they point to.
        std::atexit([] { fs::remove_all(scratch_dir()); });
        return pattern;
    }();
    return dir;
}

const std::string& mirror_assets() {
    static const std::string dir = [] {
        const fs::path real = assets_dir();
        const fs::path mirror = fs::path(scratch_dir()) / "assets";
        fs::create_directories(mirror);
        for (const fs::directory_entry& entry : fs::directory_iterator(real)) {
            const fs::path name = entry.path().filename();
            // These two become real folders holding linked files, so a new input can be added
            // without touching the real assets; other entries are linked whole.
            if (name == "templates" || name == "animators") {
                fs::create_directories(mirror / name);
                for (const fs::directory_entry& file : fs::directory_iterator(entry.path()))
                    fs::create_symlink(file.path(), mirror / name / file.path().filename());
            } else {
                fs::create_symlink(entry.path(), mirror / name);
            }
        }
        set_assets_dir(mirror.string());
        return mirror.string();
    }();
    return dir;
}

void write_file(const std::string& path, std::string_view bytes) {
    // Opening follows symlinks and truncates, so a path in the mirror must not reuse an existing
    // asset's name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("fuzz: cannot write " + path);
}

void silence_log() {
    clear_log_sinks();
}

void load_in_fresh_world(const uint8_t* data, size_t size, const std::string& path,
                         void (*load)(World& world, const std::string& path)) {
    write_file(path, as_text(data, size));
    // A new world for each input keeps state from carrying over. Only SceneError counts as a
    // normal rejection; other exceptions reach the fuzzer.
    World world;
    try {
        load(world, path);
    } catch (const SceneError&) {
    }
}

} // namespace toni::fuzz

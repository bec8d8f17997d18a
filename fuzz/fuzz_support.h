#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace toni {
class World;
}

namespace toni::fuzz {

// A folder of this process's own for the files a fuzz input is written to (several fuzzing
// processes run side by side); removed when the process exits normally.
const std::string& scratch_dir();

// Makes a folder in the scratch folder that stands for the assets folder: every entry of the
// real one linked in, except that templates/ and animators/ are folders of links, so that a
// fuzzed file can sit beside the real ones. Sets it as the assets folder and returns it.
const std::string& mirror_assets();

void write_file(const std::string& path, std::string_view bytes);

inline std::string_view as_text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Log lines from the readers are expected by the thousand; nothing is printed.
void silence_log();

// Writes one input to `path` and runs `load` on a fresh world. A bad file must give a
// SceneError, which is the reader's answer; any other exception escapes and stops the run.
void load_in_fresh_world(const uint8_t* data, size_t size, const std::string& path,
                         void (*load)(World& world, const std::string& path));

} // namespace toni::fuzz

// Object template files, loaded through the world's template library as a scene that places
// one would, beside the real templates (which a template may place in turn). A bad file must
// give a SceneError, never a crash; any other exception escaping the loader stops the run.
#include "fuzz/fuzz_support.h"
#include "game/register_game_types.h"
#include "platform/core/scene_file.h"
#include "platform/core/world.h"

#include <string>

namespace {

std::string g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    toni::fuzz::silence_log();
    toni::register_game_types();
    g_path = toni::fuzz::mirror_assets() + "/templates/fuzz_input.json";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toni::fuzz::load_in_fresh_world(data, size, g_path, [](toni::World& world, const std::string&) {
        world.templates().get("fuzz_input");
    });
    return 0;
}

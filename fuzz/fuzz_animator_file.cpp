// Animator controller files, read through the controller library as an animator would ask for
// one. A controller that loads is then run for a few updates with every parameter set, since a
// file that passes the reader must not break the state machine either.
#include "fuzz/fuzz_support.h"
#include "platform/animation/animator_state.h"
#include "platform/animation/controller_library.h"

#include <string>

namespace {

std::string g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    toni::fuzz::silence_log();
    g_path = toni::fuzz::mirror_assets() + "/animators/fuzz_input.json";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toni::fuzz::write_file(g_path, toni::fuzz::as_text(data, size));
    toni::ControllerLibrary& library = toni::ControllerLibrary::shared();
    library.clear();
    try {
        toni::AnimatorState state(library.get("fuzz_input"));
        const auto& parameters = state.controller().parameters();
        for (int step = 0; step < 8; ++step) {
            for (int i = 0; i < static_cast<int>(parameters.size()); ++i) {
                using Type = toni::AnimatorController::ParameterType;
                switch (parameters[i].type) {
                case Type::boolean:
                    state.set_bool_at(i, step % 2 == 0);
                    break;
                case Type::integer:
                    state.set_int_at(i, step - 4);
                    break;
                case Type::floating:
                    state.set_float_at(i, static_cast<float>(step) * 0.5f - 1.0f);
                    break;
                case Type::trigger:
                    state.set_trigger(parameters[i].name);
                    break;
                }
            }
            state.update(step == 0 ? 0.0 : 0.25);
        }
    } catch (const toni::AnimatorControllerError&) {
    }
    return 0;
}

// The input-script reader (scripts given with --input and recordings played back). A script
// that is read must keep its entries in clock order and its frame times countable.
#include "fuzz/fuzz_support.h"
#include "platform/input/input_script.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const toni::InputScript script =
            toni::parse_input_script(toni::fuzz::as_text(data, size), "fuzz.json");
        for (size_t i = 1; i < script.entries.size(); ++i)
            if (script.entries[i].time < script.entries[i - 1].time) std::abort();
        toni::FrameTimes times(script.frame_times);
        for (int i = 0; i < 64 && times.next(); ++i) {
        }
        (void)times.total_frames();
    } catch (const toni::InputScriptError&) {
    }
    return 0;
}

// Model files (glTF binaries), read as the renderer reads them at start: a file that loads is
// also checked for the promises the renderer relies on (indices inside the vertices, materials
// and joints that exist, parents before children).
#include "platform/render/model_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const toni::ModelData m = toni::parse_model({data, size}, "fuzz.glb");
        for (uint32_t i : m.indices)
            if (i >= m.vertices.size()) std::abort();
        for (const toni::ModelVertex& v : m.vertices)
            if (v.material >= m.materials.size() ||
                (!m.joints.empty() && v.joint >= m.joints.size()))
                std::abort();
        for (size_t j = 0; j < m.joints.size(); ++j)
            if (m.joints[j].parent >= static_cast<int>(j)) std::abort();
        for (const toni::ModelClip& c : m.clips)
            for (const toni::ModelTrack& t : c.tracks)
                if (t.joint < 0 || static_cast<size_t>(t.joint) >= m.joints.size() ||
                    t.times.size() != t.values.size())
                    std::abort();
    } catch (const toni::ModelError&) {
    }
    return 0;
}

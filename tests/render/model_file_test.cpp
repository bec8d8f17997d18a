/*
 * Checks the loader of binary glTF models on the game's own files and on edited copies of them.
 * load_model takes a path and parse_model takes bytes with a name for its messages, so edited
 * copies never touch the disk. Such a copy is made by taking a shipped file apart, changing its
 * JSON and packing it again with lengths that fit, which leaves the edit as the thing under test.
 * The expectations cover geometry, glowing materials, the humanoid's skeleton and clips, and the
 * text of the errors.
 */
#include "platform/core/assets.h"
#include "platform/render/model_file.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>

namespace toni::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// A path that cannot be opened gives empty bytes, not an error. with_json reads the first 20 bytes
// unchecked, so the models it is fed must exist.
Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// memcpy, because the offset need not be aligned for a uint32_t. The four bytes are taken in the
// machine's own order, and at + 4 must not pass the end.
uint32_t u32(const Bytes& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void put_u32(Bytes& b, uint32_t v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + 4);
}

// The same binary with its JSON chunk edited.
Bytes with_json(const Bytes& glb, const std::function<void(nlohmann::json&)>& edit) {
    // The file header takes 12 bytes, then come the JSON chunk's length at 12 and its type at 16,
    // so the text starts at byte 20.
    const uint32_t json_length = u32(glb, 12);
    nlohmann::json doc = nlohmann::json::parse(glb.begin() + 20, glb.begin() + 20 + json_length);
    edit(doc);
    // The edited text may have any length, but a chunk must end on a multiple of four. Spaces
    // after the JSON do not change its meaning: 1001 bytes become 1004.
    std::string text = doc.dump();
    while (text.size() % 4) text += ' ';
    // The rest, the binary chunk with its own header, is carried over untouched, so offsets in the
    // JSON still point at the same data.
    const Bytes bin(glb.begin() + 20 + json_length, glb.end());
    Bytes out;
    put_u32(out, 0x46546C67);
    put_u32(out, 2);
    // The total counts the file header, the JSON chunk's header, the padded text and the rest:
    // 1004 bytes of text and 500 after it give 1524.
    put_u32(out, static_cast<uint32_t>(12 + 8 + text.size() + bin.size()));
    put_u32(out, static_cast<uint32_t>(text.size()));
    put_u32(out, 0x4E4F534A);
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
}

std::string model_path(const std::string& name) {
    return asset_path("models/" + name + ".glb");
}

// Every model of the game loads, with triangles inside its vertices and known materials.
TEST(ModelFile, EveryShippedModelLoads) {
    for (const char* name : {"humanoid",
                             "car_sedan",
                             "car_hatch",
                             "car_pickup",
                             "wheel",
                             "coin",
                             "jar",
                             "lamp",
                             "skull",
                             "money_bag",
                             "coke_bag",
                             "medical_bag",
                             "case",
                             "folder",
                             "saw",
                             "shopping",
                             "street_lamp",
                             "tree",
                             "palm",
                             "bench",
                             "traffic_light",
                             "barrier",
                             "wall",
                             "base",
                             "crossing",
                             "signal_red",
                             "signal_amber",
                             "signal_green",
                             "sign_cafe",
                             "sign_pharmacy",
                             "sign_bakery",
                             "sign_market",
                             "street_sign_palm",
                             "street_sign_market",
                             "street_sign_harbour"}) {
        SCOPED_TRACE(name);
        const ModelData m = load_model(model_path(name));
        // Needed before the next check, since an empty list also has a remainder of 0.
        ASSERT_FALSE(m.indices.empty());
        EXPECT_EQ(m.indices.size() % 3, 0u);
        for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
        for (const ModelVertex& v : m.vertices) ASSERT_LT(v.material, m.materials.size());
    }
}

// The models' lights are marked in the files themselves (an emissive colour), not by name: the
// shipped lamps and car lights glow, their other materials do not, and a file decides alone.
TEST(ModelFile, LightsAreTheMaterialsWithAnEmissiveColour) {
    struct Case {
        const char* model;
        const char* glowing;
        const char* plain;
    };
    for (const Case& c :
         {Case{"street_lamp", "light", "metal"}, Case{"car_sedan", "headlight", "paint"},
          Case{"car_hatch", "taillight", "glass"}, Case{"lamp", "flame", "base"}}) {
        SCOPED_TRACE(c.model);
        const ModelData m = load_model(model_path(c.model));
        // A missing material has a negative index, which the cast to size_t below would turn into
        // a huge one.
        ASSERT_GE(m.material_index(c.glowing), 0);
        ASSERT_GE(m.material_index(c.plain), 0);
        EXPECT_TRUE(m.materials[static_cast<size_t>(m.material_index(c.glowing))].glows);
        EXPECT_FALSE(m.materials[static_cast<size_t>(m.material_index(c.plain))].glows);
    }
    // The names stay as they are while the emissive colour moves from one material to the other,
    // so a loader that went by name would fail both checks.
    const Bytes edited = with_json(read_bytes(model_path("street_lamp")), [](nlohmann::json& doc) {
        for (auto& material : doc["materials"]) {
            if (material["name"] == "light") material.erase("emissiveFactor");
            if (material["name"] == "metal") material["emissiveFactor"] = {0.2, 0.2, 0.2};
        }
    });
    const ModelData m = parse_model(edited, "edited street_lamp");
    EXPECT_FALSE(m.materials[static_cast<size_t>(m.material_index("light"))].glows);
    EXPECT_TRUE(m.materials[static_cast<size_t>(m.material_index("metal"))].glows);
}

// The humanoid stands 1.8 m tall on the origin, its left arm on -x and its face towards +z, in
// the game's frame; its bind matrices undo the joints' rest poses.
TEST(ModelFile, TheHumanoidIsInTheGamesFrame) {
    const ModelData m = load_model(model_path("humanoid"));
    ASSERT_GE(m.joints.size(), 16u);
    // The lowest point starts above the ground: from 0, a figure floating at 0.3 would still seem
    // to stand on it.
    float top = 0, bottom = 1;
    for (const ModelVertex& v : m.vertices) {
        top = std::max(top, v.position.y);
        bottom = std::min(bottom, v.position.y);
    }
    EXPECT_NEAR(top, 1.8f, 0.08f);
    EXPECT_NEAR(bottom, 0.0f, 0.02f);
    // Filled in joint order, so a parent must come before its children in the list; otherwise a
    // child would be multiplied by an entry not yet filled.
    std::vector<glm::mat4> global(m.joints.size());
    for (size_t j = 0; j < m.joints.size(); ++j) {
        const ModelJoint& joint = m.joints[j];
        const glm::mat4 local =
            glm::translate(glm::mat4(1.0f), joint.translation) * glm::mat4_cast(joint.rotation);
        global[j] = joint.parent < 0 ? local : global[static_cast<size_t>(joint.parent)] * local;
        const glm::mat4 identity = global[j] * joint.inverse_bind;
        // glm takes the column first, and column 3 holds the translation, which is where the arm's
        // x is read below.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) EXPECT_NEAR(identity[c][r], c == r ? 1 : 0, 1e-4f);
        if (joint.name == "arm_left") {
            EXPECT_LT(global[j][3].x, -0.1f);
        }
    }
    const int eyes = m.material_index("eyes");
    // Without this, -1 cast to unsigned would match no vertex and the loop would pass with nothing
    // checked.
    ASSERT_GE(eyes, 0);
    for (const ModelVertex& v : m.vertices)
        if (v.material == static_cast<uint32_t>(eyes) && v.position.y > 1.6f) {
            EXPECT_GT(v.position.z, 0.05f) << "the eyes look ahead";
        }
}

// A clip for every clip a character's controller names, as long as the controller says.
TEST(ModelFile, TheHumanoidHasEveryControllersClip) {
    const ModelData m = load_model(model_path("humanoid"));
    for (const char* controller : {"player", "simple_player", "soldier", "guard", "policeman",
                                   "driver", "civilian", "dancer"}) {
        std::ifstream in(asset_path(std::string("animators/") + controller + ".json"));
        const nlohmann::json doc = nlohmann::json::parse(in);
        for (const auto& state : doc["states"]) {
            if (!state.contains("clip")) continue;
            const std::string clip = state["clip"]["name"];
            SCOPED_TRACE(std::string(controller) + ": " + clip);
            const ModelClip* c = m.clip(clip);
            ASSERT_NE(c, nullptr);
            // Only a shorter clip fails, with a millisecond of slack: for a length of 1.2, a
            // duration of 1.1995 passes and 1.19 does not.
            EXPECT_GE(c->duration, state["clip"]["length"].get<float>() - 1e-3f);
            EXPECT_FALSE(c->tracks.empty());
        }
    }
}

// A damaged file is refused with its name and the place of the fault.
TEST(ModelFile, ADamagedFileNamesTheFileAndThePlace) {
    const Bytes coin = read_bytes(model_path("coin"));
    const Bytes humanoid = read_bytes(model_path("humanoid"));
    struct Case {
        const char* what;
        Bytes bytes;
        const char* place;
    };
    const Case cases[] = {
        {"empty", {}, ""},
        {"cut short", Bytes(coin.begin(), coin.begin() + 40), ""},
        {"an accessor past its view",
         with_json(coin, [](auto& d) { d["accessors"][0]["count"] = 100000; }),
         "meshes[0].primitives[0].attributes.POSITION (accessor 0)"},
        {"an index past the vertices",
         with_json(coin,
                   [](auto& d) {
                       // The indices are pointed at the positions' accessor, so coordinates stand
                       // where vertex numbers belong.
                       const int indices = d["meshes"][0]["primitives"][0]["indices"];
                       const int positions =
                           d["meshes"][0]["primitives"][0]["attributes"]["POSITION"];
                       d["meshes"][0]["primitives"][0]["indices"] = positions;
                       (void)indices;
                   }),
         "meshes[0].primitives[0].indices"},
        {"lines", with_json(coin, [](auto& d) { d["meshes"][0]["primitives"][0]["mode"] = 1; }),
         "meshes[0].primitives[0]"},
        {"a node in a cycle", with_json(coin, [](auto& d) { d["nodes"][0]["children"] = {0}; }),
         "nodes[0]"},
        {"an animation of a plain node",
         with_json(humanoid,
                   [](auto& d) {
                       // Relies on the humanoid's last node not being a joint; a model exported
                       // with a joint last would make this edit harmless.
                       d["animations"][0]["channels"][0]["target"]["node"] = d["nodes"].size() - 1;
                   }),
         "animations[0].channels[0]"},
        {"keys out of order",
         with_json(humanoid,
                   [](auto& d) {
                       // The times now start at the view's second float. One key fewer keeps the
                       // accessor from running past its old end: ten keys from byte 0 end at 40,
                       // and so do nine from byte 4.
                       const int input = d["animations"][0]["samplers"][0]["input"];
                       d["accessors"][input]["byteOffset"] = 4;
                       d["accessors"][input]["count"] =
                           d["accessors"][input]["count"].template get<int>() - 1;
                   }),
         "animations[0].samplers[0]"},
        {"a file beside it",
         with_json(coin, [](auto& d) { d["buffers"][0]["uri"] = "../../etc/passwd"; }), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            parse_model(c.bytes, "models/broken.glb");
            ADD_FAILURE() << "loaded";
        } catch (const ModelError& e) {
            const std::string message = e.what();
            // rfind from position 0 can match only at the very start, so the message must open
            // with the file's name.
            EXPECT_EQ(message.rfind("models/broken.glb: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.place), std::string::npos) << message;
        }
    }
    // A file that cannot be read must raise the same error type as a damaged one, with its path in
    // the message.
    try {
        load_model("/nonexistent/model.glb");
        ADD_FAILURE() << "loaded";
    } catch (const ModelError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/model.glb"), std::string::npos);
    }
}

} // namespace
} // namespace toni::testing

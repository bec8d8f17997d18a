/*
 * Turns a binary glTF file into the game's ModelData, or throws a ModelError that says where the
 * fault lies. load_model() reads the bytes, parse_model() lets tinygltf decode them with access to
 * other files refused, and Builder converts the result. Builder takes materials, skin, scene nodes
 * and animations in that order, because later steps look up what earlier ones stored. Accessor
 * data goes through Reader, which checks types and bounds before a byte is read. Geometry, joints
 * and keys are mirrored in x on the way, so a change to that convention has to reach all of them.
 */
#include "platform/render/model_file.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <iterator>
#include <limits>
#include <map>

namespace toni {

namespace {

// Where in the file a fault lies, as a JSON path ("meshes[0].primitives[1]").
std::string at(const std::string& base, const char* member, size_t index) {
    // An empty base yields a path without a leading dot, which is how top-level members are named.
    return base + (base.empty() ? "" : ".") + member + "[" + std::to_string(index) + "]";
}

// Typed, bounds-checked access to accessor data. It keeps references to the model and the name, so
// both must outlive it.
class Reader {
public:
    Reader(const tinygltf::Model& model, const std::string& name) : model_(model), name_(name) {}

    // Marked noreturn, so the checks that call it need no return or else branch after them.
    [[noreturn]] void fail(const std::string& place, const std::string& what) const {
        throw ModelError(name_ + ": " + place + ": " + what);
    }

    // The floats of an accessor of `width` components each (normalised integers are scaled to
    // 0..1), checked against its buffer view and buffer.
    std::vector<float> floats(int index, int width, const std::string& place) const {
        std::vector<float> out;
        read(index, width, place, [&](const uint8_t* p, int type, bool normalized) {
            for (int c = 0; c < width; ++c) out.push_back(component(p, type, c, normalized));
        });
        return out;
    }

    // Like floats(), but it refuses float data and ignores the normalised flag, since joint
    // numbers and vertex indices are wanted as stored.
    std::vector<uint32_t> integers(int index, int width, const std::string& place) const {
        std::vector<uint32_t> out;
        read(index, width, place, [&](const uint8_t* p, int type, bool) {
            if (type == TINYGLTF_COMPONENT_TYPE_FLOAT) fail(place, "expected integers");
            for (int c = 0; c < width; ++c)
                out.push_back(static_cast<uint32_t>(component(p, type, c, false)));
        });
        return out;
    }

    // Checks the index as well, and read() calls it first for that reason. A negative index, as an
    // absent reference has, fails here.
    size_t count(int index, const std::string& place) const {
        if (index < 0 || static_cast<size_t>(index) >= model_.accessors.size())
            fail(place, "no accessor " + std::to_string(index));
        return model_.accessors[static_cast<size_t>(index)].count;
    }

private:
    static float component(const uint8_t* p, int type, int c, bool normalized) {
        switch (type) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            // Copied byte by byte because nothing guarantees that the data is aligned for a float
            // in memory.
            std::memcpy(&f, p + c * 4, 4);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return normalized ? p[c] / 255.0f : p[c];
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t v;
            std::memcpy(&v, p + c * 2, 2);
            return normalized ? v / 65535.0f : v;
        }
        // read() has already refused the remaining component types, so this branch sees unsigned
        // int.
        default: { // unsigned int
            uint32_t v;
            std::memcpy(&v, p + c * 4, 4);
            return static_cast<float>(v);
        }
        }
    }

    // Calls `each` with a pointer to every element in turn, once the chain accessor, view and
    // buffer has been checked. The order of the checks matters: each one makes the indexing or the
    // unsigned subtraction after it valid. An accessor with no elements passes and makes no calls.
    template <class Each>
    void read(int index, int width, const std::string& place, Each each) const {
        const size_t n = count(index, place);
        const tinygltf::Accessor& a = model_.accessors[static_cast<size_t>(index)];
        const std::string where = place + " (accessor " + std::to_string(index) + ")";
        const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
        if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT &&
            a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
            a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
            fail(where, "unsupported component type " + std::to_string(a.componentType));
        if (tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type)) != width)
            fail(where, "expected " + std::to_string(width) + " components");
        if (a.sparse.isSparse) fail(where, "sparse accessors are not supported");
        if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= model_.bufferViews.size())
            fail(where, "no buffer view");
        const tinygltf::BufferView& v = model_.bufferViews[static_cast<size_t>(a.bufferView)];
        if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= model_.buffers.size())
            fail(where, "its buffer view has no buffer");
        const std::vector<unsigned char>& data = model_.buffers[static_cast<size_t>(v.buffer)].data;
        const size_t element = static_cast<size_t>(size) * static_cast<size_t>(width);
        // A stride of 0 means that the elements are packed without gaps.
        const size_t stride = v.byteStride ? v.byteStride : element;
        if (stride < element) fail(where, "its stride is shorter than an element");
        // The offset is tested first so that the subtraction cannot wrap below zero.
        if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset)
            fail(where, "its buffer view runs past its buffer");
        if (a.byteOffset > v.byteLength) fail(where, "starts past its buffer view");
        const size_t available = v.byteLength - a.byteOffset;
        // Divides instead of multiplying the count by the stride, which could overflow with a huge
        // count. With 96 bytes available and both element and stride 12, (96 - 12) / 12 = 7, so up
        // to 8 elements fit. The last one needs just its own size, not a full stride.
        if (n > 0 && (element > available || (n - 1) > (available - element) / stride))
            fail(where, "runs past its buffer view");
        const uint8_t* base = data.data() + v.byteOffset + a.byteOffset;
        for (size_t i = 0; i < n; ++i) each(base + i * stride, a.componentType, a.normalized);
    }

    const tinygltf::Model& model_;
    const std::string& name_;
};

// The node's local transform. A full matrix takes precedence; otherwise translation, rotation and
// scale are combined so that scale applies first, and a missing part counts as identity.
glm::mat4 node_matrix(const tinygltf::Node& node) {
    if (node.matrix.size() == 16) {
        glm::mat4 m;
        // glTF and glm both store matrices by column, so the numbers copy over in order.
        for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(node.matrix[i]);
        return m;
    }
    glm::mat4 m(1.0f);
    if (node.translation.size() == 3)
        m = glm::translate(m, Vec3(node.translation[0], node.translation[1], node.translation[2]));
    if (node.rotation.size() == 4)
        m *= glm::mat4_cast(
            Quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                 static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
    if (node.scale.size() == 3)
        m = glm::scale(m, Vec3(node.scale[0], node.scale[1], node.scale[2]));
    return m;
}

// glTF's frame to the game's: x mirrored.
Vec3 mirrored(Vec3 v) {
    return {-v.x, v.y, v.z};
}
// Mirroring x keeps the sense of a turn about x and reverses turns about y and z: 90 degrees about
// y become -90.
Quat mirrored(Quat q) {
    return {q.w, q.x, -q.y, -q.z};
}
// The mirror is its own inverse, so this undoes it, applies `m` in glTF's frame and mirrors again.
// It agrees with the vector and quaternion versions.
glm::mat4 mirrored(const glm::mat4& m) {
    const glm::mat4 s = glm::scale(glm::mat4(1.0f), Vec3(-1, 1, 1));
    return s * m * s;
}

// Catches NaN as well as infinities; an empty list counts as finite.
bool finite(const std::vector<float>& v) {
    for (float f : v)
        if (!std::isfinite(f)) return false;
    return true;
}

// Converts one model and is used once, as build() moves the result out. Members filled by one
// step, such as out_.joints and joint_of_node_, are the input of later ones.
class Builder {
public:
    Builder(const tinygltf::Model& model, const std::string& name)
        : model_(model), reader_(model, name) {}

    ModelData build() {
        for (size_t i = 0; i < model_.materials.size(); ++i) {
            const auto& m = model_.materials[i];
            const auto& f = m.pbrMetallicRoughness.baseColorFactor;
            Color c(1.0f);
            if (f.size() == 4) c = Color(f[0], f[1], f[2], f[3]);
            // One emissive channel above zero is enough to count as a light.
            const bool glows = std::any_of(m.emissiveFactor.begin(), m.emissiveFactor.end(),
                                           [](double e) { return e > 0.0; });
            out_.materials.push_back({m.name, c, glows});
        }
        if (model_.skins.size() > 1) reader_.fail("skins", "at most one skin");
        // Has to precede the node walk: visit() refuses a skinned mesh while there are no joints,
        // and read_mesh() checks joint numbers against them.
        if (!model_.skins.empty()) read_skin(model_.skins[0]);
        const int scene = model_.defaultScene >= 0 ? model_.defaultScene : 0;
        if (static_cast<size_t>(scene) >= model_.scenes.size())
            reader_.fail("scene", "no scene to show");
        for (int root : model_.scenes[static_cast<size_t>(scene)].nodes)
            visit(root, glm::mat4(1.0f), 0);
        // A scene whose nodes hold no triangles is refused, so a caller gets at least one triangle
        // to draw.
        if (out_.indices.empty()) reader_.fail("scenes", "nothing to draw");
        for (size_t i = 0; i < model_.animations.size(); ++i)
            read_animation(model_.animations[i], at("", "animations", i));
        // The move is written out because out_ is a member, which a plain return would copy.
        return std::move(out_);
    }

private:
    // Walks down the node tree, handing each child the accumulated transform. A mesh used by
    // several nodes is read again for each, with that node's transform baked into its vertices.
    void visit(int index, const glm::mat4& parent, int depth) {
        const std::string place = "nodes[" + std::to_string(index) + "]";
        if (index < 0 || static_cast<size_t>(index) >= model_.nodes.size())
            reader_.fail(place, "no such node");
        // Bounds the recursion, since a node that is its own descendant would otherwise go on
        // until the stack ran out.
        if (depth > 64) reader_.fail(place, "nodes nest too deep (a cycle?)");
        const tinygltf::Node& node = model_.nodes[static_cast<size_t>(index)];
        const glm::mat4 global = parent * node_matrix(node);
        if (node.mesh >= 0) {
            if (static_cast<size_t>(node.mesh) >= model_.meshes.size())
                reader_.fail(place, "no mesh " + std::to_string(node.mesh));
            const bool skinned = node.skin >= 0;
            if (skinned && out_.joints.empty()) reader_.fail(place, "no skin to follow");
            // A skinned mesh is placed by its joints, and glTF has the transform of its own node
            // ignored, hence the identity.
            read_mesh(static_cast<size_t>(node.mesh), skinned ? glm::mat4(1.0f) : global, skinned);
        }
        for (int child : node.children) visit(child, global, depth + 1);
    }

    // Appends every primitive of the mesh to the shared vertex and index lists. The attributes are
    // read and checked against each other first, then the vertices are converted, then the
    // indices.
    void read_mesh(size_t mesh_index, const glm::mat4& transform, bool skinned) {
        const tinygltf::Mesh& mesh = model_.meshes[mesh_index];
        // The inverse transpose keeps normals at right angles to their surface under uneven
        // scaling. With a scale of (2, 1, 1), the normal direction (1, 1, 0) becomes (0.5, 1, 0),
        // where the plain matrix would give (2, 1, 0).
        const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(transform)));
        for (size_t p = 0; p < mesh.primitives.size(); ++p) {
            const tinygltf::Primitive& prim = mesh.primitives[p];
            const std::string place = at(at("", "meshes", mesh_index), "primitives", p);
            // -1 is the loader's unset mode, and triangles are glTF's default.
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1)
                reader_.fail(place, "only triangles are drawn");
            const auto attribute = [&](const char* name) {
                const auto it = prim.attributes.find(name);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            const int position = attribute("POSITION"), normal = attribute("NORMAL");
            if (position < 0) reader_.fail(place, "no POSITION");
            if (normal < 0) reader_.fail(place, "no NORMAL");
            const std::string apos = place + ".attributes.POSITION";
            const std::vector<float> pos = reader_.floats(position, 3, apos);
            const std::vector<float> nrm = reader_.floats(normal, 3, place + ".attributes.NORMAL");
            if (!finite(pos) || !finite(nrm)) reader_.fail(apos, "not a finite number");
            const size_t n = pos.size() / 3;
            if (nrm.size() / 3 != n) reader_.fail(place, "NORMAL and POSITION counts differ");
            // Stays zero for an unskinned mesh, whose vertices do not read it.
            std::vector<uint32_t> joints(n * 4, 0);
            std::vector<float> weights(n * 4, 0.0f);
            if (skinned) {
                const int j = attribute("JOINTS_0"), w = attribute("WEIGHTS_0");
                if (j < 0 || w < 0)
                    reader_.fail(place, "a skinned mesh needs JOINTS_0 and WEIGHTS_0");
                joints = reader_.integers(j, 4, place + ".attributes.JOINTS_0");
                weights = reader_.floats(w, 4, place + ".attributes.WEIGHTS_0");
                if (joints.size() != n * 4 || weights.size() != n * 4)
                    reader_.fail(place, "JOINTS_0 and WEIGHTS_0 counts differ from POSITION");
            }
            if (prim.material >= 0 && static_cast<size_t>(prim.material) >= out_.materials.size())
                reader_.fail(place, "no material " + std::to_string(prim.material));
            // The white material for primitives that name none is added on first need and shared
            // by later ones. Coming after the file's own materials, it leaves their indices
            // unchanged.
            if (prim.material < 0 && default_material_ < 0) {
                default_material_ = static_cast<int>(out_.materials.size());
                out_.materials.push_back({"default", Color(1.0f)});
            }
            const auto material =
                static_cast<uint32_t>(prim.material >= 0 ? prim.material : default_material_);
            // The position of this primitive's first vertex in the shared list. Its indices count
            // from 0, so they are shifted by this below.
            const auto first = static_cast<uint32_t>(out_.vertices.size());
            // Keeps every shifted index well inside 32 bits.
            if (out_.vertices.size() + n > std::numeric_limits<uint32_t>::max() / 2)
                reader_.fail(place, "too many vertices");
            for (size_t i = 0; i < n; ++i) {
                ModelVertex v;
                v.position = mirrored(
                    Vec3(transform * glm::vec4(pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2], 1.0f)));
                const Vec3 raw = normal_matrix * Vec3(nrm[i * 3], nrm[i * 3 + 1], nrm[i * 3 + 2]);
                // A zero normal cannot be normalised, so it is replaced by straight up.
                v.normal = glm::length(raw) > 0 ? mirrored(glm::normalize(raw)) : Vec3(0, 1, 0);
                v.material = material;
                if (skinned) {
                    // The joint of the largest weight: the game's characters are rigid parts.
                    size_t best = 0;
                    for (size_t k = 1; k < 4; ++k)
                        if (weights[i * 4 + k] > weights[i * 4 + best]) best = k;
                    v.joint = joints[i * 4 + best];
                    // Checked for the joint that is kept; the numbers in the other three slots are
                    // dropped unread.
                    if (v.joint >= out_.joints.size())
                        reader_.fail(place + ".attributes.JOINTS_0",
                                     "joint " + std::to_string(v.joint) + " is not in the skin");
                }
                out_.vertices.push_back(v);
            }
            std::vector<uint32_t> idx;
            if (prim.indices >= 0) {
                idx = reader_.integers(prim.indices, 1, place + ".indices");
            } else {
                // Without an index list the vertices form triangles in the order they are stored.
                for (uint32_t i = 0; i < n; ++i) idx.push_back(i);
            }
            if (idx.size() % 3) reader_.fail(place + ".indices", "not whole triangles");
            for (size_t i = 0; i < idx.size(); i += 3) {
                for (size_t k : {0, 2, 1}) { // mirrored: the winding turns
                    // Tested before the shift, while the index is still relative to this
                    // primitive; afterwards a bad one could point at another primitive's vertices
                    // unnoticed. With `first` at 100, the triangle 4, 5, 6 is stored as 104, 106,
                    // 105.
                    if (idx[i + k] >= n)
                        reader_.fail(place + ".indices",
                                     "index " + std::to_string(idx[i + k]) + " past the vertices");
                    out_.indices.push_back(first + idx[i + k]);
                }
            }
        }
    }

    // Fills out_.joints in the skin's order, which is the numbering that vertices and tracks use,
    // and records each joint's node in joint_of_node_ for the animations.
    void read_skin(const tinygltf::Skin& skin) {
        const std::string place = "skins[0]";
        if (skin.joints.empty()) reader_.fail(place, "no joints");
        if (skin.joints.size() > k_model_max_joints)
            reader_.fail(place, "more than " + std::to_string(k_model_max_joints) + " joints");
        std::vector<float> ibm;
        if (skin.inverseBindMatrices >= 0) {
            ibm = reader_.floats(skin.inverseBindMatrices, 16, place + ".inverseBindMatrices");
            if (ibm.size() != skin.joints.size() * 16 || !finite(ibm))
                reader_.fail(place + ".inverseBindMatrices", "one finite matrix a joint expected");
        }
        // glTF lists children but not parents, so the relation is turned round here.
        std::map<int, int> parent_node;
        for (size_t i = 0; i < model_.nodes.size(); ++i)
            for (int c : model_.nodes[i].children) parent_node[c] = static_cast<int>(i);
        for (size_t j = 0; j < skin.joints.size(); ++j) {
            const int node_index = skin.joints[j];
            const std::string jp = at(place, "joints", j);
            if (node_index < 0 || static_cast<size_t>(node_index) >= model_.nodes.size())
                reader_.fail(jp, "no such node");
            const tinygltf::Node& node = model_.nodes[static_cast<size_t>(node_index)];
            ModelJoint joint;
            joint.name = node.name;
            // Animation tracks replace translation, rotation and scale separately, which a
            // ready-made matrix does not offer.
            if (node.matrix.size() == 16) reader_.fail(jp, "joints need translation and rotation");
            if (node.translation.size() == 3)
                joint.translation =
                    mirrored(Vec3(node.translation[0], node.translation[1], node.translation[2]));
            if (node.rotation.size() == 4)
                joint.rotation = mirrored(glm::normalize(Quat(
                    static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                    static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2]))));
            // Needs no mirroring: a scale along the axes is the same on both sides of an x mirror.
            if (node.scale.size() == 3)
                joint.scale = Vec3(node.scale[0], node.scale[1], node.scale[2]);
            // Without matrices in the file the joint keeps its default inverse_bind.
            if (!ibm.empty()) {
                glm::mat4 m;
                std::memcpy(glm::value_ptr(m), ibm.data() + j * 16, sizeof m);
                joint.inverse_bind = mirrored(m);
            }
            // A parent counts when its node is itself a joint of the skin; otherwise the joint
            // keeps its default of no parent. The search covers the earlier joints first.
            if (const auto it = parent_node.find(node_index); it != parent_node.end()) {
                for (size_t k = 0; k < j; ++k)
                    if (skin.joints[k] == it->second) joint.parent = static_cast<int>(k);
                // Refusing a parent that comes later guarantees that parents have lower numbers
                // than their children, so one forward pass can compose the joints.
                if (joint.parent < 0)
                    for (size_t k = j + 1; k < skin.joints.size(); ++k)
                        if (skin.joints[k] == it->second)
                            reader_.fail(jp, "a joint must come after its parent");
            }
            joint_of_node_[node_index] = static_cast<int>(j);
            out_.joints.push_back(std::move(joint));
        }
    }

    // Turns each channel into a track for one joint and one path, with its keys already in the
    // game's frame. It relies on read_skin(): in a file without a skin, any channel fails.
    void read_animation(const tinygltf::Animation& anim, const std::string& place) {
        ModelClip clip;
        clip.name = anim.name;
        for (size_t c = 0; c < anim.channels.size(); ++c) {
            const tinygltf::AnimationChannel& ch = anim.channels[c];
            const std::string cp = at(place, "channels", c);
            const auto joint = joint_of_node_.find(ch.target_node);
            if (joint == joint_of_node_.end()) reader_.fail(cp, "its target is not a joint");
            ModelTrack track;
            track.joint = joint->second;
            int width = 3;
            if (ch.target_path == "translation") {
                track.path = ModelTrack::Path::translation;
            } else if (ch.target_path == "rotation") {
                track.path = ModelTrack::Path::rotation;
                width = 4;
            } else if (ch.target_path == "scale") {
                track.path = ModelTrack::Path::scale;
            } else {
                reader_.fail(cp, "cannot animate \"" + ch.target_path + "\"");
            }
            if (ch.sampler < 0 || static_cast<size_t>(ch.sampler) >= anim.samplers.size())
                reader_.fail(cp, "no sampler " + std::to_string(ch.sampler));
            const tinygltf::AnimationSampler& s = anim.samplers[static_cast<size_t>(ch.sampler)];
            const std::string sp = at(place, "samplers", static_cast<size_t>(ch.sampler));
            // Cubic splines are refused here; they store three values for each key, which the
            // one-value rule below does not fit. An empty interpolation is let through.
            if (s.interpolation != "LINEAR" && s.interpolation != "STEP" &&
                !s.interpolation.empty())
                reader_.fail(sp, "interpolation " + s.interpolation + " is not supported");
            track.times = reader_.floats(s.input, 1, sp + ".input");
            const std::vector<float> values = reader_.floats(s.output, width, sp + ".output");
            if (track.times.empty()) reader_.fail(sp + ".input", "no keys");
            if (values.size() != track.times.size() * static_cast<size_t>(width))
                reader_.fail(sp, "one output a key expected");
            if (!finite(track.times) || !finite(values)) reader_.fail(sp, "not a finite number");
            // Equal neighbouring times are accepted. The order also makes the last key the latest,
            // which the duration below depends on.
            for (size_t k = 1; k < track.times.size(); ++k)
                if (track.times[k] < track.times[k - 1])
                    reader_.fail(sp + ".input", "key times must not decrease");
            for (size_t k = 0; k < track.times.size(); ++k) {
                const float* v = values.data() + k * static_cast<size_t>(width);
                // The key keeps glTF's order x, y, z, w, unlike the Quat constructor, which takes
                // w first. Translation and scale leave w at 0.
                glm::vec4 value(v[0], v[1], v[2], width == 4 ? v[3] : 0.0f);
                // The same sign changes as in mirrored(), applied in place: x for a translation, y
                // and z for a rotation. A scale passes unchanged.
                if (track.path == ModelTrack::Path::translation) value.x = -value.x;
                if (track.path == ModelTrack::Path::rotation) {
                    value.y = -value.y;
                    value.z = -value.z;
                }
                track.values.push_back(value);
            }
            // The clip lasts as long as its longest track: tracks ending at 0.8 and 1.2 seconds
            // give 1.2.
            clip.duration = std::max(clip.duration, track.times.back());
            clip.tracks.push_back(std::move(track));
        }
        out_.clips.push_back(std::move(clip));
    }

    const tinygltf::Model& model_;
    Reader reader_;
    ModelData out_;
    std::map<int, int> joint_of_node_;
    int default_material_ = -1;
};

// Images are not decoded: the game's models colour by material.
bool skip_image(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                const unsigned char*, int, void*) {
    // Reports success so that the loader carries on with a file that contains images.
    return true;
}

// A binary names no other file: anything outside it is refused.
bool no_file(const std::string&, void*) {
    return false;
}
std::string same_path(const std::string& path, void*) {
    return path;
}
bool no_read(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    // Adding to the loader's error text brings the refused path into the ModelError that
    // parse_model() throws.
    if (err) *err += "refers to another file (" + path + ")";
    return false;
}
bool no_write(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
    return false;
}

} // namespace

// The first match wins when names repeat, and -1 means none.
int ModelData::material_index(std::string_view name) const {
    for (size_t i = 0; i < materials.size(); ++i)
        if (materials[i].name == name) return static_cast<int>(i);
    return -1;
}

// Null when there is no such clip. The pointer refers into `clips`, so it lasts as long as that
// vector is neither changed nor destroyed.
const ModelClip* ModelData::clip(std::string_view name) const {
    for (const ModelClip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

ModelData parse_model(std::span<const uint8_t> bytes, const std::string& name) {
    // The loader takes the length as an unsigned int, and a larger one would be cut short by the
    // cast below.
    if (bytes.size() > std::numeric_limits<unsigned int>::max())
        throw ModelError(name + ": too large");
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(skip_image, nullptr);
    // Installed before loading, so a URI in the model that points outside the binary ends as an
    // error and not as a file access.
    loader.SetFsCallbacks({no_file, same_path, no_read, no_write, nullptr});
    tinygltf::Model model;
    std::string err, warn;
    if (!loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(),
                                     static_cast<unsigned int>(bytes.size()), "")) {
        while (!err.empty() && err.back() == '\n') err.pop_back();
        throw ModelError(name + ": " + (err.empty() ? "not a glTF binary" : err));
    }
    // Builder refers to `model` and `name` without copying them. Both outlive this statement, and
    // the returned data holds no reference to either.
    return Builder(model, name).build();
}

ModelData load_model(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ModelError(path + ": cannot be read");
    // Stream buffer iterators take every byte as it is; formatted input would skip whitespace.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // The path doubles as the model's name, so parsing errors start with the file they concern.
    return parse_model(bytes, path);
}

} // namespace toni

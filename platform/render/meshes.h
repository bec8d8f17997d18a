#pragma once

#include "platform/render/gl.h"
#include "platform/render/scene_instances.h"

#include <array>
#include <vector>

namespace toni {

struct ModelData;

// The passes that draw the static meshes, each with copies of its own.
enum class Pass : uint8_t { lit, shadow };
inline constexpr size_t k_passes = 2;

// A mesh with an instance buffer for each pass: one draw call for every copy of it in a pass.
// Its vertices carry a colour; where their alpha is 1 (procedural meshes, a model's "paint") the
// copy's colour shows, and a model's lights (its glowing materials) shine in theirs at night.
class InstancedMesh {
public:
    explicit InstancedMesh(MeshKind kind);
    explicit InstancedMesh(const ModelData& model); // a static model
    ~InstancedMesh();
    InstancedMesh(const InstancedMesh&) = delete;
    InstancedMesh& operator=(const InstancedMesh&) = delete;

    // The buffers only grow, so a steady scene reuses their storage.
    void upload(Pass pass, const std::vector<MeshInstance>& instances);
    int draw(Pass pass) const; // the draw calls made: 0 when the pass has no copies

private:
    struct Vertex {
        Vec3 position;
        Vec3 normal;
        Color color;
    };
    void build(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices);

    GLuint vertices_ = 0, indices_ = 0;
    GLsizei index_count_ = 0;
    struct Copies {
        GLuint vao = 0, buffer = 0;
        GLsizei count = 0;
        size_t capacity = 0; // instances
    };
    std::array<Copies, k_passes> copies_;
};

// The characters' joint rows and palettes (see SceneInstances::figure_texels) in a uniform
// buffer, in blocks of `per_block()` characters: a skinned draw reads one block, its copies by
// instance. Reading a uniform block costs a vertex far less than a texture fetch does.
class FigureRows {
public:
    // `texels`: each character's share, in vec4s; the blocks are as big as the driver allows.
    explicit FigureRows(size_t texels);
    ~FigureRows();
    FigureRows(const FigureRows&) = delete;
    FigureRows& operator=(const FigureRows&) = delete;

    size_t per_block() const { return per_block_; }
    // The buffer only grows, so a steady scene reuses its storage.
    void upload(const SceneInstances& instances);
    // Binds the block of the characters from block * per_block() on.
    void bind(size_t block, GLuint binding) const;

private:
    GLuint buffer_ = 0;
    size_t texels_ = 0, per_block_ = 0;
    size_t block_bytes_ = 0; // a block's share of the buffer, aligned as the driver asks
    size_t blocks_ = 0;      // the buffer's size in blocks
};

// A humanoid mesh skinned on the GPU: each vertex follows one joint of its copy's row.
class SkinnedMesh {
public:
    explicit SkinnedMesh(const ModelData& model);
    ~SkinnedMesh();
    SkinnedMesh(const SkinnedMesh&) = delete;
    SkinnedMesh& operator=(const SkinnedMesh&) = delete;

    // Draws `count` copies; the shader adds its first row (u_first_row) to the instance index.
    int draw(size_t count) const; // the draw calls made

private:
    GLuint vao_ = 0, vertices_ = 0, indices_ = 0;
    GLsizei index_count_ = 0;
};

} // namespace toni

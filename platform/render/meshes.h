#pragma once

#include "platform/render/gl.h"
#include "platform/render/scene_instances.h"

#include <array>
#include <vector>

namespace toni {

struct ModelData;

// The materials of the static models that are lights: at night they shine in their own colour.
inline constexpr const char* k_glowing_materials[] = {"light", "headlight", "taillight", "flame"};

// The passes that draw the static meshes, each with copies of its own.
enum class Pass : uint8_t { lit, shadow };
inline constexpr size_t k_passes = 2;

// A mesh with an instance buffer for each pass: one draw call for every copy of it in a pass.
// Its vertices carry a colour; where their alpha is 1 (procedural meshes, a model's "paint") the
// copy's colour shows.
class InstancedMesh {
public:
    explicit InstancedMesh(MeshKind kind);
    explicit InstancedMesh(const ModelData& model); // a static model
    ~InstancedMesh();
    InstancedMesh(const InstancedMesh&) = delete;
    InstancedMesh& operator=(const InstancedMesh&) = delete;

    // The buffers only grow, so a steady scene reuses their storage.
    void upload(Pass pass, const std::vector<MeshInstance>& instances);
    void draw(Pass pass) const;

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

// The characters' joint rows and palettes, a row of a float texture each (see
// SceneInstances::figure_texels), which the skinned meshes read by instance.
class FigureRows {
public:
    FigureRows();
    ~FigureRows();
    FigureRows(const FigureRows&) = delete;
    FigureRows& operator=(const FigureRows&) = delete;

    // The texture only grows, so a steady scene reuses its storage.
    void upload(const SceneInstances& instances);
    void bind(GLenum unit) const;
    size_t count() const { return static_cast<size_t>(count_); }

private:
    GLuint texture_ = 0;
    GLsizei count_ = 0;
    GLsizei width_ = 0, rows_ = 0; // the texture's size in texels
};

// A humanoid mesh skinned on the GPU: each vertex follows one joint of its copy's row.
class SkinnedMesh {
public:
    explicit SkinnedMesh(const ModelData& model);
    ~SkinnedMesh();
    SkinnedMesh(const SkinnedMesh&) = delete;
    SkinnedMesh& operator=(const SkinnedMesh&) = delete;

    // Draws `count` copies; the shader adds its first row (u_first_row) to the instance index.
    void draw(size_t count) const;

private:
    GLuint vao_ = 0, vertices_ = 0, indices_ = 0;
    GLsizei index_count_ = 0;
};

} // namespace toni

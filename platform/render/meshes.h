#pragma once

#include "platform/render/gl.h"
#include "platform/render/scene_instances.h"

#include <vector>

namespace toni {

struct ModelData;

// A mesh with its own instance buffer: one draw call for every copy of it. Its vertices carry a
// colour; where their alpha is 1 (procedural meshes, a model's "paint") the copy's colour shows,
// and a model's lights (its glowing materials) shine in theirs at night.
class InstancedMesh {
public:
    explicit InstancedMesh(MeshKind kind);
    explicit InstancedMesh(const ModelData& model); // a static model
    ~InstancedMesh();
    InstancedMesh(const InstancedMesh&) = delete;
    InstancedMesh& operator=(const InstancedMesh&) = delete;

    // The buffer only grows, so a steady scene reuses its storage.
    void upload(const std::vector<MeshInstance>& instances);
    void draw() const;

private:
    struct Vertex {
        Vec3 position;
        Vec3 normal;
        Color color;
    };
    void build(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices);

    GLuint vao_ = 0, vertices_ = 0, indices_ = 0, instances_ = 0;
    GLsizei index_count_ = 0;
    GLsizei instance_count_ = 0;
    size_t capacity_ = 0; // instances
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

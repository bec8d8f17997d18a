#pragma once

#include "platform/render/gl.h"
#include "platform/render/scene_instances.h"

#include <vector>

namespace toni {

struct ModelData;

// A mesh with its own instance buffer: one draw call for every copy of it. Its vertices carry a
// colour; where their alpha is 1 (procedural meshes, a model's "paint") the copy's colour shows.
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

// The humanoid, skinned on the GPU: each copy's joint rows and palette are one row of a float
// texture (see SceneInstances::figure_texels), read by the copy's instance index.
class SkinnedMesh {
public:
    explicit SkinnedMesh(const ModelData& model);
    ~SkinnedMesh();
    SkinnedMesh(const SkinnedMesh&) = delete;
    SkinnedMesh& operator=(const SkinnedMesh&) = delete;

    // The texture only grows, so a steady scene reuses its storage.
    void upload(const SceneInstances& instances);
    // Binds the copies' texture to `unit` and draws them all.
    void draw(GLenum unit) const;

private:
    GLuint vao_ = 0, vertices_ = 0, indices_ = 0, texture_ = 0;
    GLsizei index_count_ = 0, count_ = 0;
    GLsizei width_ = 0, rows_ = 0; // the texture's size in texels
};

} // namespace toni

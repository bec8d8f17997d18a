#pragma once

#include "platform/render/gl.h"
#include "platform/render/scene_instances.h"

#include <vector>

namespace toni {

// A procedural mesh with its own instance buffer: one draw call for every copy of it.
class InstancedMesh {
public:
    explicit InstancedMesh(MeshKind kind);
    ~InstancedMesh();
    InstancedMesh(const InstancedMesh&) = delete;
    InstancedMesh& operator=(const InstancedMesh&) = delete;

    // The buffer only grows, so a steady scene reuses its storage.
    void upload(const std::vector<MeshInstance>& instances);
    void draw() const;

private:
    GLuint vao_ = 0, vertices_ = 0, indices_ = 0, instances_ = 0;
    GLsizei index_count_ = 0;
    GLsizei instance_count_ = 0;
    size_t capacity_ = 0; // instances
};

} // namespace toni

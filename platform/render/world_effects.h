#pragma once

#include "platform/core/math.h"
#include "platform/render/gl.h"
#include "platform/render/shader.h"

#include <cstdint>
#include <vector>

struct ImDrawList;

namespace toni {

// Draws the world's effects (shapes the feedback overlay put into a draw list, in pixels) into
// the scene's framebuffer with a depth for each vertex, tested against what the scene drew and
// blended over it: a tracer behind a wall stays hidden. Needs a current GL context.
class WorldEffectsPass {
public:
    WorldEffectsPass();
    ~WorldEffectsPass();
    WorldEffectsPass(const WorldEffectsPass&) = delete;
    WorldEffectsPass& operator=(const WorldEffectsPass&) = delete;

    // `z` holds each vertex's normalised device depth; `atlas` is the UI's font texture, whose
    // white texel and line texels the shapes' texture coordinates point into. The buffers only
    // grow, so a steady frame allocates nothing.
    void draw(const ImDrawList& list, const std::vector<float>& z, Vec2 drawable_size,
              GLuint atlas);

private:
    struct Vertex {
        float x, y, z; // pixels, top-left origin; normalised device depth
        float u, v;
        uint32_t color; // RGBA bytes
    };
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
    ShaderProgram program_;
    GLuint vao_ = 0, vertex_buffer_ = 0, index_buffer_ = 0;
    size_t vertex_capacity_ = 0, index_capacity_ = 0; // elements the GL buffers hold
};

} // namespace toni

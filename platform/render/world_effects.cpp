/*
 * Copies an ImGui draw list into its own vertex and index arrays, adds a depth to each vertex, and
 * draws the lot as one indexed triangle call. The constructor builds the shader and records the
 * vertex layout in a vertex array; draw then refills the two buffers and sets the GL state it
 * depends on. The arrays and buffers are kept between calls, and the capacity fields tell when a
 * buffer must be made larger.
 */
#include "platform/render/world_effects.h"

#include <algorithm>
#include <cstddef>
#include <imgui.h>
#include <stdexcept>

namespace toni {

namespace {

// Maps pixels to clip space with y flipped: at 1280x720, pixel (640, 0) becomes (0, 1), the middle
// of the top edge. Depth passes straight through, as w is 1.
constexpr const char* k_vertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_pixels_to_ndc;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_position.x * u_pixels_to_ndc.x - 1.0, 1.0 - a_position.y * u_pixels_to_ndc.y,
                       a_position.z, 1.0);
}
)";

constexpr const char* k_fragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_atlas;
out vec4 o_color;
void main() { o_color = v_color * texture(u_atlas, v_uv); }
)";

// With a buffer bound, glVertexAttribPointer reads its pointer argument as a byte offset into that
// buffer.
void* offset(size_t bytes) {
    return reinterpret_cast<void*>(bytes);
}

} // namespace

WorldEffectsPass::WorldEffectsPass() {
    // Built before any GL object is made: if this throws, the destructor does not run, and there
    // is nothing to delete.
    const std::string error = program_.build(k_vertex, k_fragment);
    if (!error.empty()) throw std::runtime_error("world effects shader: " + error);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vertex_buffer_);
    glGenBuffers(1, &index_buffer_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
    // The vertex array remembers this index buffer binding, so draw need not repeat it. It does
    // not remember the GL_ARRAY_BUFFER binding, which draw sets again for its uploads.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    // Normalised, so a byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          offset(offsetof(Vertex, color)));
    glBindVertexArray(0);
}

WorldEffectsPass::~WorldEffectsPass() {
    glDeleteBuffers(1, &index_buffer_);
    glDeleteBuffers(1, &vertex_buffer_);
    glDeleteVertexArrays(1, &vao_);
}

void WorldEffectsPass::draw(const ImDrawList& list, const std::vector<float>& z, Vec2 drawable_size,
                            GLuint atlas) {
    vertices_.clear();
    indices_.clear();
    // A vertex without a depth cannot be placed, so the shorter of the two lists decides.
    const int count = std::min(list.VtxBuffer.Size, static_cast<int>(z.size()));
    for (int i = 0; i < count; ++i) {
        const ImDrawVert& v = list.VtxBuffer[i];
        // A depth outside -1 to 1 would be clipped away; clamping keeps the vertex at the near or
        // far limit.
        vertices_.push_back({v.pos.x, v.pos.y, std::clamp(z[static_cast<size_t>(i)], -1.0f, 1.0f),
                             v.uv.x, v.uv.y, v.col});
    }
    // Each command's indices count from its vertex offset.
    for (const ImDrawCmd& cmd : list.CmdBuffer)
        for (unsigned i = 0; i < cmd.ElemCount; ++i) {
            // With a vertex offset of 100, a stored index of 5 means vertex 105.
            const uint32_t index =
                cmd.VtxOffset + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i)];
            // Keeps the draw call from reading past the vertices copied above.
            if (index < static_cast<uint32_t>(count)) indices_.push_back(index);
        }
    if (indices_.empty() || atlas == 0) return;

    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
    if (vertices_.size() > vertex_capacity_) {
        // Takes the vector's capacity, not its size, so the GL buffer grows as rarely as the
        // vector does. The null data only reserves room; the upload follows.
        vertex_capacity_ = vertices_.capacity();
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertex_capacity_ * sizeof(Vertex)),
                     nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                    vertices_.data());
    if (indices_.size() > index_capacity_) {
        index_capacity_ = indices_.capacity();
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(index_capacity_ * sizeof(uint32_t)), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(indices_.size() * sizeof(uint32_t)), indices_.data());

    // Tested against the scene's depth, written into nothing but colour: effects blend over
    // each other in the order they were drawn.
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes too, so an effect lying exactly on a surface still shows.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    // Flipping y reverses the winding of triangles, so culling could drop shapes.
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha uses a factor of one: a source alpha of 0.5 over an opaque 1 gives 0.5 + 0.5 = 1, so
    // the framebuffer stays opaque. The colour's factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.use();
    // The floor of one pixel avoids dividing by zero when the drawable has no size.
    glUniform2f(program_.uniform("u_pixels_to_ndc"), 2.0f / std::max(drawable_size.x, 1.0f),
                2.0f / std::max(drawable_size.y, 1.0f));
    glUniform1i(program_.uniform("u_atlas"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr);
    glDisable(GL_BLEND);
    // Must be turned back on: while it is off, even clearing the depth buffer has no effect.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glBindVertexArray(0);
}

} // namespace toni

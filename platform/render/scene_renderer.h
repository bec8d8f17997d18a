#pragma once

#include "platform/render/frame_view.h"
#include "platform/render/meshes.h"
#include "platform/render/scene_instances.h"
#include "platform/render/shader.h"

#include <array>
#include <memory>
#include <vector>

namespace toni {

class World;

// The 3D pass: the sky, then every box, model and character of the world, lit by the sun
// (or the moon) with one shadow map around what the camera looks at. Reads the world only.
// Needs a current GL context for its whole life.
class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();

    // Draws into `framebuffer` (0: the window's back buffer), `drawable_size` pixels; returns the
    // camera's view.
    FrameView draw(const World& world, Vec2 drawable_size, GLuint framebuffer = 0);

    const SceneInstances& instances() const { return instances_; }
    size_t draw_calls() const { return draw_calls_; } // the last frame's, both passes

private:
    // The static meshes: the shadow pass's copies; the lit pass's, the patterned boxes with
    // `patterned` and the models with `plain`.
    // Each returns the draw calls it made.
    int draw_shadow_casters() const;
    int draw_lit_meshes(const ShaderProgram& patterned, const ShaderProgram& plain) const;
    int draw_figures(const ShaderProgram& program, const SkinnedMesh& mesh,
                     const glm::mat4& view_projection, const glm::mat4& light_view_projection,
                     FigureRange figures) const;

    SceneInstances instances_;
    std::array<std::unique_ptr<InstancedMesh>, k_mesh_kinds> meshes_;
    std::unique_ptr<InstancedMesh> flat_boxes_;
    std::vector<std::unique_ptr<InstancedMesh>> model_meshes_; // by model id; none when skinned
    std::unique_ptr<SkinnedMesh> figures_, far_figures_;       // near characters; far ones, shadows
    std::unique_ptr<FigureRows> figure_rows_;
    // The lit programs by day [0] and by night [1]: only the night's pay for the lamps.
    std::array<ShaderProgram, 2> lit_, plain_, skinned_lit_;
    ShaderProgram depth_, sky_, skinned_depth_;
    GLuint shadow_texture_ = 0, shadow_framebuffer_ = 0, sky_vao_ = 0;
    size_t draw_calls_ = 0;
};

} // namespace toni

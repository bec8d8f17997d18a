/*
 * Draws debug rays, agents' navigation paths and a frame-rate readout into an ImGui draw list.
 * FpsCounter averages frame times over a window, and the overlay prints its latest figures. Each
 * draw stores the drawable size and, given a camera, the combined matrix before walking the scene,
 * because the recursive path drawing reads both. Rays and paths pass through the same near-plane
 * clipping and projection; the readout needs no camera.
 */
#include "platform/render/debug_overlay.h"

#include "platform/core/debug_draw.h"
#include "platform/core/world.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/render/frame_view.h"

#include <cstdio>
#include <imgui.h>

namespace toni {

namespace {

constexpr ImU32 k_path = IM_COL32(80, 255, 220, 220);
constexpr ImU32 k_text = IM_COL32(255, 255, 255, 255);
constexpr ImU32 k_text_back = IM_COL32(0, 0, 0, 160);

ImU32 to_u32(const Color& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, c.w));
}

} // namespace

bool project_segment(const glm::mat4& view_projection, const Vec3& a, const Vec3& b, Vec2 drawable,
                     Vec2& screen_a, Vec2& screen_b) {
    Vec4 ca = view_projection * Vec4(a, 1.0f), cb = view_projection * Vec4(b, 1.0f);
    // In front of the near plane: z >= -w in clip space.
    const float da = ca.z + ca.w, db = cb.z + cb.w;
    // With both ends behind the near plane nothing is visible. Otherwise at most one end is
    // clipped below, so da and db still match the unclipped points: da = -1 and db = 3 move a a
    // quarter of the way to b.
    if (da < 0.0f && db < 0.0f) return false;
    if (da < 0.0f) ca = ca + (cb - ca) * (da / (da - db));
    if (db < 0.0f) cb = cb + (ca - cb) * (db / (db - da));
    constexpr float k_min_w = 1e-6f;
    if (ca.w <= k_min_w || cb.w <= k_min_w) return false;
    auto to_screen = [&](const Vec4& c) {
        const Vec2 ndc(c.x / c.w, c.y / c.w);
        // Clip space has y up and the screen has y down, so ndc.y = 1 lands on row 0.
        return Vec2((ndc.x + 1.0f) * 0.5f * drawable.x, (1.0f - ndc.y) * 0.5f * drawable.y);
    };
    screen_a = to_screen(ca);
    screen_b = to_screen(cb);
    return true;
}

void FpsCounter::add_frame(double real_dt) {
    // Written as a negation so that NaN is rejected along with zero and negative times.
    if (!(real_dt > 0.0)) return;
    elapsed_ += real_dt;
    ++frames_;
    // Until the first window is full, show what there is.
    if (elapsed_ >= k_window || fps_ == 0.0) {
        // Frames over total time, not a mean of per-frame rates: 30 frames in 0.5 s give 60 fps
        // and 16.7 ms.
        fps_ = frames_ / elapsed_;
        frame_ms_ = 1000.0 * elapsed_ / frames_;
    }
    if (elapsed_ >= k_window) {
        elapsed_ = 0.0;
        frames_ = 0;
    }
}

void DebugOverlay::draw(ImDrawList& list, const World& world, const FrameView& view) {
    drawable_ = view.drawable_size;
    if (view.has_camera) {
        view_projection_ = view.projection * view.view;
        for (const DebugLine& line : world.debug_draw().lines()) {
            if (line.kind != DebugDrawKind::ray) continue;
            Vec2 a, b;
            if (project_segment(view_projection_, line.origin, line.origin + line.direction,
                                drawable_, a, b))
                list.AddLine(ImVec2(a.x, a.y), ImVec2(b.x, b.y), to_u32(line.color), 1.5f);
        }
        for (const SceneObject* root : world.roots())
            if (root->active_in_hierarchy()) draw_paths(list, *root);
    }

    // Sizes are set for a 720-pixel-high drawable; at 1440 the text is 40 pixels high.
    const float scale = drawable_.y / 720.0f;
    std::snprintf(text_.data(), text_.size(), "%.0f fps  %.1f ms", fps_.fps(), fps_.frame_ms());
    const ImVec2 at(12.0f * scale, 76.0f * scale);
    const float size = 20.0f * scale;
    const ImVec2 extent = ImGui::GetFont()->CalcTextSizeA(size, 1e9f, 0.0f, text_.data());
    list.AddRectFilled(ImVec2(at.x - 4, at.y - 2), ImVec2(at.x + extent.x + 4, at.y + extent.y + 2),
                       k_text_back, 4.0f);
    list.AddText(ImGui::GetFont(), size, at, k_text, text_.data());
}

void DebugOverlay::draw_paths(ImDrawList& list, const SceneObject& object) {
    if (const NavMeshAgent* agent = object.get_component<NavMeshAgent>();
        agent && agent->enabled()) {
        const int n = agent->path_corners(corners_.data(), static_cast<int>(corners_.size()));
        Vec3 from = object.position();
        for (int i = 0; i < n; ++i) {
            Vec2 a, b;
            if (project_segment(view_projection_, from, corners_[i], drawable_, a, b))
                list.AddLine(ImVec2(a.x, a.y), ImVec2(b.x, b.y), k_path, 2.0f);
            // Advances even when the segment was not visible, so the next one still starts at the
            // right corner.
            from = corners_[i];
        }
    }
    // Testing only the child's own flag is enough, since the walk reaches it through active
    // parents.
    for (const SceneObject* child : object.children())
        if (child->active_self()) draw_paths(list, *child);
}

} // namespace toni

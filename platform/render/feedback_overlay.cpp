/*
 * Draws the feedback board's events, objective, health and banner as ImGui shapes over the
 * finished scene. Effects hold no animation state: their size, colour and fade are computed from
 * the world's time less the event's, so the same moment gives the same picture. draw_world
 * projects each event to pixels and appends one depth per vertex to `z`, whose length marks how
 * far the vertices have been covered. The HUD methods draw in plain screen pixels and record what
 * they drew in `placement_`. begin_frame clears that record, so it must run before them in a
 * frame.
 */
#include "platform/render/feedback_overlay.h"

#include "platform/core/feedback.h"
#include "platform/core/world.h"
#include "platform/render/frame_view.h"
#include "platform/ui/arabic_text.h"
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <imgui.h>

namespace toni {
namespace {

// Lifetimes in game seconds.
constexpr double k_flash_seconds = 0.07;
constexpr double k_tracer_seconds = 0.12;
constexpr double k_hit_seconds = 0.3;
constexpr double k_punch_seconds = 0.22;
constexpr double k_sparkle_seconds = 0.7;
constexpr double k_chase_seconds = 2.0;
constexpr double k_hurt_seconds = 0.55;
// Measured against the time the banner has left, not its age: with 0.14 s to go it is at 0.14 /
// 0.35 = 0.4 of full strength.
constexpr double k_banner_fade = 0.35;

constexpr float k_head_height = 2.3f;    // metres: the chase mark floats over the head
constexpr float k_sparkle_height = 0.6f; // metres above where the item lay
constexpr float k_reference_h = 720.0f;  // sizes below are for a screen this tall
constexpr float k_pi = 3.14159265f;

ImVec2 im(Vec2 v) {
    return ImVec2(v.x, v.y);
}

// The clamp keeps alpha inside its byte of the packed colour, so callers may pass a fade that has
// run past either end. The fraction is cut off: 0.5 gives 127.
ImU32 rgba(int r, int g, int b, float alpha) {
    return IM_COL32(r, g, b, static_cast<int>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
}

// How far an effect's depth is brought towards the camera (metres), so that it stands in front
// of the body or the gun it is drawn on rather than inside it.
constexpr float k_line_lift = 0.15f;
constexpr float k_flash_lift = 0.25f;
constexpr float k_hit_lift = 0.6f; // the flash is drawn at the soldier's middle
constexpr float k_mark_lift = 0.3f;

// A world point on screen (pixels, top-left origin); false behind the camera.
bool project(const FrameView& view, const Vec3& p, Vec2& out) {
    const glm::vec4 clip = view.projection * view.view * glm::vec4(p, 1.0f);
    // Clip w must be clearly positive before the divide: near zero it blows up, and below zero a
    // point behind the camera would land mirrored on the screen. `out` keeps its old value on
    // failure.
    if (clip.w <= 0.05f) return false;
    const Vec2 ndc(clip.x / clip.w, clip.y / clip.w);
    // Device y runs up and screen y down, hence the flipped sign. On a 1280 x 720 screen, device
    // (0.5, 0.5) becomes pixel (960, 180).
    out = Vec2((ndc.x * 0.5f + 0.5f) * view.drawable_size.x,
               (0.5f - ndc.y * 0.5f) * view.drawable_size.y);
    return true;
}

// The normalised device depth of world point `p` brought `lift` metres towards `eye`.
float depth_of(const FrameView& view, const Vec3& eye, const Vec3& p, float lift) {
    const Vec3 to_eye = eye - p;
    const float d = glm::length(to_eye);
    // Moving along the line of sight changes the depth but not the place on screen. With the eye
    // 10 m away, a lift of 0.25 covers 1/40 of the way. A point already within `lift` of the eye
    // stays put, or it would pass behind the camera.
    const Vec3 q = d > lift ? p + to_eye * (lift / d) : p;
    const glm::vec4 clip = view.projection * view.view * glm::vec4(q, 1.0f);
    // Without a usable w the answer is -1, the near end of OpenGL's device depth range.
    return clip.w > 1e-4f ? clip.z / clip.w : -1.0f;
}

// The vertices added since the last call all get depth `d`.
void set_depth(const ImDrawList& list, std::vector<float>& z, float d) {
    // resize fills only the new entries, so the depths of shapes drawn earlier stay as they are.
    z.resize(static_cast<size_t>(list.VtxBuffer.Size), d);
}

// The vertices added since the last call, along a line on screen from `a` (depth `da`) to `b`
// (`db`): device depth runs linearly across the screen along a straight line.
void set_line_depth(const ImDrawList& list, std::vector<float>& z, Vec2 a, Vec2 b, float da,
                    float db) {
    const Vec2 d = b - a;
    const float length2 = glm::dot(d, d);
    for (size_t i = z.size(); i < static_cast<size_t>(list.VtxBuffer.Size); ++i) {
        const ImVec2 p = list.VtxBuffer[static_cast<int>(i)].pos;
        // The share of the way from `a` to `b`, found by projecting the vertex onto the line. For
        // a = (0, 0) and b = (100, 0), a vertex at (25, 1.5) gives 0.25. The clamp holds vertices
        // that stick out past the ends to the end depths, and a line of no length takes `da`
        // instead of dividing by zero.
        const float t = length2 > 0.0f
                            ? std::clamp(glm::dot(Vec2(p.x, p.y) - a, d) / length2, 0.0f, 1.0f)
                            : 0.0f;
        z.push_back(da + (db - da) * t);
    }
}

// Pixels a metre measures at world point `p`, for sizing billboards with distance.
float pixels_per_metre(const FrameView& view, const Vec3& p) {
    // For a perspective projection, w is the distance ahead of the camera. With projection[1][1] =
    // 1.5, a screen 720 tall and w = 10, a metre measures 1.5 * 0.5 * 720 / 10 = 54 pixels. The
    // floor of 0.05 on w keeps the result finite.
    const glm::vec4 clip = view.projection * view.view * glm::vec4(p, 1.0f);
    return std::max(clip.w, 0.05f) > 0.0f
               ? view.projection[1][1] * 0.5f * view.drawable_size.y / std::max(clip.w, 0.05f)
               : 0.0f;
}

// Evenly spaced spokes from radius `inner` to `outer` around `c`. Angle 0 points up and, as screen
// y runs down, a growing angle turns clockwise; `turn` is in radians.
void star(ImDrawList& list, Vec2 c, float inner, float outer, int rays, float turn, ImU32 color,
          float thickness) {
    for (int i = 0; i < rays; ++i) {
        const float a = turn + 2.0f * k_pi * static_cast<float>(i) / static_cast<float>(rays);
        const Vec2 d(std::sin(a), -std::cos(a));
        list.AddLine(im(c + d * inner), im(c + d * outer), color, thickness);
    }
}

} // namespace

// Left-to-right text passes straight through and leaves the cache alone. Right-to-left text is
// shaped only when it differs from the last one, so a line that stays up for many frames is shaped
// once. The reference is either to the caller's string or to `drawn`, which the next different
// text overwrites.
const std::string& FeedbackOverlay::Shaped::get(const std::string& text, bool right_to_left) {
    if (!right_to_left) return text;
    if (text != source) {
        source = text;
        drawn = shape_arabic(text);
    }
    return drawn;
}

// On entry `z` must already hold one depth for each vertex in `list`; otherwise the first shape
// drawn here would also give its depth to the vertices before it. For the same reason each group
// of shapes is followed by its depth call before another group starts.
void FeedbackOverlay::draw_world(ImDrawList& list, std::vector<float>& z, const World& world,
                                 const FrameView& view) {
    const auto* board = world.system<FeedbackBoard>();
    if (!board || !view.has_camera) return;
    const double now = world.time_seconds();
    // The translation column of the inverse view matrix is the camera's position in the world.
    const Vec3 eye(glm::inverse(view.view)[3]);
    board->each([&](const FeedbackEvent& e) {
        const float age = static_cast<float>(now - e.time);
        if (age < 0.0f) return;
        Vec2 a, b;
        switch (e.kind) {
        case FeedbackKind::shot: {
            // Both ends must lie in front of the camera; a tracer with one end behind it is left
            // out whole rather than cut.
            if (age < k_tracer_seconds && project(view, e.at, a) && project(view, e.to, b)) {
                const float fade = 1.0f - age / static_cast<float>(k_tracer_seconds);
                // A wide yellow line with a thin white core on top. Both share their ends, so one
                // depth call serves the vertices of the two. At 0.03 s of 0.12 the fade is 0.75.
                list.AddLine(im(a), im(b), rgba(255, 235, 150, 0.9f * fade), 3.0f);
                list.AddLine(im(a), im(b), rgba(255, 255, 255, fade), 1.2f);
                set_line_depth(list, z, a, b, depth_of(view, eye, e.at, k_line_lift),
                               depth_of(view, eye, e.to, k_line_lift));
            }
            // Tested apart from the tracer, so the flash still shows when the shot's far end is
            // behind the camera.
            if (age < k_flash_seconds && project(view, e.at, a)) {
                // About 0.12 m across the radius, held to 4 to 14 pixels so that it stays visible
                // far off and modest close up: at 54 pixels a metre it is 6.5.
                const float r = std::clamp(0.12f * pixels_per_metre(view, e.at), 4.0f, 14.0f);
                list.AddCircleFilled(im(a), r * 1.6f, rgba(255, 170, 40, 0.45f), 20);
                list.AddCircleFilled(im(a), r, rgba(255, 240, 170, 0.95f), 20);
                // The turn comes from the event's time, so it holds still during one flash yet
                // differs between shots fired at different moments.
                star(list, a, r * 0.8f, r * 2.4f, 6, static_cast<float>(e.time) * 7.0f,
                     rgba(255, 220, 120, 0.9f), 2.5f);
                set_depth(list, z, depth_of(view, eye, e.at, k_flash_lift));
            }
            break;
        }
        case FeedbackKind::hit: {
            if (age >= k_hit_seconds) break;
            Vec3 at = e.at;
            // The flash follows the soldier while it exists; once the subject is gone it falls
            // back to the place stored in the event.
            if (const SceneObject* soldier = e.subject.get())
                at = soldier->position() + Vec3(0.0f, 1.2f, 0.0f);
            if (!project(view, at, a)) break;
            const float t = age / static_cast<float>(k_hit_seconds);
            const float r = std::clamp(0.5f * pixels_per_metre(view, at), 10.0f, 60.0f);
            // The red disc grows from 0.6 to 1.2 of `r` while the white ring runs ahead from 0.8
            // to 2.2, both fading to nothing at the end.
            list.AddCircleFilled(im(a), r * (0.6f + 0.6f * t), rgba(255, 60, 40, 0.7f * (1 - t)),
                                 24);
            list.AddCircle(im(a), r * (0.8f + 1.4f * t), rgba(255, 255, 255, 1.0f - t), 24, 3.0f);
            set_depth(list, z, depth_of(view, eye, at, k_hit_lift));
            break;
        }
        case FeedbackKind::punch: {
            if (age >= k_punch_seconds || !project(view, e.at, a)) break;
            const float t = age / static_cast<float>(k_punch_seconds);
            const float r = std::clamp(0.4f * pixels_per_metre(view, e.at), 8.0f, 50.0f);
            // The spokes fly outward as they fade: they span 0.3 to 0.9 of `r` at first and 0.9 to
            // 1.7 at the end.
            star(list, a, r * (0.3f + 0.6f * t), r * (0.9f + 0.8f * t), 8, 0.2f,
                 rgba(255, 255, 255, 1.0f - t), 3.0f);
            // This disc keeps its alpha and goes away by shrinking to radius zero.
            list.AddCircleFilled(im(a), r * 0.45f * (1.0f - t), rgba(255, 210, 90, 0.9f), 16);
            set_depth(list, z, depth_of(view, eye, e.at, k_mark_lift));
            break;
        }
        case FeedbackKind::pickup: {
            const Vec3 at = e.at + Vec3(0.0f, k_sparkle_height, 0.0f);
            if (age >= k_sparkle_seconds || !project(view, at, a)) break;
            const float t = age / static_cast<float>(k_sparkle_seconds);
            const float r = std::clamp(0.6f * pixels_per_metre(view, at), 12.0f, 70.0f);
            // Two stars turning against each other: this one clockwise as `t` grows, the smaller
            // white one the other way.
            star(list, a, r * 0.2f * (1 + t), r * (0.6f + 0.8f * t), 8, t * 2.0f,
                 rgba(255, 220, 60, 1.0f - t), 2.5f);
            star(list, a, r * 0.1f, r * (0.3f + 0.5f * t), 4, 0.4f - t,
                 rgba(255, 255, 255, 1.0f - t), 2.0f);
            set_depth(list, z, depth_of(view, eye, at, k_mark_lift));
            break;
        }
        case FeedbackKind::chase: {
            const SceneObject* soldier = e.subject.get();
            // Unlike a hit, this mark has no fallback place: it goes as soon as the soldier is
            // gone or inactive, even within its two seconds.
            if (age >= k_chase_seconds || !soldier || !soldier->active_in_hierarchy()) break;
            const Vec3 at = soldier->position() + Vec3(0.0f, k_head_height, 0.0f);
            if (!project(view, at, a)) break;
            // Full strength until the last quarter second, then a straight fade: at age 1.9 it is
            // 4 * 0.1 = 0.4.
            const float fade = std::min(1.0f, 4.0f * (static_cast<float>(k_chase_seconds) - age));
            // Grows from nothing over the first 0.12 s. It multiplies the radius after the clamp,
            // so the mark can start below the 9 pixel minimum.
            const float pop = std::min(1.0f, age / 0.12f);
            const float r = std::clamp(0.3f * pixels_per_metre(view, at), 9.0f, 26.0f) * pop;
            // Bobs by up to 4 pixels, upward first because screen y runs down. Only the drawn
            // place moves; the depth is still taken from `at`.
            a.y -= 4.0f * std::sin(age * 9.0f);
            list.AddCircleFilled(im(a), r, rgba(225, 35, 30, fade), 20);
            list.AddCircle(im(a), r, rgba(255, 255, 255, fade), 20, 2.0f);
            // With the dot below it this makes an exclamation mark in proportion to the disc. For
            // r = 20 the bar is 5.2 wide and runs from 12 above the centre to 4 below, and the dot
            // sits 9 below with radius 3.
            list.AddRectFilled(im(a + Vec2(-0.13f, -0.6f) * r), im(a + Vec2(0.13f, 0.2f) * r),
                               rgba(255, 255, 255, fade));
            list.AddCircleFilled(im(a + Vec2(0.0f, 0.45f) * r), 0.15f * r,
                                 rgba(255, 255, 255, fade), 10);
            set_depth(list, z, depth_of(view, eye, at, k_mark_lift));
            break;
        }
        case FeedbackKind::hurt:
            break; // drawn at the screen's edges
        }
    });
}

// The draw methods only ever set the shown flags, so without this reset something drawn once would
// count as shown in later frames too.
void FeedbackOverlay::begin_frame() {
    placement_ = {};
}

void FeedbackOverlay::draw_health_bar(ImDrawList& list, const World& world, const FrameView& view,
                                      const UiDrawItem& anchor, Vec2 ui_to_pixels) {
    const auto* board = world.system<FeedbackBoard>();
    if (!board) return;
    const Vec2 size = view.drawable_size;
    const float k = ui_scale(size, k_reference_h);

    // The health bar, under the heart's label.
    if (board->health() >= 0.0f) {
        // The UI's y runs up from the bottom of the screen, so it is flipped here: `lo` is the
        // label's lower left corner on screen, and lo.y is larger than hi.y.
        const Vec2 lo(anchor.rect.min.x * ui_to_pixels.x,
                      size.y - anchor.rect.min.y * ui_to_pixels.y);
        const Vec2 hi(anchor.rect.max.x * ui_to_pixels.x,
                      size.y - anchor.rect.max.y * ui_to_pixels.y);
        // Never wider than the label itself, and at most 130 scaled pixels.
        const float w = std::min(hi.x - lo.x, 130.0f * k), h = 9.0f * k;
        // From where the number starts: the label's right end when it reads from the right.
        const bool from_right = static_cast<int>(anchor.alignment) % 3 == 2;
        const float x = from_right ? hi.x - w : lo.x;
        const Vec2 a(x, lo.y - 2.0f * k), b(x + w, lo.y - 2.0f * k + h);
        const float f = board->health();
        // The limits are strict: exactly 0.5 is already yellow and exactly 0.25 already red.
        const ImU32 fill = f > 0.5f    ? rgba(70, 200, 80, 1.0f)
                           : f > 0.25f ? rgba(235, 190, 40, 1.0f)
                                       : rgba(230, 50, 40, 1.0f);
        list.AddRectFilled(im(a), im(b), rgba(15, 15, 15, 0.75f), 3.0f * k);
        // At zero health the frame stays but nothing is filled. A bar 130 wide at health 0.4 is
        // filled for 52.
        if (f > 0.0f) list.AddRectFilled(im(a), ImVec2(a.x + w * f, b.y), fill, 3.0f * k);
        list.AddRect(im(a), im(b), rgba(255, 255, 255, 0.8f), 3.0f * k, 0, 1.5f);
        placement_.health_bar_shown = true;
        placement_.health_bar_left = a.x;
        placement_.health_bar_right = b.x;
    }
}

void FeedbackOverlay::draw_objective(ImDrawList& list, const World& world, const FrameView& view,
                                     ImFont& font) {
    const auto* board = world.system<FeedbackBoard>();
    if (!board) return;
    const Vec2 size = view.drawable_size;
    const float k = ui_scale(size, k_reference_h);

    // The objective line, and the arrow toward its target under it.
    const Objective& objective = board->objective();
    if (objective.shown && !objective.text.empty()) {
        const std::string& text = objective_.get(objective.text, objective.right_to_left);
        const float font_size = 22.0f * k;
        const ImVec2 t = font.CalcTextSizeA(font_size, FLT_MAX, 0.0f, text.c_str());
        // Just under the top panel, the arrow at the line's reading start.
        const Vec2 centre(size.x * 0.5f, 88.0f * k);
        const Vec2 pad(12.0f * k, 5.0f * k);
        const float r = 15.0f * k, gap = 10.0f * k;
        // Without a target or a camera there is no direction to show, and the text is then centred
        // alone.
        const bool arrow = objective.has_target && view.has_camera;
        // Text and arrow are centred as one block. With k = 1, a text 200 wide and a screen 1280
        // wide, the total is 240 and `left` is 520. Left to right, the arrow's centre is at 535
        // and the text starts at 560; right to left, the text starts at 520 and the arrow's centre
        // is at 745.
        const float total = t.x + (arrow ? 2.0f * r + gap : 0.0f);
        const float left = centre.x - total * 0.5f;
        // The backing has to hold the taller of the two, the text or the arrow's disc.
        const float half_h = std::max(t.y * 0.5f, arrow ? r : 0.0f);
        const Vec2 text_at(objective.right_to_left || !arrow ? left : left + 2.0f * r + gap,
                           centre.y - t.y * 0.5f);
        const ImU32 back = objective.to_base ? rgba(20, 70, 35, 0.8f) : rgba(18, 24, 32, 0.8f);
        list.AddRectFilled(ImVec2(left - pad.x, centre.y - half_h - pad.y),
                           ImVec2(left + total + pad.x, centre.y + half_h + pad.y), back, 8.0f * k);
        list.AddText(&font, font_size, im(text_at), rgba(255, 255, 255, 1.0f), text.c_str());
        placement_.objective_shown = true;
        if (arrow) {
            // Only rotated and moved into camera space, not projected, so a target behind the
            // camera still gets a direction.
            const glm::vec4 eye = view.view * glm::vec4(objective.target, 1.0f);
            // Camera space: +x right, +z ahead; the arrow points up for straight ahead.
            const float angle = std::atan2(eye.x, eye.z);
            const Vec2 c(objective.right_to_left ? left + total - r : left + r, centre.y);
            const ImU32 ink =
                objective.to_base ? rgba(60, 210, 90, 1.0f) : rgba(255, 215, 40, 1.0f);
            list.AddCircleFilled(im(c), r, rgba(18, 24, 32, 0.75f), 24);
            // Rotates an offset about the disc's centre. With y running down, a positive angle
            // turns clockwise: at 90 degrees the tip (0, -0.85r) moves to (0.85r, 0), pointing
            // right.
            auto turn = [&](Vec2 p) {
                const float s = std::sin(angle), co = std::cos(angle);
                return c + Vec2(co * p.x - s * p.y, s * p.x + co * p.y);
            };
            list.AddTriangleFilled(im(turn(Vec2(0, -0.85f * r))),
                                   im(turn(Vec2(0.6f * r, 0.6f * r))),
                                   im(turn(Vec2(-0.6f * r, 0.6f * r))), ink);
            list.AddCircle(im(c), r, rgba(255, 255, 255, 0.7f), 24, 1.5f);
            placement_.arrow_shown = true;
            placement_.arrow_centre = c;
            placement_.arrow_angle = angle;
        }
    }
}

void FeedbackOverlay::draw_hurt(ImDrawList& list, const World& world, const FrameView& view) {
    const auto* board = world.system<FeedbackBoard>();
    if (!board) return;
    const double now = world.time_seconds();
    const Vec2 size = view.drawable_size;

    // The player hurt: red closing in from the edges.
    if (const FeedbackEvent* hurt = board->latest(FeedbackKind::hurt)) {
        const float age = static_cast<float>(now - hurt->time);
        if (age >= 0.0f && age < k_hurt_seconds) {
            const float alpha = 0.6f * (1.0f - age / static_cast<float>(k_hurt_seconds));
            // Taken from the height for all four sides, so the side bands are as thick as the top
            // and bottom ones: 115 pixels on a screen 720 tall.
            const float band = 0.16f * size.y;
            // The clear end is the same red with zero alpha, so the gradient loses strength
            // without shifting its hue.
            const ImU32 red = rgba(200, 0, 0, alpha), clear = rgba(200, 0, 0, 0.0f);
            // ImGui takes the corner colours clockwise from the upper left; in each of the four
            // calls the red pair lies on the screen's outer edge.
            list.AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(size.x, band), red, red, clear,
                                         clear);
            list.AddRectFilledMultiColor(ImVec2(0, size.y - band), ImVec2(size.x, size.y), clear,
                                         clear, red, red);
            list.AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(band, size.y), red, clear, clear,
                                         red);
            list.AddRectFilledMultiColor(ImVec2(size.x - band, 0), ImVec2(size.x, size.y), clear,
                                         red, red, clear);
        }
    }
}

void FeedbackOverlay::draw_banner(ImDrawList& list, const World& world, const FrameView& view,
                                  ImFont& font) {
    const auto* board = world.system<FeedbackBoard>();
    if (!board) return;
    const double now = world.time_seconds();
    const Vec2 size = view.drawable_size;
    const float k = ui_scale(size, k_reference_h);

    // The banner across the middle.
    if (board->banner_up()) {
        const Banner& banner = board->banner();
        const std::string& text = banner_.get(banner.text, banner.right_to_left);
        const float age = static_cast<float>(now - banner.from);
        const float left = static_cast<float>(banner.until - now);
        // The weakest of the three wins, so a banner shorter than its rise and fade together never
        // reaches full strength. At age 0.06 with plenty of time left it is 0.4.
        const float alpha = std::min({1.0f, age / 0.15f, left / static_cast<float>(k_banner_fade)});
        // Starts a quarter too large and settles to normal size over 0.2 s. The text is measured
        // at the enlarged size, so it stays centred while it shrinks.
        const float pop = 1.0f + 0.25f * std::max(0.0f, 1.0f - age / 0.2f);
        const float font_size = 60.0f * k * pop;
        const ImVec2 t = font.CalcTextSizeA(font_size, FLT_MAX, 0.0f, text.c_str());
        const float y = size.y * 0.25f; // above the loading panel's title
        list.AddRectFilled(ImVec2(0, y - t.y * 0.5f - 18.0f * k),
                           ImVec2(size.x, y + t.y * 0.5f + 18.0f * k),
                           rgba(10, 40, 20, 0.75f * alpha));
        const ImVec2 at(size.x * 0.5f - t.x * 0.5f, y - t.y * 0.5f);
        // The shadow goes first, offset down and to the right, so that the coloured text covers
        // it.
        list.AddText(&font, font_size, ImVec2(at.x + 3 * k, at.y + 3 * k),
                     rgba(0, 0, 0, 0.6f * alpha), text.c_str());
        list.AddText(&font, font_size, at, rgba(255, 225, 70, alpha), text.c_str());
        placement_.banner_shown = true;
    }
}

} // namespace toni

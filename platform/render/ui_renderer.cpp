/*
 * Draws the game's UI, and the effects that lie in the world, through ImGui draw lists and its
 * OpenGL backend. The constructor bakes the fonts and runs one empty frame, which has to come
 * before draw_world_effects can use the atlas. Each call of draw opens an ImGui frame, sends the
 * minimap, the UI items and the feedback into a single background list, where later calls cover
 * earlier ones, and then renders it. Items arrive in UI units with +y up and are converted to
 * drawn pixels with +y down before images and text go their separate ways.
 */
#include "platform/render/ui_renderer.h"

#include "platform/core/feedback.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/debug_overlay.h"
#include "platform/render/feedback_overlay.h"
#include "platform/render/frame_view.h"
#include "platform/render/minimap.h"
#include "platform/render/text_layout.h"
#include "platform/render/ui_geometry.h"
#include "platform/render/world_effects.h"
#include "platform/ui/arabic_text.h"
#include "platform/ui/sprites.h"
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <vector>

namespace toni {

namespace {

constexpr const char* k_font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Two bakes of the font; text is drawn from the nearer one, scaled.
constexpr float k_small_bake = 30.0f; // pixels
constexpr float k_large_bake = 60.0f; // pixels
// At 42 pixels the large bake is scaled down to 0.7, where the small one would be scaled up to
// 1.4.
constexpr float k_large_from = 42.0f; // pixels: text this size and up uses the large bake
// Titles: plain ASCII this size and up comes from a third bake of ASCII alone, big enough not
// to blur when scaled up.
constexpr float k_title_bake = 100.0f; // pixels
constexpr float k_title_from = 72.0f;  // pixels
// First and last characters in pairs, ended by 0. ImGui keeps the pointer until the atlas is
// built, so the array must not be a local.
constexpr ImWchar k_ascii[] = {0x0020, 0x007E, 0};
// Latin, general punctuation, Arabic, and the Arabic presentation forms A and B. The sprites'
// glyphs are added to these.
constexpr ImWchar k_ranges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x0600, 0x06FF,
                                0xFB50, 0xFDFF, 0xFE70, 0xFEFF, 0};
// Tessellation of shapes cut by a radial fill.
constexpr int k_corner_steps = 8;
// Each piece spans 7.5 degrees, flat enough to pass for an arc.
constexpr int k_circle_pieces = 48;
constexpr float k_two_pi = 6.28318530718f;

ImVec2 im(Vec2 v) {
    return ImVec2(v.x, v.y);
}

// The conversion clamps each channel to 0..1, so a tinted colour that goes above 1 saturates
// instead of wrapping.
ImU32 to_u32(const Color& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, c.w));
}

// Turns the vertices from `first` on by `degrees` counter-clockwise on screen about `pivot`.
void rotate_vertices(ImDrawList& list, int first, ImVec2 pivot, float degrees) {
    const float c = std::cos(degrees * k_deg_to_rad), s = std::sin(degrees * k_deg_to_rad);
    for (int i = first; i < list.VtxBuffer.Size; ++i) {
        ImVec2& p = list.VtxBuffer[i].pos;
        const float dx = p.x - pivot.x, dy = p.y - pivot.y;
        // Pixels run downwards, so the signs differ from the usual rotation: at 90 degrees a point
        // 10 to the right of the pivot lands 10 above it.
        p = ImVec2(pivot.x + c * dx + s * dy, pivot.y - s * dx + c * dy);
    }
}

} // namespace

// Everything the renderer keeps between frames, plus the values of the frame being drawn. The
// drawing methods read `list`, `ui_to_pixels` and `height`, which draw() sets first, so they must
// not be called from outside it.
struct UiRenderer::State {
    ImGuiContext* context = nullptr;
    ImFont* small_font = nullptr;
    ImFont* large_font = nullptr;
    ImFont* title_font = nullptr;
    ImVector<ImWchar> ranges; // must outlive the atlas build
    const SpriteCatalog& sprites = SpriteCatalog::shared();
    const Sprite plain{}; // for a sprite name the catalogue lacks

    std::vector<UiDrawItem> items;
    ShapedTextCache right_to_left;
    // A line of the text being drawn. The pointers reach into the item's own text or into a cached
    // layout, so they are good only until draw_text returns.
    struct Line {
        const char* begin;
        const char* end;
        float width; // pixels
    };
    std::vector<Line> lines;
    Minimap minimap;
    FeedbackOverlay feedback;
    // The world's effects: drawn into a list of their own, with a depth a vertex.
    std::unique_ptr<ImDrawList> effects;
    std::vector<float> effect_depths;
    std::unique_ptr<WorldEffectsPass> effects_pass;
    DebugOverlay overlay;
    bool overlay_on = false;

    // This frame: the draw list and the map from UI screen pixels (+y up) to drawn pixels.
    ImDrawList* list = nullptr;
    // The axes scale separately: a 960x540 UI screen on a 1920x1080 drawable gives 2 for both, but
    // another aspect gives two different factors.
    Vec2 ui_to_pixels{1.0f};
    float height = 0.0f;

    // The measure the Arabic layout uses, at the font and size being laid out.
    const ImFont* measure_font = nullptr;
    float measure_size = 0.0f;
    // Reads measure_font and measure_size at the time of the call, so both must be set before a
    // layout is requested. It captures `this`, so a State must stay at one address, as it does
    // behind the unique_ptr.
    MeasureText measure = [this](std::string_view s) {
        return measure_font
            ->CalcTextSizeA(measure_size, FLT_MAX, 0.0f, s.data(), s.data() + s.size())
            .x;
    };

    ImFont* font_for(float size) const { return size >= k_large_from ? large_font : small_font; }
    // The title bake holds ASCII only, so one other character sends the whole text to the large
    // bake. A newline lies below 0x20 and does the same, as does any byte of a multi-byte UTF-8
    // character, whether char is signed or not.
    ImFont* font_for(float size, std::string_view text) const {
        if (size >= k_title_from &&
            std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
            return title_font;
        return font_for(size);
    }
    // Flips the vertical axis: with a height of 500 and a scale of 0.5, a UI y of 200 becomes 500
    // - 100 = 400 pixels from the top.
    Vec2 to_pixels(Vec2 ui) const {
        return Vec2(ui.x * ui_to_pixels.x, height - ui.y * ui_to_pixels.y);
    }

    void draw_item(const UiDrawItem& item);
    void draw_image(const UiDrawItem& item, Vec2 top_left, Vec2 size);
    void draw_whole_shape(const Sprite& s, const Color& tint, Vec2 a, Vec2 b);
    void draw_cut_shape(const Sprite& s, const Color& tint, const FillRegions& fill, Vec2 a,
                        Vec2 size);
    void draw_glyph(const Sprite& s, const Color& tint, Vec2 a, Vec2 b);
    void draw_text(const UiDrawItem& item, Vec2 a, Vec2 b);
    void wrap_left_to_right(const ImFont& font, float size, std::string_view text, float width);
};

UiRenderer::UiRenderer() : state_(std::make_unique<State>()) {
    State& s = *state_;
    IMGUI_CHECKVERSION();
    s.context = ImGui::CreateContext();
    ImGui::SetCurrentContext(s.context);
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;

    // Only glyphs in the ranges get baked, so the symbols the sprites use are added to the fixed
    // ranges; without this they would draw as the fallback glyph.
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(k_ranges);
    for (const std::string& name : s.sprites.names())
        builder.AddText(s.sprites.find(name)->glyph.c_str());
    builder.BuildRanges(&s.ranges);
    // ImGui asserts on a font file it cannot open, so the file is looked for first.
    if (std::filesystem::exists(k_font_file)) {
        ImFontConfig small;
        small.OversampleH = 2;
        s.small_font =
            io.Fonts->AddFontFromFileTTF(k_font_file, k_small_bake, &small, s.ranges.Data);
        ImFontConfig large;
        large.OversampleH = 1;
        s.large_font =
            io.Fonts->AddFontFromFileTTF(k_font_file, k_large_bake, &large, s.ranges.Data);
        // Shares the large bake's settings: without horizontal oversampling, big glyphs take less
        // room in the atlas.
        s.title_font = io.Fonts->AddFontFromFileTTF(k_font_file, k_title_bake, &large, k_ascii);
    } else {
        log_error(std::string("UI font ") + k_font_file +
                  " is missing (package fonts-dejavu-core): Arabic and symbols will not show");
        // All three pointers are set here too, so font_for has a font to return on either path.
        s.small_font = s.large_font = s.title_font = io.Fonts->AddFontDefault();
    }
#ifdef __EMSCRIPTEN__
    // The shader version has to match the context: WebGL 2 takes GLSL ES 3.00, the desktop core
    // profile GLSL 3.30.
    ImGui_ImplOpenGL3_Init("#version 300 es");
#else
    ImGui_ImplOpenGL3_Init("#version 330 core");
#endif
    // One empty frame, so that the font texture and the shapes' shared data (the white texel,
    // the line texels) are there for the world's effects, which are drawn before the UI's frame.
    io.DisplaySize = ImVec2(1.0f, 1.0f);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    // Ends the frame without rendering it, as only the setup done by the two NewFrame calls is
    // wanted.
    ImGui::EndFrame();
    // Uses the context's shared data, so it can be made only after the context and the fonts
    // exist.
    s.effects = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
    s.effects_pass = std::make_unique<WorldEffectsPass>();
}

// The backend keeps its data in the current context, so the context is made current and the
// backend shut down before it is destroyed.
UiRenderer::~UiRenderer() {
    ImGui::SetCurrentContext(state_->context);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(state_->context);
}

void UiRenderer::toggle_debug_overlay() {
    state_->overlay_on = !state_->overlay_on;
}

bool UiRenderer::debug_overlay() const {
    return state_->overlay_on;
}

const FeedbackPlacement& UiRenderer::feedback() const {
    return state_->feedback.placement();
}

// Records the effects into their own list and hands it to the effects pass with a depth for each
// vertex. No ImGui frame is opened, so the list is reset and given its clip rectangle and texture
// by hand on each call.
void UiRenderer::draw_world_effects(const World& world, const FrameView& view) {
    State& s = *state_;
    ImGui::SetCurrentContext(s.context);
    // At least one pixel each way, so that a minimized window does not lead to an empty target or
    // a division by zero.
    const Vec2 drawable = glm::max(view.drawable_size, Vec2(1.0f));
    ImDrawList& list = *s.effects;
    list._ResetForNewFrame();
    list.PushClipRect(ImVec2(0, 0), im(drawable));
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    s.effect_depths.clear();
    s.feedback.draw_world(list, s.effect_depths, world, view);
    // The OpenGL backend stores the name of its font texture in TexID, so the cast gets back the
    // GL name.
    const auto atlas = static_cast<GLuint>(reinterpret_cast<intptr_t>(ImGui::GetIO().Fonts->TexID));
    s.effects_pass->draw(list, s.effect_depths, drawable, atlas);
}

void UiRenderer::draw(World& world, const FrameView& view) {
    State& s = *state_;
    ImGui::SetCurrentContext(s.context);
    const Vec2 drawable = glm::max(view.drawable_size, Vec2(1.0f));
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = im(drawable);
    // ImGui expects a positive time step, so a frame without one counts as a sixtieth of a second.
    io.DeltaTime = view.real_dt > 0.0 ? static_cast<float>(view.real_dt) : 1.0f / 60.0f;
    s.overlay.add_frame(view.real_dt);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    // The background list lies behind any ImGui window, and it draws in the order of the calls
    // below.
    s.list = ImGui::GetBackgroundDrawList();
    s.height = drawable.y;

    const UiSystem* ui = world.system<UiSystem>();
    // Comes before the UI items so that they cover the map.
    if (s.minimap.gather(world)) s.minimap.draw(*s.list, drawable, ui && ui->right_to_left());
    if (ui) {
        s.ui_to_pixels = drawable / glm::max(ui->screen_size(), Vec2(1.0f));
        ui->collect_draw_list(s.items);
        const FeedbackBoard* board = world.system<FeedbackBoard>();
        // Serves only to recognize the item that belongs to this object; without a board or an
        // anchor no item matches.
        const SceneObject* hud_anchor = board ? board->health_anchor().get() : nullptr;
        s.feedback.begin_frame();
        // What lies over the game goes under the first modal panel's backdrop, dimmed with the
        // game behind the panel.
        bool objective_drawn = false, hurt_drawn = false;
        // The two flags make sure that the objective and the hurt effect are drawn at most once a
        // frame, whichever item triggers them.
        for (const UiDrawItem& item : s.items) {
            // Checked before the item itself is drawn, so that the backdrop lands on top of both
            // effects. Later backdrops find hurt_drawn set and are drawn like other images.
            if (!hurt_drawn && item.kind == UiDrawItem::Kind::image &&
                item.sprite == k_modal_backdrop_sprite) {
                if (!objective_drawn)
                    s.feedback.draw_objective(*s.list, world, view, *s.small_font);
                s.feedback.draw_hurt(*s.list, world, view);
                objective_drawn = hurt_drawn = true;
            }
            s.draw_item(item);
            // The bar is placed from the anchor's text item, so it follows that item at once and
            // is covered by the items after it.
            if (hud_anchor && item.object == hud_anchor && item.kind == UiDrawItem::Kind::text) {
                s.feedback.draw_health_bar(*s.list, world, view, item, s.ui_to_pixels);
                if (!objective_drawn)
                    s.feedback.draw_objective(*s.list, world, view, *s.small_font);
                objective_drawn = true;
            }
        }
        // No modal backdrop came up, so the hurt effect goes over the whole UI.
        if (!hurt_drawn) s.feedback.draw_hurt(*s.list, world, view);
        s.feedback.draw_banner(*s.list, world, view, *s.small_font);
    }
    if (s.overlay_on) s.overlay.draw(*s.list, world, view);

    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Counts this frame for the cache. It comes after the items have been drawn, so the layouts
    // used now are marked as recent before old ones are dropped.
    s.right_to_left.end_frame();
}

void UiRenderer::State::draw_item(const UiDrawItem& item) {
    // UI rectangles have +y up, so the top-left pixel comes from the least x and the greatest y.
    const Vec2 a = to_pixels(Vec2(item.rect.min.x, item.rect.max.y));
    const Vec2 b = to_pixels(Vec2(item.rect.max.x, item.rect.min.y));
    // Skips empty and inverted boxes, and NaN too, since a comparison with NaN is false.
    if (!(b.x > a.x && b.y > a.y)) return;
    // Marks where the item's vertices begin, so that the rotation below turns them and leaves
    // earlier items alone.
    const int first = list->VtxBuffer.Size;
    if (item.kind == UiDrawItem::Kind::image)
        draw_image(item, a, b - a);
    else
        draw_text(item, a, b);
    if (item.rect.rotation != 0.0f)
        rotate_vertices(*list, first, im(to_pixels(item.rect.pivot)), item.rect.rotation);
}

// ---- images

void UiRenderer::State::draw_image(const UiDrawItem& item, Vec2 a, Vec2 size) {
    // A name the catalogue lacks still draws, as the default sprite.
    const Sprite* found = sprites.find(item.sprite);
    const Sprite& s = found ? *found : plain;
    const FillRegions fill = fill_regions(item.fill_method, item.fill_origin, item.fill_clockwise,
                                          item.fill_amount, size);
    if (!fill.whole && fill.count == 0) return;
    const Vec2 b = a + size;
    // A clip rectangle is cheaper than cutting the shape and keeps its smooth edges, but it stays
    // parallel to the screen. A rotated item has its vertices turned after drawing, which would
    // not turn the clip, so it takes the cutting path instead.
    const bool box_fill =
        item.fill_method == FillMethod::horizontal || item.fill_method == FillMethod::vertical;
    if (fill.whole) {
        draw_whole_shape(s, item.color, a, b);
        draw_glyph(s, item.color, a, b);
    } else if (box_fill && item.rect.rotation == 0.0f) {
        // The kept part of the box, as a clip rectangle (the glyph is cut with the shape).
        Polygon box, kept;
        rect_polygon(Vec2(0.0f), size, box);
        // Horizontal and vertical fills give exactly one region, so the first is the whole fill.
        clip_polygon(box, fill.regions[0], kept);
        if (kept.count == 0) return;
        Vec2 lo(FLT_MAX), hi(-FLT_MAX);
        for (int i = 0; i < kept.count; ++i) {
            lo = glm::min(lo, kept.points[i]);
            hi = glm::max(hi, kept.points[i]);
        }
        // Box coordinates run up from the bottom edge b.y: in a box 40 high, a quarter filled from
        // the bottom, the clip runs from b.y - 10 to b.y. The last argument intersects it with the
        // clip already in force.
        list->PushClipRect(ImVec2(a.x + lo.x, b.y - hi.y), ImVec2(a.x + hi.x, b.y - lo.y), true);
        draw_whole_shape(s, item.color, a, b);
        draw_glyph(s, item.color, a, b);
        list->PopClipRect();
    } else {
        // The shape is cut, but the glyph is drawn whole on top of it.
        draw_cut_shape(s, item.color, fill, a, size);
        draw_glyph(s, item.color, a, b);
    }
}

// Sprite measures are fractions of the box's shorter side. With a side of 80 and an outline width
// of 0.05 the line is 4 pixels; ImGui centres a stroke on its path, so the path is moved in by 2
// and the outline stays inside the box.
void UiRenderer::State::draw_whole_shape(const Sprite& s, const Color& tint, Vec2 a, Vec2 b) {
    const float side = std::min(b.x - a.x, b.y - a.y);
    const ImU32 fill = to_u32(s.color * tint), outline = to_u32(s.outline * tint);
    const float line = s.outline_width * side, half = 0.5f * line;
    const bool outlined = line > 0.0f && s.outline.w > 0.0f;
    const Vec2 c = 0.5f * (a + b);
    const float r = 0.5f * side;
    switch (s.shape) {
    case SpriteShape::rect:
        list->AddRectFilled(im(a), im(b), fill);
        if (outlined) list->AddRect(im(a + half), im(b - half), outline, 0.0f, 0, line);
        break;
    case SpriteShape::rounded: {
        // The outline's path runs half a line inside the edge, so its radius is smaller by the
        // same amount and both arcs share a centre.
        const float rounding = s.radius * side;
        list->AddRectFilled(im(a), im(b), fill, rounding);
        if (outlined)
            list->AddRect(im(a + half), im(b - half), outline, std::max(rounding - half, 0.0f), 0,
                          line);
        break;
    }
    case SpriteShape::circle:
        list->AddCircleFilled(im(c), r, fill);
        if (outlined) list->AddCircle(im(c), r - half, outline, 0, line);
        break;
    case SpriteShape::ring: {
        // The ring is one thick stroke: with a side of 80 and a thickness of 0.25, r is 40 and the
        // band 20, so a stroke at radius 30 covers 20 to 40. The two outlines follow its outer and
        // inner edges from within.
        const float band = s.thickness * side;
        list->AddCircle(im(c), r - 0.5f * band, fill, 0, band);
        if (outlined) {
            list->AddCircle(im(c), r - half, outline, 0, line);
            list->AddCircle(im(c), r - band + half, outline, 0, line);
        }
        break;
    }
    case SpriteShape::glyph:
        break;
    }
}

// Builds the shape from convex pieces in box coordinates, with +y up as the fill regions need, and
// turns them into pixels only after clipping.
void UiRenderer::State::draw_cut_shape(const Sprite& s, const Color& tint, const FillRegions& fill,
                                       Vec2 a, Vec2 size) {
    const float side = std::min(size.x, size.y);
    const float line = s.outline.w > 0.0f ? s.outline_width * side : 0.0f;
    const Vec2 c = 0.5f * size;
    const float r = 0.5f * side;
    const float bottom = a.y + size.y;
    ImVec2 points[k_max_polygon_points];
    Polygon clipped;
    // Each convex piece of the shape, cut by each convex part of the fill. Anti-aliased edges
    // would show the seams between pieces.
    auto emit = [&](const Polygon& piece, ImU32 colour) {
        for (int k = 0; k < fill.count; ++k) {
            clip_polygon(piece, fill.regions[k], clipped);
            if (clipped.count < 3) continue;
            for (int i = 0; i < clipped.count; ++i)
                points[i] = ImVec2(a.x + clipped.points[i].x, bottom - clipped.points[i].y);
            list->AddConvexPolyFilled(points, clipped.count, colour);
        }
    };
    // A ring is not convex, so it goes out as flat band pieces; an inner radius of 0 turns them
    // into the triangles of a disc.
    auto emit_band = [&](float inner, float outer, ImU32 colour) {
        Polygon piece;
        for (int i = 0; i < k_circle_pieces; ++i) {
            band_polygon(c, inner, outer, k_two_pi * i / k_circle_pieces,
                         k_two_pi * (i + 1) / k_circle_pieces, piece);
            emit(piece, colour);
        }
    };
    // The list is shared with everything else drawn this frame, so its flags are put back at the
    // end.
    const ImDrawListFlags flags = list->Flags;
    list->Flags &= ~ImDrawListFlags_AntiAliasedFill;
    const ImU32 colour = to_u32(s.color * tint), outline = to_u32(s.outline * tint);
    switch (s.shape) {
    case SpriteShape::rect:
    case SpriteShape::rounded: {
        const float radius = s.shape == SpriteShape::rounded ? s.radius * side : 0.0f;
        Polygon outer;
        rounded_rect_polygon(Vec2(0.0f), size, radius, k_corner_steps, outer);
        emit(outer, colour);
        if (line > 0.0f) {
            Polygon inner, quad;
            // Inset by the line with the radius reduced to match: a radius of 12 and a line of 4
            // give an inner radius of 8 about the same corner centres.
            rounded_rect_polygon(Vec2(line), size - line, std::max(radius - line, 0.0f),
                                 k_corner_steps, inner);
            // Both outlines use the same number of steps, so equal indices face each other, and
            // each pair of neighbours closes one quad of the frame.
            for (int i = 0; i < outer.count; ++i) {
                const int j = (i + 1) % outer.count;
                quad.count = 0;
                quad.add(outer.points[i]);
                quad.add(outer.points[j]);
                quad.add(inner.points[j]);
                quad.add(inner.points[i]);
                emit(quad, outline);
            }
        }
        break;
    }
    case SpriteShape::circle:
        emit_band(0.0f, r, colour);
        if (line > 0.0f) emit_band(r - line, r, outline);
        break;
    case SpriteShape::ring:
        emit_band(r - s.thickness * side, r, colour);
        break;
    case SpriteShape::glyph:
        break;
    }
    list->Flags = flags;
}

void UiRenderer::State::draw_glyph(const Sprite& s, const Color& tint, Vec2 a, Vec2 b) {
    if (s.glyph.empty()) return;
    const float size = s.glyph_scale * std::min(b.x - a.x, b.y - a.y);
    const ImFont* font = font_for(size);
    const char* begin = s.glyph.data();
    const char* end = begin + s.glyph.size();
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end);
    // Centres the glyph by its measured extent, since a glyph's width differs from its font size.
    const Vec2 at = 0.5f * (a + b) - 0.5f * Vec2(extent.x, extent.y);
    list->AddText(font, size, im(at), to_u32(s.glyph_color * tint), begin, end);
}

// ---- text

void UiRenderer::State::draw_text(const UiDrawItem& item, Vec2 a, Vec2 b) {
    if (item.text.empty()) return;
    // Only the vertical scale counts, so a stretched screen changes the wrapping width but not the
    // letters' proportions.
    const float size = item.font_size * ui_to_pixels.y;
    if (!(size > 0.0f)) return;
    const ImFont* font = font_for(size, item.text);
    const float width = b.x - a.x;
    lines.clear();
    if (item.right_to_left) {
        // Visual order cannot be wrapped: lay the lines out from the reading-order source.
        const ArabicText* arabic = item.object ? item.object->get_component<ArabicText>() : nullptr;
        // Must be set before the cache is asked, because a miss measures with them.
        measure_font = font;
        measure_size = size;
        // The item's own source comes first, then that of the object's Arabic component; with
        // neither, the cache splits the label at its newlines.
        const std::string_view source = !item.source.empty() ? item.source
                                        : arabic ? std::string_view(arabic->source_text())
                                                 : std::string_view();
        // The lines below point into this layout, and the next lookup could move it, so they are
        // drawn before the method returns.
        const ShapedTextCache::Layout& layout =
            right_to_left.get(item.text, source, width, size, measure);
        for (const ShapedTextCache::Line& l : layout.lines)
            lines.push_back({layout.text.data() + l.begin, layout.text.data() + l.end, l.width});
    } else {
        wrap_left_to_right(*font, size, item.text, width);
    }

    const int align = static_cast<int>(item.alignment);
    // Alignments count row by row: a value of 5 is row 1, column 2, the middle right.
    const int row = align / 3, column = align % 3; // upper, middle, lower; left, centre, right
    const float block = size * static_cast<float>(lines.size());
    // Lines are one font size apart: three of 20 pixels in a box from 100 to 200 make a block of
    // 60, which starts at 120 when centred.
    float y = row == 0 ? a.y : row == 1 ? 0.5f * (a.y + b.y - block) : b.y - block;
    const ImU32 colour = to_u32(item.color);
    for (const Line& line : lines) {
        const float x = column == 0   ? a.x
                        : column == 1 ? 0.5f * (a.x + b.x - line.width)
                                      : b.x - line.width;
        // An empty line draws nothing but still takes its height. Rounding down to whole pixels
        // keeps the glyphs from blurring.
        if (line.end > line.begin)
            list->AddText(font, size, ImVec2(std::floor(x), std::floor(y)), colour, line.begin,
                          line.end);
        y += size;
    }
}

// Appends the wrapped lines to `lines`, so the list has to be cleared beforehand.
void UiRenderer::State::wrap_left_to_right(const ImFont& font, float size, std::string_view text,
                                           float width) {
    // ImGui wants the scale relative to the bake: 45-pixel text from the 60-pixel bake gives 0.75.
    const float scale = size / font.FontSize;
    const char* s = text.data();
    const char* const end = s + text.size();
    for (;;) {
        const char* paragraph_end = std::find(s, end, '\n');
        // Runs at least once, so that an empty paragraph still yields an empty line.
        do {
            const char* line_end = font.CalcWordWrapPositionA(scale, s, paragraph_end, width);
            if (line_end == s && s < paragraph_end) {
                // A word wider than the line: at least one whole character goes on it.
                ++line_end;
                while (line_end < paragraph_end && (*line_end & 0xC0) == 0x80) ++line_end;
            }
            // Spaces at the break would count in the width and shift centred and right-aligned
            // lines.
            const char* trimmed = line_end;
            while (trimmed > s && trimmed[-1] == ' ') --trimmed;
            lines.push_back({s, trimmed, font.CalcTextSizeA(size, FLT_MAX, 0.0f, s, trimmed).x});
            s = line_end;
            while (s < paragraph_end && *s == ' ') ++s;
        } while (s < paragraph_end);
        // Tested after the paragraph is laid out, so a text ending in a newline gets one more,
        // empty line.
        if (paragraph_end == end) break;
        s = paragraph_end + 1;
    }
}

} // namespace toni

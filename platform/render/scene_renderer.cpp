/*
 * Draws the world's scene into a framebuffer with OpenGL. The constructor builds the meshes, the
 * day and night programs and the shadow map. draw() then runs once a frame: it reads the camera,
 * gathers and uploads the instances, draws depth from the light into the shadow map, then draws
 * characters, props, buildings and ground lit through it, with the sky last. The passes share the
 * uploaded buffers and hand GL state on to one another, so their order matters: a program must be
 * in use before its uniforms are set, and depth writes must be on before a clear. Without a camera
 * the target is only cleared.
 */
#include "platform/render/scene_renderer.h"

#include "platform/core/camera.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/model_library.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>

namespace toni {

namespace {

// The map covers 90 m a side, so a texel is about 4.4 cm of the area it looks at. A larger radius
// without more texels makes the shadows' edges coarser.
constexpr GLsizei k_shadow_size = 2048;    // texels a side
// Half the side of the map's square. Points outside it are lit as if nothing shaded them, since
// the lit program skips the lookup there.
constexpr float k_shadow_radius = 45.0f;   // metres around the camera's target
// Puts the map's centre ahead of the eye, so that less of its area is spent on what lies behind
// the camera.
constexpr float k_target_distance = 14.0f; // metres ahead of the camera

// Colours are authored as they look on screen (sRGB); light adds up in linear terms, and a
// filmic curve (a fit of ACES's) brings the sum back to the screen, rolling bright light off
// instead of clipping it, before the encode. Both ways the sRGB curve is taken as a gamma of 2:
// a square and a square root, which cost a pixel far less than the exact curve's powers.
constexpr const char* k_color_space = R"(
uniform float u_exposure;
vec3 to_linear(vec3 c) { return c * c; }
vec3 to_screen(vec3 c) {
    c *= u_exposure;
    c = clamp(c * (2.51 * c + 0.03) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
    return sqrt(c);
}
)";

// What both vertex programs hand the lit and the depth programs.
constexpr const char* k_vertex_outputs = R"(
uniform mat4 u_view_projection;
uniform mat4 u_light_view_projection;
out vec3 v_normal;
out vec4 v_color;
out vec4 v_light_position;
out vec3 v_world;
out float v_surface;
out vec4 v_pattern;
out float v_glow;
)";

// Shared by the lit and the depth pass: the model matrix comes with each instance. A vertex's
// own colour shows unless its alpha asks for the copy's.
constexpr const char* k_instanced_vertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_model0;
layout(location = 3) in vec4 a_model1;
layout(location = 4) in vec4 a_model2;
layout(location = 5) in vec4 a_model3;
layout(location = 6) in vec4 a_color;
layout(location = 7) in vec4 a_vertex_color;
layout(location = 8) in float a_surface;
// A patterned surface's own coordinates in metres: on a wall, along it, above its foot, its
// width and height; on a roof, from its middle and its half sizes; on a road, along it, across
// it and its half width.
void pattern(vec3 size) {
    vec3 local = a_position * size;
    v_surface = a_surface;
    v_pattern = vec4(0.0);
    if (a_surface > 0.5 && a_surface < 1.5) {
        if (a_normal.y > 0.5) {
            v_surface = 3.0;
            v_pattern = vec4(local.xz, size.xz * 0.5);
        } else {
            bool across_x = abs(a_normal.x) > 0.5;
            v_pattern = vec4(across_x ? local.z : local.x, local.y + size.y * 0.5,
                             across_x ? size.z : size.x, size.y);
        }
    } else if (a_surface > 1.5) {
        bool along_x = size.x > size.z;
        v_pattern = vec4(along_x ? local.x : local.z, along_x ? local.z : local.x,
                         (along_x ? size.z : size.x) * 0.5, 0.0);
    }
}
void main() {
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    vec4 world = model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = mat3(model) * a_normal;
    // Alpha below 0: a lamp's own colour, which glows at night.
    v_color = vec4(to_linear(mix(a_vertex_color.rgb, a_color.rgb, max(a_vertex_color.a, 0.0))), 1.0);
    v_glow = step(a_vertex_color.a, -0.5);
    pattern(vec3(length(a_model0.xyz), length(a_model1.xyz), length(a_model2.xyz)));
    v_light_position = u_light_view_projection * world;
    gl_Position = u_view_projection * world;
}
)";

// The characters: each vertex follows one joint, whose skinning rows (and the copy's palette)
// are texels of the copy's row in u_figures. A material the copy does not wear collapses.
constexpr const char* k_skinned_vertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in float a_joint;
layout(location = 3) in float a_material;
uniform highp sampler2D u_figures;
uniform int u_joint_rows;
uniform int u_first_row;
void main() {
    int joint = int(a_joint + 0.5) * 3;
    int row = u_first_row + gl_InstanceID;
    vec4 r0 = texelFetch(u_figures, ivec2(joint, row), 0);
    vec4 r1 = texelFetch(u_figures, ivec2(joint + 1, row), 0);
    vec4 r2 = texelFetch(u_figures, ivec2(joint + 2, row), 0);
    vec4 color = texelFetch(u_figures, ivec2(u_joint_rows + int(a_material + 0.5), row), 0);
    vec4 p = vec4(a_position, 1.0);
    vec3 world = vec3(dot(r0, p), dot(r1, p), dot(r2, p));
    v_world = world;
    v_normal = vec3(dot(r0.xyz, a_normal), dot(r1.xyz, a_normal), dot(r2.xyz, a_normal));
    v_color = vec4(to_linear(color.rgb), color.a); // alpha below 1: faded
    v_surface = 0.0;
    v_pattern = vec4(0.0);
    v_glow = 0.0;
    v_light_position = u_light_view_projection * vec4(world, 1.0);
    gl_Position = color.a > 0.0 ? u_view_projection * vec4(world, 1.0) : vec4(0.0, 0.0, -2.0, 1.0);
}
)";

// Lit and fogged; with PATTERNED defined, the surface patterns too (walls, roads, roofs), which
// only the boxes need.
constexpr const char* k_lit_fragment = R"(
in vec3 v_normal;
in vec4 v_color;
in vec4 v_light_position;
in vec3 v_world;
in float v_surface;
in vec4 v_pattern;
in float v_glow;
uniform highp sampler2DShadow u_shadow;
uniform vec2 u_shadow_texel;
#ifdef NIGHT
uniform int u_lamp_count;
uniform vec3 u_lamps[8];
#endif
uniform vec3 u_to_light;
uniform vec3 u_light_color;
uniform vec3 u_sky_color;
uniform vec3 u_ground_color;
uniform vec3 u_fog_color;
uniform vec3 u_eye;
uniform float u_fog_distance;
uniform float u_night;
out vec4 o_color;
#ifdef PATTERNED
// A building's wall: a window on each floor every few metres, shop fronts and a door on the
// ground floor, ledges between floors, a parapet on top; some windows lit at night. Masks, not
// branches: cheap on any GPU.
vec3 wall(vec3 base, out vec3 glow) {
    float u = v_pattern.x, h = v_pattern.y, width = v_pattern.z;
    vec2 g = vec2(mod(u + width * 0.5, 2.5), mod(h, 3.0));
    vec2 cell = floor(vec2(u + width * 0.5, h) / vec2(2.5, 3.0));
    float upper = step(3.0, h) * step(h, v_pattern.w - 0.5);
    float ground = 1.0 - step(3.0, h);
    float inner = step(abs(u), width * 0.5 - 0.6);
    float window = upper * inner * step(0.6, g.x) * step(g.x, 1.9) * step(0.8, g.y) *
                   step(g.y, 2.3);
    float shop = ground * inner * step(0.3, g.x) * step(g.x, 2.2) * step(0.5, h) * step(h, 2.4);
    float door = ground * step(abs(u), 0.7) * step(h, 2.3);
    float band = ground * step(2.55, h) * step(h, 2.95);
    float ledge = upper * step(g.y, 0.14);
    float lit = fract((cell.x * 0.618 + cell.y * 0.382 + width * 0.13) * 7.0);
    glow = u_night * (window * step(0.45, lit) + shop) * to_linear(vec3(0.9, 0.72, 0.45));
    vec3 glass = to_linear(vec3(0.14, 0.18, 0.25) + 0.06 * lit);
    vec3 c = base * (1.0 - 0.15 * ground - 0.2 * ledge - 0.3 * band - 0.1 * (1.0 - upper - ground));
    c = mix(c, glass, clamp(window + shop, 0.0, 1.0));
    return mix(c, to_linear(vec3(0.3, 0.19, 0.11)), door);
}
// Asphalt with a dashed centre line and solid edge lines.
vec3 road(vec3 base) {
    float c = abs(v_pattern.y);
    float centre = step(c, 0.09) * step(mod(v_pattern.x, 6.0), 3.0);
    float edge = step(abs(c - (v_pattern.z - 0.5)), 0.07);
    return mix(base, to_linear(vec3(0.85, 0.85, 0.78)), max(centre, edge));
}
#endif
void main() {
    // Faded (alpha below 1): every other pixel is left out, so what is behind shows through
    // without sorting.
    if (v_color.a < 0.99 && mod(floor(gl_FragCoord.x) + floor(gl_FragCoord.y), 2.0) < 1.0)
        discard;
    vec3 n = normalize(v_normal);
    vec3 p = v_light_position.xyz / v_light_position.w * 0.5 + 0.5;
    float lit = 1.0;
    // Two filtered taps across a texel's diagonal: a soft edge over about three texels.
    if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) {
        float z = p.z - 0.0015;
        lit = 0.5 * (texture(u_shadow, vec3(p.xy - u_shadow_texel, z)) +
                     texture(u_shadow, vec3(p.xy + u_shadow_texel, z)));
    }
    vec3 base = v_color.rgb;
    vec3 glow = vec3(0.0);
#ifdef PATTERNED
    if (v_surface > 0.5) {
        if (v_surface < 1.5) {
            base = wall(base, glow);
        } else if (v_surface < 2.5) {
            base = road(base);
        } else { // a roof, darker inside its parapet
            vec2 edge = v_pattern.zw - abs(v_pattern.xy);
            base *= min(edge.x, edge.y) < 0.35 ? 0.95 : 0.55;
        }
    }
#endif
    float sun = max(dot(n, u_to_light), 0.0) * lit;
    vec3 ambient = mix(u_ground_color, u_sky_color, n.y * 0.5 + 0.5);
    // At night the street lamps nearest the view light the ground and walls under them, and
    // lamps and car lights shine in their own colour.
    vec3 lamps = vec3(0.0);
#ifdef NIGHT
    // A lamp shines mostly down, out to 10 m: a pool on the street under it, less on the walls
    // beside it, darker street between the lamps.
    for (int i = 0; i < u_lamp_count; ++i) {
        vec3 to_lamp = u_lamps[i] - v_world;
        float d2 = dot(to_lamp, to_lamp);
        float r = inversesqrt(d2);
        float facing = max(dot(n, to_lamp) * r, 0.0) * 0.7 + 0.3;
        float below = clamp(to_lamp.y * r, 0.0, 1.0);
        float down = 0.15 + 0.85 * below * below;
        lamps += vec3(1.0, 0.58, 0.17) * facing * down * 200.0 / (d2 + 6.0) *
                 max(1.0 - d2 / 100.0, 0.0);
    }
#endif
    glow += u_night * v_glow * (base * 1.4 + 0.25);
    vec3 color = base * (ambient + u_light_color * sun + lamps) + glow;
    float fog = clamp(length(v_world - u_eye) / u_fog_distance, 0.0, 1.0);
    o_color = vec4(to_screen(mix(color, u_fog_color, fog * fog)), 1.0);
}
)";

// Depth is written without the program's help, and the shadow framebuffer has no colour buffer for
// the output to reach. Nothing is discarded here, so a character drawn see-through still casts a
// full shadow.
constexpr const char* k_depth_fragment = R"(
out vec4 o_color;
void main() { o_color = vec4(1.0); }
)";

// A triangle over the whole screen; each pixel finds its view direction.
constexpr const char* k_sky_vertex = R"(
out vec2 v_ndc;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_ndc = corner * 2.0 - 1.0;
    gl_Position = vec4(v_ndc, 1.0, 1.0);
}
)";

// Finds a pixel's view direction from its points on the near and the far plane, then blends
// horizon to zenith by height. Stars come from cutting the direction into cells of 1/220: a cell
// shines when its hash reaches 0.996, and as the cells hang on the direction alone, the stars stay
// put when the camera moves. The colours arrive linear and leave through the same tone curve as
// the lit surfaces, so the fog and the horizon match.
constexpr const char* k_sky_fragment = R"(
in vec2 v_ndc;
uniform mat4 u_inverse_view_projection;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform float u_stars;
out vec4 o_color;
float hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
void main() {
    vec4 far_point = u_inverse_view_projection * vec4(v_ndc, 1.0, 1.0);
    vec4 near_point = u_inverse_view_projection * vec4(v_ndc, -1.0, 1.0);
    vec3 dir = normalize(far_point.xyz / far_point.w - near_point.xyz / near_point.w);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 color = mix(u_horizon, u_zenith, pow(up, 0.6));
    // Below the horizon (past the end of the city) the haze darkens towards the ground.
    color *= 1.0 - 0.35 * clamp(-dir.y * 4.0, 0.0, 1.0);
    if (u_stars > 0.0 && dir.y > 0.05) {
        vec3 cell = floor(dir * 220.0);
        float star = step(0.996, hash(cell));
        color += vec3(star * u_stars * (0.5 + 0.5 * hash(cell + 7.0)));
    }
    o_color = vec4(to_screen(color), 1.0);
}
)";

// Day and night: what lights the city and what the sky looks like. The light and the ambient
// are linear intensities; the sky's colours are as they look on screen (sRGB).
struct Lighting {
    // Points from a surface to the light and must have length 1: the lit program takes its dot
    // product with the normal as the brightness.
    Vec3 to_light;
    // Scaled by the facing and by the shadow lookup, so in full shadow the ambient is what
    // remains.
    Vec3 light_color;
    // Blended by the normal's y: a surface facing up gets the sky's, one facing down the ground's,
    // a wall the mean of the two.
    Vec3 sky_ambient, ground_ambient;
    // Squared into linear terms when handed to a program. The horizon is also the fog's colour, so
    // distant things fade into the sky behind them.
    Vec3 zenith, horizon;
    // A factor on the stars' brightness; 0 lets the sky program skip them.
    float stars;
    float exposure; // scales the light before the tone curve
};
// The values follow the order of the fields above, so a field added in the middle shifts those
// after it.
const Lighting k_day{glm::normalize(Vec3(-0.45f, 1.0f, -0.3f)),
                     {0.95f, 0.9f, 0.8f},
                     {0.42f, 0.47f, 0.55f},
                     {0.25f, 0.23f, 0.2f},
                     {0.22f, 0.45f, 0.85f},
                     {0.72f, 0.83f, 0.95f},
                     0.0f,
                     0.9f};
// Light and ambient are far weaker than by day (0.34 against 0.95 at the strongest), which lets
// the lamps and the lit windows stand out.
const Lighting k_night{glm::normalize(Vec3(0.3f, 1.0f, 0.4f)),
                       {0.16f, 0.2f, 0.34f},
                       {0.07f, 0.08f, 0.13f},
                       {0.02f, 0.02f, 0.025f},
                       {0.01f, 0.015f, 0.05f},
                       {0.06f, 0.08f, 0.17f},
                       1.0f,
                       1.0f};

// Writes to the program in use, as glUniform calls do, so the caller must have called use() on the
// program the location came from.
void set_vec3(GLint location, const Vec3& v) {
    glUniform3f(location, v.x, v.y, v.z);
}

// An sRGB colour as the linear light the shaders add up (as their to_linear).
void set_linear(GLint location, const Vec3& v) {
    // Squares each channel: 0.5 on screen becomes 0.25 of light.
    set_vec3(location, v * v);
}

// build() reports through a string, where empty means success; anything else stops the
// construction, with the program's name in front of the message.
void require(const std::string& error, const char* what) {
    if (!error.empty()) throw std::runtime_error(std::string(what) + " shader: " + error);
}

// Sets what a lit program needs apart from its matrices, and leaves that program in use, which
// draw() relies on when it sets the matrices straight afterwards.
void set_light_uniforms(const ShaderProgram& program, const Lighting& light, const Vec3& eye,
                        float fog_distance, bool night, const std::vector<Vec3>& lamps) {
    program.use();
    // Texture unit 0 holds the shadow map while the lit programs draw; the characters' rows use
    // unit 1.
    glUniform1i(program.uniform("u_shadow"), 0);
    set_vec3(program.uniform("u_to_light"), light.to_light);
    set_vec3(program.uniform("u_light_color"), light.light_color);
    set_vec3(program.uniform("u_sky_color"), light.sky_ambient);
    set_vec3(program.uniform("u_ground_color"), light.ground_ambient);
    set_linear(program.uniform("u_fog_color"), light.horizon);
    glUniform1f(program.uniform("u_exposure"), light.exposure);
    set_vec3(program.uniform("u_eye"), eye);
    glUniform1f(program.uniform("u_fog_distance"), fog_distance);
    glUniform1f(program.uniform("u_night"), night ? 1.0f : 0.0f);
    // One texel in texture coordinates, 1/2048: the lit program shifts its two taps by this much
    // either way.
    glUniform2f(program.uniform("u_shadow_texel"), 1.0f / k_shadow_size, 1.0f / k_shadow_size);
    // The lamp uniforms are declared only in the programs built with NIGHT, so by day there is
    // nothing more to set.
    if (!night) return;
    // The shader's array holds 8 lamps and its loop runs to this count, so the list must not be
    // longer; gather_lamps() keeps it to that.
    glUniform1i(program.uniform("u_lamp_count"), static_cast<GLint>(lamps.size()));
    // An empty list has no first element to point at. The vectors lie one after another as plain
    // floats, so one call sends them together.
    if (!lamps.empty())
        glUniform3fv(program.uniform("u_lamps"), static_cast<GLsizei>(lamps.size()),
                     glm::value_ptr(lamps[0]));
}

} // namespace

// Needs a current GL context, as it creates GL objects throughout. The instances are already built
// when the body starts, and their model library is what the meshes are made from.
SceneRenderer::SceneRenderer() {
    for (size_t k = 0; k < k_mesh_kinds; ++k)
        meshes_[k] = std::make_unique<InstancedMesh>(static_cast<MeshKind>(k));
    // A second box mesh with its own instances: the flat boxes can be drawn last in the lit pass
    // and left out of the shadow pass.
    flat_boxes_ = std::make_unique<InstancedMesh>(MeshKind::box);
    const ModelLibrary& models = instances_.models();
    // Models with joints get a null entry instead of being skipped, so a place in the list stays
    // equal to the model's id; users of the list have to test for null.
    for (int id = 0; id < models.size(); ++id)
        model_meshes_.push_back(models.at(id).joints.empty()
                                    ? std::make_unique<InstancedMesh>(models.at(id))
                                    : nullptr);
    // Two meshes of the same character, full and far, which read their joints and colours from the
    // same rows.
    figures_ = std::make_unique<SkinnedMesh>(models.at(instances_.humanoid()));
    far_figures_ = std::make_unique<SkinnedMesh>(models.at(instances_.humanoid_far()));
    figure_rows_ = std::make_unique<FigureRows>();
    // The order of the pieces matters: GLSL needs to_linear() and the outputs declared before the
    // vertex program that uses them.
    const std::string instanced =
        std::string(k_color_space) + k_vertex_outputs + k_instanced_vertex;
    const std::string skinned = std::string(k_color_space) + k_vertex_outputs + k_skinned_vertex;
    // Index 0 is day and 1 is night. Separate programs keep the lamp loop out of the day's pixels
    // altogether, instead of testing for night at each one.
    for (size_t night = 0; night < 2; ++night) {
        // The define goes in front of the text whose #ifdef lines test it; PATTERNED is put before
        // it in the same way for the boxes' program alone.
        const std::string fragment =
            std::string(night ? "#define NIGHT\n" : "") + k_color_space + k_lit_fragment;
        require(lit_[night].build(instanced, "#define PATTERNED\n" + fragment), "lit");
        require(plain_[night].build(instanced, fragment), "plain");
        require(skinned_lit_[night].build(skinned, fragment), "skinned lit");
    }
    // The depth programs reuse the vertex programs of the lit pass, so shapes in the shadow map
    // match those on screen, and they need no night version.
    require(depth_.build(instanced, k_depth_fragment), "depth");
    require(skinned_depth_.build(skinned, k_depth_fragment), "skinned depth");
    require(sky_.build(k_sky_vertex, std::string(k_color_space) + k_sky_fragment), "sky");

    glGenTextures(1, &shadow_texture_);
    glBindTexture(GL_TEXTURE_2D, shadow_texture_);
    // Allocates depth storage without contents; draw() clears it and fills it anew each frame.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, k_shadow_size, k_shadow_size, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Together with the compare mode below, linear filtering blends the results of the
    // comparisons, not the depths, and so softens the edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A sampler2DShadow needs this mode: a lookup then returns how far the reference passes the
    // test instead of the depth itself.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // Lit when the reference is no deeper than the stored depth. The shader takes 0.0015 off the
    // reference first, so that a surface does not shade itself.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_texture_, 0);
    // With a depth attachment alone, the framebuffer has no colour to write or read, and GL is
    // told so before the completeness check.
    glDrawBuffers(0, nullptr);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("the shadow map framebuffer is incomplete");
    // Leaves the default framebuffer bound, so that later drawing does not land in the shadow map.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Stays empty: the sky's corners are computed from gl_VertexID, but a core profile still wants
    // a vertex array bound to draw.
    glGenVertexArrays(1, &sky_vao_);
}

// The GL context must still be current here, and until the meshes and programs held as members
// have gone too.
SceneRenderer::~SceneRenderer() {
    glDeleteVertexArrays(1, &sky_vao_);
    glDeleteFramebuffers(1, &shadow_framebuffer_);
    glDeleteTextures(1, &shadow_texture_);
}

// Draws with whatever depth program and matrices the caller has set. The flat boxes are left out
// on purpose, and the characters follow through draw_figures() with a program of their own.
void SceneRenderer::draw_shadow_casters() const {
    for (const auto& mesh : meshes_) mesh->draw();
    for (size_t id = 0; id < model_meshes_.size(); ++id)
        if (model_meshes_[id] && instances_.casts_shadow(static_cast<int>(id)))
            model_meshes_[id]->draw();
}

// Both programs must have their light and matrix uniforms already, as this only switches between
// them. Props go first, then the boxes, then the flat boxes whose list ends with the ground, so
// that nearer things hide what would be costly to shade.
void SceneRenderer::draw_lit_meshes(const ShaderProgram& patterned,
                                    const ShaderProgram& plain) const {
    plain.use();
    meshes_[static_cast<size_t>(MeshKind::wheel)]->draw();
    meshes_[static_cast<size_t>(MeshKind::gem)]->draw();
    for (const auto& mesh : model_meshes_)
        if (mesh) mesh->draw();
    patterned.use();
    meshes_[static_cast<size_t>(MeshKind::box)]->draw();
    flat_boxes_->draw();
}

// The characters through `program`, which shares the pass's matrices.
void SceneRenderer::draw_figures(const ShaderProgram& program, const SkinnedMesh& mesh,
                                 const glm::mat4& view_projection,
                                 const glm::mat4& light_view_projection, size_t first,
                                 size_t count) const {
    // Has to come first: the uniforms below go to the program in use.
    program.use();
    glUniformMatrix4fv(program.uniform("u_view_projection"), 1, GL_FALSE,
                       glm::value_ptr(view_projection));
    glUniformMatrix4fv(program.uniform("u_light_view_projection"), 1, GL_FALSE,
                       glm::value_ptr(light_view_projection));
    // The sampler's number must match the unit the rows are bound to below.
    glUniform1i(program.uniform("u_figures"), 1);
    // gl_InstanceID starts at 0 for each draw, so the shader adds this: with first at 5, the third
    // copy reads row 7.
    glUniform1i(program.uniform("u_first_row"), static_cast<GLint>(first));
    // A row holds the joints' texels and then one colour a material, so the stride less the
    // materials is where the palette starts.
    glUniform1i(program.uniform("u_joint_rows"),
                static_cast<GLint>(instances_.figure_stride() -
                                   instances_.models().at(instances_.humanoid()).materials.size()));
    figure_rows_->bind(GL_TEXTURE1);
    mesh.draw(count);
    // Back to unit 0, since code after this binds textures without choosing a unit.
    glActiveTexture(GL_TEXTURE0);
}

// Returns the matrices and size the frame was drawn with. The framebuffer belongs to the caller
// and is still bound on return.
FrameView SceneRenderer::draw(const World& world, Vec2 drawable_size, GLuint framebuffer) {
    FrameView view;
    view.drawable_size = drawable_size;
    // A window with no height, as when minimised, would divide by zero; 1 stands in for its
    // aspect.
    const float aspect = drawable_size.y > 0 ? drawable_size.x / drawable_size.y : 1.0f;
    // Stand when there is no active camera, so that the shadow pass still has a centre to look at.
    Vec3 eye(0, 2, -10), target(0);
    float far_clip = 1000.0f;
    if (const Camera* camera = active_camera(world)) {
        view.has_camera = true;
        view.view = camera->view_matrix();
        view.projection = camera->projection_matrix(aspect);
        eye = camera->object().position();
        // The shadow map follows this point, so it moves and turns with the camera.
        target = eye + camera->object().forward() * k_target_distance;
        far_clip = camera->far_clip;
    }
    // The shadow map's square, seen from any light, lies within this much of its centre.
    const Culling culling{view.projection * view.view, eye, target, k_shadow_radius * 1.42f};
    // The square's half diagonal is 45 * 1.414, about 63.6 m, and the radius given is 63.9 m.
    // Without a camera the matrices describe no view, so nothing is culled.
    instances_.gather(world, view.has_camera ? &culling : nullptr);
    // Uploaded once, before either pass: the shadow pass and the lit pass draw from the same
    // buffers.
    for (size_t k = 0; k < k_mesh_kinds; ++k)
        meshes_[k]->upload(instances_.of(static_cast<MeshKind>(k)));
    flat_boxes_->upload(instances_.flat_boxes());
    for (size_t id = 0; id < model_meshes_.size(); ++id)
        if (model_meshes_[id]) model_meshes_[id]->upload(instances_.of_model(static_cast<int>(id)));
    figure_rows_->upload(instances_);
    // Must follow gather(), which is what finds out whether it is night.
    const Lighting& light = instances_.night() ? k_night : k_day;

    // The shadow map: an orthographic view from the light, centred on the camera's target.
    const glm::mat4 light_view =
        glm::lookAtLH(target + light.to_light * 120.0f, target, Vec3(0, 0, 1));
    // The light's eye stands 120 m from the target, so the range from 1 to 260 m takes in casters
    // up to 119 m towards the light and ground 140 m beyond the target. The view's up is z because
    // the light comes from nearly overhead, where y would run almost along the view.
    const glm::mat4 light_projection = glm::orthoLH_NO(
        -k_shadow_radius, k_shadow_radius, -k_shadow_radius, k_shadow_radius, 1.0f, 260.0f);
    const glm::mat4 light_view_projection = light_projection * light_view;

    // The state is set in full here, not assumed. Depth writes and the scissor matter even before
    // the first draw, because glClear obeys both.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW); // the meshes wind counter-clockwise in world terms; the view flips it

    glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer_);
    glViewport(0, 0, k_shadow_size, k_shadow_size);
    glClear(GL_DEPTH_BUFFER_BIT);
    glCullFace(GL_FRONT); // back faces cast: less acne on lit faces
    depth_.use();
    // The depth program's camera is the light, so the light's matrix goes in as the view's.
    glUniformMatrix4fv(depth_.uniform("u_view_projection"), 1, GL_FALSE,
                       glm::value_ptr(light_view_projection));
    draw_shadow_casters();
    // Shadows need no faces: every character casts through the far mesh.
    draw_figures(skinned_depth_, *far_figures_, light_view_projection, light_view_projection, 0,
                 instances_.figure_count());
    // Back to hiding back faces, which the lit pass expects.
    glCullFace(GL_BACK);

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The shadow pass left the viewport at the map's size.
    glViewport(0, 0, static_cast<GLsizei>(drawable_size.x), static_cast<GLsizei>(drawable_size.y));
    // Given as it looks on screen, without set_linear(): a clear does not pass through the
    // shaders' tone curve. This is what shows when there is no camera.
    glClearColor(light.horizon.x, light.horizon.y, light.horizon.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const glm::mat4 view_projection = view.projection * view.view;
    if (view.has_camera) {
        // The unit is chosen before the bind so that the map lands where u_shadow looks for it.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, shadow_texture_);
        // Fog is full at this distance, so things melt into the horizon before the far plane cuts
        // them off. It grows with the square: at 130 m of 260 it covers a quarter.
        const float fog_distance = std::min(far_clip, 260.0f);
        // Near to far, as far as it goes, so that the depth test spares hidden pixels their
        // shading: the characters, the props, the buildings, then the ground.
        const size_t lit = instances_.night() ? 1 : 0;
        const ShaderProgram& skinned_lit = skinned_lit_[lit];
        set_light_uniforms(skinned_lit, light, eye, fog_distance, instances_.night(),
                           instances_.lamps());
        const size_t near = instances_.near_figure_count();
        draw_figures(skinned_lit, *figures_, view_projection, light_view_projection, 0, near);
        draw_figures(skinned_lit, *far_figures_, view_projection, light_view_projection, near,
                     instances_.visible_figure_count() - near);
        // Uniforms belong to a program, so what the two share has to be set on each of them.
        for (const ShaderProgram* program : {&lit_[lit], &plain_[lit]}) {
            set_light_uniforms(*program, light, eye, fog_distance, instances_.night(),
                               instances_.lamps());
            glUniformMatrix4fv(program->uniform("u_view_projection"), 1, GL_FALSE,
                               glm::value_ptr(view_projection));
            glUniformMatrix4fv(program->uniform("u_light_view_projection"), 1, GL_FALSE,
                               glm::value_ptr(light_view_projection));
        }
        draw_lit_meshes(lit_[lit], plain_[lit]);

        // The sky last, on the far plane: only the pixels nothing covers pay for it.
        glDepthMask(GL_FALSE);
        // The sky's vertices have depth 1, the same as the cleared buffer, and GL_LESS would
        // reject them everywhere.
        glDepthFunc(GL_LEQUAL);
        sky_.use();
        // Takes a pixel's place on screen back into the world, from which the sky program gets its
        // direction.
        glUniformMatrix4fv(sky_.uniform("u_inverse_view_projection"), 1, GL_FALSE,
                           glm::value_ptr(glm::inverse(view_projection)));
        set_linear(sky_.uniform("u_zenith"), light.zenith);
        set_linear(sky_.uniform("u_horizon"), light.horizon);
        glUniform1f(sky_.uniform("u_exposure"), light.exposure);
        glUniform1f(sky_.uniform("u_stars"), light.stars);
        glBindVertexArray(sky_vao_);
        glDisable(GL_CULL_FACE); // the screen triangle winds the other way
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // The usual depth test and depth writes come back for whatever is drawn next; with writes
        // left off, a later depth clear would do nothing.
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
    }
    // Unbound so that later buffer calls cannot change a vertex array of this renderer by
    // accident.
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    return view;
}

} // namespace toni

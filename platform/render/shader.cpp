/*
 * Turns a vertex and a fragment body into a linked program owned by a ShaderProgram. Each body is
 * compiled behind the platform's version line, then both are linked, and id_ changes only after
 * every step has succeeded, so a failed rebuild keeps the earlier program. Failures travel back as
 * text, with the shader objects made on the way deleted.
 */
#include "platform/render/shader.h"

#include <vector>

namespace toni {

namespace {

#ifdef __EMSCRIPTEN__
// GLSL ES has no default precision for sampler2DShadow, nor for float in fragment shaders, so
// bodies that state none rely on these lines.
constexpr std::string_view k_version_line =
    "#version 300 es\nprecision highp float;\nprecision highp int;\n"
    "precision highp sampler2DShadow;\n";
#else
constexpr std::string_view k_version_line = "#version 330 core\n";
#endif

GLuint compile(GLenum kind, std::string_view body, std::string& error) {
    const std::string source = std::string(k_version_line) + std::string(body);
    const char* text = source.c_str();
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The extra byte keeps the text terminated, even when the reported length is 0.
        std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") +
                log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

ShaderProgram::~ShaderProgram() {
    if (id_) glDeleteProgram(id_);
}

std::string ShaderProgram::build(std::string_view vertex_body, std::string_view fragment_body) {
    std::string error;
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex_body, error);
    if (!vs) return error;
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_body, error);
    if (!fs) {
        glDeleteShader(vs);
        return error;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // GL keeps attached shaders alive until the program goes, so releasing them here covers both
    // link outcomes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        glDeleteProgram(program);
        return std::string("link: ") + log.data();
    }
    // Uniform locations and block bindings belong to the old program and must be set up again
    // after a rebuild.
    if (id_) glDeleteProgram(id_);
    id_ = program;
    return "";
}

} // namespace toni

#pragma once

#include "platform/render/gl.h"

#include <string>
#include <string_view>

namespace toni {

// One linked GLSL program. Sources are written without a version line: the first line is
// prepended here ("#version 330 core" on desktop; a phone build swaps it for "#version 300 es"
// and a default precision), so the bodies keep to what OpenGL ES 3.0 offers.
class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Compiles and links; returns the compiler's complaint, or empty.
    std::string build(std::string_view vertex_body, std::string_view fragment_body);
    void use() const { glUseProgram(id_); }
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }

private:
    GLuint id_ = 0;
};

} // namespace toni

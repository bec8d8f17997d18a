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
    // Reads the uniform block `name`, if it has one, from buffer binding `binding`.
    void bind_block(const char* name, GLuint binding) const {
        const GLuint index = glGetUniformBlockIndex(id_, name);
        if (index != GL_INVALID_INDEX) glUniformBlockBinding(id_, index, binding);
    }

private:
    GLuint id_ = 0;
};

} // namespace toni

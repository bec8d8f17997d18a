#pragma once

// OpenGL 3.3 core straight from GLVND libGL: no loader. Included only inside platform/render.
// In the browser: OpenGL ES 3.0, which WebGL 2 is.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif

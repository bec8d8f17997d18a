#pragma once

// OpenGL 3.3 core straight from GLVND libGL: no loader. Included only inside platform/render.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

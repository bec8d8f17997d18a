#pragma once

#include "platform/core/math.h"
#include "platform/render/gl.h"

#include <string>

namespace toni {

// Samples a pixel when the player asks for none in particular: 4, or 1 on a software renderer
// (the CPU draws each sample: it nearly halves the frame rate).
int default_msaa(const std::string& gl_renderer);

// Where the scene pass draws. With more than one sample a frame, a multisample colour and depth
// buffer of the drawable's size that resolve() blits into the window's back buffer, on which the
// UI is then drawn; with one, the back buffer itself. The same code serves WebGL 2, which
// multisample renderbuffers and the blit are part of.
class FrameTarget {
public:
    // `samples` 1 to 16; more than the GL allows is cut to its maximum.
    explicit FrameTarget(int samples);
    ~FrameTarget();
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    // The framebuffer the scene draws into this frame, its buffers (re)made at `size` pixels when
    // that changed. 0, the back buffer, without multisampling or when the GL refuses it.
    GLuint begin(Vec2 size);
    // Blits the samples into the back buffer and leaves it bound; nothing when drawing there.
    void resolve();
    int samples() const { return samples_; } // 1 when drawing into the back buffer

private:
    void release();

    int samples_ = 1;
    int width_ = 0, height_ = 0; // pixels of the buffers made
    GLuint framebuffer_ = 0, color_ = 0, depth_ = 0;
};

} // namespace toni

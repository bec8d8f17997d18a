/*
 * Gives a frame a multisampled framebuffer to draw into and copies the result to the default one.
 * begin() builds the buffers when the size changes and binds them; resolve() follows once the
 * drawing is done. With a single sample, begin() binds framebuffer 0 and resolve() does nothing. A
 * GL context must be current throughout, including in the constructor and destructor.
 */
#include "platform/render/frame_target.h"

#include "platform/core/log.h"

#include <algorithm>
#include <string>

namespace toni {

namespace {

// The resolve must write the back buffer's own format: OpenGL ES (WebGL 2) refuses a blit out of
// samples into another, and a page's canvas drawn without alpha is RGB.
GLenum back_buffer_format() {
#ifdef __EMSCRIPTEN__
    GLint alpha = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK,
                                          GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
    return alpha > 0 ? GL_RGBA8 : GL_RGB8;
#else
    return GL_RGBA8;
#endif
}

} // namespace

int default_msaa(const std::string& gl_renderer) {
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "SwiftShader"})
        if (gl_renderer.find(software) != std::string::npos) return 1;
    return 4;
}

FrameTarget::FrameTarget(int samples) {
    GLint most = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // Held to the GL's limit and to at least one: 4 asked with a limit of 2 gives 2.
    samples_ = std::clamp(samples, 1, std::max(1, static_cast<int>(most)));
    if (samples_ < samples)
        log_error("multisampling: " + std::to_string(samples) + " samples asked, the GL gives " +
                  std::to_string(samples_));
}

FrameTarget::~FrameTarget() {
    release();
}

void FrameTarget::release() {
    // GL ignores the name 0 when deleting, so this also works before anything was built or when
    // called twice. The zeroed size makes the next multisampled begin() build anew.
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteFramebuffers(1, &framebuffer_);
    framebuffer_ = color_ = depth_ = 0;
    width_ = height_ = 0;
}

GLuint FrameTarget::begin(Vec2 size) {
    // A window of no size still gets a 1 x 1 target.
    const int w = std::max(1, static_cast<int>(size.x)), h = std::max(1, static_cast<int>(size.y));
    if (samples_ > 1 && (w != width_ || h != height_)) {
        release();
        // Asked before the new framebuffer is bound, because on the web the query binds
        // framebuffer 0.
        const GLenum format = back_buffer_format();
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glGenRenderbuffers(1, &color_);
        glBindRenderbuffer(GL_RENDERBUFFER, color_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, format, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log_error("multisampling: the GL cannot draw into " + std::to_string(samples_) +
                      " samples; drawing without");
            release();
            // Stays at one from here on, so the failed setup is not tried again each frame.
            samples_ = 1;
        } else {
            width_ = w;
            height_ = h;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, samples_ > 1 ? framebuffer_ : 0);
    return samples_ > 1 ? framebuffer_ : 0;
}

void FrameTarget::resolve() {
    if (samples_ <= 1) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // OpenGL ES wants equal rectangles when resolving samples. Only colour is copied; depth stays
    // behind.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace toni

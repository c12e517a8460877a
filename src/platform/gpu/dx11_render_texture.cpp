/*
 * Keeps an off-screen colour target: a one-level texture and the framebuffer that wraps it, made
 * and destroyed as a pair. Both create calls meet in create_storage, which releases any former
 * pair first, so one object can be created again at another size. GL is called only inside
 * closures handed to the device's run, and the members take the new names only after that work has
 * succeeded, so a nonzero texture name marks a complete object.
 */
#include "platform/gpu/dx11_render_texture.h"

#include "platform/gpu/dx11_device.h"
#include "platform/gpu/gl_api.h"

namespace velmar::gamedev::runtime {

dx11_render_texture::~dx11_render_texture() { release(); }

bool dx11_render_texture::create(const dx11_device& dev, int w, int h, bool want_readable) {
    return create_storage(dev, w, h, want_readable, false);
}

bool dx11_render_texture::create_float(const dx11_device& dev, int w, int h) {
    return create_storage(dev, w, h, false, true);
}

bool dx11_render_texture::create_storage(const dx11_device& dev, int w, int h, bool want_readable, bool want_float) {
    release();
    if (!dev.usable() || w < 1 || h < 1) return false;
    GLuint tex = 0;
    GLuint fbo = 0;
    bool ok = false;
    dev.run([&] {
        // Reading the error first drops one left by earlier GL work, which the check below would
        // otherwise blame on this texture.
        glGetError();
        glCreateTextures(GL_TEXTURE_2D, 1, &tex);
        glTextureStorage2D(tex, 1, want_float ? GL_RGBA32F : GL_RGBA8, w, h);
        glTextureParameteri(tex, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTextureParameteri(tex, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glCreateFramebuffers(1, &fbo);
        glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, tex, 0);
        ok = glGetError() == GL_NO_ERROR &&
             glCheckNamedFramebufferStatus(fbo, GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // The members have not received these names yet, so release could not free them later; a
        // failed pair has to be deleted here.
        if (!ok) {
            glDeleteFramebuffers(1, &fbo);
            glDeleteTextures(1, &tex);
        }
    });
    // ok also stays false when the closure never ran, so this one test covers a refused run as
    // well.
    if (!ok) return false;
    device = &dev;
    width = w;
    height = h;
    texture = tex;
    framebuffer = fbo;
    readable = want_readable;
    float_texels = want_float;
    return true;
}

void dx11_render_texture::release() {
    if (device != nullptr && texture != 0) {
        const GLuint tex = texture;
        const GLuint fbo = framebuffer;
        // A lost or released device took its objects with it.
        device->run([&] {
            glDeleteFramebuffers(1, &fbo);
            glDeleteTextures(1, &tex);
        });
    }
    device = nullptr;
    width = 0;
    height = 0;
    texture = 0;
    framebuffer = 0;
    readable = false;
    float_texels = false;
}

bool dx11_render_texture::upload(const core::pixel_data& image) {
    // GL reads width * height * 4 bytes from the pointer, 8192 for 64 by 32, so an image of
    // another size must be turned away before the call.
    if (!created() || float_texels || image.pixels == nullptr || image.width != width || image.height != height) {
        return false;
    }
    bool ok = false;
    const bool ran = device->run([&] {
        glGetError();
        glTextureSubImage2D(texture, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels);
        ok = glGetError() == GL_NO_ERROR;
    });
    return ran && ok;
}

bool dx11_render_texture::read_back(core::pixel_data& image) {
    if (!created() || !readable || image.pixels == nullptr || image.width != width || image.height != height) {
        return false;
    }
    bool ok = false;
    const bool ran = device->run([&] {
        glGetError();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        ok = glGetError() == GL_NO_ERROR;
    });
    return ran && ok;
}

void dx11_render_texture::clear(float r, float g, float b, float a) {
    if (!created()) return;
    device->run([&] {
        const GLfloat colour[4] = {r, g, b, a};
        glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, colour);
    });
}

}  // namespace velmar::gamedev::runtime

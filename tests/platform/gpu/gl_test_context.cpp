/*
 * Sets up an OpenGL 4.5 core context through EGL, without a window or surface, and builds shader
 * programs for tests that run on it. The constructor works step by step and stops at the first
 * failure, leaving a reason; the destructor undoes the steps that were reached. build_program
 * needs a context current on the calling thread. It compiles each given stage, links them and
 * gathers the error text in one log.
 */
#include "platform/gpu/gl_test_context.h"

// Must come before glcorearb.h, which declares the GL function prototypes only when this is
// defined.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <cstdlib>

namespace velmar::gamedev::testing_gpu {

gl_test_context::gl_test_context() {
    // The tests run on Mesa's software rasteriser; the driver asks for this variable.
    setenv("TINDREL_ALLOW_SOFTWARE_GL", "1", 0);
    // An extension entry point, so it is looked up at run time; if it is missing, display stays
    // EGL_NO_DISPLAY and the constructor gives up below.
    auto get_platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (get_platform_display != nullptr) {
        display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (display == EGL_NO_DISPLAY) {
        no_egl_ = true;
        reason_ = "no EGL surfaceless display";
        return;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        no_egl_ = true;
        reason_ = "EGL initialisation failed";
        return;
    }
    // Stored only once initialisation has succeeded, so the destructor never terminates a display
    // that was not initialised. From here on a failure leaves no_egl_ false.
    display_ = display;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        reason_ = "EGL has no desktop OpenGL";
        return;
    }
    const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, config_attributes, &config, 1, &count) || count < 1) {
        reason_ = "no EGL config for desktop OpenGL";
        return;
    }
    const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
    if (context == EGL_NO_CONTEXT) {
        reason_ = "no OpenGL 4.5 core context";
        return;
    }
    context_ = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        reason_ = "the context cannot be made current without a surface";
        return;
    }
    ok_ = true;
}

gl_test_context::~gl_test_context() {
    if (display_ == nullptr) return;
    // A context that is still current is not destroyed until it is released, so it is unbound
    // first.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != nullptr) eglDestroyContext(display_, context_);
    eglTerminate(display_);
}

namespace {

GLuint compile_stage(GLenum kind, const char* source, std::string& log) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the closing null, and a length of 0 still gets a one-byte
    // buffer.
    std::string text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    log += text;
    glDeleteShader(shader);
    return 0;
}

}  // namespace

unsigned build_program(const char* vertex, const char* geometry, const char* fragment, std::string& log) {
    const GLuint program = glCreateProgram();
    GLuint stages[3] = {0, 0, 0};
    const char* sources[3] = {vertex, geometry, fragment};
    const GLenum kinds[3] = {GL_VERTEX_SHADER, GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER};
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        if (sources[i] == nullptr) continue;
        stages[i] = compile_stage(kinds[i], sources[i], log);
        // Goes on to the remaining stages so that log collects the errors of all of them; linking
        // is then skipped.
        if (stages[i] == 0) {
            ok = false;
            continue;
        }
        glAttachShader(program, stages[i]);
    }
    if (ok) {
        glLinkProgram(program);
        GLint status = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &status);
        if (status != GL_TRUE) {
            GLint length = 0;
            glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
            std::string text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
            glGetProgramInfoLog(program, length, nullptr, text.data());
            log += text;
            ok = false;
        }
    }
    // Deleting an attached shader only marks it, and it goes when the program does, so a linked
    // program keeps working.
    for (GLuint s : stages) {
        if (s != 0) glDeleteShader(s);
    }
    if (!ok) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace velmar::gamedev::testing_gpu

#pragma once

// A surfaceless OpenGL 4.5 core context for the shader tests, current on the creating
// thread. Until the device lands these tests make their own; nothing else uses this.

#include <string>

namespace velmar::gamedev::testing_gpu {

class gl_test_context {
public:
    gl_test_context();
    ~gl_test_context();
    gl_test_context(const gl_test_context&) = delete;
    gl_test_context& operator=(const gl_test_context&) = delete;

    bool ok() const { return ok_; }
    // Why there is no context (empty when there is one).
    const std::string& reason() const { return reason_; }
    // True when no EGL library or display exists at all: the only case a test may skip.
    bool no_egl() const { return no_egl_; }

private:
    void* display_ = nullptr;
    void* context_ = nullptr;
    bool ok_ = false;
    bool no_egl_ = false;
    std::string reason_;
};

// Compiles and links the given stages (null entries are left out). On failure the
// program is 0 and `log` holds the compiler's or linker's text.
unsigned build_program(const char* vertex, const char* geometry, const char* fragment, std::string& log);

}  // namespace velmar::gamedev::testing_gpu

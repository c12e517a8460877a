/*
 * Keeps a GL context on a thread of its own, passes it jobs from other threads one at a time, and
 * finds out once per process whether such a device can be made. create starts thread_main and
 * waits for its set-up; after that run_job and the thread's loop meet through the submitted_ and
 * finished_ counters under mutex_. wake_ rouses the GPU thread, done_ rouses the callers. The
 * probe makes a short-lived device on an async thread and keeps just the answer and the failure
 * text, with the override and hold switches checked ahead of it.
 */
#include "platform/gpu/dx11_device.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>

#include <fmt/format.h>

#include "core/logger.h"
#include "platform/gpu/gl_api.h"

namespace velmar::gamedev::runtime {

namespace {

// EGL hands out one display per platform and device: eglTerminate on it would pull the
// ground from under every other device, so the display is shared, initialised once and kept
// for the process (terminating and re-initialising it would also reload the driver each time).
std::mutex display_mutex;
EGLDisplay shared_display = EGL_NO_DISPLAY;
int display_users = 0;

// The lock is held through eglInitialize, so a second device starting at the same moment waits and
// then finds the display ready. A failure leaves shared_display unset, and the next call tries
// again from the start.
EGLDisplay acquire_display(std::string& error) {
    std::lock_guard lock(display_mutex);
    if (shared_display != EGL_NO_DISPLAY) {
        ++display_users;
        return shared_display;
    }
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (client == nullptr || std::strstr(client, "EGL_MESA_platform_surfaceless") == nullptr) {
        error = "EGL surfaceless platform unavailable";
        return EGL_NO_DISPLAY;
    }
    auto get_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_display == nullptr) {
        error = "eglGetPlatformDisplayEXT unavailable";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        error = fmt::format("eglInitialize failed (0x{:x})", eglGetError());
        return EGL_NO_DISPLAY;
    }
    shared_display = display;
    display_users = 1;
    return display;
}

// Lowers the count and nothing else: at zero the display stays initialised, and the next
// acquire_display returns the same handle.
void release_display() {
    std::lock_guard lock(display_mutex);
    if (display_users <= 0) return;
    --display_users;
}

// Matches whole space-separated words, since strstr alone would accept a longer name. Looking for
// "EGL_A" in "EGL_AB EGL_A", the hit at offset 0 is followed by 'B' and refused; the search
// resumes at offset 1 and accepts offset 7, which ends at the null.
bool has_extension(const char* list, const char* name) {
    if (list == nullptr) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + 1, name)) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[n] == '\0' || p[n] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

// A core profile has no single extension string, so the names are fetched by index. Needs a
// current context.
bool gl_has_extension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (e != nullptr && std::strcmp(e, name) == 0) return true;
    }
    return false;
}

bool is_software_renderer(const std::string& renderer) {
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SWR"}) {
        if (renderer.find(name) != std::string::npos) return true;
    }
    return false;
}

bool software_allowed() {
    const char* v = std::getenv("TINDREL_ALLOW_SOFTWARE_GL");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

// Set on a GPU thread while it serves its device, null on other threads. A job of one device that
// calls run on another sees a different pointer and queues there as any outside caller would.
thread_local const dx11_device* current_device = nullptr;

}  // namespace

dx11_device::~dx11_device() { release(); }

bool dx11_device::create(std::string* error) {
    // Joins an earlier GPU thread first, because assigning to a std::thread that is still joinable
    // ends the process. The job counters need no reset: the loop leaves only when they are equal.
    release();
    {
        std::lock_guard lock(mutex_);
        stop_ = false;
        started_ = false;
        ready_ = false;
        lost_ = false;
        start_error_.clear();
    }
    thread_ = std::thread([this] { thread_main(); });
    std::unique_lock lock(mutex_);
    // Waits for started_, which is set on success and failure alike; waiting for ready_ would hang
    // after a failed set-up.
    done_.wait(lock, [this] { return started_; });
    if (ready_) return true;
    const std::string reason = start_error_;
    lock.unlock();
    thread_.join();
    if (error != nullptr) *error = reason;
    return false;
}

// Must not be called from a job, as the GPU thread cannot join itself. A job already handed over
// still runs before the thread ends.
void dx11_device::release() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    std::lock_guard lock(mutex_);
    ready_ = false;
    feature_level_ = 0;
    adapter_name_.clear();
    software_ = false;
}

bool dx11_device::usable() const {
    std::lock_guard lock(mutex_);
    return ready_ && !lost_;
}

bool dx11_device::lost() const {
    std::lock_guard lock(mutex_);
    return lost_;
}

void dx11_device::mark_lost() {
    std::lock_guard lock(mutex_);
    lost_ = true;
}

bool dx11_device::on_gpu_thread() const { return current_device == this; }

bool dx11_device::run_job(void* object, void (*call)(void*)) const {
    // Queueing from the GPU thread would wait for the very thread that has to run the job, so
    // nested calls run in place.
    if (on_gpu_thread()) {
        if (lost_) return false;
        call(object);
        return true;
    }
    std::unique_lock lock(mutex_);
    // Callers take turns: wait until no job is pending.
    done_.wait(lock, [this] { return submitted_ == finished_ || !ready_ || stop_; });
    if (!ready_ || lost_ || stop_) return false;
    job_object_ = object;
    job_call_ = call;
    // With both counters at 7 the ticket is 8. The wait uses >= because another caller's job may
    // bring finished_ to 9 before this thread wakes.
    const std::uint64_t ticket = ++submitted_;
    wake_.notify_all();
    done_.wait(lock, [this, ticket] { return finished_ >= ticket; });
    // A reset is recorded before finished_ advances, so the caller whose job met it gets false
    // although its work ran.
    return !lost_;
}

void dx11_device::thread_main() {
    std::string error;
    EGLDisplay display = acquire_display(error);
    EGLContext context = EGL_NO_CONTEXT;
    // Undoes whatever set-up has reached so far. The context is made non-current before it is
    // destroyed, since EGL puts off destroying a current one. ready_ stays false, which sends
    // create to start_error_.
    auto fail = [&](std::string reason) {
        if (context != EGL_NO_CONTEXT) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
        if (display != EGL_NO_DISPLAY) release_display();
        eglReleaseThread();
        std::lock_guard lock(mutex_);
        start_error_ = std::move(reason);
        started_ = true;
        done_.notify_all();
    };
    if (display == EGL_NO_DISPLAY) return fail(error);
    const char* display_extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!has_extension(display_extensions, "EGL_KHR_surfaceless_context") ||
        !has_extension(display_extensions, "EGL_KHR_no_config_context")) {
        return fail("EGL display lacks surfaceless or configless contexts");
    }
    if (!eglBindAPI(EGL_OPENGL_API)) return fail("EGL cannot bind the OpenGL API");
    const bool robust_ok = has_extension(display_extensions, "EGL_EXT_create_context_robustness");
    const EGLint robust_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY,
                                        EGL_LOSE_CONTEXT_ON_RESET, EGL_NONE};
    const EGLint plain_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                       EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                       EGL_NONE};
    bool robust = false;
    // A robust context is preferred because it can report a reset. If it cannot be made, the plain
    // one is used, robust_ stays false and the loop skips the reset query.
    if (robust_ok) {
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, robust_attributes);
        robust = context != EGL_NO_CONTEXT;
    }
    if (context == EGL_NO_CONTEXT) context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, plain_attributes);
    if (context == EGL_NO_CONTEXT) {
        // The message is built before fail runs, so eglGetError still reports the failed creation
        // and not the clean-up calls.
        return fail(fmt::format("no OpenGL 4.5 core context (EGL 0x{:x})", eglGetError()));
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        return fail(fmt::format("eglMakeCurrent failed (0x{:x})", eglGetError()));
    }
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer_name = renderer != nullptr ? renderer : "";
    // 4.5 gives 45 and 4.6 gives 46, which pass; 3.3 gives 33 and is refused.
    if (major * 10 + minor < 45) return fail(fmt::format("OpenGL {}.{} is below 4.5", major, minor));
    if (!gl_has_extension("GL_ARB_polygon_offset_clamp") && !gl_has_extension("GL_EXT_polygon_offset_clamp")) {
        return fail("OpenGL lacks polygon offset clamp");
    }
    const bool software = is_software_renderer(renderer_name);
    if (software && !software_allowed()) {
        return fail(fmt::format("only a software OpenGL rasteriser ({}) is present; set TINDREL_ALLOW_SOFTWARE_GL=1 to use it",
                                renderer_name));
    }
    // Positions, depth 0..1 and top-down rows as the shaders give them: no flips anywhere.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Rows in pixel transfers are packed without padding: five one-byte pixels take 5 bytes, where
    // the default alignment of 4 would make it 8.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (glGetError() != GL_NO_ERROR) return fail("OpenGL state set-up failed");

    current_device = this;
    {
        // These fields are filled in before started_ is set under the same lock, so the getters
        // that take no lock see them once create has returned.
        std::lock_guard lock(mutex_);
        display_ = display;
        context_ = context;
        robust_ = robust;
        feature_level_ = major * 10 + minor;
        adapter_name_ = fmt::format("{} | {}", vendor != nullptr ? vendor : "", renderer_name);
        software_ = software;
        ready_ = true;
        started_ = true;
    }
    done_.notify_all();

    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || submitted_ != finished_; });
        // Pending work is tested before stop_, so a caller already waiting on its ticket is not
        // left hanging by release.
        if (submitted_ != finished_) {
            void* object = job_object_;
            void (*call)(void*) = job_call_;
            // The job runs unlocked, which lets it, or other threads meanwhile, call usable or
            // mark_lost without deadlock.
            lock.unlock();
            // On a lost device the call is skipped, but finished_ still advances so that the
            // waiting caller wakes.
            if (!lost_) call(object);
            const bool reset = robust_ && glGetGraphicsResetStatus() != GL_NO_ERROR;
            lock.lock();
            if (reset) lost_ = true;
            ++finished_;
            done_.notify_all();
            continue;
        }
        if (stop_) break;
    }
    ready_ = false;
    // Wakes callers still waiting for their turn; they find ready_ false and return false without
    // submitting.
    done_.notify_all();
    lock.unlock();

    current_device = nullptr;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    release_display();
    eglReleaseThread();
    std::lock_guard relock(mutex_);
    display_ = nullptr;
    context_ = nullptr;
}

namespace {

// -1 means no override, 0 forces "unavailable" and 1 forces "available".
std::atomic<int> availability_override{-1};
std::atomic<bool> probe_held{false};
std::atomic<bool> probe_logs_failure{true};

// Never destroyed: the probe may still run while the process exits.
struct probe_state {
    std::once_flag once;
    std::shared_future<bool> result;
    std::string failure;  // written by the probe before its result is ready
};

probe_state& probe() {
    static probe_state* state = new probe_state;
    return *state;
}

// The device is local, so its thread is stopped and joined before the answer is returned.
bool probe_device() {
    dx11_device device;
    std::string reason;
    const bool ok = device.create(&reason);
    if (!ok) {
        probe().failure = reason;
        if (probe_logs_failure.load()) log_gpu_probe_failure(reason);
    }
    return ok;
}

}  // namespace

void override_gpu_device_available(std::optional<bool> available) {
    availability_override = available.has_value() ? (*available ? 1 : 0) : -1;
}

void hold_gpu_device_probe(bool held) { probe_held = held; }

void set_gpu_probe_logs_failure(bool logs) { probe_logs_failure = logs; }

std::string gpu_device_probe_failure() {
    // Asking for readiness first is what makes reading failure sound: the probe writes it before
    // its future becomes ready.
    if (availability_override.load() >= 0 || !gpu_device_probe_ready()) return {};
    return probe().failure;
}

void log_gpu_probe_failure(const std::string& reason) {
    core::logger::instance().log(core::log_level::warning, fmt::format("[gpu] no usable GPU device: {}", reason),
                                 false);
}

void start_gpu_device_probe() {
    if (availability_override.load() >= 0) return;
    probe_state& state = probe();
    // launch::async matters, because a deferred task would never report ready to the zero-second
    // poll. The future is shared since get may be called many times.
    std::call_once(state.once, [&state] { state.result = std::async(std::launch::async, probe_device).share(); });
}

bool gpu_device_probe_ready() {
    // The hold wins over an override here, whereas gpu_device_available ignores the hold.
    if (probe_held.load()) return false;
    if (availability_override.load() >= 0) return true;
    start_gpu_device_probe();
    return probe().result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool gpu_device_available() {
    const int forced = availability_override.load();
    if (forced >= 0) return forced == 1;
    start_gpu_device_probe();
    return probe().result.get();
}

}  // namespace velmar::gamedev::runtime

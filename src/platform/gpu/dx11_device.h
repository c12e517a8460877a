#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace velmar::gamedev::runtime {

// A GL 4.5 core context on EGL's surfaceless platform, owned by one GPU thread of its own.
// That thread creates the display and context, keeps the context current for its whole life and
// runs every GL call; other threads hand it work through run() and wait. Devices are
// independent: two of them work at once from two threads.
class dx11_device {
public:
    dx11_device() = default;
    ~dx11_device();
    dx11_device(const dx11_device&) = delete;
    dx11_device& operator=(const dx11_device&) = delete;

    // Releases what the record holds, then starts the GPU thread and makes the context.
    // A software rasteriser counts only when TINDREL_ALLOW_SOFTWARE_GL=1. False with the reason
    // in error (when given) when no usable device can be made.
    bool create(std::string* error = nullptr);
    // Stops the GPU thread after destroying the context. Harmless on an empty record.
    void release();

    // Created and not lost.
    bool usable() const;
    bool lost() const;
    // From now on every run() refuses: a reset context, or a test that plays one.
    void mark_lost();

    // GL version as major * 10 + minor (45), 0 when none.
    std::int32_t feature_level() const { return feature_level_; }
    // "vendor | renderer" of the context, empty when none.
    const std::string& adapter_name() const { return adapter_name_; }
    bool software_rasterizer() const { return software_; }

    // Runs work on the GPU thread and waits for it; runs it in place when called from that
    // thread. False, without running it, when the device is not usable. A GL reset seen after
    // the work marks the device lost.
    template <class F>
    bool run(F&& work) const {
        using fn = std::remove_reference_t<F>;
        return run_job(&work, [](void* p) { (*static_cast<fn*>(p))(); });
    }

    // True on this device's GPU thread (where GL calls may be made).
    bool on_gpu_thread() const;

private:
    bool run_job(void* object, void (*call)(void*)) const;
    void thread_main();

    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
    mutable std::condition_variable done_;
    std::thread thread_;
    std::thread::id thread_id_{};
    // The one pending job; callers take turns.
    mutable void* job_object_ = nullptr;
    mutable void (*job_call_)(void*) = nullptr;
    mutable std::uint64_t submitted_ = 0;
    mutable std::uint64_t finished_ = 0;
    bool stop_ = false;
    bool started_ = false;  // the thread's set-up finished (successfully or not)
    bool ready_ = false;
    mutable std::atomic<bool> lost_{false};
    bool robust_ = false;
    std::string start_error_;

    void* display_ = nullptr;
    void* context_ = nullptr;
    std::int32_t feature_level_ = 0;
    std::string adapter_name_;
    bool software_ = false;
};

// Whether a usable device can be made on this machine: probed once per process (on a thread of
// its own, waited for here); the probe that fails writes its reason to the log once.
bool gpu_device_available();
// Starts the probe on its thread when it has not started; never waits (making a device may take
// seconds, during which the caller keeps drawing).
void start_gpu_device_probe();
// The answer is known: gpu_device_available() will not wait. Starts the probe when needed.
bool gpu_device_probe_ready();
// Tests: replaces the probe's answer (nullopt: the probe again).
void override_gpu_device_available(std::optional<bool> available);
// Tests: while held, gpu_device_probe_ready() answers false, as for a probe still running.
void hold_gpu_device_probe(bool held);
// Whether a failed probe logs its reason (it does unless told otherwise before it starts): the runner
// logs it itself, only where its configuration asks for the GPU.
void set_gpu_probe_logs_failure(bool logs);
// Why the finished probe found no usable device; empty while it runs, when it found one or when its
// answer is overridden. Starts the probe when needed.
std::string gpu_device_probe_failure();
// The probe's warning: "[gpu] no usable GPU device: <reason>".
void log_gpu_probe_failure(const std::string& reason);

}  // namespace velmar::gamedev::runtime

#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/pixel_data.h"
#include "engine/export/video_export_status.h"
#include "engine/project/project.h"
#include "platform/video_export_options.h"

namespace velmar::gamedev::runtime {
class mp4_video_writer;
}

namespace velmar::gamedev::engine::video_export {

class export_frame_queue;

// Renders a project's whole timeline into an MPEG-4 movie on a thread of its
// own, with an isolated runtime: its own copy of the project, templates,
// runtime context and host, worker pool, render settings, render driver and
// effect accelerator (the last three as thread overrides), so the
// application's rendering is untouched while it runs. Frames are rendered
// on that thread a few ahead of a second one that mixes the sound and
// encodes. The main thread polls status() and may set cancel_requested at
// any time.
class video_export_job {
public:
    // Each status change, in order, on the thread that makes it, under the job's mutex
    // (it must not call back into the job).
    using status_hook = std::function<void(const video_export_status&)>;
    // Each frame as it is handed to the writer, in order, on the export's encoder thread.
    using frame_hook = std::function<void(std::uint64_t index, const core::pixel_data& frame)>;
    // Starts the worker thread on the body; throws like std::thread when it cannot.
    using thread_launcher = std::function<std::thread(std::function<void()>)>;

    video_export_job();
    ~video_export_job();  // cancels and joins
    video_export_job(const video_export_job&) = delete;
    video_export_job& operator=(const video_export_job&) = delete;

    // Checks, then starts the export on its own thread. Refusals (a run in
    // progress, invalid options, no positive duration, a timeline or mix past
    // the export bounds) leave the status as it was; a thread that cannot start
    // fails the job with the system's message. False with the reason in *error.
    bool start(project p, std::filesystem::path project_path, options o, std::string* error = nullptr);
    bool is_running() const;
    video_export_status status() const;
    // Joins a finished (or running) worker; from the worker itself or its encoder thread (a
    // frame hook) it throws a deadlock error.
    void join_worker();

    // Seams, set while no export runs.
    void set_status_hook(status_hook hook);
    void set_frame_hook(frame_hook hook);
    void set_thread_launcher(thread_launcher launcher);
    // How many frames the renderer may run ahead of the encoder (at least one; three by default).
    void set_render_ahead(int frames);

    std::atomic<bool> cancel_requested{false};

private:
    struct run_block;
    // What the encoder thread of one export works from.
    struct encode_run {
        project mix_project;  // a copy for the sound mix, made only when the movie has sound
        std::filesystem::path project_path;
        options o;
        double duration = 0.0;
        std::uint64_t frames = 0;
        export_frame_queue* queue = nullptr;
        int converter_threads = 1;
        // The folders made for the movie, deepest first: an export that ends without one
        // removes them again while they are empty.
        std::vector<std::filesystem::path> made_folders;
    };

    void run(project p, std::filesystem::path project_path, options o);
    // The export itself; its locals are torn down before run reports an exception.
    void export_movie(project& p, const std::filesystem::path& project_path, options& o);
    // The encoder thread: the sound, the writer, each frame in order, the container; ends the
    // export's status unless the renderer stopped it for a failure of its own.
    void encode_movie(encode_run& run);
    bool encode_frames(encode_run& run, runtime::mp4_video_writer& writer);
    // True (with the status set) when a cancel was asked for.
    bool cancel_point();
    void set_status(std::int32_t state, float progress, std::string message, std::uint64_t index,
                    std::uint64_t count);
    void fail(std::string detail);

    mutable std::mutex mutex_;
    video_export_status status_;
    std::thread worker_;
    status_hook status_hook_;
    frame_hook frame_hook_;
    thread_launcher launcher_;
    int render_ahead_ = 3;
    std::atomic<std::thread::id> encoder_id_{};
    // The movie of the run, for its log lines; set before its thread starts.
    std::filesystem::path output_;
};

}  // namespace velmar::gamedev::engine::video_export

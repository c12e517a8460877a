/*
 * Runs video_export_job from start to end on tiny projects and checks what can be seen from
 * outside: the stream of statuses, the files on disk, the log, the error texts and the settings of
 * the calling thread. A typical test builds a project and options with the shared helpers, sets
 * its hooks, calls start, and then calls finish, which waits for the run and joins it before the
 * results are read. Hooks also steer the run: they set cancel_requested at a chosen status, or
 * block on a promise so that the run stands still while the test looks at it.
 */
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/project/app_paths.h"
#include "core/hardware_threads.h"
#include "core/logger.h"
#include "core/resource_directory.h"
#include "core/worker_pool.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/export/isolated_gpu_device.h"
#include "platform/mp4_video_writer.h"
#include "video_export_test_util.h"

namespace velmar::gamedev::engine::video_export {
namespace {

using testing::finish;
using testing::folder_entries;
using testing::layered_project;
using testing::scratch_folder;
using testing::tiny_options;
using testing::write_tone;
namespace fs = std::filesystem;

// Leaves error at its default, which suits the rows of a run that has not failed.
video_export_status status_of(std::int32_t state, float progress, std::string message, std::uint64_t index = 0,
                              std::uint64_t count = 0) {
    video_export_status s;
    s.state = state;
    s.progress = progress;
    s.message = std::move(message);
    s.frame_index = index;
    s.frame_count = count;
    return s;
}

// Writes one line per status, so a failed comparison can print the seen and the expected sequence
// one above the other.
std::string describe(const std::vector<video_export_status>& list) {
    std::string out;
    for (const video_export_status& s : list) {
        out += fmt::format("  {} {} \"{}\" {}/{} {}\n", s.state, s.progress, s.message, s.frame_index, s.frame_count,
                           s.error);
    }
    return out;
}

// Everything under a folder, relative to it and sorted, for messages that show what was left.
std::vector<std::string> left_under(const fs::path& folder) {
    std::vector<std::string> entries;
    // The iterator yields folders as well as files, so an empty folder left by a run shows up in
    // the list too.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        entries.push_back(e.path().lexically_relative(folder).string());
    // Directory iteration has no specified order, so without the sort a comparison with a fixed
    // list could fail by chance.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Every status change of a job, in order.
struct status_log {
    // Guards seen while the hook appends to it. The tests read seen without the lock, which is
    // fine only after finish has joined the run, or after a start that was refused.
    std::mutex mutex;
    std::vector<video_export_status> seen;
    void attach(video_export_job& job) {
        // The hook keeps a pointer to this log, so the log must stay at its address until the job
        // has made its last status call.
        job.set_status_hook([this](const video_export_status& s) {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(s);
        });
    }
};

// Builds the full status list of a successful run with n frames. The two audio rows come before
// the first frame, since the mix is rendered and encoded ahead of the pictures.
std::vector<video_export_status> expected_run(std::uint64_t n, bool audio) {
    std::vector<video_export_status> list = {
        status_of(1, 0.0f, "Preparing native video export"),
        status_of(1, 0.01f, "Loading project resources for export"),
    };
    if (audio) {
        list.push_back(status_of(3, 0.03f, "Rendering project audio mix"));
        list.push_back(status_of(3, 0.04f, "Encoding project audio"));
    }
    // Frames are counted from 1, so the last row reads "n of n". Without audio, two rows stand in
    // front and frame i is at index i + 1: frame 60 is at index 61.
    for (std::uint64_t i = 1; i <= n; ++i) {
        // Frames fill the range from 0.05 to 0.83. With n = 5, frame 1 gives 0.05 + 0.78 / 5 =
        // 0.206 and frame 5 gives 0.83. The sum is made in double and narrowed to float once at
        // the end.
        list.push_back(status_of(2, static_cast<float>(0.05 + 0.78 * static_cast<double>(i) / static_cast<double>(n)),
                                 fmt::format("Rendering and encoding frame {} of {}", i, n), i, n));
    }
    list.push_back(status_of(4, 0.96f, "Finalizing movie container", n, n));
    list.push_back(status_of(5, 1.0f, "Video export complete", n, n));
    return list;
}

// Runs four whole exports and compares every status with the list from expected_run, so a missing,
// repeated or reordered status fails the test.
TEST(VideoExportJob, StatusSequenceOfWholeRuns) {
    scratch_folder dir("tindrel_video_job_sequence");
    write_tone(dir.path / "tone.wav");
    struct row {
        const char* what;
        double seconds;
        int fps;
        bool clip;
        bool include_audio;
        std::uint64_t frames;
        bool audio_rows;
    };
    // The audio rows are expected only when there is a clip and audio is switched on; either one
    // alone gives the silent sequence. The frame counts are seconds times FPS: 0.5 * 10 = 5 and
    // 2.5 * 24 = 60.
    const row rows[] = {
        {"with audio", 0.5, 10, true, true, 5, true},
        {"audio asked for but no clip", 0.5, 10, false, true, 5, false},
        {"a clip but audio off", 0.5, 10, true, false, 5, false},
        {"2.5 s at 24 FPS", 2.5, 24, false, false, 60, false},
    };
    for (const row& r : rows) {
        video_export_job job;
        status_log log;
        log.attach(job);
        // The "out" folder does not exist yet, so the job has to create it.
        const fs::path movie = dir.path / "out" / "movie.mp4";
        options o = tiny_options(movie, 16, 16, r.fps);
        o.include_audio = r.include_audio;
        std::string error;
        ASSERT_TRUE(job.start(layered_project(r.seconds, r.clip ? "tone.wav" : ""), dir.path / "demo.qdy.txt", o,
                              &error))
            << r.what << ": " << error;
        const video_export_status last = finish(job);
        const std::vector<video_export_status> expected = expected_run(r.frames, r.audio_rows);
        EXPECT_EQ(log.seen, expected) << r.what << "\nseen:\n" << describe(log.seen) << "expected:\n" << describe(expected);
        EXPECT_EQ(last, expected.back()) << r.what;
        EXPECT_TRUE(fs::is_regular_file(movie)) << r.what;
        // The movie must be the only entry, so a working file left in the output folder would fail
        // here.
        EXPECT_EQ(folder_entries(dir.path / "out"), std::vector<fs::path>{"movie.mp4"}) << r.what;
        // Removes the folder, so the next row also starts without one and cannot pass on the movie
        // of this row.
        fs::remove_all(dir.path / "out");
    }
    // 60 frames: the last frame status stands at 0.83.
    EXPECT_FLOAT_EQ(expected_run(60, false)[61].progress, 0.83f);
}

// Requests a cancel from inside the status hook at each stage of a run. Whatever the stage, the
// run must end in the cancelled status, keep the old movie and leave nothing else behind.
TEST(VideoExportJob, CancellationAtEachPoint) {
    scratch_folder dir("tindrel_video_job_cancel");
    write_tone(dir.path / "tone.wav");
    const fs::path movie = dir.path / "movie.mp4";
    struct row {
        const char* trigger;  // cancel when this status is set
        const char* last;     // the status before the cancelled one
    };
    // In the first row the run still announces the loading stage before it ends. In the other rows
    // the cancelled status follows directly on the status that triggered it.
    const row rows[] = {
        {"Preparing native video export", "Loading project resources for export"},
        {"Loading project resources for export", "Loading project resources for export"},
        {"Rendering project audio mix", "Rendering project audio mix"},
        {"Encoding project audio", "Encoding project audio"},
        {"Rendering and encoding frame 2 of 5", "Rendering and encoding frame 2 of 5"},
        {"Rendering and encoding frame 5 of 5", "Rendering and encoding frame 5 of 5"},
        {"Finalizing movie container", "Finalizing movie container"},
    };
    for (const row& r : rows) {
        // An older movie is put at the output path before each run, which shows that a cancelled
        // export does not overwrite or delete it.
        std::ofstream(movie) << "the previous movie";
        video_export_job job;
        std::vector<video_export_status> seen;
        std::uint64_t frames = 0;
        job.set_status_hook([&](const video_export_status& s) {
            seen.push_back(s);
            // Setting the flag does not stop the run at once; the run ends when it next looks at
            // it.
            if (s.message == r.trigger) job.cancel_requested = true;
        });
        job.set_frame_hook([&](std::uint64_t, const core::pixel_data&) { ++frames; });
        ASSERT_TRUE(job.start(layered_project(0.5, "tone.wav"), dir.path / "demo.qdy.txt", tiny_options(movie, 16, 16)));
        const video_export_status last = finish(job);
        // The cancelled status carries no progress and no frame numbers, even when frames were
        // already encoded.
        EXPECT_EQ(last, status_of(6, 0.0f, "Video export cancelled")) << r.trigger;
        // The line that reads seen[seen.size() - 2] needs two entries; with fewer, the unsigned
        // subtraction would wrap or the index would miss.
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen.back(), last) << r.trigger;
        EXPECT_EQ(seen[seen.size() - 2].message, r.last) << r.trigger << "\n" << describe(seen);
        EXPECT_FALSE(job.is_running());
        // The previous file is untouched and nothing else is left beside it.
        std::ifstream in(movie);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the previous movie") << r.trigger;
        EXPECT_EQ(left_under(dir.path), (std::vector<std::string>{"movie.mp4", "tone.wav"})) << r.trigger;
        // The frame hook has run for frames 1 and 2 when the status of frame 2 is set, so a count
        // of 2 shows that no third frame was rendered after the cancel.
        if (std::string(r.trigger).find("frame 2") != std::string::npos) {
            EXPECT_EQ(frames, 2u);
        }
    }
}

// Every run leaves its start and its end in the log (finished, failed with the reason, or cancelled), once
// each, so an export's story can be read there as a demo export's can.
TEST(VideoExportJob, EachRunIsLoggedFromStartToEnd) {
    // All three runs write to one log file, and each is checked against only the text it added.
    scratch_folder dir("tindrel_video_job_log");
    write_tone(dir.path / "tone.wav");
    const fs::path movie = dir.path / "movie.mp4";
    const fs::path log_file = dir.path / "export.log";
    // The logger is a single shared instance, so it must be closed again at the end of the test,
    // before the scratch folder that holds its file goes away.
    ASSERT_TRUE(core::logger::instance().open_file(log_file));
    struct row {
        const char* what;
        const char* clip;
        bool cancel;
        // The exact closing text with its newline. The failed run's text spans several lines,
        // because the error itself contains a blank line.
        std::string end;
    };
    const std::vector<row> rows = {
        {"finished", "tone.wav", false, "[INFO] Video exported to " + movie.string() + ": 5 frames\n"},
        {"failed", "gone.wav", false,
         "[ERROR] Video export failed: " + movie.string() + ": Could not load one or more project audio sources.\n\n" +
             core::resolve_project_resource_path(dir.path / "demo.qdy.txt", "gone.wav").string() +
             ": No such file or directory\n"},
        {"cancelled", "tone.wav", true, "[INFO] Video export cancelled: " + movie.string() + "\n"},
    };
    // Holds the whole log as read after the previous run. Cutting that many characters off the
    // next reading leaves the lines of the current run.
    std::string before;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        video_export_job job;
        job.set_status_hook([&](const video_export_status& s) {
            if (r.cancel && s.message == "Rendering and encoding frame 2 of 5") job.cancel_requested = true;
        });
        ASSERT_TRUE(job.start(layered_project(0.5, r.clip), dir.path / "demo.qdy.txt", tiny_options(movie, 16, 16)));
        // The run is joined before the file is read, so its closing line has been issued by then.
        finish(job);
        std::ifstream in(log_file);
        const std::string all(std::istreambuf_iterator<char>(in), {});
        const std::string logged = all.substr(before.size());
        before = all;
        const std::string started = "[INFO] Video export started: " + movie.string() + " (16 x 16 at 10 FPS, with sound)\n";
        const std::size_t at = logged.find(started);
        EXPECT_NE(at, std::string::npos) << logged;
        // Searches again from one character further on to show that the line occurs once. If the
        // first search found nothing, at + 1 wraps to 0 and this simply repeats it.
        EXPECT_EQ(logged.find(started, at + 1), std::string::npos) << logged;
        const std::size_t end = logged.find(r.end);
        EXPECT_NE(end, std::string::npos) << logged;
        EXPECT_EQ(logged.find(r.end, end + 1), std::string::npos) << logged;
        // The start, finish, failure and cancel lines all contain "Video export", so finding none
        // after the closing text rules out a second ending of another kind.
        EXPECT_EQ(logged.find("Video export", end + r.end.size()), std::string::npos) << "only one end: " << logged;
    }
    core::logger::instance().close_file();
}

// A device factory that fails the way it is told to.
struct gpu_factory_scope {
    // Installs the factory for the life of this object. An empty factory, as most rows pass, means
    // no replacement is set.
    explicit gpu_factory_scope(isolated_gpu_device_factory f) { set_isolated_gpu_device_factory(std::move(f)); }
    // Runs also when an ASSERT leaves the test early, so a throwing factory does not leak into
    // later tests.
    ~gpu_factory_scope() { set_isolated_gpu_device_factory({}); }
};

// Starts runs that are accepted but fail later. The failure arrives through the final status with
// state 7, not through the return value of start, and it must leave no movie and no new file.
TEST(VideoExportJob, FailureTexts) {
    scratch_folder dir("tindrel_video_job_failures");
    write_tone(dir.path / "tone.wav");
    std::ofstream(dir.path / "blocker") << "a file where a folder should be";
    const fs::path movie = dir.path / "movie.mp4";

    // What the writer itself says about an audio rate its encoder lacks.
    options odd_rate = tiny_options(movie, 16, 16);
    // The expected text is taken from the writer itself, so the test checks that the job passes it
    // on unchanged without fixing its wording.
    odd_rate.sample_rate = 8001;
    std::string writer_error;
    {
        runtime::mp4_video_writer writer;
        ASSERT_FALSE(writer.open(odd_rate, &writer_error));
    }

    // Each row changes a good project or its options in one respect. The change is applied to
    // fresh copies, so the rows do not affect each other.
    struct row {
        const char* what;
        std::function<void(project&, options&)> change;
        std::string error;  // exact, or a prefix when ending in ": "
        bool throwing_gpu = false;
    };
    const std::vector<row> rows = {
        // Each source that gives no sound is named with its reason.
        {"missing audio file", [](project& p, options&) { p.resources.audio_tracks[0].path = "gone.wav"; },
         "Could not load one or more project audio sources.\n\n" +
             core::resolve_project_resource_path(dir.path / "demo.qdy.txt", "gone.wav").string() +
             ": No such file or directory"},
        {"undecodable audio file", [](project& p, options&) { p.resources.audio_tracks[0].path = "blocker"; },
         "Could not load one or more project audio sources.\n\n" + (dir.path / "blocker").string() + ": cannot decode"},
        {"output folder blocked",
         [&](project&, options& o) { o.output_path = dir.path / "blocker" / "sub" / "movie.mp4"; },
         "Could not create the video output folder: "},
        {"GPU required but unavailable",
         [](project& p, options&) {
             // The fallback value of 1 is what makes the missing device fatal: the project at the
             // end of this test asks for the same backend with the default value and completes.
             p.settings.graphics_backend = renderer::dx11;
             p.settings.graphics_backend_fallback = 1;
         },
         "Could not create a GPU device of its own (OpenGL through EGL) for the video export."},
        {"broken texture", [](project& p, options&) { p.resources.textures[0].params[0].value = std::string("texture.nope"); },
         "Could not build the isolated export runtime: Unknown texture template 'texture.nope'"},
        {"writer refuses the audio rate", [&](project&, options& o) { o = odd_rate; }, writer_error},
        {"an exception inside the run",
         [](project& p, options&) { p.settings.graphics_backend = renderer::dx11; }, "device lost", true},
    };
    for (const row& r : rows) {
        // Only the last row gets a factory that throws. Its project keeps the default fallback and
        // still has to fail, so an exception is not treated like a device that is merely
        // unavailable.
        const gpu_factory_scope factory(r.throwing_gpu ? isolated_gpu_device_factory([]() -> std::unique_ptr<isolated_gpu_device> {
            throw std::runtime_error("device lost");
        })
                                                       : isolated_gpu_device_factory{});
        project p = layered_project(0.5, "tone.wav");
        options o = tiny_options(movie, 16, 16);
        r.change(p, o);
        video_export_job job;
        std::uint64_t frames = 0;
        job.set_frame_hook([&](std::uint64_t, const core::pixel_data&) { ++frames; });
        std::string error;
        // The start must succeed here, since these faults are found only once the run is under
        // way.
        ASSERT_TRUE(job.start(std::move(p), dir.path / "demo.qdy.txt", o, &error)) << r.what << ": " << error;
        const video_export_status last = finish(job);
        EXPECT_EQ(last.state, 7) << r.what;
        EXPECT_EQ(last.message, "Video export failed") << r.what;
        // An expected text ending in ": " is a prefix, for reasons that come from the system. The
        // size test keeps size() - 2 from wrapping on very short strings.
        if (r.error.size() > 2 && r.error.compare(r.error.size() - 2, 2, ": ") == 0) {
            EXPECT_EQ(last.error.rfind(r.error, 0), 0u) << r.what << ": " << last.error;
            // Something must follow the prefix, so a message with an empty reason fails.
            EXPECT_GT(last.error.size(), r.error.size()) << r.what;
        } else {
            EXPECT_EQ(last.error, r.error) << r.what;
        }
        EXPECT_EQ(frames, 0u) << r.what;  // every failure comes before the first frame
        EXPECT_FALSE(fs::exists(movie)) << r.what;
        // Counts entries at the top level, where a folder created by the failed run would be a
        // third one.
        EXPECT_EQ(folder_entries(dir.path).size(), 2u) << r.what;  // tone.wav, blocker
    }

    // A project that asks for the GPU and lets it fall back renders in software.
    project gpu_optional = layered_project(0.5);
    // No fallback value is set here, unlike in the row that requires the GPU, and no device
    // factory is installed any more.
    gpu_optional.settings.graphics_backend = renderer::dx11;
    video_export_job job;
    ASSERT_TRUE(job.start(gpu_optional, dir.path / "demo.qdy.txt", tiny_options(movie, 16, 16)));
    EXPECT_EQ(finish(job).state, 5);
}

// Points the resource lookup at an empty folder, so the run is accepted and then fails while
// loading the asset templates.
TEST(VideoExportJob, MissingAssetTemplatesFail) {
    scratch_folder dir("tindrel_video_job_templates");
    const fs::path previous = fs::current_path();
    runtime::set_resource_directory_override(dir.path.c_str());
    // The working folder is moved as well as the resource folder, so that templates cannot be
    // found relative to the place the tests were started from. It applies to the whole process.
    fs::current_path(dir.path);
    video_export_job job;
    ASSERT_TRUE(job.start(layered_project(0.5), dir.path / "demo.qdy.txt", tiny_options(dir.path / "movie.mp4", 16, 16)));
    const video_export_status last = finish(job);
    // Both settings go back before the checks, and before the scratch folder is removed.
    fs::current_path(previous);
    runtime::set_resource_directory_override(nullptr);
    EXPECT_EQ(last.state, 7);
    EXPECT_EQ(last.error.rfind("Could not load asset templates: ", 0), 0u) << last.error;
    EXPECT_FALSE(fs::exists(dir.path / "movie.mp4"));
}

// Covers what start turns down by itself. A refused start returns false with a reason and touches
// neither the status nor the hook nor the disk; a refusal during a run also leaves that run alone.
TEST(VideoExportJob, RefusalsLeaveTheStatusAsItWas) {
    scratch_folder dir("tindrel_video_job_refusals");
    write_tone(dir.path / "tone.wav");
    const fs::path movie = dir.path / "movie.mp4";
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct row {
        const char* what;
        std::function<void(project&, options&)> change;
        std::string error;  // a prefix when ending in ": "
    };
    // The duration must be positive, which a NaN end is not, and also bounded, which catches an
    // infinite end and an end at 1e12 seconds.
    const std::vector<row> rows = {
        {"no output file", [](project&, options& o) { o.output_path.clear(); }, "Select an output file."},
        {"odd size", [](project&, options& o) { o.width = 17; }, "Video dimensions must be even numbers."},
        {"scenes end at 0",
         [](project& p, options&) {
             for (scene_record& s : p.scenes) s.start_time = s.end_time = 0.0;
         },
         "The project timeline has no positive duration."},
        {"NaN end", [](project& p, options&) { p.scenes = {testing::timed_scene("x", 0.0, std::nan(""))}; },
         "The project timeline has no positive duration."},
        {"infinite end", [](project& p, options&) { p.scenes[1].end_time = inf; }, "The export timeline is too long: "},
        {"huge end", [](project& p, options&) { p.scenes[1].end_time = 1e12; }, "The export timeline is too long: "},
        {"audio past the bound",
         [](project& p, options& o) {
             // At 1 FPS, 30000 seconds are only 30000 frames, so the picture side passes. At
             // 192000 Hz they are 5,760,000,000 samples per channel, and the audio bound refuses
             // them.
             p.scenes[1].end_time = 30000.0;
             o.fps = 1;
             o.sample_rate = 192000;
         },
         "The export audio mix is too long: "},
    };
    for (const row& r : rows) {
        video_export_job job;
        status_log log;
        log.attach(job);
        project p = layered_project(0.5, "tone.wav");
        options o = tiny_options(movie, 16, 16);
        r.change(p, o);
        std::string error;
        EXPECT_FALSE(job.start(std::move(p), dir.path / "demo.qdy.txt", o, &error)) << r.what;
        EXPECT_EQ(error.rfind(r.error, 0), 0u) << r.what << ": " << error;
        // The status still equals a default one, and the empty log below shows that the hook was
        // not called either.
        EXPECT_EQ(job.status(), video_export_status{}) << r.what;
        EXPECT_TRUE(log.seen.empty()) << r.what;
        EXPECT_FALSE(fs::exists(movie)) << r.what;
    }

    // A run in progress refuses a second start and keeps its status; a finished run is joined
    // and a new one starts.
    video_export_job job;
    // The first promise tells the test that the run is inside the frame hook, the second lets the
    // run go on. Between the two the run cannot advance, so what the test sees does not depend on
    // timing.
    std::promise<void> inside;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> deadlock_reported{false};
    // Only the first frame takes part, since setting a promise twice throws. The flag lives in the
    // lambda, which is why the lambda is mutable.
    job.set_frame_hook([&, first = true](std::uint64_t, const core::pixel_data&) mutable {
        if (!first) return;
        first = false;
        try {
            // The hook runs on the worker thread, so this asks the thread to join itself. That has
            // to be reported as a deadlock error; it is caught here so that the run can continue.
            job.join_worker();
        } catch (const std::system_error& e) {
            deadlock_reported = e.code() == std::errc::resource_deadlock_would_occur;
        }
        inside.set_value();
        released.wait();
    });
    ASSERT_TRUE(job.start(layered_project(0.5), dir.path / "demo.qdy.txt", tiny_options(movie, 16, 16)));
    // After this wait the run is known to be in progress, so the second start below meets a busy
    // job.
    inside.get_future().wait();
    const video_export_status during = job.status();
    std::string error;
    EXPECT_FALSE(job.start(layered_project(0.5), dir.path / "demo.qdy.txt", tiny_options(movie, 16, 16), &error));
    EXPECT_EQ(error, "A video export is already running.");
    // The worker is still held in the hook, so any difference here would come from the refused
    // start.
    EXPECT_EQ(job.status(), during);
    release.set_value();
    EXPECT_EQ(finish(job).state, 5);
    EXPECT_TRUE(deadlock_reported);
    // Takes the hook off before the next run, because its promises have been used up.
    job.set_frame_hook({});
    // The same job object is used again, and the first run's movie is still at the path, so this
    // run also has to replace an existing file.
    ASSERT_TRUE(job.start(layered_project(0.5), dir.path / "demo.qdy.txt", tiny_options(movie, 16, 16)));
    EXPECT_EQ(finish(job).state, 5);
}

// Replaces the thread launcher with one that throws. Unlike a refusal, this failure does change
// the status: it ends in state 7 with the same text that start hands back.
TEST(VideoExportJob, AThreadThatCannotStartFailsTheJob) {
    scratch_folder dir("tindrel_video_job_thread");
    video_export_job job;
    // The expected text is built from the same error code and words, as system_error adds the
    // system's own description to them.
    const std::string system_message = std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                                         "cannot start thread").what();
    job.set_thread_launcher([](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "cannot start thread");
    });
    std::string error;
    EXPECT_FALSE(job.start(layered_project(0.5), dir.path / "demo.qdy.txt", tiny_options(dir.path / "movie.mp4", 16, 16),
                           &error));
    EXPECT_EQ(error, system_message);
    EXPECT_FALSE(job.is_running());
    const video_export_status s = job.status();
    EXPECT_EQ(s.state, 7);
    EXPECT_EQ(s.message, "Video export failed");
    EXPECT_EQ(s.error, system_message);
    job.join_worker();  // nothing to join
}

// Destroys the job in the middle of a run, at five different stages. The destructor must request
// the cancel and wait for the thread, and the run must clean up after itself.
TEST(VideoExportJob, DestroyedWhileRunning) {
    scratch_folder dir("tindrel_video_job_destroy");
    write_tone(dir.path / "tone.wav");
    // The job is destroyed while its run stands at the status: the run waits there until the
    // destroy has begun. The movie goes into folders the run makes.
    const char* const points[] = {
        "Loading project resources for export", "Rendering project audio mix", "Encoding project audio",
        "Rendering and encoding frame 2 of 20", "Finalizing movie container",
    };
    for (const char* point : points) {
        // Held by a pointer so that the test can choose the moment of destruction.
        auto job = std::make_unique<video_export_job>();
        std::promise<void> reached;
        // The hook gets the raw pointer by value, because reset clears the unique_ptr before it
        // destroys the job. Reading the unique_ptr from the hook would then give null.
        job->set_status_hook([&, raw = job.get()](const video_export_status& s) {
            if (s.message != point) return;
            reached.set_value();
            while (!raw->cancel_requested.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        // 2.0 seconds at the default 10 FPS make 20 frames, which matches "frame 2 of 20" in the
        // list above.
        ASSERT_TRUE(job->start(layered_project(2.0, "tone.wav"), dir.path / "demo.qdy.txt",
                               tiny_options(dir.path / "new" / "sub" / "movie.mp4", 16, 16)));
        reached.get_future().wait();
        job.reset();  // cancels and joins
        // The folders "new" and "new/sub" must be gone too, not just the movie.
        EXPECT_EQ(left_under(dir.path), std::vector<std::string>{"tone.wav"}) << point;
    }
}

// Counts every call; answers as the CPU would be asked to.
struct counting_accelerator : playback::procedural_effect_accelerator {
    // Atomic, so calls are counted correctly from whichever thread they come.
    std::atomic<int> calls{0};
    bool render_effect(const std::string&, const playback::procedural_effect_context&) override {
        ++calls;
        return false;
    }
    bool draw_procedural_sky(core::pixel_data*, const renderer::camera&, const scene_settings&, double) override {
        ++calls;
        return false;
    }
    bool supports_layer(const framebuffer_layer&) override {
        ++calls;
        return false;
    }
    playback::layer_batch_result draw_layers(core::pixel_data*, const std::vector<const framebuffer_layer*>&,
                                             const assets::resource_manager&, const project&, double,
                                             const core::float_data*) override {
        ++calls;
        return {};
    }
    bool apply_postprocess(core::pixel_data*, const playback::final_postprocess_values&) override {
        ++calls;
        return false;
    }
};

// Checks that an export keeps its worker pool, backend settings and accelerator apart from those
// of the application thread. The application renders a frame before the export and again while it
// is held at its first frame, and both must match.
TEST(VideoExportJob, ItsPoolSettingsAndAcceleratorStayOnItsThread) {
    scratch_folder dir("tindrel_video_job_isolation");
    // Fixes the reported thread count, so the limits checked below do not depend on the machine.
    // With 8 threads and 40 workers asked for, the export is expected to use 6 workers and start
    // at most 5 pool threads.
    core::set_hardware_thread_count_override(8);
    auto application_accelerator = std::make_shared<counting_accelerator>();
    playback::set_procedural_effect_accelerator(application_accelerator);
    renderer::render_backend_settings application_settings;
    application_settings.mode = renderer::parallel_tile;
    application_settings.worker_count = 3;
    renderer::set_render_backend_settings(application_settings);
    // Remembers this thread's pool by address; the frame hook compares it with the pool that the
    // export thread gets.
    core::worker_pool* const application_pool = &core::worker_pool::instance();

    project p = layered_project(0.5);
    p.settings.render_backend.worker_count = 40;
    // A frame of the application's own, before and while the export runs.
    const fs::path project_file = dir.path / "demo.qdy.txt";
    // Renders at 0.3 seconds, inside the second scene, which runs from 0.25 to 0.5. This call
    // already asks the application's accelerator, so the call count is read only afterwards.
    const std::vector<std::uint8_t> alone = testing::runner_frames(p, project_file, 24, 16, 4, 1, 0.3).front();
    video_export_job job;
    std::mutex mutex;
    // The hook runs on the export's thread, so it collects its findings here for the test to judge
    // after the join.
    std::vector<std::string> problems;
    std::promise<void> inside;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    job.set_frame_hook([&, first = true](std::uint64_t, const core::pixel_data&) mutable {
        if (first) {
            first = false;
            inside.set_value();
            released.wait();
        }
        std::lock_guard<std::mutex> lock(mutex);
        core::worker_pool& pool = core::worker_pool::instance();
        if (&pool == application_pool) problems.push_back("the export uses the application's pool");
        if (pool.started_thread_count() > 5) problems.push_back("the export pool grew past 5 threads");
        if (renderer::effective_render_backend_settings().worker_count != 6) problems.push_back("worker count not 6");
        if (playback::current_procedural_effect_accelerator()) problems.push_back("the export sees an accelerator");
    });
    const int calls_before = application_accelerator->calls;
    ASSERT_TRUE(job.start(p, project_file, tiny_options(dir.path / "movie.mp4", 16, 16)));
    inside.get_future().wait();
    EXPECT_EQ(application_accelerator->calls, calls_before);  // the export's first frame never asked it
    // The export is held in its hook at this moment. The frame must still equal the earlier one
    // byte for byte.
    EXPECT_EQ(testing::runner_frames(p, project_file, 24, 16, 4, 1, 0.3).front(), alone);
    const int calls_main = application_accelerator->calls - calls_before;
    release.set_value();
    EXPECT_EQ(finish(job).state, 5);
    // The text is evaluated only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    // The application's thread kept its own choices throughout.
    EXPECT_EQ(&core::worker_pool::instance(), application_pool);
    // The settings in effect are the normalized form of what was set, so the expected value goes
    // through the same normalization.
    EXPECT_EQ(renderer::effective_render_backend_settings(), renderer::normalize_render_backend_settings(application_settings));
    EXPECT_EQ(playback::current_procedural_effect_accelerator(), application_accelerator);
    // Only the application's own frame asked its accelerator (and fell back to the CPU).
    EXPECT_GT(calls_main, 0);
    // Read after the whole run, so this also covers the frames rendered after the release.
    EXPECT_EQ(application_accelerator->calls, calls_before + calls_main);

    // These settings outlive the test, so they are reset for the tests that run after it in the
    // same process.
    playback::set_procedural_effect_accelerator(nullptr);
    renderer::set_render_backend_settings(renderer::render_backend_settings{});
    core::set_hardware_thread_count_override(0);
}

}  // namespace
}  // namespace velmar::gamedev::engine::video_export

/*
 * Runs video and demo exports through the application and checks both what the GUI is told and
 * what ends up on disk. A recording GUI logs each call as text; a test drains that log with
 * take(), so each expectation covers what happened since the previous drain. Starting an export
 * hands work to a job thread, and polling, either directly or through a frame, later reports its
 * end. Setup hooks let a test swap the thread launcher or watch frames and status, so that
 * cancelling, failing, a second start and closing the application each happen at a chosen moment.
 * Fixtures are declared before gates, so on leaving a test the gate opens before the application
 * is torn down.
 */
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/app/editor_app_fixture.h"
#include "engine/app/editor_services.h"
#include "engine/app/recording_services.h"
#include "engine/app/export_outcome_message.h"
#include "engine/app/zudadedudo_app.h"
#include "core/resource_directory.h"
#include "engine/export/archive_reader.h"
#include "engine/export/demo_export_job.h"
#include "engine/export/video_export_job.h"
#include "engine/project/project_file.h"
#include "platform/video_encoder_probe.h"

namespace velmar::gamedev::engine {
namespace {

namespace fs = std::filesystem;
using testing::editor_app_fixture;

using testing::recording_services;

// Holds every export thread at its start until released (at the latest when it goes away), so
// a test decides what the job sees first.
struct start_gate {
    // A promise gives out its future once, so it is shared here; each launcher and each thread
    // then waits on its own copy.
    start_gate() : opened(released.get_future().share()) {}
    // A test that returns early on a failed ASSERT still releases its thread here. Otherwise the
    // application, destroyed after the gate, would wait for a thread that never ends.
    ~start_gate() { open(); }
    void open() {
        // Setting a promise twice throws, and tests that open the gate by hand reach this again
        // from the destructor. The flag is a plain bool, so calls must not overlap: where a helper
        // thread opens the gate, it is joined before the gate goes away.
        if (!open_) released.set_value();
        open_ = true;
    }
    // The launcher copies the shared future and keeps no pointer to the gate. The thread exists as
    // soon as the job launches it, so the job counts as started, but its body does not run before
    // open().
    video_export::video_export_job::thread_launcher launcher() {
        return [f = opened](std::function<void()> body) {
            return std::thread([f, body = std::move(body)] {
                f.wait();
                body();
            });
        };
    }
    // Must stay declared before the future: members are initialised in declaration order, and the
    // future is taken from this promise.
    std::promise<void> released;
    std::shared_future<void> opened;
    bool open_ = false;
};

// A launcher that cannot start a thread, as when the system is out of them.
video_export::video_export_job::thread_launcher failing_launcher() {
    // The return type has to be written out. A body that only throws would be deduced as returning
    // void, which does not fit a launcher that returns a std::thread.
    return [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "cannot start thread");
    };
}

// Built from the same error code and text that the failing launcher throws. what() adds the
// library's own wording for the code, so composing it here keeps the expectation independent of
// that wording.
const std::string no_thread_message =
    std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "cannot start thread").what();

// The end time is what gives the timeline its length; a project with no scenes at all is refused
// for having no positive duration.
scene_record empty_scene(double end) {
    scene_record s;
    s.id = "scene_1";
    s.end_time = end;
    return s;
}

// Half a second of an empty scene: five black frames at 10 FPS.
project short_project() {
    project p;
    p.name = "Short";
    p.scenes = {empty_scene(0.5)};
    return p;
}

// Small and quick, and the source of the numbers in the expected texts: 0.5 s at 10 FPS gives 5
// frames, 16 x 16. Both sides are even because an odd dimension is refused at the start.
video_export::options small_options(const fs::path& output) {
    video_export::options o;
    o.output_path = output;
    o.width = 16;
    o.height = 16;
    o.fps = 10;
    o.include_audio = false;
    return o;
}

// An application with a recording GUI and the half-second project. The application takes ownership
// of the GUI object, so the gui pointer is good only while the application lives; tests that reset
// the application do not touch it afterwards.
struct export_editor : editor_app_fixture {
    explicit export_editor(const std::string& name) : editor_app_fixture(name) {
        auto services = std::make_unique<recording_services>();
        // The raw pointer is taken before the move, since the unique_ptr is null after it.
        gui = services.get();
        app->set_editor_services(std::move(services));
        app->project() = short_project();
    }

    // Polls (as the frame does) until the demo export has been reported; bounded, so a hang fails.
    void poll_demo_until_reported() {
        // The steady clock is used so that a change of the system time can neither cut the wait
        // short nor stretch it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (app->demo_export_pending() && std::chrono::steady_clock::now() < deadline) {
            app->poll_demo_export();
            // Asked again after the poll, so the poll that reports the end is not followed by a
            // needless sleep.
            if (app->demo_export_pending()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // A failed ASSERT leaves this helper only, not the test that called it; the test goes on
        // to its own checks, which then fail too.
        ASSERT_FALSE(app->demo_export_pending()) << "the demo export was never reported";
    }

    // Polls (as the frame does) until the video export has been reported; bounded, so a hang fails.
    void poll_video_until_reported() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (app->video_export_pending() && std::chrono::steady_clock::now() < deadline) {
            // The two kinds of export are polled by separate calls, which lets a test bring the
            // video to its end while a demo export is still held at its gate.
            app->poll_video_export();
            if (app->video_export_pending()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(app->video_export_pending()) << "the video export was never reported";
    }

    recording_services* gui = nullptr;
};

// Everything a successful start tells the GUI, compared as an exact sequence. Title, status and
// progress are set before the dialog becomes visible, so it never appears with the values of an
// earlier use.
const std::vector<std::string> video_progress_shown = {
    "hide video_export",
    "loading title EXPORTING VIDEO",
    "loading status Preparing native video export",
    "loading progress 0",
    "loading visible true",
    "loading cancellable true",
    "loading on_cancel set",
    "bring_to_front loading",
};

// The title goes back to the project loading one because the same dialog also serves project
// loads.
const std::vector<std::string> progress_ended = {
    "loading visible false",
    "loading on_cancel removed",
    "loading title LOADING PROJECT",
};

// Three closing calls, then the message and its raise: five entries with the message at index 3. A
// run that first records one more call, such as "export written" or "open video_export", gives six
// entries with the message at index 4. The tests that index into the list rely on these positions.
std::vector<std::string> ended_with(const std::string& title, const std::string& text) {
    std::vector<std::string> calls = progress_ended;
    calls.push_back("message " + title + " | " + text);
    calls.push_back("bring_to_front message");
    return calls;
}

// The calls after the running polls (which only set progress and status).
std::vector<std::string> after_progress(std::vector<std::string> calls) {
    // How many polls find the job running depends on timing, so leading progress and status pairs
    // are skipped. For example, progress, status, progress, status, "loading visible false" moves
    // i to 2, then 4, and returns the list from the fifth call. An empty list comes back empty,
    // and a progress call without its status is kept, so a comparison shows it.
    std::size_t i = 0;
    while (i + 1 < calls.size() && calls[i].rfind("loading progress ", 0) == 0 &&
           calls[i + 1].rfind("loading status ", 0) == 0) {
        i += 2;
    }
    return {calls.begin() + static_cast<std::ptrdiff_t>(i), calls.end()};
}

// Checks the wording alone, without running a job. The frame count comes from the job's status,
// while the path, rate and size come from the options the export was started with.
TEST(ExportOutcomeMessage, VideoTextsByState) {
    video_export::options started;
    started.output_path = "/videos/demo.mp4";
    started.fps = 60;
    started.width = 1920;
    started.height = 1080;
    struct row {
        std::int32_t state;
        std::string error;
        export_outcome_message expected;
    };
    // State 5 is a finished export, 6 a cancelled one and 7 a failed one. A failure shows the
    // job's error as it is, and an empty error falls back to a fixed sentence so that the message
    // is not blank.
    const std::vector<row> rows = {
        {5, "", {"EXPORT COMPLETE",
                 "Video export completed successfully.\n\nFile:\n/videos/demo.mp4\n\n600 frames at 60 FPS, 1920 x 1080."}},
        {6, "", {"EXPORT CANCELLED", "Video export was cancelled and the incomplete output was removed."}},
        {7, "Could not load one or more project audio sources.",
         {"EXPORT FAILED", "Could not load one or more project audio sources."}},
        {7, "", {"EXPORT FAILED", "Unknown native video export error."}},
    };
    for (const row& r : rows) {
        video_export::video_export_status status;
        status.state = r.state;
        status.frame_count = 600;
        status.error = r.error;
        EXPECT_EQ(video_export_outcome(status, started), r.expected) << r.state << " " << r.error;
    }
}

// The plain successful run, without a gate: the first drain sees just the start's calls, since the
// end is reported by a poll and none has happened yet.
TEST(VideoExportStart, RunsToTheEndAndReportsTheFile) {
    export_editor e("video-complete");
    const fs::path movie = e.home() / "short.mp4";
    e.app->start_video_export(small_options(movie));
    ASSERT_TRUE(e.app->video_export_pending());
    EXPECT_EQ(e.gui->take(), video_progress_shown);

    e.poll_video_until_reported();
    // The path of the written file is handed to the editor before the progress dialog closes, so
    // it comes ahead of the five closing calls.
    std::vector<std::string> expected = {"export written " + movie.string()};
    // The loop keeps the returned temporary vector alive until it ends, so its strings can be
    // moved out.
    for (std::string& call : ended_with("EXPORT COMPLETE", fmt::format("Video export completed successfully.\n\nFile:\n{}\n\n5 "
                                                                       "frames at 10 FPS, 16 x 16.",
                                                                       movie.string())))
        expected.push_back(std::move(call));
    EXPECT_EQ(after_progress(e.gui->take()), expected);
    EXPECT_GT(fs::file_size(movie), 0u);

    // Without a job the poll does nothing.
    e.app->poll_video_export();
    // The job was let go when its end was reported, so a late poll must not report it a second
    // time.
    EXPECT_TRUE(e.gui->take().empty());
}

// With the thread held at the gate the job has made no progress, so the poll's two values are
// known: 0 and the preparing text. An ungated job could already be further on, or finished.
TEST(VideoExportStart, RunningPollsShowTheJobsProgressAndText) {
    export_editor e("video-progress");
    start_gate gate;
    e.app->video_export_job_setup = [&](video_export::video_export_job& job) { job.set_thread_launcher(gate.launcher()); };
    e.app->start_video_export(small_options(e.home() / "short.mp4"));
    e.gui->take();
    e.app->poll_video_export();
    EXPECT_EQ(e.gui->take(), (std::vector<std::string>{"loading progress 0", "loading status Preparing native video export"}));
    gate.open();
    e.poll_video_until_reported();
}

// The gate makes sure the request comes before the job has done any work; five small frames could
// otherwise be finished before the cancel.
TEST(VideoExportStart, CancelFromTheLoadingDialogEndsCancelled) {
    export_editor e("video-cancel");
    start_gate gate;
    e.app->video_export_job_setup = [&](video_export::video_export_job& job) { job.set_thread_launcher(gate.launcher()); };
    const fs::path movie = e.home() / "short.mp4";
    e.app->start_video_export(small_options(movie));
    e.gui->take();
    ASSERT_TRUE(e.gui->on_cancel);
    // Stands for the user pressing Cancel: the GUI recorded the callback that the start installed
    // on the loading dialog.
    e.gui->on_cancel();
    EXPECT_TRUE(e.app->video_export_pending()) << "cancelling only asks; the next poll reports";
    gate.open();
    e.poll_video_until_reported();
    // A cancelled export has nothing in front of the closing calls: no file is reported as
    // written, and the export dialog is not reopened as it is after a failure.
    EXPECT_EQ(after_progress(e.gui->take()),
              ended_with("EXPORT CANCELLED", "Video export was cancelled and the incomplete output was removed."));
    EXPECT_FALSE(fs::exists(movie));
}

// An unknown texture template is not caught by the checks at the start. It fails when the job
// builds its own runtime, so the error arrives through polling like that of any failed run.
TEST(VideoExportStart, AFailedRunReportsTheJobsError) {
    export_editor e("video-failed");
    texture_asset broken;
    broken.id = "broken";
    broken.params = {{"template_id", std::string("texture.nope")}};
    e.app->project().resources.textures = {broken};
    e.app->start_video_export(small_options(e.home() / "short.mp4"));
    e.gui->take();
    e.poll_video_until_reported();
    // The dialog comes back as it was set, under the message.
    std::vector<std::string> expected = {"open video_export " + (e.home() / "short.mp4").string()};
    for (std::string& call :
         ended_with("EXPORT FAILED", "Could not build the isolated export runtime: Unknown texture template 'texture.nope'"))
        expected.push_back(std::move(call));
    EXPECT_EQ(after_progress(e.gui->take()), expected);
    // The dialog is reopened with the options of the failed export, so the user can correct them
    // and try again without typing them in anew.
    EXPECT_EQ(e.gui->opened_with.width, 16);
    EXPECT_EQ(e.gui->opened_with.fps, 10);
}

// Covers refusals known at once: bad options, a project without a timeline and a thread that
// cannot be started. Each row changes a fresh editor, so one refusal cannot influence the next.
TEST(VideoExportStart, StartsTheJobRefusesReportAndStartNothing) {
    struct row {
        const char* what;
        std::function<void(project&, video_export::options&)> change;
        bool thread_fails;
        std::string error;
    };
    const std::vector<row> rows = {
        {"odd width", [](project&, video_export::options& o) { o.width = 17; }, false,
         "Video dimensions must be even numbers."},
        {"no timeline", [](project& p, video_export::options&) { p.scenes.clear(); }, false,
         "The project timeline has no positive duration."},
        {"no thread", [](project&, video_export::options&) {}, true, no_thread_message},
    };
    for (const row& r : rows) {
        export_editor e("video-refused");
        video_export::options o = small_options(e.home() / "short.mp4");
        r.change(e.app->project(), o);
        if (r.thread_fails) {
            e.app->video_export_job_setup = [](video_export::video_export_job& job) {
                job.set_thread_launcher(failing_launcher());
            };
        }
        e.app->start_video_export(o);
        EXPECT_FALSE(e.app->video_export_pending()) << r.what;
        // The message is the whole record. No progress dialog call appears even when the thread
        // fails to launch, so that dialog is shown after the job has started, and there is nothing
        // to close.
        EXPECT_EQ(e.gui->take(), (std::vector<std::string>{"message EXPORT FAILED | " + r.error, "move_to_front message"}))
            << r.what;
        EXPECT_FALSE(fs::exists(o.output_path)) << r.what;
    }
}

// Runs once outside and once inside GUI event dispatch. While events are being dispatched, raising
// the message is recorded as pending_front in place of move_to_front.
TEST(VideoExportStart, ASecondStartWhileOneRunsChangesNothing) {
    for (const bool dispatching : {false, true}) {
        export_editor e("video-busy");
        start_gate gate;
        e.app->video_export_job_setup = [&](video_export::video_export_job& job) {
            job.set_thread_launcher(gate.launcher());
        };
        const fs::path first = e.home() / "first.mp4";
        e.app->start_video_export(small_options(first));
        e.gui->take();
        e.gui->dispatching = dispatching;
        e.app->start_video_export(small_options(e.home() / "second.mp4"));
        EXPECT_EQ(e.gui->take(), (std::vector<std::string>{
                                     "hide video_export", "message EXPORT IN PROGRESS | A video export is already running.",
                                     dispatching ? "pending_front message" : "move_to_front message"}));
        // Switched back before polling, so the dispatch state affects the refused second start and
        // not the report of the first export.
        e.gui->dispatching = false;
        gate.open();
        e.poll_video_until_reported();
        // The first export went on and is the one reported.
        const std::vector<std::string> end = after_progress(e.gui->take());
        // One "export written" call and the five closing ones, with the message at index 4. A
        // trace of the second export in the record would change this count.
        ASSERT_EQ(end.size(), 6u);
        EXPECT_EQ(end[0], "export written " + first.string());
        EXPECT_NE(end[4].find("File:\n" + first.string()), std::string::npos) << end[4];
        EXPECT_FALSE(fs::exists(e.home() / "second.mp4"));
    }
}

// Walks through both answers to a single question: Cancel first, which must leave everything as it
// was, then Replace, which starts the export from the same recorded callbacks.
TEST(VideoExportStart, AnExistingOutputAsksBeforeReplacing) {
    struct row {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<row> rows = {
        {"a file", [](const fs::path& p) { std::ofstream(p) << "an older movie"; }},
        // A link that leads nowhere is still something there: the writer never follows it unasked.
        {"a dangling link", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "nowhere.mp4", p); }},
    };
    for (const row& r : rows) {
        export_editor e("video-replace");
        const fs::path movie = e.home() / "short.mp4";
        r.make(movie);
        video_export::options o = small_options(movie);
        // Set here so that the check after Cancel can show that the chosen options travelled
        // through the question and back into the dialog.
        o.quality = 3;
        e.app->start_video_export(o);
        EXPECT_FALSE(e.app->video_export_pending()) << r.what;
        EXPECT_EQ(e.gui->take(),
                  (std::vector<std::string>{
                      "hide video_export",
                      fmt::format("replace question REPLACE VIDEO | The output file already exists:\n\n{}\n\nReplace it?",
                                  movie.string()),
                      "move_to_front message"}))
            << r.what;

        // Cancel: the dialog comes back with the same options and this machine's encoders.
        e.gui->decline();
        EXPECT_EQ(e.gui->take(), (std::vector<std::string>{"open video_export " + movie.string(), "move_to_front video_export"}))
            << r.what;
        EXPECT_EQ(e.gui->opened_with.quality, 3) << r.what;
        EXPECT_EQ(e.gui->opened_with.width, 16) << r.what;
        EXPECT_EQ(e.gui->opened_with.fps, 10) << r.what;
        EXPECT_FALSE(e.gui->opened_with.include_audio) << r.what;
        // Compared with a fresh query because the number of encoders differs between machines.
        EXPECT_EQ(e.gui->opened_encoders.size(), runtime::query_video_encoders().size()) << r.what;
        // symlink_status looks at the entry itself. A plain exists() follows the link and would
        // call a dangling one absent, although it is still there.
        EXPECT_TRUE(fs::exists(fs::symlink_status(movie))) << r.what;
        EXPECT_FALSE(e.app->video_export_pending()) << r.what;

        // Replace: the export starts; the finished movie takes the entry's place (only the link's, never
        // what it names).
        e.gui->confirm();
        EXPECT_TRUE(e.app->video_export_pending()) << r.what;
        EXPECT_EQ(e.gui->take(), video_progress_shown) << r.what;
        e.poll_video_until_reported();
        const std::vector<std::string> end = after_progress(e.gui->take());
        EXPECT_EQ(end.at(0), "export written " + movie.string()) << r.what;
        EXPECT_EQ(end.at(4).rfind("message EXPORT COMPLETE", 0), 0u) << r.what;
        // Again without following links: a link left in place would not count as a regular file,
        // so this shows that the movie replaced the link itself.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(movie))) << r.what;
        // The name the link pointed to must not appear, which it would if the movie had been
        // written through the link.
        EXPECT_FALSE(fs::exists(e.home() / "nowhere.mp4")) << r.what;
    }
}

// A folder gets no replace question, since agreeing to one would mean deleting what it holds. The
// child folder is there to show that nothing inside was touched.
TEST(VideoExportStart, AFolderAtTheOutputPathIsRefusedBeforeAnything) {
    export_editor e("video-replace-folder");
    const fs::path movie = e.home() / "short.mp4";
    fs::create_directories(movie / "keep");
    e.app->start_video_export(small_options(movie));
    EXPECT_EQ(e.gui->take(),
              (std::vector<std::string>{"hide video_export",
                                        fmt::format("message EXPORT FAILED | The output path is a folder:\n\n{}\n\n"
                                                    "Choose a file name for the video.",
                                                    movie.string()),
                                        "move_to_front message"}));
    EXPECT_FALSE(e.app->video_export_pending());
    EXPECT_TRUE(fs::exists(movie / "keep"));
}

// Replace agrees to a replacement, it removes nothing: the old movie stays byte for byte until the new
// one is whole and renamed over it, so an export cancelled or failed after Replace leaves it as it was.
TEST(VideoExportStart, AReplacedMovieStaysUntilTheNewOneIsWhole) {
    // The rows share one path through the code and differ in what the frame hook does, so the old
    // movie is checked under the same conditions for each ending.
    struct row {
        const char* what;
        bool cancel;  // else the export fails at its third frame
        const char* title;
    };
    for (const row& r : {row{"cancelled at the third frame", true, "EXPORT CANCELLED"},
                         row{"failed at the third frame", false, "EXPORT FAILED"},
                         row{"finished", false, "EXPORT COMPLETE"}}) {
        SCOPED_TRACE(r.what);
        export_editor e("video-replace-keeps");
        const fs::path movie = e.home() / "short.mp4";
        std::ofstream(movie, std::ios::binary) << "an older movie";
        const bool finish = std::string(r.title) == "EXPORT COMPLETE";
        // Combined over the frames: one frame that finds the old bytes gone or changed turns it
        // false for good. It is read after the export has been reported.
        bool old_there_while_running = true;
        e.app->video_export_job_setup = [&](video_export::video_export_job& job) {
            // The job's address is copied into the hook because the parameter it came from is gone
            // once the setup returns, while the hook runs later, once per frame.
            job.set_frame_hook([&, job_ptr = &job](std::uint64_t index, const core::pixel_data&) {
                std::ifstream in(movie, std::ios::binary);
                old_there_while_running = old_there_while_running &&
                                          std::string(std::istreambuf_iterator<char>(in), {}) == "an older movie";
                // Frames count from 0, so index 2 is the third of five. Frames 0 and 1 have been
                // passed on by then, so the attempt is interrupted with output already under way.
                if (finish || index != 2) return;
                // The two endings take different routes: a cancel sets the flag that the job looks
                // at, and a failure leaves the hook as an exception whose text the job reports.
                if (r.cancel) job_ptr->cancel_requested = true;
                else throw std::runtime_error("frame refused");
            });
        };
        e.app->start_video_export(small_options(movie));
        // Drops the replace question; the old movie exists, so nothing runs until confirm() is
        // called.
        e.gui->take();
        ASSERT_TRUE(e.gui->confirm);
        e.gui->confirm();
        ASSERT_TRUE(e.app->video_export_pending());
        EXPECT_EQ(e.gui->take(), video_progress_shown);
        e.poll_video_until_reported();
        const std::vector<std::string> end = after_progress(e.gui->take());
        // A success first names the file written, a failure first brings the dialog back.
        const std::size_t at = r.cancel ? 3 : 4;
        ASSERT_GT(end.size(), at);
        EXPECT_EQ(end[at].rfind(std::string("message ") + r.title, 0), 0u) << end[at];
        EXPECT_TRUE(old_there_while_running);
        std::ifstream in(movie, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        if (finish) {
            // The old content is 14 bytes long, so more than 100 bytes cannot be the old movie.
            EXPECT_GT(bytes.size(), 100u);
        } else {
            EXPECT_EQ(bytes, "an older movie");
        }
        // Nothing of the attempt is left beside it.
        for (const fs::directory_entry& entry : fs::directory_iterator(e.home()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
}

// On a full disk a replacing export fails saying so, in this system's words, and the old movie stays.
TEST(VideoExportStart, AFullDiskIsNamedAndTheReplacedMovieStays) {
    // Needs a file system small enough to fill, so it mounts one inside the test's folder. That
    // takes root and a working mount; elsewhere the test is skipped.
    export_editor e("video-full-disk");
    const fs::path disk = e.home() / "small_disk";
    fs::create_directories(disk);
    // The user id is tested first, so the mount command is not even tried without root.
    if (::geteuid() != 0 || std::system(("mount -t tmpfs -o size=64k tmpfs '" + disk.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    // Unmounts on each way out, including a failed ASSERT. It is declared after the editor, so the
    // mount goes before the fixture does, and before the later input stream, so that file is
    // already closed; an open file would keep the file system busy.
    struct unmount {
        fs::path at;
        ~unmount() { (void)std::system(("umount '" + at.string() + "'").c_str()); }
    } unmount_later{disk};
    const fs::path movie = disk / "clip.mp4";
    // Written before the filler, while there is still room for it.
    std::ofstream(movie, std::ios::binary) << "an older movie";
    {
        // The rest of the disk taken.
        std::ofstream filler(disk / "filler", std::ios::binary);
        // Up to 64 blocks of 4096 bytes is 256 KiB, four times the 64 KiB disk, so the space runs
        // out before the loop does. Flushing each block makes a full disk show in the stream at
        // once, which ends the loop.
        const std::string block(4096, 'f');
        for (int i = 0; i < 64 && filler.write(block.data(), static_cast<std::streamsize>(block.size())).flush(); ++i) {
        }
    }
    e.app->start_video_export(small_options(movie));
    e.gui->take();
    ASSERT_TRUE(e.gui->confirm);
    e.gui->confirm();
    e.gui->take();
    e.poll_video_until_reported();
    const std::vector<std::string> end = after_progress(e.gui->take());
    ASSERT_GE(end.size(), 5u);
    EXPECT_EQ(end[0], "open video_export " + movie.string());
    // The message carries the path and the system's own text for a full disk, so the user learns
    // both where and why it failed.
    EXPECT_EQ(end[4], "message EXPORT FAILED | Could not write the video file " + movie.string() +
                          ": No space left on device");
    std::ifstream in(movie, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an older movie");
    std::vector<std::string> names;
    // Directory order is unspecified, so the names are sorted before comparing. Exactly these two
    // means that the failed attempt left no partial file taking up the little space there is.
    for (const fs::directory_entry& entry : fs::directory_iterator(disk)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"clip.mp4", "filler"}));
}

// An editor whose dialogs do not exist must neither block the export nor lose its end: polling
// still finishes the job and lets go of it.
TEST(VideoExportStart, WithoutDialogsTheExportStillRunsAndEnds) {
    export_editor e("video-no-dialogs");
    e.gui->dialogs_exist = false;
    const fs::path movie = e.home() / "short.mp4";
    e.app->start_video_export(small_options(movie));
    ASSERT_TRUE(e.app->video_export_pending());
    e.poll_video_until_reported();
    // No dialog is asked for; the folder of the movie written is still the editor's to remember.
    EXPECT_EQ(e.gui->take(), (std::vector<std::string>{"export written " + movie.string()}));
    EXPECT_GT(fs::file_size(movie), 0u);
}

// Drives the export through whole frames and never calls the poll itself, so it fails if the frame
// stops polling.
TEST(VideoExportStart, TheEditorFramePollsTheExport) {
    export_editor e("video-frame");
    e.app->start_video_export(small_options(e.home() / "short.mp4"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (e.app->video_export_pending() && std::chrono::steady_clock::now() < deadline) e.app->host().on_frame();
    EXPECT_FALSE(e.app->video_export_pending());
    const std::vector<std::string> calls = e.gui->take();
    ASSERT_FALSE(calls.empty());
    // The running polls are not trimmed off here, so the message is found from the end: the last
    // call raises it, and the one before shows it.
    EXPECT_EQ(calls[calls.size() - 2].rfind("message EXPORT COMPLETE", 0), 0u);
}

// The application is destroyed while the fixture around it lives on, so the disk can still be
// checked afterwards.
TEST(VideoExportStart, ClosingTheAppStopsAWaitingExport) {
    auto e = std::make_unique<export_editor>("video-teardown");
    start_gate gate;
    e->app->video_export_job_setup = [&](video_export::video_export_job& job) { job.set_thread_launcher(gate.launcher()); };
    const fs::path movie = e->home() / "short.mp4";
    e->app->start_video_export(small_options(movie));
    ASSERT_TRUE(e->app->video_export_pending());
    // The application goes while its export waits: the job is cancelled and joined, nothing is left.
    std::thread release([&] {
        // reset() waits for the export thread, which waits at the gate, so the gate has to be
        // opened from another thread or both would wait for ever. The short delay gives reset()
        // time to ask for the cancel before the job's body runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.open();
    });
    e->app.reset();
    release.join();
    EXPECT_FALSE(fs::exists(movie));
}

// ---- Demo export ----

// The editor's resource folder for a demo export (the runner template and the asset templates),
// installed as the resource directory while it lives.
struct demo_resources {
    // Declared after the editor in each test, because it lives below the editor's home folder.
    // Leaving out the runner gives a packager run that starts and then fails.
    explicit demo_resources(const fs::path& root, bool with_runner = true) : folder(root / "editor" / "Resources") {
        fs::create_directories(folder / "RunnerTemplate");
        fs::create_directories(folder / "config");
        if (with_runner) {
            std::ofstream(folder / "RunnerTemplate" / "RovoRozuda") << "#!/bin/sh\nexit 0\n";
            // The file stream was a temporary and is closed by now. The template is made
            // executable, as a program to be shipped has to be.
            fs::permissions(folder / "RunnerTemplate" / "RovoRozuda", fs::perms(0755));
        }
        std::ofstream(folder / "config" / "asset_templates.qdy.txt") << "# templates\n";
        // The override gets a pointer into the member path, which stays valid until the destructor
        // has cleared the override again.
        runtime::set_resource_directory_override(folder.c_str());
    }
    ~demo_resources() { runtime::set_resource_directory_override(nullptr); }
    // A copy would clear the override when it went away, while the original still needed it.
    demo_resources(const demo_resources&) = delete;
    demo_resources& operator=(const demo_resources&) = delete;
    fs::path folder;
};

// The demo counterpart of the video sequence. An accepted demo start records "sync modeler scene"
// ahead of it, so tests put that call in front.
const std::vector<std::string> demo_progress_shown = {
    "hide demo_export",
    "loading title EXPORTING DEMO",
    "loading status Preparing demo export",
    "loading progress 0",
    "loading visible true",
    "loading cancellable true",
    "loading on_cancel set",
    "bring_to_front loading",
};

demo_export::options wav_options() {
    demo_export::options o;
    o.audio_format = 2;
    return o;
}

// Checks the wording alone: state 2 is a finished export, 3 a cancelled one and 4 a failed one.
// The project's texture count is passed separately because the packager's counts cover texture
// files only.
TEST(ExportOutcomeMessage, DemoTextsByState) {
    struct row {
        std::int32_t state;
        demo_export::export_resource_counts counts;
        std::int32_t project_textures;
        std::string error;
        export_outcome_message expected;
    };
    // Procedural textures are the difference between the project's textures and the texture files:
    // with 3 files, a project of 5 reads "2 procedural textures", and a project of 3 does not
    // mention them.
    demo_export::export_resource_counts full;
    full.textures = 3;
    full.audio = 1;
    full.mixes = 1;
    full.mix_format = "MP3";
    full.skipped_empty = 2;
    // Set to a number of its own that occurs in none of the expected texts; the count of copied
    // files is not shown to the user.
    full.copied = 4;
    // The counterpart with the other singulars and plurals: one texture file, two audio files, one
    // entry left out. No mix is set, which must read "no soundtrack mix".
    demo_export::export_resource_counts one;
    one.textures = 1;
    one.audio = 2;
    one.skipped_empty = 1;
    const std::string head = "Demo export completed successfully.\n\nWritten to the folder:\n/demos/Short\n\n";
    // What was written where, in words: never the packager's log line. Texture files and procedural textures
    // (which need no file) are counted apart.
    const std::vector<row> rows = {
        {2, full, 3, "", {"EXPORT COMPLETE", head + "The folder holds the runner and its demo.dat, with 3 texture files, "
                                             "1 audio file and the soundtrack mixed to MP3. 2 entries named no file and "
                                             "were left out."}},
        {2, one, 1, "", {"EXPORT COMPLETE", head + "The folder holds the runner and its demo.dat, with 1 texture file, 2 "
                                            "audio files and no soundtrack mix. 1 entry named no file and was left out."}},
        {2, {}, 0, "", {"EXPORT COMPLETE", head + "The folder holds the runner and its demo.dat, with no texture files, no "
                                           "audio files and no soundtrack mix."}},
        {2, {}, 1, "", {"EXPORT COMPLETE", head + "The folder holds the runner and its demo.dat, with no texture files, 1 "
                                           "procedural texture, no audio files and no soundtrack mix."}},
        {2, full, 5, "", {"EXPORT COMPLETE", head + "The folder holds the runner and its demo.dat, with 3 texture files, "
                                             "2 procedural textures, 1 audio file and the soundtrack mixed to MP3. 2 "
                                             "entries named no file and were left out."}},
        {3, full, 3, "", {"EXPORT CANCELLED", "Demo export was cancelled and the incomplete output was removed."}},
        {4, full, 3, "destination already exists: /demos/Short",
         {"EXPORT FAILED", "Demo export failed.\n\ndestination already exists: /demos/Short\n\nSee "
                           "~/.quendry/zudadedudo.log for details."}},
    };
    for (const row& r : rows) {
        demo_export::demo_export_status status;
        status.state = r.state;
        status.resource_counts = r.counts;
        status.error = r.error;
        status.bundle_path = "/demos/Short";
        EXPECT_EQ(demo_export_outcome(status, r.project_textures), r.expected)
            << r.state << " with " << r.project_textures << " textures";
    }
}

// Starts from render settings that differ from the application's size, so it shows both that the
// start overwrites them and that the job's copy of the project was taken after that.
TEST(DemoExportStart, WritesTheRenderSizeBeforeTheCopyAndReportsTheBundle) {
    export_editor e("demo-complete");
    const demo_resources resources(e.home());
    e.app->project().settings.default_render_width = 1280;
    e.app->project().settings.default_render_height = 720;
    e.app->project().settings.default_output_aspect_ratio = 1.0f;
    // A texture made from its settings: exported inside demo.dat, no file of its own.
    texture_asset checker;
    checker.id = "checker";
    checker.name = "checker";
    checker.params = {{"template_id", std::string("texture.procedural.checkerboard")}};
    e.app->project().resources.textures.push_back(checker);
    demo_export::demo_export_status last;
    // Keeps the job's latest status, since the job is gone once its end has been reported and the
    // expected text is built from its counts.
    e.app->demo_export_job_setup = [&](demo_export::demo_export_job& job) {
        job.set_status_hook([&](const demo_export::demo_export_status& s) { last = s; });
    };
    const fs::path folder = e.home() / "exports" / "Short";
    fs::create_directories(folder.parent_path());
    e.app->start_demo_export(folder, wav_options());
    ASSERT_TRUE(e.app->demo_export_pending());
    std::vector<std::string> started = {"sync modeler scene"};
    started.insert(started.end(), demo_progress_shown.begin(), demo_progress_shown.end());
    EXPECT_EQ(e.gui->take(), started);
    // The application renders at 1920 x 1080.
    EXPECT_EQ(e.app->project().settings.default_render_width, 1920);
    EXPECT_EQ(e.app->project().settings.default_render_height, 1080);
    // 1920 / 1080 = 1.7777778, in place of the 1.0 set above: the aspect ratio is rewritten
    // together with the size.
    EXPECT_FLOAT_EQ(e.app->project().settings.default_output_aspect_ratio, 1.7777778f);

    e.poll_demo_until_reported();
    ASSERT_EQ(last.state, 2) << last.error;
    EXPECT_EQ(last.bundle_path, folder);
    EXPECT_FALSE(last.resource_summary.empty());
    EXPECT_EQ(last.resource_counts.archives, 1);
    // The expected text comes from the same function the application reports with, so the lines
    // below also look for the parts that matter: the folder, the one procedural texture (1 in the
    // project less 0 files) and no packager log fields.
    const std::string shown = demo_export_outcome(last, 1).text;
    std::vector<std::string> expected = {"export written " + folder.string()};
    for (std::string& call : ended_with("EXPORT COMPLETE", shown)) expected.push_back(std::move(call));
    EXPECT_EQ(after_progress(e.gui->take()), expected);
    EXPECT_NE(shown.find(folder.string()), std::string::npos);
    EXPECT_NE(shown.find("with no texture files, 1 procedural texture, "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("copied="), std::string::npos);

    // The job's copy had the size: the exported project plays at 1920 x 1080.
    std::string error;
    // Reads the size back out of the shipped archive; the settings in the editor alone would not
    // show which values the job had copied.
    ASSERT_TRUE(resource_archive::extract_archive(folder / "demo.dat", e.home() / "unpacked", &error)) << error;
    project exported;
    ASSERT_TRUE(read_project_file(e.home() / "unpacked" / "projects" / "demo_scene.qdy.txt", &exported, &error)) << error;
    EXPECT_EQ(exported.settings.default_render_width, 1920);
    EXPECT_EQ(exported.settings.default_render_height, 1080);
    EXPECT_FLOAT_EQ(exported.settings.default_output_aspect_ratio, 1.7777778f);
}

// The gate keeps the first export running for as long as the test needs, so the second start is
// certain to meet it.
TEST(DemoExportStart, ARefusedStartTouchesNeitherTheProjectNorTheRunningJob) {
    // Which export runs; a demo start is refused while either does.
    for (const bool video_runs : {false, true}) {
        export_editor e("demo-busy");
        const demo_resources resources(e.home());
        start_gate gate;
        e.app->video_export_job_setup = [&](video_export::video_export_job& job) { job.set_thread_launcher(gate.launcher()); };
        e.app->demo_export_job_setup = [&](demo_export::demo_export_job& job) { job.set_thread_launcher(gate.launcher()); };
        if (video_runs) {
            e.app->start_video_export(small_options(e.home() / "short.mp4"));
        } else {
            e.app->start_demo_export(e.home() / "First", wav_options());
        }
        e.gui->take();
        e.app->resize_framebuffer(64, 32, 0);
        // Copied after the first start, because a demo start itself writes the render size into
        // the project; what is compared is the effect of the refused start alone.
        const project_settings before = e.app->project().settings;
        e.app->start_demo_export(e.home() / "Second", wav_options());
        // There is no "sync modeler scene" here: the busy check comes before the start does
        // anything to the project.
        EXPECT_EQ(e.gui->take(), (std::vector<std::string>{"message EXPORT IN PROGRESS | Another export is already running.",
                                                           "move_to_front message"}))
            << video_runs;
        EXPECT_EQ(e.app->project().settings.default_render_width, before.default_render_width) << video_runs;
        EXPECT_EQ(e.app->demo_export_pending(), !video_runs);
        EXPECT_EQ(e.app->video_export_pending(), video_runs);
        gate.open();
        if (video_runs) {
            e.poll_video_until_reported();
        } else {
            e.poll_demo_until_reported();
        }
        const std::vector<std::string> end = after_progress(e.gui->take());
        // Index 0 names the first export's output, which shows that the running job kept its own
        // path and was not redirected to the second one.
        EXPECT_EQ(end.at(0), "export written " + (e.home() / (video_runs ? "short.mp4" : "First")).string()) << video_runs;
        EXPECT_EQ(end.at(4).rfind("message EXPORT COMPLETE", 0), 0u) << video_runs;
        EXPECT_FALSE(fs::exists(e.home() / "Second")) << video_runs;
    }
}

// The rule is one-sided: a demo start is refused while a video export runs, but a video may start
// beside a demo. The gate holds the demo alone, so the video runs to its end in the meantime.
TEST(DemoExportStart, AVideoExportStartsWhileADemoExportRuns) {
    export_editor e("demo-and-video");
    const demo_resources resources(e.home());
    start_gate gate;
    e.app->demo_export_job_setup = [&](demo_export::demo_export_job& job) { job.set_thread_launcher(gate.launcher()); };
    e.app->start_demo_export(e.home() / "Short", wav_options());
    e.app->start_video_export(small_options(e.home() / "short.mp4"));
    EXPECT_TRUE(e.app->demo_export_pending());
    EXPECT_TRUE(e.app->video_export_pending());
    e.poll_video_until_reported();
    gate.open();
    e.poll_demo_until_reported();
    EXPECT_TRUE(fs::exists(e.home() / "short.mp4"));
    EXPECT_TRUE(fs::exists(e.home() / "Short" / "demo.dat"));
}

// Unlike the busy refusal, these come after the modeler scene has been synced, so that call leads
// the record. No progress dialog follows it.
TEST(DemoExportStart, StartsTheJobRefusesReportAndStartNothing) {
    struct row {
        const char* what;
        fs::path export_path;
        bool thread_fails;
        std::string error;
    };
    const std::vector<row> rows = {
        {"empty path", fs::path(), false, "The demo export path is empty."},
        {"no thread", "Short", true, no_thread_message},
    };
    for (const row& r : rows) {
        export_editor e("demo-refused");
        const demo_resources resources(e.home());
        if (r.thread_fails) {
            e.app->demo_export_job_setup = [](demo_export::demo_export_job& job) {
                job.set_thread_launcher(failing_launcher());
            };
        }
        // The empty path is passed on as it is; joined to the home folder it would no longer be
        // empty, and the row would test something else.
        const fs::path path = r.export_path.empty() ? fs::path() : e.home() / r.export_path;
        e.app->start_demo_export(path, wav_options());
        EXPECT_FALSE(e.app->demo_export_pending()) << r.what;
        EXPECT_EQ(e.gui->take(), (std::vector<std::string>{"sync modeler scene", "message EXPORT FAILED | " + r.error,
                                                           "move_to_front message"}))
            << r.what;
        if (!path.empty()) {
            EXPECT_FALSE(fs::exists(path)) << r.what;
        }
    }
}

// The gate holds the packager back until the cancel is in, so the ending does not depend on speed.
// No folder may be left, because the output is a whole directory and not a single file.
TEST(DemoExportStart, CancelFromTheLoadingDialogEndsCancelled) {
    export_editor e("demo-cancel");
    const demo_resources resources(e.home());
    start_gate gate;
    e.app->demo_export_job_setup = [&](demo_export::demo_export_job& job) { job.set_thread_launcher(gate.launcher()); };
    const fs::path folder = e.home() / "Short";
    e.app->start_demo_export(folder, wav_options());
    e.gui->take();
    ASSERT_TRUE(e.gui->on_cancel);
    e.gui->on_cancel();
    EXPECT_TRUE(e.app->demo_export_pending()) << "cancelling only asks; the next poll reports";
    gate.open();
    e.poll_demo_until_reported();
    EXPECT_EQ(after_progress(e.gui->take()),
              ended_with("EXPORT CANCELLED", "Demo export was cancelled and the incomplete output was removed."));
    EXPECT_FALSE(fs::exists(folder));
}

// The missing runner template is found by the running job and not by the start. Unlike a failed
// video export, the report does not reopen the export dialog first.
TEST(DemoExportStart, AFailedRunReportsThePackagersError) {
    export_editor e("demo-failed");
    const demo_resources resources(e.home(), false);
    const fs::path folder = e.home() / "Short";
    e.app->start_demo_export(folder, wav_options());
    e.gui->take();
    e.poll_demo_until_reported();
    EXPECT_EQ(after_progress(e.gui->take()),
              ended_with("EXPORT FAILED",
                         fmt::format("Demo export failed.\n\nembedded runner template not found: {}\n\nSee "
                                     "~/.quendry/zudadedudo.log for details.",
                                     (resources.folder / "RunnerTemplate" / "RovoRozuda").string())));
    EXPECT_FALSE(fs::exists(folder));
}

// The two halves have their own scopes, so the first editor and its resource override are gone
// before the second ones are set up.
TEST(DemoExportStart, TheEditorFramePollsAndClosingTheAppStopsIt) {
    {
        export_editor e("demo-frame");
        const demo_resources resources(e.home());
        e.app->start_demo_export(e.home() / "Short", wav_options());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (e.app->demo_export_pending() && std::chrono::steady_clock::now() < deadline) e.app->host().on_frame();
        EXPECT_FALSE(e.app->demo_export_pending());
        const std::vector<std::string> calls = e.gui->take();
        ASSERT_GE(calls.size(), 2u);
        // The message is the last call but one, followed by the call that raises it; the size
        // check above keeps this index within the list.
        EXPECT_EQ(calls[calls.size() - 2].rfind("message EXPORT COMPLETE", 0), 0u);
    }
    {
        export_editor e("demo-teardown");
        const demo_resources resources(e.home());
        start_gate gate;
        e.app->demo_export_job_setup = [&](demo_export::demo_export_job& job) { job.set_thread_launcher(gate.launcher()); };
        const fs::path folder = e.home() / "Short";
        e.app->start_demo_export(folder, wav_options());
        // The opening has to come from a second thread, as this one is blocked in reset() until
        // the job's thread has ended.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            gate.open();
        });
        e.app.reset();  // cancels and joins the waiting export
        release.join();
        EXPECT_FALSE(fs::exists(folder));
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine

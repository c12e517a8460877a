// The demo export job: its status sequence, refusals, cancellation, a late
// cancel, a thread that cannot start, and destruction while it runs.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "demo_export_test_util.h"
#include "engine/export/demo_export_job.h"

namespace {

namespace e = velmar::gamedev::engine;
namespace de = velmar::gamedev::engine::demo_export;
namespace fs = std::filesystem;

// One status as the hook saw it. The comparison is exact, floats included, so expected lists must
// use the very literals the job reports.
struct seen_status {
    std::int32_t state;
    float progress;
    std::string message;
    std::string error;
    bool operator==(const seen_status&) const = default;
};

// Lets GoogleTest print readable values when two lists of statuses differ.
std::ostream& operator<<(std::ostream& out, const seen_status& s) {
    return out << "{" << s.state << ", " << s.progress << ", " << s.message << ", " << s.error << "}";
}

// Holds the worker at its start until released.
struct gate {
    std::mutex mutex;
    std::condition_variable changed;
    // Stays true once set, so a worker that reaches wait() after release() goes straight through.
    bool open = false;
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is checked under the mutex before and after sleeping, so neither an early
        // release nor a wakeup without cause does any harm.
        changed.wait(lock, [&] { return open; });
    }
};

// Adds a recorder to the export world: a hook stores the statuses of a run and can cancel the job
// when a chosen message appears. Tests read seen after finish() has joined the worker, which is
// why the list needs no lock of its own.
class DemoExportJob : public de::testing::demo_export_world {
protected:
    // Call this before start(), or the first statuses are missed. The hook keeps pointers to the
    // fixture and the job, so both must outlive the run.
    void record(de::demo_export_job& job) {
        job.set_status_hook([this](const de::demo_export_status& s) {
            seen.push_back({s.state, s.progress, s.message, s.error});
            // The cancel is made from inside the hook, which fixes the moment exactly but requires
            // the job to accept cancel() while it is reporting a status.
            if (cancel_on && s.message == *cancel_on) hook_job->cancel();
        });
        hook_job = &job;
    }

    // Waits (without a time limit of its own; CTest has one) for the run to end.
    static de::demo_export_status finish(de::demo_export_job& job) {
        // Joining first makes the status final; read earlier, it could still be that of a step in
        // between.
        job.join_worker();
        return job.status();
    }

    de::options wav() const {
        de::options o;
        // The completed run below reports this value as mix_format=WAV in its summary.
        o.audio_format = 2;
        return o;
    }

    std::vector<seen_status> seen;
    // Left empty, nothing is cancelled. A test sets it before start(), so the hook never sees it
    // change during a run.
    std::optional<std::string> cancel_on;
    de::demo_export_job* hook_job = nullptr;
};

TEST_F(DemoExportJob, ACompletedRunReportsEveryStepAndItsResult) {
    de::demo_export_job job;
    // A job that has not been started shows a default status.
    EXPECT_EQ(job.status(), de::demo_export_status{});
    EXPECT_FALSE(job.is_running());
    record(job);
    e::project p = full_project();
    std::string error;
    ASSERT_TRUE(job.start(p, project_file, root / "out" / "demo", wav(), &error)) << error;
    p.name = "changed meanwhile";  // the job works on its own copy
    const de::demo_export_status done = finish(job);

    // The first message comes twice, at 0.0 and at 0.02, and so does the last: once as a step at
    // 1.0 while the state is still 1, then with the final state 2.
    // ACancelAfterTheExportFinishedStillReportsItComplete depends on that gap.
    const std::vector<seen_status> expected = {
        {1, 0.0f, "Preparing demo export", ""},     {1, 0.02f, "Preparing demo export", ""},
        {1, 0.12f, "Preparing exported runner", ""}, {1, 0.38f, "Copied project textures", ""},
        {1, 0.68f, "Prepared exported audio", ""},   {1, 0.82f, "Saved exported project", ""},
        {1, 1.0f, "Demo export complete", ""},       {2, 1.0f, "Demo export complete", ""}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(done.state, de::complete);
    EXPECT_EQ(done.bundle_path, root / "out" / "demo");
    EXPECT_EQ(done.resource_summary,
              "Demo export resource summary: copied=5 skipped_empty=1 textures=5 audio=1 mixes=1 mix_format=WAV "
              "splash=1 icons=1 cursors=0 archives=1");
    // The runner's name still comes from the project as it was at start(), not from the name
    // assigned afterwards.
    EXPECT_TRUE(fs::exists(root / "out" / "demo" / "My_Demo__2"));
    EXPECT_EQ(de::testing::archive_files(root / "out" / "demo" / "demo.dat", root / "unpacked").size(), 9u);
    EXPECT_FALSE(job.is_running());

    // Refusals leave the status alone: an empty path now, a second start below.
    EXPECT_FALSE(job.start(p, project_file, fs::path(), wav(), &error));
    EXPECT_EQ(error, "The demo export path is empty.");
    EXPECT_EQ(job.status(), done);

    // A failing run keeps the last completed run's summary and folder.
    seen.clear();
    // The destination is the folder the first run made, so this start is accepted and the run
    // itself fails, on the worker.
    ASSERT_TRUE(job.start(p, project_file, root / "out" / "demo", wav(), &error)) << error;
    const de::demo_export_status failed = finish(job);
    EXPECT_EQ(failed.state, de::failed);
    EXPECT_EQ(failed.message, "Demo export failed");
    EXPECT_EQ(failed.error, "destination already exists: " + (root / "out" / "demo").string());
    EXPECT_FLOAT_EQ(failed.progress, 0.02f) << "a failure keeps the progress it had";
    EXPECT_EQ(failed.resource_summary, done.resource_summary);
    EXPECT_EQ(failed.bundle_path, done.bundle_path);
    EXPECT_EQ(seen.back(), (seen_status{4, 0.02f, "Demo export failed", failed.error}));
}

TEST_F(DemoExportJob, ASecondStartWhileRunningIsRefused) {
    // Declared before the job and so destroyed after it: the held thread uses the gate by
    // reference until the job has joined it.
    gate held;
    de::demo_export_job job;
    // Replaces the way the job starts its thread, so the body waits at the gate. Without that, a
    // quick export could be over before the second start and the refusal would not be tested.
    job.set_thread_launcher([&](std::function<void()> body) {
        return std::thread([&held, body = std::move(body)] {
            held.wait();
            body();
        });
    });
    std::string error;
    ASSERT_TRUE(job.start(full_project(), project_file, root / "first", wav(), &error)) << error;
    // The body has not begun, so this state and message were set by start() itself before it
    // returned.
    const de::demo_export_status running = job.status();
    EXPECT_TRUE(job.is_running());
    EXPECT_EQ(running.state, de::running);
    EXPECT_EQ(running.message, "Preparing demo export");
    EXPECT_FALSE(job.start(full_project(), project_file, root / "second", wav(), &error));
    EXPECT_EQ(error, "A demo export is already running.");
    // The refused start must not touch the status of the run in progress.
    EXPECT_EQ(job.status(), running);
    // The gate has to open before finish(), or join_worker() would wait forever.
    held.release();
    EXPECT_EQ(finish(job).state, de::complete);
    EXPECT_TRUE(fs::exists(root / "first"));
    EXPECT_FALSE(fs::exists(root / "second"));
}

TEST_F(DemoExportJob, CancellingDuringTheTextureCopyEndsCancelledWithoutTheFolder) {
    de::demo_export_job job;
    record(job);
    cancel_on = "Copied project textures";
    std::string error;
    ASSERT_TRUE(job.start(full_project(), project_file, root / "out" / "demo", wav(), &error)) << error;
    const de::demo_export_status s = finish(job);
    EXPECT_EQ(s.state, de::cancelled);
    EXPECT_EQ(s.message, "Demo export cancelled");
    // A cancelled run is not a failed one, so it carries no error text.
    EXPECT_EQ(s.error, "");
    // Progress stays at the step that triggered the cancel.
    EXPECT_FLOAT_EQ(s.progress, 0.38f);
    EXPECT_FALSE(fs::exists(root / "out" / "demo"));
    // The files the export keeps in its temporary folder must be gone as well, not just the
    // destination.
    EXPECT_TRUE(fs::is_empty(temporary));
}

TEST_F(DemoExportJob, ACancelAfterTheExportFinishedStillReportsItComplete) {
    de::demo_export_job job;
    record(job);
    // The message first appears while the state is still running, so the cancel reaches a job that
    // has not yet settled on its result.
    cancel_on = "Demo export complete";  // asked after the packager's last step
    std::string error;
    ASSERT_TRUE(job.start(full_project(), project_file, root / "out" / "demo", wav(), &error)) << error;
    const de::demo_export_status s = finish(job);
    EXPECT_EQ(s.state, de::complete);
    EXPECT_EQ(s.message, "Demo export complete");
    EXPECT_EQ(de::testing::archive_files(root / "out" / "demo" / "demo.dat", root / "unpacked").size(), 9u)
        << "a finished export is kept";
}

TEST_F(DemoExportJob, AThreadThatCannotStartFailsTheJob) {
    de::demo_export_job job;
    // The exception is thrown inside start(), on the caller's thread. The job has to turn it into
    // a false result and a failed status, and must not stay marked as running.
    job.set_thread_launcher([](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
    });
    std::string error;
    EXPECT_FALSE(job.start(full_project(), project_file, root / "out", wav(), &error));
    // The text for this error comes from the standard library, so the expected string is taken
    // from an equal exception and not spelled out.
    const std::string why = std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                              "thread").what();
    EXPECT_EQ(error, why);
    const de::demo_export_status s = job.status();
    EXPECT_EQ(s.state, de::failed);
    EXPECT_EQ(s.message, "Demo export failed");
    EXPECT_EQ(s.error, why);
    EXPECT_FALSE(job.is_running());
    EXPECT_FALSE(fs::exists(root / "out"));
}

TEST_F(DemoExportJob, DestroyingARunningJobCancelsAndWaitsForTheRun) {
    gate held;
    // Atomic because the worker sets it and the test thread reads it. It is set after body()
    // returns, so it proves that the run had ended and not just that it was asked to stop.
    std::atomic<bool> body_returned{false};
    // Held by pointer so that the test can destroy the job at a chosen point, before the gate and
    // the flag go out of scope.
    auto job = std::make_unique<de::demo_export_job>();
    job->set_thread_launcher([&](std::function<void()> body) {
        return std::thread([&held, &body_returned, body = std::move(body)] {
            held.wait();
            body();
            body_returned = true;
        });
    });
    std::string error;
    ASSERT_TRUE(job->start(full_project(), project_file, root / "out" / "demo", wav(), &error)) << error;
    // The test thread will be blocked in the destructor, so another thread has to open the gate.
    // The 50 ms give the destructor time to request the cancel before the body starts; released
    // first, the export could get further.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        held.release();
    });
    job.reset();  // cancels, then waits for the held worker
    EXPECT_TRUE(body_returned) << "the destructor returned before its worker";
    // A std::thread that is destroyed while still joinable ends the program, so it is joined
    // before the test returns.
    opener.join();
    EXPECT_FALSE(fs::exists(root / "out" / "demo")) << "stopped at the first cancellation point";
}

}  // namespace

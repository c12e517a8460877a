/*
 * Tests the queue that builds textures on a worker thread and hands them over on the caller's
 * thread. A call to queue() gives the texture's index a new revision, the worker builds it, and
 * the result waits until apply_results() stores it in the runtime manager and runs the callbacks.
 * Most checks therefore queue, call wait_idle() and then apply, in that order. A newer revision,
 * supersede() or begin_project() makes earlier work obsolete, whether it is waiting, running or
 * finished. A gate holds the worker still, so that each of these states can be reached without
 * depending on timing.
 */
#include "engine/assets/texture_build_queue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "core/owned_pixels.h"
#include "engine/assets/texture_asset_builder.h"
#include "engine/assets/texture_test_util.h"
#include "platform/test_png_writer.h"

namespace velmar::gamedev::engine {
namespace {

using assets::resource_manager;
using assets::TemplateRegistry;

// The board is 8 x 8 by default, which keeps builds short. The tests vary grid_cells to get
// different pixel inputs.
constexpr const char* templates = R"(
texture_template { id texture.file kind file }
texture_template { id tex.checker kind procedural generator_id texture.checkerboard
                   default width int 8 default height int 8 default grid_cells int 2 }
)";

// The cell count does two jobs: it changes the pixels and it labels the build in the gate's list,
// as in "a:2". The record has two parameters, which is where "origin 2" in the expected events
// comes from.
texture_asset checker(std::string id, int cells) {
    return texture_asset{std::move(id), "Checker", {{"template_id", std::string("tex.checker")}, {"grid_cells", cells}},
                         0};
}

// Holds every build until opened, and counts the builds that ran (by texture id and cell count).
class gate {
public:
    void open() {
        // One condition variable serves both kinds of waiter, so notify_all is used: notify_one
        // could wake a thread whose own condition has not changed.
        std::lock_guard<std::mutex> lock(mutex);
        opened = true;
        cv.notify_all();
    }
    void wait_open() {
        std::unique_lock<std::mutex> lock(mutex);
        // The arrival is counted and announced before blocking, so wait_entered() can return while
        // the build is still held.
        ++entered;
        cv.notify_all();
        // The predicate lets a build straight through when the gate was opened earlier, and sends
        // it back to waiting after a spurious wake-up.
        cv.wait(lock, [this] { return opened; });
    }
    // Returns once the worker holds a job at the gate.
    void wait_entered() {
        std::unique_lock<std::mutex> lock(mutex);
        // The count does not go down again, so this waits for the first arrival; once any build
        // has come through, it returns at once.
        cv.wait(lock, [this] { return entered > 0; });
    }
    void record(const texture_asset& t) {
        std::lock_guard<std::mutex> lock(mutex);
        // The -1 is a fallback for a record without a cell count, which would show in the list as
        // "id:-1".
        built.push_back(t.id + ":" + std::to_string(parameter_int(t.params, "grid_cells", -1)));
    }
    // Returns a copy made under the lock, so the caller can compare it while the worker is free to
    // add more.
    std::vector<std::string> builds() {
        std::lock_guard<std::mutex> lock(mutex);
        return built;
    }

private:
    // Guards the three fields below, which the worker and the test thread both use.
    std::mutex mutex;
    std::condition_variable cv;
    // Once set it stays set, so a test that wants the list of builds and no blocking opens the
    // gate before queueing.
    bool opened = false;
    int entered = 0;
    std::vector<std::string> built;
};

// Tests create their queues as locals, after any gate they use. The queue and its worker are then
// gone before the gate and before the registry, manager and event list here.
class TextureBuildQueue : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(registry.load_text(templates, &error)) << error;
    }

    // Every callback appends one line, so a test sees what ran and in which order.
    texture_build_callbacks recording_callbacks() {
        texture_build_callbacks c;
        c.editor_status = [this](std::uint64_t index, const std::string& id, const std::string& status) {
            events.push_back("status " + std::to_string(index) + " " + id + " " + status);
        };
        c.editor_applied = [this](std::uint64_t index, const std::string& id) {
            // Looks in the runtime manager at the moment of the call, so "stored" shows that the
            // picture was in place before the editor heard of it.
            events.push_back("preview " + std::to_string(index) + " " + id +
                             (runtime.find_texture(id) != nullptr ? " stored" : " missing"));
        };
        c.record_texture_name = [this](const core::pixel_data*, const std::string& id) {
            events.push_back("name " + id);
        };
        c.record_texture_origin = [this](const core::pixel_data*, parameter_list params) {
            events.push_back("origin " + std::to_string(params.size()));
        };
        c.request_updates = [this](bool sync) { events.push_back(sync ? "updates sync" : "updates"); };
        return c;
    }
    // A builder that waits for the gate, then builds for real.
    texture_build_queue::builder gated_builder(gate& g) {
        // The gate is captured by reference and used on the worker thread, so it has to outlive
        // the queue.
        return [&g](const TemplateRegistry& r, resource_manager& m, const texture_asset& t,
                    const std::filesystem::path& p) {
            g.wait_open();
            // Recorded after the gate opens and before the real build, so the list shows builds in
            // the order they ran and leaves out jobs that were dropped while waiting.
            g.record(t);
            assets::build_texture_asset(r, m, t, p);
        };
    }

    TemplateRegistry registry;
    resource_manager runtime;
    std::vector<std::string> events;
};

TEST_F(TextureBuildQueue, BuildsOnTheWorkerAndAppliesOnTheMainThread) {
    texture_build_queue queue(registry, runtime, recording_callbacks());
    queue.queue(4, checker("a", 2), "", true);
    // The status is reported inside queue() itself, so it is there at once, however far the worker
    // has got.
    EXPECT_EQ(events, std::vector<std::string>{"status 4 a Queued"});
    queue.wait_idle();
    EXPECT_EQ(runtime.find_texture("a"), nullptr) << "nothing lands before the main thread applies";

    ::testing::internal::CaptureStdout();
    queue.apply_results();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[INFO] [materials] async build applied index=4 id=a revision=1\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("\x1b["), std::string::npos) << "no console colour";

    // A second manager receives the same record built directly, as a reference for a byte-by-byte
    // comparison with the picture that went through the queue.
    resource_manager direct;
    assets::build_texture_asset(registry, direct, checker("a", 2), "");
    const auto stored = runtime.find_texture_with_revision("a");
    ASSERT_TRUE(stored.texture);
    EXPECT_EQ(stored.revision, 1u);
    EXPECT_EQ(assets::testing::bytes_of(*stored.texture), assets::testing::bytes_of(*direct.find_texture("a")));
    // The order counts: the name and origin come before the editor is told, and the update request
    // is last. It reads "updates sync" because queue() was given true.
    EXPECT_EQ(events,
              (std::vector<std::string>{"status 4 a Queued", "name a", "origin 2", "preview 4 a stored", "updates sync"}));
    // Applying again finds nothing new.
    queue.apply_results();
    // An unchanged revision shows that the result was consumed by the first call and not stored a
    // second time.
    EXPECT_EQ(runtime.find_texture_with_revision("a").revision, 1u);
}

TEST_F(TextureBuildQueue, NewerQueuedRevisionDropsOlderJobsAtDequeue) {
    gate g;
    texture_build_queue queue(registry, runtime, recording_callbacks(), gated_builder(g));
    queue.queue(9, checker("busy", 1), "", false);  // occupies the worker
    // Without this wait the worker might not have taken "busy" yet, and the jobs for "a" might not
    // pile up behind it as the test needs.
    g.wait_entered();
    queue.queue(0, checker("a", 1), "", false);
    queue.queue(0, checker("a", 2), "", false);
    queue.queue(0, checker("a", 4), "", false);
    g.open();
    queue.wait_idle();
    // The jobs for "a" with 1 and 2 cells are thrown away when the worker reaches them, without
    // running the builder.
    EXPECT_EQ(g.builds(), (std::vector<std::string>{"busy:1", "a:4"}));
    ::testing::internal::CaptureStdout();
    queue.apply_results();
    const std::string log = ::testing::internal::GetCapturedStdout();
    // The revision counts the accepted calls for one index: three for index 0, unaffected by the
    // job at index 9.
    EXPECT_NE(log.find("async build applied index=0 id=a revision=3"), std::string::npos) << log;
    resource_manager direct;
    assets::build_texture_asset(registry, direct, checker("a", 4), "");
    EXPECT_EQ(assets::testing::bytes_of(*runtime.find_texture("a")),
              assets::testing::bytes_of(*direct.find_texture("a")));
}

// A texture whose latest build is still to land (waiting, building or built and not yet applied) is not queued
// again for the same pixel inputs, whatever else of its record changed (its name); the runtime synchronisation
// one of them asked for is kept. Other inputs queue a build that supersedes it.
TEST_F(TextureBuildQueue, ABuildStillToLandIsNotQueuedAgainForTheSamePixelInputs) {
    gate g;
    texture_build_queue queue(registry, runtime, recording_callbacks(), gated_builder(g));
    queue.queue(0, checker("a", 2), "", false);
    g.wait_entered();  // building
    texture_asset renamed = checker("a", 2);
    // The name has no influence on the pixels, so this record counts as the same build.
    renamed.name = "Renamed";
    // This call adds no job, but its true is remembered. The build in progress was queued with
    // false and still ends with "updates sync" below.
    queue.queue(0, renamed, "", true);
    EXPECT_TRUE(queue.pending(0));
    queue.queue(1, checker("b", 2), "", false);  // waiting
    queue.queue(1, checker("b", 2), "", false);
    g.open();
    queue.wait_idle();
    // The worker has finished "b" but the runtime does not have it yet, which is the third state
    // in which a repeat is turned away.
    queue.queue(1, checker("b", 2), "", false);  // built, not yet applied
    queue.wait_idle();
    EXPECT_EQ(g.builds(), (std::vector<std::string>{"a:2", "b:2"}));
    events.clear();
    ::testing::internal::CaptureStdout();
    queue.apply_results();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("async build applied index=0 id=a revision=1"), std::string::npos) << log;
    // Three calls were made for "b" and its revision is still 1, so a call that is turned away
    // does not use up a revision.
    EXPECT_NE(log.find("async build applied index=1 id=b revision=1"), std::string::npos) << log;
    // Results are applied in the order they were built, and each asks for its own update: with
    // sync for "a", without for "b".
    EXPECT_EQ(events, (std::vector<std::string>{"name a", "origin 2", "preview 0 a stored", "updates sync", "name b",
                                                "origin 2", "preview 1 b stored", "updates"}));
    EXPECT_FALSE(queue.pending(0));
    EXPECT_FALSE(queue.pending(1));

    // Landed: the same inputs build again when asked.
    queue.queue(0, checker("a", 2), "", false);
    EXPECT_TRUE(queue.pending(0));
    queue.wait_idle();
    EXPECT_EQ(g.builds(), (std::vector<std::string>{"a:2", "b:2", "a:2"}));
}

// After an edit a build is queued when the pixel inputs changed or nothing is stored under the id, not again for
// inputs whose build failed; a build queued before is superseded by a picture stored directly.
TEST_F(TextureBuildQueue, AnEditQueuesABuildOnlyWhereItsPixelsMayDiffer) {
    // Opened at once: this gate serves as a record of builds and holds nothing back.
    gate g;
    g.open();
    // Read and lowered by the worker. The test sets it after settle(), when no build is running,
    // so the two threads do not touch it at the same time.
    int failures = 0;
    texture_build_queue queue(registry, runtime, recording_callbacks(),
                              [&](const TemplateRegistry& r, resource_manager& m, const texture_asset& t,
                                  const std::filesystem::path& p) {
                                  // Recorded before the possible throw, so a failed build appears
                                  // in the list as well.
                                  g.record(t);
                                  if (failures > 0) {
                                      --failures;
                                      throw std::runtime_error("no");
                                  }
                                  assets::build_texture_asset(r, m, t, p);
                              });
    // Waiting has to come first. Applying earlier could miss the result, and the next check would
    // meet a build still to land instead of a stored picture.
    const auto settle = [&] {
        queue.wait_idle();
        queue.apply_results();
    };
    texture_asset stored = checker("a", 2);
    texture_asset renamed = stored;
    renamed.name = "Renamed";
    // The format is changed along with the name, and the rename check below still queues nothing,
    // so neither counts as a pixel input.
    renamed.format = texture_format::rgba8;
    texture_asset finer = checker("a", 4);
    texture_asset renamed_finer = finer;
    renamed_finer.name = "Renamed";
    texture_asset negative_zero = stored;
    // In C++ -0.0f == 0.0f is true, so comparing the values would see no edit. The check further
    // down expects a build, which takes a comparison of the bits.
    negative_zero.params.push_back({"post_rotate_angle", -0.0f});
    texture_asset zero = stored;
    zero.params.push_back({"post_rotate_angle", 0.0f});

    // The two records have the same pixel inputs, but the runtime holds no picture for "a" yet,
    // and that alone is reason enough to build.
    EXPECT_TRUE(queue.queue_changed(0, &stored, renamed, "", true)) << "nothing stored yet";
    settle();
    EXPECT_FALSE(queue.queue_changed(0, &stored, renamed, "", true)) << "a rename";
    EXPECT_TRUE(queue.queue_changed(0, &renamed, finer, "", true)) << "another value";
    settle();
    // With no earlier record to compare against, the texture is built although the same inputs
    // were stored a moment ago. This explains the two "a:4" entries in a row below.
    EXPECT_TRUE(queue.queue_changed(0, nullptr, finer, "", true)) << "a record new to it";
    settle();
    EXPECT_TRUE(queue.queue_changed(0, &zero, negative_zero, "", true)) << "-0 over 0: other bits";
    settle();
    // The next build throws once. The picture stored before it stays in the runtime, so the
    // refusal that follows is not a matter of a missing texture.
    failures = 1;
    EXPECT_TRUE(queue.queue_changed(0, &negative_zero, finer, "", true));
    settle();
    EXPECT_TRUE(queue.failed(0));
    EXPECT_FALSE(queue.queue_changed(0, &finer, renamed_finer, "", true)) << "the same inputs fail the same way";
    EXPECT_TRUE(queue.failed(0));
    EXPECT_TRUE(queue.queue_changed(0, &finer, stored, "", true));
    // Queueing different inputs clears the failure at once, before the new build has run.
    EXPECT_FALSE(queue.failed(0));
    settle();
    // In order: the first build, the finer board, the same board without an earlier record, the -0
    // edit, the failing build and the return to 2 cells. The two refused calls left no entry.
    EXPECT_EQ(g.builds(), (std::vector<std::string>{"a:2", "a:4", "a:4", "a:2", "a:4", "a:2"}));

    // A picture stored directly supersedes what was queued before it.
    gate held;
    texture_build_queue slow(registry, runtime, recording_callbacks(), gated_builder(held));
    slow.queue(5, checker("s", 1), "", true);
    held.wait_entered();
    slow.queue(5, checker("s", 2), "", true);
    // At this point "s" with 1 cell is held at the gate and "s" with 2 cells waits behind it. The
    // call must cancel both.
    slow.supersede(5);
    // False straight away, although the first build is still running: pending() tells whether
    // something is due to land, not whether the worker is busy.
    EXPECT_FALSE(slow.pending(5));
    held.open();
    slow.wait_idle();
    slow.apply_results();
    EXPECT_EQ(held.builds(), std::vector<std::string>{"s:1"}) << "the waiting build is dropped";
    EXPECT_EQ(runtime.find_texture("s"), nullptr) << "the running one never lands";
}

TEST_F(TextureBuildQueue, ResultOvertakenAfterItsBuildIsDroppedAtApply) {
    gate g;
    texture_build_queue queue(registry, runtime, recording_callbacks(), gated_builder(g));
    g.open();
    queue.queue(0, checker("a", 1), "", true);
    queue.wait_idle();  // revision 1 is built and waits in the results
    // The cell count differs, so this is accepted even though an earlier result for the same index
    // is waiting to be applied.
    queue.queue(0, checker("a", 2), "", false);
    queue.wait_idle();
    events.clear();
    ::testing::internal::CaptureStdout();
    queue.apply_results();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(g.builds(), (std::vector<std::string>{"a:1", "a:2"}));
    EXPECT_EQ(log.find("revision=1"), std::string::npos) << log;
    EXPECT_NE(log.find("async build applied index=0 id=a revision=2"), std::string::npos) << log;
    // Two counters are at work. The queue numbered this build 2, while the manager counts stored
    // pictures and has seen one.
    EXPECT_EQ(runtime.find_texture_with_revision("a").revision, 1u) << "only the newest build is stored";
    // The first call asked for a sync and the second did not. A request is carried over when the
    // inputs are the same, as in the test further up, but goes away with a build that is
    // overtaken.
    EXPECT_EQ(events.back(), "updates") << "the dropped build's runtime sync is not requested";
}

TEST_F(TextureBuildQueue, FailedBuildsBecomeErrorResults) {
    // An empty builder selects the queue's own, which builds for real and so reports the unknown
    // template. The other rows put a faulty builder in its place.
    struct failure {
        const char* name;
        texture_build_queue::builder build;
        std::string error;
    };
    const std::vector<failure> failures = {
        {"unknown template", {}, "Unknown texture template 'tex.nope'"},
        {"non-standard exception",
         [](const TemplateRegistry&, resource_manager&, const texture_asset&, const std::filesystem::path&) {
             // An int is not derived from std::exception, so the worker needs a catch-all for it.
             // An exception that leaves a thread's function ends the whole process.
             throw 42;
         },
         "Unknown texture build failure"},
        {"nothing stored",
         [](const TemplateRegistry&, resource_manager&, const texture_asset&, const std::filesystem::path&) {},
         "Texture build produced no pixel data"},
        {"record without pixels",
         [](const TemplateRegistry&, resource_manager& m, const texture_asset& t, const std::filesystem::path&) {
             // A texture is stored, but without pixels. The queue has to look at the pixel data,
             // since the mere presence of a record would pass for success.
             m.store_texture(t.id, core::pixel_data{});
         },
         "Texture build produced no pixel data"},
    };
    for (const failure& f : failures) {
        SCOPED_TRACE(f.name);
        events.clear();
        // A new queue for each row, so that revisions and the failed state of index 3 do not carry
        // over.
        texture_build_queue queue(registry, runtime, recording_callbacks(), f.build);
        texture_asset t{"bad", "Bad", {{"template_id", std::string("tex.nope")}}, 0};
        queue.queue(3, t, "", true);
        queue.wait_idle();
        ::testing::internal::CaptureStdout();
        queue.apply_results();
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("[ERROR] [materials] async build failed index=3 id=bad error=" + f.error + "\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("\x1b["), std::string::npos);
        // A failure reports the status and nothing else: no name, no origin and no update request,
        // although a sync was asked for.
        EXPECT_EQ(events, (std::vector<std::string>{"status 3 bad Queued", "status 3 bad Error"}));
        EXPECT_EQ(runtime.find_texture("bad"), nullptr);
    }
}

TEST_F(TextureBuildQueue, MissingImageFileStillSucceedsWithThePlaceholder) {
    texture_build_queue queue(registry, runtime, recording_callbacks());
    texture_asset t{"file", "File", {{"template_id", std::string("texture.file")}, {"path", std::string("gone.png")}},
                    0};
    // The folder does not matter as long as it has no gone.png. The builder answers a missing file
    // with its placeholder and does not throw, so the queue treats the build as applied and not as
    // failed.
    queue.queue(1, t, "/nowhere/project.qdy.txt", false);
    queue.wait_idle();
    ::testing::internal::CaptureStdout();
    queue.apply_results();
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("async build applied index=1 id=file revision=1"),
              std::string::npos);
    const core::pixel_data* stored = runtime.find_texture("file");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->width, 256);
    EXPECT_EQ(assets::testing::pixel_at(*stored, 0, 0), assets::testing::rgb(255, 0, 255));
}

// A picture built in the background keeps the file it was read from: it stands for its record while the
// file stays, and no longer once the file is replaced.
TEST_F(TextureBuildQueue, AnImageFileBuildKeepsTheFileItWasReadFrom) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "queue-image-file";
    // Clears what an earlier, interrupted run may have left, so the test starts with its own file
    // alone.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // 4 x 2 pixels of 4 bytes make the 32 bytes given here. The replacement below is 2 x 2, hence
    // 16.
    velmar::gamedev::testing::write_test_png(folder / "logo.png", 4, 2, 6, std::vector<std::uint8_t>(32, 90));
    const texture_asset t{
        "logo", "Logo", {{"template_id", std::string("texture.file")}, {"path", std::string("logo.png")}}, 0};
    // No such file is written. The path is there so that "logo.png" is found in the same folder.
    const std::filesystem::path project_file = folder / "demo.qdy.txt";
    texture_build_queue queue(registry, runtime, recording_callbacks());
    queue.queue(0, t, project_file, false);
    queue.wait_idle();
    queue.apply_results();
    ASSERT_NE(runtime.find_texture("logo"), nullptr);
    // The record and project path are the same in this call and the next, so the replaced file on
    // disk is the one thing that can change the answer.
    EXPECT_TRUE(assets::built_texture_current(registry, runtime, t, project_file));
    velmar::gamedev::testing::write_test_png(folder / "logo.png", 2, 2, 6, std::vector<std::uint8_t>(16, 70));
    EXPECT_FALSE(assets::built_texture_current(registry, runtime, t, project_file));
    std::filesystem::remove_all(folder);
}

TEST_F(TextureBuildQueue, BuildsOfAnEarlierProjectNeverLand) {
    gate g;
    texture_build_queue queue(registry, runtime, recording_callbacks(), gated_builder(g));
    // Finished before the project changed: dropped when applied.
    g.open();
    queue.queue(0, checker("a", 1), "old.qdy.txt", true);
    queue.wait_idle();
    // The result for "a" is finished but not applied, so it belongs to the old project when
    // apply_results() runs.
    queue.begin_project();
    events.clear();
    ::testing::internal::CaptureStdout();
    queue.apply_results();
    // The result vanishes without a log line, a stored picture or an event, not even an error
    // status.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(runtime.find_texture("a"), nullptr);
    EXPECT_TRUE(events.empty());

    // Queued in the new project: builds and lands even though index 0 counted on.
    queue.queue(0, checker("a", 2), "new.qdy.txt", false);
    queue.wait_idle();
    queue.apply_results();
    EXPECT_NE(runtime.find_texture("a"), nullptr);
    EXPECT_EQ(g.builds(), (std::vector<std::string>{"a:1", "a:2"}));
}

TEST_F(TextureBuildQueue, JobsOfAnEarlierProjectAreNotBuilt) {
    gate g;
    texture_build_queue queue(registry, runtime, recording_callbacks(), gated_builder(g));
    queue.queue(7, checker("busy", 1), "", false);
    g.wait_entered();
    queue.queue(0, checker("a", 1), "", false);
    // Catches the old project's jobs in two states: "busy" is running at the gate and "a" is still
    // waiting.
    queue.begin_project();
    queue.queue(1, checker("b", 1), "", false);
    g.open();
    queue.wait_idle();
    // "busy" had already started, so it runs to its end and is recorded, but its result is
    // dropped. "a" is skipped before it is built, and "b" belongs to the new project.
    EXPECT_EQ(g.builds(), (std::vector<std::string>{"busy:1", "b:1"}));
    queue.apply_results();
    EXPECT_EQ(runtime.find_texture("busy"), nullptr);
    EXPECT_NE(runtime.find_texture("b"), nullptr);
}

TEST_F(TextureBuildQueue, ShutdownFinishesQueuedJobsAndFreesTheirResults) {
    gate g;
    // Declared outside the block, so that it can be joined after the queue has been destroyed.
    std::thread opener;
    {
        texture_build_queue queue(registry, runtime, recording_callbacks(), gated_builder(g));
        // Each job has its own index, so none supersedes another and all three must be built.
        for (std::uint64_t i = 0; i < 3; ++i) queue.queue(i, checker("t" + std::to_string(i), 1), "", false);
        g.wait_entered();
        // Opened while the destructor already waits for the worker, with all three jobs still queued.
        opener = std::thread([&g] {
            // The pause gives the main thread time to enter the destructor. Should it be slower
            // than that, the gate opens earlier and the checks below still hold.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            g.open();
        });
    }  // the sanitizer build reports the results' pixels if they leak
    opener.join();
    // No wait_idle() is needed, because the destructor returns after the worker has finished its
    // jobs.
    EXPECT_EQ(g.builds(), (std::vector<std::string>{"t0:1", "t1:1", "t2:1"}));
    // The results were built but not applied, so the runtime stays empty.
    EXPECT_EQ(runtime.find_texture("t0"), nullptr);
}

TEST_F(TextureBuildQueue, FindOrQueueBuildsOnlyMissingTexturesInsideTheList) {
    gate g;
    g.open();
    texture_build_queue queue(registry, runtime, recording_callbacks(), gated_builder(g));
    const std::vector<texture_asset> textures = {checker("present", 1), checker("missing", 1)};
    // Stored by hand, so index 0 already has a picture and must not be built, even though these
    // pixels are not what its record describes.
    runtime.store_texture("present", core::allocate_pixels(2, 2));
    queue.find_or_queue(0, textures, "");
    // The list has two entries, so index 2 is the first one past its end.
    queue.find_or_queue(2, textures, "");
    // The largest 64-bit value, for which index + 1 wraps round to 0. A bounds check written that
    // way would let it through.
    queue.find_or_queue(~std::uint64_t{0}, textures, "");
    // Index 1 is inside the list and has no picture, so this is the one call of the four that
    // queues a build.
    queue.find_or_queue(1, textures, "");
    queue.wait_idle();
    EXPECT_EQ(g.builds(), std::vector<std::string>{"missing:1"});
    events.clear();
    queue.apply_results();
    EXPECT_EQ(events.back(), "updates") << "find_or_queue never asks for a runtime sync";
}

}  // namespace
}  // namespace velmar::gamedev::engine

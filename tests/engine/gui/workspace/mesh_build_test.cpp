// The modeler's background mesh build: which request runs, which answer reaches the modeler, the failure
// texts, progress in the modeler's status line, and stopping on a project change.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gui/mesh_editor/mesh_editor.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "mesh_rig.h"

namespace workspace_test {
namespace {

// Exercises the workspace's background build slot through mesh_rig, whose workspace logs what it
// reaches as strings. With controlled_builds set, launching a build only marks the job running and
// stores the asset as its result. No thread exists, so a test ends the job with finish() and a
// later poll or frame delivers the outcome. take_calls() empties the log, so each expectation
// covers only what happened since the last one. The final test leaves controlled_builds off and
// polls a real build until its answer arrives.
engine::object_asset named(const std::string& name) {
    engine::object_asset a = engine::testing::cube("box_mesh");
    a.name = name;
    return a;
}

// Ends the controlled job's build: completed with its asset, or failed with a text.
void finish(engine::assets::mesh_preview_build_job& job, bool ok, const std::string& error = {}) {
    // State, result flag and error change under one lock, so a reader holding it never sees a
    // half-finished outcome.
    std::lock_guard<std::mutex> guard(job.lock);
    job.state = ok ? engine::assets::preview_completed : engine::assets::preview_failed;
    // Only the flag is set here; the asset has been in job.result since the controlled launch.
    job.has_result = ok;
    job.error = error;
}

TEST(MeshBuild, ANewerRequestStopsTheRunningBuildAndOnlyTheNewestIsAnswered) {
    mesh_rig r("mesh_build_tokens");
    r.w->controlled_builds = true;
    r.w->request_preview_build(1, named("A"));
    ASSERT_TRUE(r.w->mesh_build_job);
    // Kept to check identity later: the same pointer in the slot means the stopped build has not
    // been replaced yet.
    engine::assets::mesh_preview_build_job* a = r.w->mesh_build_job.get();
    r.w->request_preview_build(2, named("B"));
    EXPECT_TRUE(a->stop_requested()) << "the running build answers a request nobody waits for";
    r.w->request_preview_build(3, named("C"));
    EXPECT_EQ(r.w->pending_mesh_build.token, 3u) << "C replaces B";
    r.w->poll_mesh_build_job();
    EXPECT_EQ(r.w->mesh_build_job.get(), a) << "still running: nothing moves";

    // The stop was only a request; with no thread to notice it, the job counts as running until
    // this call. It ends as a failure, yet no message may appear in the log.
    finish(*a, false, "Modeler mesh build stopped");
    r.w->poll_mesh_build_job();
    EXPECT_EQ(r.w->take_calls(), (std::vector<std::string>{"build 1 A", "build 3 C"}))
        << "A's end is dropped unseen, B never runs";
    EXPECT_FALSE(r.w->pending_mesh_build.pending);

    // The slot is read again because it now holds C's build, which the previous poll started as it
    // dropped A.
    finish(*r.w->mesh_build_job, true);
    r.w->poll_mesh_build_job();
    EXPECT_EQ(r.w->take_calls(), std::vector<std::string>{"answer 3 C true"});
    EXPECT_FALSE(r.w->mesh_build_job);

    // Without a running build a request starts at once.
    r.w->request_preview_build(4, named("D"));
    EXPECT_EQ(r.w->take_calls(), std::vector<std::string>{"build 4 D"});
}

TEST(MeshBuild, FailuresTellTheModelerAndShowTheirText) {
    struct failure_case {
        const char* what;
        bool refuse_start;
        bool completed;
        std::string error;
        std::string shown;
    };
    const std::vector<failure_case> cases = {
        {"a refused start", true, false, "", "message MESH BUILD FAILED: no templates"},
        {"a failed build", false, false, "boolean failed", "message MESH BUILD FAILED: boolean failed"},
        {"a failure without text", false, false, "", "message MESH BUILD FAILED: Unknown modeler mesh build failure."},
        {"a completion without a result", false, true, "", "message MESH BUILD FAILED: Unknown modeler mesh build failure."},
    };
    for (const failure_case& t : cases) {
        SCOPED_TRACE(t.what);
        mesh_rig r("mesh_build_failures");
        r.w->controlled_builds = true;
        // A refused launch is logged but leaves no job, so the block below is skipped and the
        // failure must be reported by the request itself.
        r.w->refuse_start = t.refuse_start;
        r.w->request_preview_build(7, named("A"));
        if (r.w->mesh_build_job) {
            finish(*r.w->mesh_build_job, false, t.error);
            // finish() with false has cleared has_result; changing only the state afterwards gives
            // a completed job that has nothing to deliver.
            if (t.completed) {
                std::lock_guard<std::mutex> guard(r.w->mesh_build_job->lock);
                r.w->mesh_build_job->state = engine::assets::preview_completed;
            }
            r.w->poll_mesh_build_job();
        }
        // The order matters: the modeler gets its failed answer, logged with "-" for the name,
        // before the dialog shows the text and comes to the front.
        EXPECT_EQ(r.w->take_calls(), (std::vector<std::string>{"build 7 A", "answer 7 - false", t.shown, "front"}));
        EXPECT_FALSE(r.w->mesh_build_job);
    }
}

TEST(MeshBuild, ProgressShowsInTheModelersStatusLine) {
    mesh_rig r("mesh_build_progress");
    velmar::gamedev::gui::gui_manager manager;
    eg::MeshEditor editor(manager, manager.add_panel());
    // Attached before the request, since the first status text is expected without any poll.
    r.w->mesh_editor = &editor;
    r.w->controlled_builds = true;
    r.w->request_preview_build(1, named("A"));
    velmar::gamedev::gui::gui_label* status = editor.preview_panel.status_label;
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "Preparing modeler mesh build (0%)");
    {
        // The inner block releases the lock before the poll reads the job; a std::mutex must not
        // be locked twice by one thread.
        std::lock_guard<std::mutex> guard(r.w->mesh_build_job->lock);
        r.w->mesh_build_job->progress = 0.5f;
        r.w->mesh_build_job->message = "Evaluating mesh recipe";
    }
    r.w->poll_mesh_build_job();
    EXPECT_EQ(status->text(), "Evaluating mesh recipe (50%)");
}

TEST(MeshBuild, TheFramePollsAndAProjectChangeStopsEveryBuild) {
    mesh_rig r("mesh_build_project_change");
    r.w->controlled_builds = true;
    r.w->request_preview_build(1, named("A"));
    engine::assets::mesh_preview_build_job* job = r.w->mesh_build_job.get();
    finish(*job, true);
    // No explicit poll here: the answer in the log shows that the frame itself polls.
    r.app().on_frame();
    EXPECT_EQ(r.w->take_calls(), (std::vector<std::string>{"build 1 A", "answer 1 A true"}));

    // The slot is empty after the first answer, so B starts at once and C has to wait.
    r.w->request_preview_build(2, named("B"));
    r.w->request_preview_build(3, named("C"));
    r.app().new_project();
    EXPECT_FALSE(r.w->mesh_build_job) << "stopped and joined";
    EXPECT_FALSE(r.w->pending_mesh_build.pending) << "the waiting request went with the project";
    r.w->poll_mesh_build_job();
    // Neither an answer for B nor a start of C is logged, even after another poll.
    EXPECT_EQ(r.w->take_calls(), std::vector<std::string>{"build 2 B"});
}

TEST(MeshBuild, ARealBuildOfASmallRecipeReachesTheModeler) {
    mesh_rig r("mesh_build_real");
    engine::object_asset rock;
    rock.id = "rock";
    rock.name = "Rock";
    rock.source_kind = engine::object_source_kind::recipe;
    rock.recipe.source.primitive = "cube";
    rock.recipe.source.params = {{"size", 2.0f}};
    r.w->request_preview_build(5, rock);
    ASSERT_TRUE(r.w->mesh_build_job);
    // Bounds the wait, so a build that never ends shows up as a failed expectation below instead
    // of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (r.w->mesh_build_job && std::chrono::steady_clock::now() < deadline) {
        r.w->poll_mesh_build_job();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // No "build 5 Rock" entry comes first, because the rig logs launches only for controlled
    // builds.
    EXPECT_EQ(r.w->take_calls(), std::vector<std::string>{"answer 5 Rock true"});
    EXPECT_FALSE(r.w->last_answer.evaluated_mesh->vertices.empty()) << "the built cube came back";

    // A build still running at shutdown is stopped and joined with the editor object.
    r.w->request_preview_build(6, rock);
}

}  // namespace
}  // namespace workspace_test

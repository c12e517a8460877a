/*
 * Runs mesh builds on a worker thread and checks what the owning thread can see of them. A test
 * calls start(), may poll while the worker runs, then calls join() before it looks at the outcome.
 * State, progress, message, error and result are shared with the worker, so reads during a build
 * go through the job's lock. The tests cover a finished build, failed builds, a stop, a restart on
 * the same job and destruction in the middle of a build.
 */
#include "engine/meshes/mesh_preview_build_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/meshes/template_fixture.h"

namespace velmar::gamedev::engine::assets {
namespace {

// A build long enough to be still running right after start: a fine sphere carved twice and reduced.
object_asset heavy_asset(const char* id = "heavy") {
    object_asset a;
    a.id = id;
    a.source_kind = object_source_kind::recipe;
    a.recipe.source.primitive = "sphere";
    a.recipe.source.params = {{"segments", 48}, {"rings", 24}};
    a.params = {{"texture", std::string("tex")}};
    for (const char* type : {"boolean_subtract", "boolean_union"}) {
        mesh_recipe_operator op;
        op.id = type;
        op.type = type;
        op.params = {{"primitive", std::string("sphere")}, {"radius", 0.3f}, {"x", 0.4f}};
        a.recipe.operators.push_back(op);
    }
    mesh_recipe_operator lod;
    lod.id = "lod";
    lod.type = "lod";
    lod.params = {{"level", 2}};
    a.recipe.operators.push_back(lod);
    return a;
}

struct snapshot {
    mesh_preview_build_state state;
    float progress;
    std::string message;
    std::string error;
};

// Copies the four fields under one lock, so they belong to the same moment; reading them one by
// one could pair a new state with an old message. The copy is made before the guard lets go.
snapshot read(mesh_preview_build_job& job) {
    std::lock_guard<std::mutex> guard(job.lock);
    return {job.state, job.progress, job.message, job.error};
}

// Reads has_result without the lock, so call it only when no worker is running: after join(), or
// on a job that was never started.
void expect_failed(mesh_preview_build_job& job, const std::string& error) {
    const snapshot s = read(job);
    EXPECT_EQ(s.state, preview_failed);
    EXPECT_EQ(s.message, "Modeler mesh build failed");
    EXPECT_EQ(s.error, error);
    EXPECT_FALSE(job.has_result);
}

TEST(MeshPreviewBuild, RunsOnItsThreadWhileTheOwnerPollsAndStoresTextures) {
    // Declared before the job, so it is destroyed after it and the worker can use it until the job
    // has gone.
    resource_manager manager;
    mesh_preview_build_job job;
    EXPECT_EQ(read(job).state, preview_idle);
    project_resources resources;
    resources.object_assets.push_back(heavy_asset());
    resources.object_assets[0].recipe.operators.clear();  // the stored version; the build uses its own copy

    std::string error;
    ASSERT_TRUE(job.start(42, heavy_asset(), resources, fixtures::shipped_templates(), manager, &error));
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(job.start(43, heavy_asset(), resources, fixtures::shipped_templates(), manager, &error));
    EXPECT_EQ(error, "A modeler mesh build is already running.");
    // The refusal must also work with no error string to write to. Neither refused call may
    // disturb the running build, which is why revision is still expected to be 42 at the end.
    EXPECT_FALSE(job.start(44, heavy_asset(), resources, fixtures::shipped_templates(), manager, nullptr));

    float last = 0.0f;
    int stores = 0;
    // The owner stores textures while the worker builds an asset that names the same texture, so
    // both threads use the manager at once. The later check on stores needs at least one pass
    // here, hence an asset slow enough to be running still at the first test of the loop.
    while (job.is_running()) {
        const snapshot s = read(job);
        EXPECT_GE(s.progress, last);
        last = s.progress;
        fixtures::store_tiny_texture(manager, "tex");
        ++stores;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    job.join();
    const snapshot done = read(job);
    EXPECT_EQ(done.state, preview_completed);
    EXPECT_EQ(done.progress, 1.0f);
    EXPECT_EQ(done.message, "Modeler mesh build complete");
    EXPECT_TRUE(done.error.empty());
    EXPECT_GT(stores, 0);

    object_asset built;
    {
        std::lock_guard<std::mutex> guard(job.lock);
        EXPECT_EQ(job.revision, 42u);
        ASSERT_TRUE(job.has_result);
        // Takes the result by move and clears the flag under the same lock, so that has_result
        // does not go on announcing a mesh that has been moved away.
        built = std::move(job.result);
        job.has_result = false;
    }
    EXPECT_FALSE(built.evaluated_mesh->triangles.empty());
    EXPECT_GT(built.csg_diagnostics.splits, 0) << "the copy with its operators was built, not the stored one";
}

TEST(MeshPreviewBuild, ProgressNeverDecreasesAndFailuresKeepNoResult) {
    mesh_preview_build_job job;
    job.report_progress(0.5f, "half");
    job.report_progress(0.0f, "back");
    // Progress is capped: 7.0 ends as 1.0, while the message is taken as given. A report by itself
    // puts the job in the running state, with no start() before it.
    job.report_progress(7.0f, "past");
    snapshot s = read(job);
    EXPECT_EQ(s.progress, 1.0f);
    EXPECT_EQ(s.message, "past");
    EXPECT_EQ(s.state, preview_running);
    // Set by hand so that fail() has a result flag to clear; the empty text it gets is replaced by
    // a default one.
    job.has_result = true;
    job.fail("");
    expect_failed(job, "Unknown modeler mesh build failure.");

    // A build that fails ends failed with the evaluation's text, and can be started again.
    resource_manager manager;
    object_asset broken;
    broken.id = "broken";
    broken.params = {{"template_id", std::string("mesh.primitive.blob")}};
    // start() returns true because the worker was launched; the unknown template shows only in the
    // state after join().
    ASSERT_TRUE(job.start(1, broken, {}, fixtures::shipped_templates(), manager, nullptr));
    job.join();
    expect_failed(job, "Unknown mesh template 'mesh.primitive.blob'");

    // An asset missing from the resources still builds; its link resolves against the copies.
    project_resources resources;
    object_asset source;
    source.id = "src";
    source.params = {{"template_id", std::string("mesh.primitive.cone")}};
    resources.object_assets.push_back(source);
    object_asset link;
    link.id = "link";
    link.source_kind = object_source_kind::linked_object;
    link.source_object_id = "src";
    ASSERT_TRUE(job.start(2, link, resources, fixtures::shipped_templates(), manager, nullptr));
    job.join();
    s = read(job);
    EXPECT_EQ(s.state, preview_completed) << s.error;
    EXPECT_EQ(s.progress, 1.0f);
    EXPECT_FALSE(job.result.evaluated_mesh->triangles.empty());
}

TEST(MeshPreviewBuild, DestroyingARunningJobStopsAndJoinsItsWorker) {
    resource_manager manager;
    // Held by pointer so that reset() can run the destructor at a chosen moment, while the manager
    // is still alive.
    auto job = std::make_unique<mesh_preview_build_job>();
    ASSERT_TRUE(job->start(1, heavy_asset(), {}, fixtures::shipped_templates(), manager, nullptr));
    job.reset();  // must neither terminate nor leave the worker touching a dead job
    SUCCEED();
}

TEST(MeshPreviewBuild, AStoppedBuildFailsAndTheNextStartRuns) {
    resource_manager manager;
    mesh_preview_build_job job;
    ASSERT_TRUE(job.start(1, heavy_asset(), {}, fixtures::shipped_templates(), manager, nullptr));
    // stop() asks and join() waits, so the outcome is read only after join(). The heavy asset
    // keeps the build from finishing before the request arrives.
    job.stop();
    job.join();
    expect_failed(job, "Modeler mesh build stopped");
    // The stop asked for one build only.
    object_asset cone;
    cone.id = "cone";
    cone.params = {{"template_id", std::string("mesh.primitive.cone")}};
    ASSERT_TRUE(job.start(2, cone, {}, fixtures::shipped_templates(), manager, nullptr));
    job.join();
    EXPECT_EQ(read(job).state, preview_completed) << read(job).error;
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets

/*
 * Checks the state a bare runtime_context starts with, the calls that put its clip players and
 * audio statistics back to idle, and the hook that supplies a project loader. The contexts are
 * built without callbacks, so host, transport, loader and frame controller stay null and each test
 * sets by hand just the fields it needs. One test covers the sky snapshot, whose pixel view points
 * into its own storage. The loader factory outlives the call that installs it, so the test that
 * sets one also clears it.
 */
#include "engine/playback/project_load_controller.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace velmar::gamedev::engine::playback {
namespace {

TEST(RuntimeContext, PlainConstructionHasNoOwnedObjectsAndDefaultsTheRendererFacingState) {
    runtime_context ctx;
    EXPECT_FALSE(ctx.ready);
    EXPECT_EQ(ctx.host, nullptr);
    EXPECT_EQ(ctx.transport, nullptr);
    EXPECT_EQ(ctx.loader, nullptr);
    EXPECT_EQ(ctx.frame_controller, nullptr);
    // Scenes without a camera track start from this camera.
    EXPECT_FLOAT_EQ(ctx.camera.fov, 60.0f);
    EXPECT_FLOAT_EQ(ctx.camera.near, 0.1f);
    EXPECT_FLOAT_EQ(ctx.camera.target.z, 0.0f);
    EXPECT_EQ(ctx.reflection_instance, no_index);
    EXPECT_EQ(ctx.perf.max_workers, 1);
    EXPECT_FLOAT_EQ(ctx.post_levels.bloom_intensity, 0.5f);
    EXPECT_EQ(ctx.post_levels.fade_color, 0xFF000000u);
    EXPECT_FLOAT_EQ(ctx.fake_phong_intensity, 5.6f);
    EXPECT_EQ(ctx.scene.shadow_map_resolution, 1024);
    EXPECT_EQ(ctx.playback_state, playback_state::stopped);
}

TEST(RuntimeContext, StoppingClipPlayersClosesThemButKeepsTheEntries) {
    runtime_context ctx;
    timeline_clip_player& entry = ctx.clip_players["a"];
    entry.audio = testing::silent_audio(1);
    entry.player = runtime::audio_player::create(&entry.audio);
    ASSERT_NE(entry.player, nullptr);
    // Seeking to 0.5 and starting playback take the player out of its idle state; without them the
    // zero position and closed device checked after the stop would prove nothing.
    ASSERT_EQ(runtime::audio_player::seek(entry.player.get(), 0.5), 0);
    ASSERT_EQ(runtime::audio_player::play(entry.player.get()), 0);
    entry.used = true;
    // An entry with no player must not trip the stop, and its used flag is still cleared.
    ctx.clip_players["no player"].used = true;

    ctx.stop_clip_players();

    ASSERT_EQ(ctx.clip_players.size(), 2u);
    const runtime::audio_player& p = *ctx.clip_players["a"].player;
    EXPECT_FALSE(p.device.is_open());
    EXPECT_FALSE(p.playing);
    EXPECT_FALSE(p.paused);
    EXPECT_TRUE(p.finished);
    EXPECT_EQ(p.device.start_frame, 0u);
    EXPECT_DOUBLE_EQ(p.position_base, 0.0);
    EXPECT_FALSE(ctx.clip_players["a"].used);
    EXPECT_FALSE(ctx.clip_players["no player"].used);
}

TEST(RuntimeContext, ResetAudioStatsClearsNumbersAndNames) {
    runtime_context ctx;
    ctx.audio_stats.active_clips = 3;
    ctx.audio_stats.gain_max = 2.0f;
    ctx.audio_stats.primary_key = "k";
    ctx.audio_stats.primary_id = "id";
    ctx.reset_audio_stats();
    EXPECT_EQ(ctx.audio_stats.active_clips, 0);
    EXPECT_FLOAT_EQ(ctx.audio_stats.gain_max, 0.0f);
    EXPECT_TRUE(ctx.audio_stats.primary_key.empty());
    EXPECT_TRUE(ctx.audio_stats.primary_id.empty());
}

TEST(SkySnapshot, ViewCoversItsOwnZeroedStorage) {
    auto snapshot = std::make_shared<RuntimeHost::owned_sky_snapshot>();
    EXPECT_EQ(snapshot->pixels.width, 128);
    EXPECT_EQ(snapshot->pixels.height, 64);
    ASSERT_EQ(snapshot->storage.size(), 128u * 64u * 4u);
    EXPECT_EQ(snapshot->pixels.pixels, snapshot->storage.data());
    // A caller keeps the pixels alive through an aliasing pointer.
    std::shared_ptr<const core::pixel_data> view(snapshot, &snapshot->pixels);
    // Once the named owner is dropped, view holds the last reference. Reading the final byte,
    // index 32767, is valid only because the aliasing pointer shares ownership of the whole
    // snapshot.
    snapshot.reset();
    EXPECT_EQ(view->pixels[128 * 64 * 4 - 1], 0);
}

// Keeps its own copy of the context it was built from, so the test can check what the factory
// passed on.
class counting_loader : public project_load_controller {
public:
    explicit counting_loader(const project_load_context& c) : context(c) {}
    void start(const std::filesystem::path&) override { running = true; }
    void process_step() override { ++steps; }
    bool busy() const override { return running; }

    project_load_context context;
    bool running = false;
    int steps = 0;
};

TEST(ProjectLoaderHook, EmptyUntilInstalledThenBuildsFromTheContext) {
    runtime_context ctx;
    project_load_context load;
    load.runtime = &ctx;
    load.fake_phong_intensity = &ctx.fake_phong_intensity;
    EXPECT_EQ(make_project_load_controller(load), nullptr);

    set_project_load_controller_factory(
        [](const project_load_context& c) { return std::make_unique<counting_loader>(c); });
    std::unique_ptr<project_load_controller> loader = make_project_load_controller(load);
    // Cleared before the first assertion that can leave the test early, so the factory cannot leak
    // into later tests.
    set_project_load_controller_factory(nullptr);

    ASSERT_NE(loader, nullptr);
    // The cast holds because the factory installed above builds nothing but counting_loader.
    auto* made = static_cast<counting_loader*>(loader.get());
    EXPECT_EQ(made->context.runtime, &ctx);
    EXPECT_EQ(made->context.fake_phong_intensity, &ctx.fake_phong_intensity);
    EXPECT_FALSE(loader->busy());
    loader->start("x.qdy.txt");
    EXPECT_TRUE(loader->busy());
    // Clearing the factory makes new requests yield null again, while the loader built earlier
    // keeps working.
    EXPECT_EQ(make_project_load_controller(load), nullptr);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback

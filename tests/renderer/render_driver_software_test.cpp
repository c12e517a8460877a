/*
 * Exercises the software render driver through its two paths. Frame requests are validated, drawn
 * by a callable into a surface, then scaled into an output if the callable accepts the frame.
 * Scene requests are compared with a SceneRenderer called directly on the same camera and scene.
 * Both paths report through a result with a status and a fixed message.
 */
#include "renderer/render_driver_software.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "renderer/render_perf_breakdown.h"
#include "renderer/scene_renderer_fixtures.h"

namespace velmar::gamedev::renderer {
namespace {

// A solid image that owns its bytes.
struct image {
    // Declared before data so that the buffer exists when the constructor body takes its address.
    // Resizing the vector later, or copying the image, would leave data pointing at a buffer this
    // object does not own.
    std::vector<std::uint8_t> bytes;
    core::pixel_data data{};

    image(int w, int h, std::uint8_t fill) : bytes(static_cast<std::size_t>(w) * h * 4, fill) {
        data = {bytes.data(), w, h};
    }
};

TEST(SoftwareRenderDriver, KindAndCapabilities) {
    const std::unique_ptr<render_driver> driver = make_software_render_driver();
    EXPECT_EQ(driver->kind(), 1);
    const render_driver_capabilities& c = driver->capabilities();
    EXPECT_FALSE(c.gpu_accelerated);
    EXPECT_TRUE(c.renders_frames);
    EXPECT_TRUE(c.renders_scenes);
    EXPECT_TRUE(c.renders_effects);
    EXPECT_TRUE(c.blends_layers);
    EXPECT_TRUE(c.post_processes);
}

TEST(SoftwareRenderDriver, InvalidFrameRequestsCallNothing) {
    software_render_driver driver;
    image surface(4, 4, 0);
    core::pixel_data no_pixels{nullptr, 4, 4};
    int calls = 0;
    const auto draw = [&calls](core::pixel_data*) {
        ++calls;
        return true;
    };
    // Each row breaks one thing: no surface, a surface without pixels, zero width, negative
    // height, or an empty callable. The shared counter shows that validation comes before any
    // drawing.
    const render_frame_request requests[] = {
        {nullptr, nullptr, 4, 4, draw},
        {&no_pixels, nullptr, 4, 4, draw},
        {&surface.data, nullptr, 0, 4, draw},
        {&surface.data, nullptr, 4, -1, draw},
        {&surface.data, nullptr, 4, 4, nullptr},
    };
    for (const render_frame_request& r : requests) {
        const render_frame_result result = driver.render_frame(r);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.handled);
        EXPECT_EQ(result.message, "invalid software render frame");
    }
    EXPECT_EQ(calls, 0);
}

TEST(SoftwareRenderDriver, FrameIsDrawnOnceAndScaledIntoTheOutput) {
    software_render_driver driver;
    image surface(2, 2, 0);
    image output(4, 4, 9);
    int calls = 0;
    render_frame_request request{&surface.data, &output.data, 2, 2, [&calls](core::pixel_data* p) {
                                     ++calls;
                                     // 16 bytes is the whole 2 by 2 surface at 4 bytes per pixel.
                                     // A uniform fill makes the scaled 4 by 4 output 64 bytes of
                                     // 200, whichever way pixels are sampled.
                                     std::memset(p->pixels, 200, 16);
                                     return true;
                                 }};
    const render_frame_result done = driver.render_frame(request);
    EXPECT_TRUE(done.ok);
    EXPECT_TRUE(done.handled);
    EXPECT_EQ(done.message, "software frame rendered");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(output.bytes, std::vector<std::uint8_t>(64, 200));

    // Rejected by the callable: reported, and the output keeps what it had.
    image untouched(4, 4, 9);
    request.output = &untouched.data;
    // Writes to the surface before refusing, so an output still full of 9 proves that scaling
    // depends on the return value.
    request.render = [](core::pixel_data* p) {
        p->pixels[0] = 1;
        return false;
    };
    const render_frame_result rejected = driver.render_frame(request);
    EXPECT_FALSE(rejected.ok);
    // A refusal still counts as handled because the callable ran; an invalid request reports false
    // for both flags.
    EXPECT_TRUE(rejected.handled);
    EXPECT_EQ(rejected.message, "software frame rejected");
    EXPECT_EQ(untouched.bytes, std::vector<std::uint8_t>(64, 9));

    // Output equal to the surface: drawn in place, no copy.
    request.output = &surface.data;
    request.render = [](core::pixel_data* p) {
        p->pixels[0] = 77;
        return true;
    };
    EXPECT_TRUE(driver.render_frame(request).ok);
    EXPECT_EQ(surface.bytes[0], 77);
}

TEST(SoftwareRenderDriver, SceneGoesThroughItsOwnSceneRenderer) {
    scene s;
    testing::add_object(s, testing::wall_quad(1.0f, 4.0f, {10, 20, 30, 255}));
    const camera cam = testing::look_at({0, 0, 0}, {0, 0, 1});
    testing::frame_buffers through_driver(32, 32);
    // Same size as the other target, since the two buffers are compared byte for byte.
    testing::frame_buffers direct(32, 32);

    software_render_driver driver;
    render_perf_breakdown perf;
    // A sentinel that one wall could not plausibly produce, so any change shows that the renderer
    // wrote to it.
    perf.opaque_commands = 999;
    const render_scene_result result = driver.render_scene(through_driver.target(), cam, s, &perf);
    SceneRenderer renderer;
    const scene_stats expected = renderer.render(direct.target(), cam, s);

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.message, "software 3D scene rendered");
    EXPECT_EQ(result.gpu_upload, 0);
    EXPECT_EQ(result.gpu_readback, 0);
    EXPECT_GE(result.elapsed_ms, 0.0);
    EXPECT_EQ(result.stats.triangles_rendered, expected.triangles_rendered);
    EXPECT_EQ(result.stats.meshes_rendered, 1u);
    EXPECT_NE(perf.opaque_commands, 999);  // the breakdown reached the renderer
    EXPECT_TRUE(through_driver.bytes == direct.bytes);
    // The centre pixel holds the wall's third colour component, which rules out two buffers that
    // match only because nothing was drawn.
    EXPECT_EQ(through_driver.pixel(16, 16)[2], 30);
}

}  // namespace
}  // namespace velmar::gamedev::renderer

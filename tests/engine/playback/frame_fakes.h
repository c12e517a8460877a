/*
 * Builds small, predictable inputs for playback frame tests and stands in for the GPU side of
 * rendering. The layer builders return layers that refer to textures by id, so a test stores its
 * solid textures in the context's resource manager and then assigns the layers to a scene of the
 * fixture. Rendering goes through the fixture's host into its frame, and may reach the fake driver
 * or accelerator once a test installs them. Both fakes log their calls in public members, which
 * tests read afterwards beside the frame's pixels.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/image_scaling.h"
#include "core/owned_pixels.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/effects_test_util.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_host.h"
#include "engine/project/project.h"
#include "renderer/render_driver.h"

namespace velmar::gamedev::engine::playback::test {

// Widens the four bytes to int, so a failed comparison prints numbers rather than characters.
inline std::vector<int> rgba(core::pixel_data& image, int x, int y) {
    const std::uint8_t* p = pixel(image, x, y);
    return {p[0], p[1], p[2], p[3]};
}

inline void store_solid(assets::resource_manager& resources, const std::string& id, int w, int h, std::uint8_t r,
                        std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    core::pixel_data image = core::allocate_pixels(w, h);
    fill(image, r, g, b, a);
    resources.store_texture(id, std::move(image));
}

// A layer that shows from time 0 with its own values.
inline framebuffer_layer keyed(framebuffer_layer layer) {
    // The keyframe takes a copy of the layer as it is now, so call this last: a value set on the
    // returned layer afterwards does not reach keyframes[0].state. Tests that vary opacity or
    // blend mode therefore edit that state.
    framebuffer_layer_keyframe key;
    key.time = 0.0;
    key.state = layer;
    layer.keyframes = {key};
    return layer;
}

// A layer drawn nearest-neighbour, stretched over the frame unless its fit says otherwise.
inline framebuffer_layer drawn_layer(const std::string& id, int z, bool postprocess, std::int32_t type,
                                     const char* fit = "stretch") {
    framebuffer_layer layer;
    layer.id = id;
    layer.name = id;
    layer.z_order = z;
    layer.postprocess_enabled = postprocess;
    layer.source_type = type;
    layer.filter_mode = 0;
    set_parameter(layer.params, "fit", std::string(fit));
    return layer;
}

// An image layer drawn nearest-neighbour: "stretch" covers the frame, "original"
// places the texture's own pixels with its top-left at (x, y) of the frame.
inline framebuffer_layer image_layer(const std::string& id, const std::string& texture, int z, bool postprocess,
                                     const char* fit = "stretch", float x = 0.0f, float y = 0.0f) {
    framebuffer_layer layer = drawn_layer(id, z, postprocess, framebuffer_layer_source_type::image, fit);
    layer.source_asset_id = texture;
    // The position is a fraction of the frame, not a pixel count: (0.75, 0.5) on a 4x2 frame puts
    // the texture's corner at column 3, row 1.
    layer.position[0] = x;
    layer.position[1] = y;
    return keyed(layer);
}

// A procedural effect layer over the whole frame, post-processed, rendered at `resolution`.
inline framebuffer_layer effect_layer(const std::string& id, const std::string& effect, int z, float opacity,
                                      const char* resolution) {
    framebuffer_layer layer = drawn_layer(id, z, true, framebuffer_layer_source_type::procedural_effect);
    layer.opacity = opacity;
    layer.effect_id = effect;
    set_parameter(layer.params, "resolution_policy", std::string(resolution));
    return keyed(layer);
}

inline framebuffer_layer scene_layer(int z, bool postprocess, bool enabled = true) {
    framebuffer_layer layer;
    layer.id = "scene";
    layer.name = "scene";
    layer.z_order = z;
    layer.postprocess_enabled = postprocess;
    // Set before keyed() runs, so the layer and its keyframe state agree on being disabled.
    layer.enabled = enabled;
    layer.source_type = framebuffer_layer_source_type::scene_3d;
    return keyed(layer);
}

// A GPU-like driver: its 3D picture is a solid colour; it can lack 3D, fail
// 3D draws or reject frames.
class fake_render_driver : public renderer::render_driver {
public:
    int kind() const override { return 2; }
    const renderer::render_driver_capabilities& capabilities() const override { return caps; }
    renderer::render_frame_result render_frame(const renderer::render_frame_request& request) override {
        ++frame_calls;
        // A rejected frame is still counted, but the render callback does not run and the output
        // stays untouched.
        if (!accept_frames) return {false, false, "rejected"};
        const bool ok = request.render(request.surface);
        // The picture is copied only when the output is a separate buffer; the scaling lets a 2x1
        // surface fill a 4x2 output.
        if (ok && request.output != nullptr && request.output != request.surface) {
            core::blit_scaled(request.surface, request.output);
        }
        return {ok, true, ""};
    }
    renderer::render_scene_result render_scene(const core::render_target& target, const renderer::camera& cam,
                                               const renderer::scene&, renderer::render_perf_breakdown*) override {
        // Counted before the failure check, so a draw that fails and falls back to software still
        // shows up as one call.
        ++scene_calls;
        last_camera = cam;
        renderer::render_scene_result r;
        if (!scene_ok) return r;
        fill(*target.color, colour[0], colour[1], colour[2], 255);
        // Geometry in the first depth_columns columns of every row.
        if (target.depth != nullptr) {
            core::float_data& depth = *target.depth;
            for (int y = 0; y < depth.height; ++y) {
                for (int x = 0; x < depth_columns && x < depth.width; ++x) {
                    // Rows are stored one after another: with depth_columns 2 on a 4x2 buffer this
                    // writes indices 0, 1, 4 and 5. The other values stay as the caller left them,
                    // which lets tests check that the depth was cleared beforehand.
                    depth.values[static_cast<std::size_t>(y) * static_cast<std::size_t>(depth.width) + x] = 1.0f;
                }
            }
        }
        r.ok = true;
        // A recognisable marker: tests expect 77 when this driver drew the picture and 0 when the
        // software renderer did.
        r.stats.meshes_total = 77;
        return r;
    }

    renderer::render_driver_capabilities caps{true, true, true, false, false, false};
    bool accept_frames = true;
    bool scene_ok = true;
    std::uint8_t colour[3] = {0, 0, 255};
    // Zero leaves the depth untouched; a value above the buffer's width covers whole rows.
    int depth_columns = 0;
    int frame_calls = 0;
    int scene_calls = 0;
    renderer::camera last_camera{};
};

// Supports layers whose name starts with "gpu"; records every batch with its
// target and answers from a script (draw when it runs out). A drawn batch
// paints nothing, so its layers stay visibly undrawn on the frame.
class fake_accelerator : public procedural_effect_accelerator {
public:
    // Ids are copied so they outlast the layer pointers of the call. The target and depth
    // addresses are kept for comparison only and should not be read through later.
    struct batch {
        std::vector<std::string> ids;
        core::pixel_data* target;
        const core::float_data* depth;
    };

    bool render_effect(const std::string&, const procedural_effect_context&) override { return false; }
    bool draw_procedural_sky(core::pixel_data*, const renderer::camera&, const scene_settings&, double) override {
        return false;
    }
    // Searching from position 0 makes this a prefix test: "gpu g1" matches, "g1" does not. It
    // looks at the name, so tests can switch a layer over while keeping its id.
    bool supports_layer(const framebuffer_layer& layer) override { return layer.name.rfind("gpu", 0) == 0; }
    layer_batch_result draw_layers(core::pixel_data* target, const std::vector<const framebuffer_layer*>& layers,
                                   const assets::resource_manager&, const engine::project&, double,
                                   const core::float_data* depth) override {
        batch b{{}, target, depth};
        for (const framebuffer_layer* l : layers) b.ids.push_back(l->id);
        // Recorded before the script is consulted, so declined batches are listed too.
        batches.push_back(b);
        bool draw = true;
        // Each batch uses up one answer: {false, true} declines the first, accepts the second, and
        // accepts those that follow.
        if (!script.empty()) {
            draw = script.front();
            script.pop_front();
        }
        if (!draw) return {};
        // Reports every layer of the batch as drawn. The 0.25 adds up exactly in binary, so three
        // batches give 0.75 ms.
        return {true, static_cast<std::int32_t>(layers.size()), 1, 1, 1, 0.25};
    }
    bool apply_postprocess(core::pixel_data*, const final_postprocess_values&) override { return false; }

    std::deque<bool> script;
    std::vector<batch> batches;
};

// A project, its runtime context and host, and a small frame.
struct runtime_fixture {
    engine::project project;
    runtime_context context;
    // Members are built in declaration order, so project and context must stay above the host,
    // which receives addresses inside them.
    RuntimeHost host{runtime_host_dependencies{&context, &project, &context.templates, &context.primitive_builder,
                                               &context.fake_phong_intensity, &context.instance_labels,
                                               &context.light_names},
                     runtime_host_callbacks{}};
    core::owned_pixels frame;

    explicit runtime_fixture(int width = 4, int height = 2) : frame(width, height) {}

    scene_record& add_scene(double start, double end) {
        scene_record scene;
        // Numbered by position: the first scene is "scene0", the next "scene1".
        scene.id = "scene" + std::to_string(project.scenes.size());
        scene.name = scene.id;
        scene.start_time = start;
        scene.end_time = end;
        project.scenes.push_back(scene);
        // Finish with this reference before adding another scene; if the container reallocates as
        // it grows, the earlier reference dangles.
        return project.scenes.back();
    }

    float render(float t, const playback_frame_callbacks& callbacks = {}) {
        // Set on each call, so a test of the not-ready path has to call the host directly.
        context.ready = true;
        return host.render_frame(t, frame.get(), callbacks, false);
    }
};

}  // namespace velmar::gamedev::engine::playback::test

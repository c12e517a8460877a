// Layer batches on the GPU against the CPU compositor: every blend mode with crop, placement,
// warp, colour key, alpha source and scene occlusion; hostile parameters; refusals that leave
// the frame untouched; the batch's counters; two threads sharing one accelerator.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/owned_pixels.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/framebuffer_layer_compositor.h"
#include "engine/effects/hostile_parameter_values.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/gpu/accelerated_layer_batch_result.h"
#include "engine/gpu/dx11_procedural_accelerator.h"
#include "engine/project/project.h"
#include "engine/project/scene_record.h"
#include "gpu_effect_parity.h"

namespace velmar::gamedev::runtime {
namespace {

using engine::framebuffer_layer;
using engine::parameter;
namespace pb = engine::playback;
namespace src_type = engine::framebuffer_layer_source_type;

// An opaque frame whose bytes follow a fixed pattern of the seed.
core::owned_pixels pattern_frame(int width, int height, std::uint32_t seed) {
    // The frame owns its buffer; callers read it through the returned value and copy it before
    // drawing, so one pattern can serve several pictures.
    core::owned_pixels frame(width, height);
    // Unsigned arithmetic wraps modulo 2^32, so a large seed is well defined and the same seed
    // gives the same bytes on any platform. Seed 0 starts the sequence at 777.
    std::uint32_t s = seed * 2654435761u + 777u;
    // The cast comes first so that the product is formed in size_t rather than int.
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height * 4u; ++i) {
        s = s * 1664525u + 1013904223u;
        // Byte 3 of each pixel is alpha and is forced to 255, yet the generator still steps for
        // it. The colour bytes come from the top eight bits because the low bits of such a
        // generator repeat after very short periods.
        frame->pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(s >> 24);
    }
    return frame;
}

// A deep copy with four bytes per pixel and no padding between rows. The drawing calls write into
// their target, so tests hand them a copy and keep the source frame for later comparisons.
core::owned_pixels copy_of(const core::pixel_data& image) {
    core::owned_pixels out(image.width, image.height);
    std::memcpy(out->pixels, image.pixels, static_cast<std::size_t>(image.width) * image.height * 4u);
    return out;
}

// The sizes are compared first and the && stops there on a mismatch, so memcmp reads a length that
// is valid for both images.
bool same_bytes(const core::pixel_data& a, const core::pixel_data& b) {
    return a.width == b.width && a.height == b.height &&
           std::memcmp(a.pixels, b.pixels, static_cast<std::size_t>(a.width) * a.height * 4u) == 0;
}

// Scene depth for a width x height frame: geometry (depth 3) on a diagonal band pattern,
// nothing (1e9) elsewhere.
core::float_data banded_depth(int width, int height) {
    // Starts with the far value everywhere; the loop then lowers the band pixels to 3.
    core::float_data depth{width, height, core::float_values(static_cast<std::size_t>(width) * height, 1e9f)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The band moves two pixels to the left per row and repeats every seven. Row 0 has
            // geometry at x = 0, 1, 2, 7, 8, 9 and so on; row 1 at x = 0, 5, 6, 7, 12 and so on.
            if ((x + 2 * y) % 7 < 3) depth.values[static_cast<std::size_t>(y) * width + x] = 3.0f;
        }
    }
    return depth;
}

// Sets the source and the parameters and leaves the other fields at the layer's own defaults, so a
// test states just what it changes.
framebuffer_layer image_layer(const std::string& asset, std::vector<parameter> params) {
    framebuffer_layer layer;
    layer.source_type = src_type::image;
    layer.source_asset_id = asset;
    layer.params = std::move(params);
    return layer;
}

// Builds on image_layer with an empty asset id, then replaces the source type; the effect id and
// not the asset names what is drawn.
framebuffer_layer effect_layer(const std::string& effect_id, std::vector<parameter> params) {
    framebuffer_layer layer = image_layer("", std::move(params));
    layer.source_type = src_type::procedural_effect;
    layer.effect_id = effect_id;
    return layer;
}

// The result points into the caller's vector and owns nothing. That vector must outlive the
// drawing call and must not grow meanwhile, since a reallocation would leave the pointers
// dangling.
std::vector<const framebuffer_layer*> pointers(const std::vector<framebuffer_layer>& layers) {
    std::vector<const framebuffer_layer*> out;
    for (const framebuffer_layer& layer : layers) out.push_back(&layer);
    return out;
}

// The CPU compositor's picture: every layer drawn in turn on the CPU path.
core::owned_pixels cpu_batch(const core::pixel_data& frame, const std::vector<framebuffer_layer>& layers,
                             const engine::assets::resource_manager& resources, const engine::project& project,
                             double time, const core::float_data* depth) {
    // Overrides the accelerator choice for this thread with none until the function returns. It
    // has to be in place before the first draw, as the reference picture must not come from the
    // GPU it is compared with.
    const pb::scoped_thread_accelerator cpu_only({nullptr, true});
    core::owned_pixels out = copy_of(frame);
    // Scratch memory and effect cache are shared by the layers of one call but start empty for the
    // next, so no earlier picture can influence this one.
    std::vector<std::uint8_t> scratch;
    pb::framebuffer_layer_effect_cache cache;
    for (const framebuffer_layer& layer : layers) {
        // Each layer blends over what the previous ones left in `out`, so the order of the vector
        // is part of the result. A null depth means no scene to occlude by.
        pb::draw_framebuffer_layer(out.get(), layer, resources, project, time, scratch, cache, 1, depth);
    }
    return out;
}

// The accelerator's picture of the same batch; `result` receives its counters.
core::owned_pixels gpu_batch(dx11_procedural_accelerator& acc, const core::pixel_data& frame,
                             const std::vector<framebuffer_layer>& layers,
                             const engine::assets::resource_manager& resources, const engine::project& project,
                             double time, const core::float_data* depth, accelerated_layer_batch_result* result) {
    // Draws into a copy, so `frame` stays usable as the untouched reference. A refused batch also
    // returns a picture, namely the unchanged copy, hence callers check `result->ok` before
    // comparing.
    core::owned_pixels out = copy_of(frame);
    *result = acc.draw_layer_batch(out.get(), pointers(layers), resources, project, time, depth);
    return out;
}

// The warp's twirl and pinch go through the GPU's own sin, cos and pow: a pixel whose CPU
// picture changes when they move by one part in a million sits on a texel or edge decision.
// Without a warp no decision may flip. The layers share their parameters.
testing::flip_predicate warp_flips(const core::pixel_data& frame, const std::vector<framebuffer_layer>& layers,
                                   const engine::assets::resource_manager& resources,
                                   const engine::project& project, double time, const core::float_data* depth,
                                   std::vector<core::owned_pixels>& keep) {
    // Looks at the first layer's parameters alone and needs a non-empty batch, because front() on
    // an empty vector is undefined.
    bool warped = false;
    for (const parameter& p : layers.front().params) {
        warped = warped || p.name == "warp_twirl_degrees" || p.name == "warp_pinch_strength";
    }
    if (!warped) return [](int, int) { return false; };
    // One nudge up and one down: a twirl of 90 degrees is drawn at about 90.00009 and 89.99991.
    // Both pictures come from the CPU path, so a difference between them shows sensitivity of the
    // pixel and not a GPU deviation.
    for (const float nudge : {1.000001f, 0.999999f}) {
        // A copy, because the caller's layers have already produced the pictures under comparison
        // and are not to change.
        std::vector<framebuffer_layer> moved = layers;
        for (framebuffer_layer& layer : moved) {
            for (parameter& p : layer.params) {
                if (p.name != "warp_twirl_degrees" && p.name != "warp_pinch_strength") continue;
                // Only float values are nudged; a warp given as an integer would pass through
                // unchanged. The product is computed before the assignment replaces the value that
                // f points to.
                if (const float* f = std::get_if<float>(&p.value)) p.value = *f * nudge;
            }
        }
        // The caller owns these pictures through `keep`, since the returned predicate holds raw
        // pointers to them and runs after this function has ended.
        keep.push_back(cpu_batch(frame, moved, resources, project, time, depth));
    }
    // Taken after both pictures are stored, so growth of the vector cannot come between. Counting
    // from the end also works when `keep` already held other pictures.
    const core::pixel_data* a = keep[keep.size() - 2].get();
    const core::pixel_data* b = keep[keep.size() - 1].get();
    // Compares the two nudged pictures with each other. A pixel counts as a possible flip as soon
    // as one of its four bytes differs between them; the offset is (y * width + x) * 4.
    return [a, b](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * a->width + x) * 4u;
        return std::memcmp(a->pixels + at, b->pixels + at, 4) != 0;
    };
}

// gtest builds a new fixture for each test, so textures stored or replaced by one test are gone in
// the next. The accelerator is shared and keeps its state, which is why upload totals are compared
// as differences.
class GpuLayerBatch : public ::testing::Test {
protected:
    // The pictures and the mask have different, non-square sizes. Stretching them over a frame or
    // masking one with another therefore has to sample across sizes, and swapped axes would show.
    void SetUp() override {
        testing::store_pattern_texture(resources_, "picture", 23, 17, 5);
        testing::store_pattern_texture(resources_, "opaque", 19, 13, 9, true);
        testing::store_pattern_texture(resources_, "mask", 13, 11, 7);
        testing::store_pattern_texture(resources_, "one", 1, 1, 3, true);
    }

    engine::assets::resource_manager resources_;
    engine::project project_;
};

// One row of the parity table: the parameters every layer of the batch shares.
struct family {
    // Rows are written as positional aggregates, so the order of these members matters: "picture",
    // 33.0f, 0.9f in a row means asset, rotation and scale. A member inserted in between would
    // shift the values after it.
    const char* what;
    std::vector<parameter> params;
    // From here on the members have defaults, and a row may stop after its parameters.
    const char* asset = "picture";
    float rotation = 0.0f;
    float scale = 1.0f;
    // When false, the parity test passes a null depth for this row.
    bool depth = false;
};

// Other tests depend on the order of the rows: the thread test picks indices 2 and 6, the rotated
// fit and the warped tile. Append new rows at the end to keep those choices.
std::vector<family> families() {
    // Parameter values are a variant, so the type written in a row counts. Text is given as
    // std::string, and warp amounts must stay float literals because warp_flips nudges floats
    // only.
    const std::string stretch = "stretch";
    // Several rows reach past the source on purpose of the clamping rules: on the 23 x 17 picture,
    // crop_y 2 with crop_height 40 would end at row 42, and crop_x 500 starts far right of the
    // last column.
    return {
        {"stretched", {{"fit", stretch}}},
        {"original size, placed off centre", {}, "picture", 0.0f, 1.7f},
        {"fit, rotated 33 degrees", {{"fit", std::string("fit")}}, "picture", 33.0f, 0.9f},
        {"pixel crop", {{"fit", stretch}, {"crop_x", 3}, {"crop_y", 2}, {"crop_width", 9}, {"crop_height", 40}}},
        {"pixel crop beyond the width: the last column", {{"fit", stretch}, {"crop_x", 500}}},
        {"normalised crop",
         {{"fit", stretch}, {"crop_u", 0.25f}, {"crop_v", 0.1f}, {"crop_w", 0.5f}, {"crop_h", 0.7f}}},
        {"tiled and warped",
         {{"fit", std::string("tile")}, {"warp_twirl_degrees", 90.0f}, {"warp_pinch_strength", 0.5f}},
         "picture",
         0.0f,
         0.6f},
        {"hard warp", {{"fit", stretch}, {"warp_twirl_degrees", 700.0f}, {"warp_pinch_strength", -0.9f}}},
        {"pinch 3 on a fill",
         {{"fit", std::string("fill")}, {"warp_twirl_degrees", -45.0f}, {"warp_pinch_strength", 3.0f}}},
        {"rotated tile with twirl",
         {{"fit", std::string("tile")}, {"warp_twirl_degrees", 15.0f}},
         "picture",
         45.0f,
         0.4f},
        {"colour key",
         {{"fit", stretch}, {"alpha_key_enabled", 1}, {"alpha_key_r", 128}, {"alpha_key_g", 100}, {"alpha_key_b", 90},
          {"alpha_key_tolerance", 90}},
         "opaque"},
        {"alpha source", {{"fit", stretch}, {"alpha_source_texture_id", std::string("mask")}}, "opaque"},
        {"inverted alpha source over a cropped picture",
         {{"fit", stretch}, {"alpha_source_texture_id", std::string("mask")}, {"alpha_source_invert", 1},
          {"crop_w", 0.5f}, {"crop_u", 0.25f}}},
        {"its own picture as alpha source", {{"fit", stretch}, {"alpha_source_texture_id", std::string("picture")}}},
        {"alpha source that does not exist", {{"fit", stretch}, {"alpha_source_texture_id", std::string("nothing")}}},
        {"occluded by the scene", {{"fit", stretch}, {"occlude_by_scene", 1}}, "picture", 0.0f, 1.0f, true},
        {"one-texel picture", {{"fit", stretch}}, "one"},
    };
}

// 28 layers, one per blend mode, each with its own opacity, offset and filter.
std::vector<framebuffer_layer> blend_batch(const family& f) {
    std::vector<framebuffer_layer> layers;
    // The last value lies above 1, so the batch also covers how an opacity beyond full is handled.
    const float opacities[] = {0.8f, 0.5f, 1.0f, 0.35f, 2.5f};
    for (int mode = 0; mode < 28; ++mode) {
        // Each layer gets its own copy of the parameters; only the fields below vary with the
        // mode.
        framebuffer_layer layer = image_layer(f.asset, f.params);
        layer.blend_mode = mode;
        // Opacity repeats every five modes and the filter every three, so a pair recurs only after
        // fifteen. Mode 14 gets opacity 2.5, filter 1 and the offset (0.04, 0.06).
        layer.opacity = opacities[mode % 5];
        layer.filter_mode = mode % 3 == 0 ? 0 : 1;
        layer.rotation_degrees = f.rotation;
        layer.scale[0] = f.scale;
        // The vertical scale is a tenth smaller than the horizontal one, so a mix-up of the two
        // axes changes the picture.
        layer.scale[1] = f.scale * 0.9f;
        layer.position[0] = 0.02f * static_cast<float>(mode % 4);
        layer.position[1] = 0.03f * static_cast<float>(mode % 3);
        layers.push_back(std::move(layer));
    }
    return layers;
}

TEST_F(GpuLayerBatch, EveryBlendModeMatchesTheCpuCompositorInEachFamily) {
    TINDREL_SHARED_ACCELERATOR(acc);
    const core::owned_pixels frame = pattern_frame(64, 48, 3);
    const core::float_data depth = banded_depth(64, 48);
    // The loop keeps the returned temporary vector alive until it ends, so `f` stays valid in the
    // body.
    for (const family& f : families()) {
        const std::vector<framebuffer_layer> layers = blend_batch(f);
        const core::float_data* d = f.depth ? &depth : nullptr;
        const core::owned_pixels cpu = cpu_batch(*frame, layers, resources_, project_, 0.0, d);
        accelerated_layer_batch_result r;
        const core::owned_pixels gpu =
            gpu_batch(acc, *frame, layers, resources_, project_, 0.0, d, &r);
        // A refusal ends the whole test here, because comparing the unchanged copy would only
        // report misleading pixel differences.
        ASSERT_TRUE(r.ok) << f.what;
        // Full count: no layer of the batch was skipped as lying outside the frame.
        EXPECT_EQ(r.layers_composited, 28) << f.what;
        // Guards the comparison itself: if neither side drew anything, both pictures would equal
        // the frame and parity would hold without proving anything.
        EXPECT_FALSE(same_bytes(*frame, *cpu)) << f.what << ": the fixture draws nothing";
        // Declared outside the comparison call because the predicate reads these pictures while
        // compare_parity runs.
        std::vector<core::owned_pixels> keep;
        const testing::parity_stats s =
            testing::compare_parity(*gpu, *cpu, warp_flips(*frame, layers, resources_, project_, 0.0, d, keep));
        testing::expect_parity(s, f.what, true);
    }
}

// The effects' hostile edge values in every parameter the compositor reads and in every
// float of the layer: the GPU draws what the CPU draws (the sanitizer build checks the casts).
TEST_F(GpuLayerBatch, HostileValuesMatchTheCpuCompositor) {
    TINDREL_SHARED_ACCELERATOR(acc);
    const auto values = pb::test::hostile_parameter_values();
    // Each hostile value is tried in these 22 keys one at a time and then in all of them together,
    // whatever type the key normally takes. A float value adds five checks on layer fields, which
    // makes 28 checks for it and 23 for any other.
    const char* keys[] = {"fit", "loop_transform", "layout_base_width_ratio", "layout_base_height_ratio", "crop_x",
                          "crop_y", "crop_width", "crop_height", "crop_u", "crop_v", "crop_w", "crop_h",
                          "alpha_key_enabled", "alpha_key_r", "alpha_key_g", "alpha_key_b", "alpha_key_tolerance",
                          "alpha_source_texture_id", "alpha_source_invert", "warp_twirl_degrees",
                          "warp_pinch_strength", "occlude_by_scene"};
    // A layer that uses every feature, so each hostile value lands on a live path.
    framebuffer_layer base = image_layer("picture", {{"fit", std::string("fit")}, {"crop_x", 2}, {"crop_w", 0.7f},
                                                     {"alpha_key_enabled", 1}, {"alpha_key_tolerance", 40},
                                                     {"warp_twirl_degrees", 30.0f}, {"occlude_by_scene", 1}});
    base.opacity = 0.9f;
    base.blend_mode = 9;
    base.rotation_degrees = 10.0f;
    const core::owned_pixels frame = pattern_frame(12, 9, 11);
    const core::float_data depth = banded_depth(12, 9);
    // Draws one layer both ways, the GPU side through draw_layers. The predicate excuses no pixel,
    // although the base layer is warped.
    const auto check = [&](const framebuffer_layer& layer, const std::string& what) {
        const std::vector<framebuffer_layer> layers = {layer};
        const core::owned_pixels cpu = cpu_batch(*frame, layers, resources_, project_, 0.0, &depth);
        core::owned_pixels gpu = copy_of(*frame);
        const pb::layer_batch_result r =
            acc.draw_layers(gpu.get(), pointers(layers), resources_, project_, 0.0, &depth);
        // Inside a lambda the assertion returns from the lambda only, so the remaining values are
        // still tried after a refusal.
        ASSERT_TRUE(r.drawn) << what;
        testing::expect_parity(testing::compare_parity(*gpu, *cpu, [](int, int) { return false; }), what, true);
    };
    for (std::size_t v = 0; v < std::size(values); ++v) {
        // Made anew for each value; the inner loop fills it key by key, and it is checked once all
        // keys hold the value.
        framebuffer_layer all = base;
        for (const char* key : keys) {
            framebuffer_layer layer = base;
            // Starts from the base layer again, so a difference can be traced to this one key.
            engine::set_parameter(layer.params, key, values[v]);
            engine::set_parameter(all.params, key, values[v]);
            check(layer, std::string(key) + " = value " + std::to_string(v));
        }
        check(all, "every parameter = value " + std::to_string(v));
        // The layer's own fields are plain floats, so values of another type have nowhere to go
        // and are passed over.
        if (const float* f = std::get_if<float>(&values[v])) {
            // Pointers to members let one loop set either field; the arrays below have another
            // type and need the accessor functions.
            float framebuffer_layer::*fields[] = {&framebuffer_layer::opacity, &framebuffer_layer::rotation_degrees};
            for (float framebuffer_layer::*field : fields) {
                framebuffer_layer layer = base;
                layer.*field = *f;
                check(layer, "opacity or rotation = value " + std::to_string(v));
            }
            // The unary plus turns each lambda into an ordinary function pointer. Without it the
            // three would have three distinct types and the braced list could not be deduced.
            for (float* (*pick)(framebuffer_layer&) : {+[](framebuffer_layer& l) { return l.scale; },
                                                       +[](framebuffer_layer& l) { return l.position; },
                                                       +[](framebuffer_layer& l) { return l.anchor; }}) {
                framebuffer_layer layer = base;
                // Both axes take the value, so a NaN or a huge number reaches the horizontal and
                // the vertical computation alike.
                pick(layer)[0] = *f;
                pick(layer)[1] = *f;
                check(layer, "scale, position or anchor = value " + std::to_string(v));
            }
        }
    }
    // The blend batch uses modes 0 to 27, so these lie below the range, one past its end and far
    // beyond it. The filter mode takes the same number.
    for (const std::int32_t mode : {-3, 28, 1000000}) {
        framebuffer_layer layer = base;
        layer.blend_mode = mode;
        layer.filter_mode = mode;
        check(layer, "blend and filter mode " + std::to_string(mode));
    }
}

TEST_F(GpuLayerBatch, RefusedBatchesLeaveTheFrameUntouched) {
    TINDREL_SHARED_ACCELERATOR(acc);
    // The layer that the refused rows are paired with. One unsuitable entry must refuse the entire
    // list, wherever it stands, and not just drop out of it.
    framebuffer_layer good = image_layer("picture", {{"fit", std::string("stretch")}});
    framebuffer_layer disabled = good;
    disabled.enabled = false;
    framebuffer_layer aurora = effect_layer("effect.aurora", {});
    framebuffer_layer unnamed_effect = effect_layer("", {});
    framebuffer_layer scene = good;
    scene.source_type = src_type::scene_3d;
    // Has an alpha source but no picture of its own, so the mask's id must not stand in for the
    // missing asset.
    framebuffer_layer no_asset = image_layer("", {{"alpha_source_texture_id", std::string("mask")}});
    framebuffer_layer missing = image_layer("no such picture", {});
    struct refusal {
        const char* what;
        std::vector<const framebuffer_layer*> layers;
    };
    // The rows hold plain pointers to the layers above, which have to stay in scope for the loop.
    const refusal rows[] = {
        {"an empty list", {}},
        {"a null entry", {&good, nullptr}},
        {"a disabled layer", {&good, &disabled}},
        {"an effect the GPU does not render", {&aurora, &good}},
        {"an effect layer without an effect id", {&good, &unnamed_effect}},
        {"a scene layer", {&scene}},
        {"an image layer without an asset id", {&no_asset}},
        {"an image the resource manager lacks", {&good, &missing}},
    };
    const core::owned_pixels frame = pattern_frame(16, 12, 1);
    // The accelerator may have served other tests before, so only the growth of this total says
    // anything about the rows below.
    const std::uint64_t uploads_before = acc.texture_uploads();
    for (const refusal& row : rows) {
        // A new copy per row, so a write caused by one row cannot be blamed on the next.
        core::owned_pixels target = copy_of(*frame);
        const accelerated_layer_batch_result r =
            acc.draw_layer_batch(target.get(), row.layers, resources_, project_, 0.0, nullptr);
        EXPECT_FALSE(r.ok) << row.what;
        // The sum is shorthand for four separate checks: with counts that cannot be negative, it
        // is zero only if each of them is.
        EXPECT_EQ(r.layers_composited + r.effect_layers_rendered + r.texture_uploads + r.batches, 0) << row.what;
        EXPECT_EQ(r.milliseconds, 0.0) << row.what;
        EXPECT_TRUE(same_bytes(*target, *frame)) << row.what;
        // The same list through draw_layers, which reports in a structure of its own and must be
        // equally empty after a refusal.
        const pb::layer_batch_result engine_view =
            acc.draw_layers(target.get(), row.layers, resources_, project_, 0.0, nullptr);
        EXPECT_FALSE(engine_view.drawn) << row.what;
        EXPECT_EQ(engine_view.layers + engine_view.passes + engine_view.uploads + engine_view.readbacks, 0) << row.what;
    }
    // Only the good layer's picture may have been uploaded on the way to the missing one.
    EXPECT_LE(acc.texture_uploads() - uploads_before, 1u);

    // A list that is acceptable by itself, so the refusals below are due to the target alone.
    const std::vector<const framebuffer_layer*> one = {&good};
    EXPECT_FALSE(acc.draw_layer_batch(nullptr, one, resources_, project_, 0.0, nullptr).ok);
    // A plausible size with no memory behind it: the null pointer has to be noticed before the
    // frame is read for upload.
    core::pixel_data no_pixels{nullptr, 16, 12};
    EXPECT_FALSE(acc.draw_layer_batch(&no_pixels, one, resources_, project_, 0.0, nullptr).ok);
    core::owned_pixels flat(16, 12);
    // Borrows the buffer of `flat`, which must outlive it. The pointer is valid, so the height of
    // 0 is the sole reason to refuse.
    core::pixel_data zero_height{flat->pixels, 16, 0};
    EXPECT_FALSE(acc.draw_layer_batch(&zero_height, one, resources_, project_, 0.0, nullptr).ok);
}

TEST_F(GpuLayerBatch, CountersTellOneUploadOneReadBackAndEachDrawnLayer) {
    TINDREL_SHARED_ACCELERATOR(acc);
    // A name that the other tests here do not use, so that the first batch has to upload the
    // picture.
    testing::store_pattern_texture(resources_, "counted", 8, 8, 21, true);
    // Asks for occlusion, which is what makes the batch need a depth mask at all.
    framebuffer_layer stretched = image_layer("counted", {{"fit", std::string("stretch")}, {"occlude_by_scene", 1}});
    framebuffer_layer off_screen = image_layer("counted", {});
    off_screen.position[0] = 5.0f;
    // Uses the same picture again: two drawn layers, but one upload between them.
    framebuffer_layer again = image_layer("counted", {});
    again.blend_mode = 9;
    const std::vector<const framebuffer_layer*> layers = {&stretched, &off_screen, &again};
    const core::float_data depth = banded_depth(32, 24);
    // The batches below keep drawing into this target, so its content changes from call to call.
    // Only the counters are examined here.
    core::owned_pixels target = pattern_frame(32, 24, 2);

    // The frame, the depth mask and the picture's first upload.
    accelerated_layer_batch_result r = acc.draw_layer_batch(target.get(), layers, resources_, project_, 0.0, &depth);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.layers_composited, 2);  // the off-screen layer is skipped, not counted
    EXPECT_EQ(r.effect_layers_rendered, 0);
    // Frame, mask and picture make three, although three layers name the picture.
    EXPECT_EQ(r.texture_uploads, 3);
    EXPECT_EQ(r.batches, 1);
    EXPECT_GT(r.milliseconds, 0.0);

    // The picture stays on the GPU; without a usable depth there is no mask.
    r = acc.draw_layer_batch(target.get(), layers, resources_, project_, 0.0, nullptr);
    // Just the frame, which has to be uploaded for each batch because its pixels belong to the
    // caller.
    EXPECT_EQ(r.texture_uploads, 1);
    const pb::layer_batch_result view = acc.draw_layers(target.get(), layers, resources_, project_, 0.0, &depth);
    EXPECT_TRUE(view.drawn);
    EXPECT_EQ(view.layers, 2);
    EXPECT_EQ(view.passes, 2);
    // Frame and mask: the depth is back, while the picture is still held from the first batch.
    EXPECT_EQ(view.uploads, 2);
    EXPECT_EQ(view.readbacks, 1);

    // A new image under the same name is uploaded once more.
    testing::store_pattern_texture(resources_, "counted", 8, 8, 22, true);
    r = acc.draw_layer_batch(target.get(), layers, resources_, project_, 0.0, nullptr);
    // The frame and the replaced picture; no depth was passed, so no mask.
    EXPECT_EQ(r.texture_uploads, 2);
}

TEST_F(GpuLayerBatch, UnusableDepthDrawsTheLayerUnoccluded) {
    TINDREL_SHARED_ACCELERATOR(acc);
    const std::vector<framebuffer_layer> layers = {
        image_layer("opaque", {{"fit", std::string("stretch")}, {"occlude_by_scene", 1}})};
    const core::owned_pixels frame = pattern_frame(20, 10, 4);
    // The reference is drawn with no depth at all, since an unusable one must have the same effect
    // as none.
    const core::owned_pixels unoccluded = cpu_batch(*frame, layers, resources_, project_, 0.0, nullptr);
    // One column wider than the frame, with a complete set of values for its own size.
    core::float_data wider = banded_depth(21, 10);
    core::float_data short_values = banded_depth(20, 10);
    // The stated size matches the frame, but 150 values cannot cover 20 x 10 = 200 pixels; reading
    // by size alone would run past the end.
    short_values.values.resize(150);
    const core::float_data empty_values{20, 10, {}};
    // The vector type is spelled out because the addresses differ in constness, so a bare braced
    // list would not deduce one element type.
    for (const core::float_data* depth : std::vector<const core::float_data*>{&wider, &short_values, &empty_values}) {
        accelerated_layer_batch_result r;
        const core::owned_pixels gpu =
            gpu_batch(acc, *frame, layers, resources_, project_, 0.0, depth, &r);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.texture_uploads, 1);  // no mask
        EXPECT_TRUE(same_bytes(*gpu, *unoccluded)) << depth->width << " x " << depth->height << ", "
                                                   << depth->values.size() << " values";
    }
}

TEST_F(GpuLayerBatch, EffectLayersRenderOnTheSpotBetweenImageLayers) {
    TINDREL_SHARED_ACCELERATOR(acc);
    framebuffer_layer below = image_layer("picture", {{"fit", std::string("stretch")}});
    // Uses the full effect id, while the next effect layer uses the short one; both must be
    // accepted and rendered.
    framebuffer_layer tunnel = effect_layer(
        "effect.tunnel", {{"resolution_policy", std::string("half")}, {"effect_texture_id", std::string("opaque")}});
    tunnel.blend_mode = 9;
    tunnel.opacity = 0.7f;
    framebuffer_layer short_name = effect_layer(
        "tunnel", {{"alpha_source_texture_id", std::string("mask")}, {"effect_texture_id", std::string("picture")}});
    short_name.blend_mode = 13;
    short_name.rotation_degrees = 12.0f;
    framebuffer_layer above = image_layer("opaque", {{"alpha_source_texture_id", std::string("mask")}});
    above.scale[0] = above.scale[1] = 2.0f;
    const std::vector<framebuffer_layer> layers = {below, tunnel, short_name, above};
    const core::owned_pixels frame = pattern_frame(64, 40, 6);
    // A second time value makes the effects' animation part of the comparison and not just their
    // starting picture.
    for (const double time : {0.0, 1.75}) {
        const core::owned_pixels cpu = cpu_batch(*frame, layers, resources_, project_, time, nullptr);
        accelerated_layer_batch_result r;
        const core::owned_pixels gpu =
            gpu_batch(acc, *frame, layers, resources_, project_, time, nullptr, &r);
        ASSERT_TRUE(r.ok) << time;
        EXPECT_EQ(r.effect_layers_rendered, 2);
        // Effect layers count as composited too: two images and two effects.
        EXPECT_EQ(r.layers_composited, 4);
        // A stream prints 1.75 as it is, where std::to_string would give 1.750000.
        std::ostringstream what;
        what << "tunnel batch at " << time << " s";
        testing::expect_parity(testing::compare_parity(*gpu, *cpu), what.str(), false);
    }
}

// One effect layer of each GPU family between two image layers. The glitches apply their alpha
// source themselves, so the compositor leaves it out for their full ids, as the CPU does; under
// the short id the CPU compositor masks the glitch a second time, and so does the batch.
TEST_F(GpuLayerBatch, EachEffectFamilyCompositesLikeTheCpu) {
    TINDREL_SHARED_ACCELERATOR(acc);
    // Shared by three rows, so that the full and the short glitch id differ in nothing but the
    // name.
    const std::vector<parameter> glitch = {{"effect_texture_id", std::string("picture")},
                                           {"effect_strength", 0.6f},
                                           {"alpha_source_texture_id", std::string("mask")}};
    struct row {
        const char* id;
        std::vector<parameter> params;
    };
    const row rows[] = {
        {"effect.glitch_vhs", glitch},
        {"effect.glitch_breakup", glitch},
        {"glitch_vhs", glitch},
        {"rings", {}},
        {"flare_particles", {}},
        {"effect.starfield", {{"effect_density", 1.0f}}},
        {"effect.nebula", {}},
    };
    // The image layers below and above show that the effect reads the picture under it and that
    // drawing carries on correctly after it.
    framebuffer_layer below = image_layer("picture", {{"fit", std::string("stretch")}});
    framebuffer_layer above = image_layer("opaque", {{"alpha_key_enabled", 1}, {"alpha_key_tolerance", 60}});
    above.blend_mode = 21;
    const core::owned_pixels frame = pattern_frame(48, 36, 14);
    for (const row& r : rows) {
        framebuffer_layer effect = effect_layer(r.id, r.params);
        effect.blend_mode = 3;
        effect.opacity = 0.85f;
        const std::vector<framebuffer_layer> layers = {below, effect, above};
        const core::owned_pixels cpu = cpu_batch(*frame, layers, resources_, project_, 1.25, nullptr);
        accelerated_layer_batch_result result;
        const core::owned_pixels gpu =
            gpu_batch(acc, *frame, layers, resources_, project_, 1.25, nullptr, &result);
        ASSERT_TRUE(result.ok) << r.id;
        // The image layers do not enter this count, so one is expected for each row.
        EXPECT_EQ(result.effect_layers_rendered, 1) << r.id;
        testing::expect_parity(testing::compare_parity(*gpu, *cpu), r.id, false);
    }
}

// The larger fixture: a 256 x 144 frame under a batch of every family's first layer and a tunnel.
TEST_F(GpuLayerBatch, WideFrameBatchMatchesTheCpuCompositor) {
    TINDREL_SHARED_ACCELERATOR(acc);
    std::vector<framebuffer_layer> layers;
    int mode = 0;
    for (const family& f : families()) {
        framebuffer_layer layer = image_layer(f.asset, f.params);
        layer.rotation_degrees = f.rotation;
        layer.scale[0] = layer.scale[1] = f.scale;
        // 5 and 28 have no common factor, so the modes do not repeat over these rows: 0, 5, 10,
        // 15, 20, 25, 2 and so on.
        layer.blend_mode = (mode * 5) % 28;
        layer.opacity = 0.75f;
        layers.push_back(std::move(layer));
        ++mode;
    }
    framebuffer_layer tunnel = effect_layer("effect.tunnel", {{"effect_texture_id", std::string("picture")}});
    tunnel.blend_mode = 20;
    tunnel.opacity = 0.5f;
    // Placed at index 3, the tunnel is drawn after the first three families and under the rest, so
    // the batch has to switch from images to an effect and back.
    layers.insert(layers.begin() + 3, tunnel);
    const core::owned_pixels frame = pattern_frame(256, 144, 8);
    // Given to the whole batch, but it affects only the family whose parameters ask for occlusion.
    const core::float_data depth = banded_depth(256, 144);
    const core::owned_pixels cpu = cpu_batch(*frame, layers, resources_, project_, 0.5, &depth);
    accelerated_layer_batch_result r;
    const core::owned_pixels gpu = gpu_batch(acc, *frame, layers, resources_, project_, 0.5, &depth, &r);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.layers_composited, static_cast<std::int32_t>(layers.size()));
    testing::expect_parity(testing::compare_parity(*gpu, *cpu), "256 x 144 batch", false);
}

// Through the engine's compositor: runs of supported layers go to the accelerator as batches,
// an unsupported effect between them splits the runs, and the picture is the CPU one.
TEST_F(GpuLayerBatch, EngineCompositorSendsEachRunOfSupportedLayersAsOneBatch) {
    TINDREL_SHARED_ACCELERATOR(acc);
    engine::scene_record scene;  // no 3D layer: every layer lies above the scene
    // Takes the layer by value and completes it before storing it in the scene; z decides both the
    // id and the drawing order.
    const auto add = [&](framebuffer_layer layer, std::int32_t z, std::int32_t mode) {
        layer.id = "layer" + std::to_string(z);
        layer.z_order = z;
        layer.blend_mode = mode;
        layer.opacity = 0.8f;
        // The compositor draws keyframed layers only.
        engine::framebuffer_layer_keyframe key;
        // The key lies at time 0 and the scene is drawn at 0.25, so the key is already in force.
        key.time = 0.0;
        // Copies the state part of the layer into the key. The order, blend mode and opacity must
        // be set before this line, or the key would carry their old values.
        key.state = static_cast<const engine::framebuffer_layer_state&>(layer);
        key.active = true;
        layer.keyframes.push_back(key);
        scene.framebuffer_layers.push_back(std::move(layer));
    };
    add(image_layer("picture", {{"fit", std::string("stretch")}}), 1, 0);
    add(image_layer("opaque", {{"fit", std::string("tile")}, {"warp_twirl_degrees", 40.0f}}), 2, 13);
    add(effect_layer("plasma", {}), 3, 9);  // not on the GPU: ends the first run
    add(image_layer("picture", {{"alpha_source_texture_id", std::string("mask")}}), 4, 24);
    add(image_layer("opaque", {{"fit", std::string("fit")}}), 5, 20);

    const core::owned_pixels frame = pattern_frame(48, 32, 13);
    // Both pictures come from the same call with the same inputs; only the accelerator override
    // for this thread differs. Scratch memory and cache are new each time, so the second run
    // cannot reuse results of the first.
    const auto composite = [&](const pb::thread_accelerator_override& choice,
                               pb::framebuffer_layer_render_stats* stats) {
        const pb::scoped_thread_accelerator scope(choice);
        core::owned_pixels out = copy_of(*frame);
        std::vector<std::uint8_t> scratch;
        pb::framebuffer_layer_effect_cache cache;
        *stats = pb::draw_framebuffer_layers(out.get(), scene, resources_, project_, false, 0.25, scratch, cache, 1,
                                             nullptr);
        return out;
    };
    pb::framebuffer_layer_render_stats cpu_stats;
    pb::framebuffer_layer_render_stats gpu_stats;
    const core::owned_pixels cpu = composite({nullptr, true}, &cpu_stats);
    // A shared pointer that does not own the binary's accelerator.
    const std::shared_ptr<pb::procedural_effect_accelerator> shared(std::shared_ptr<void>(), &acc);
    const core::owned_pixels gpu = composite({shared, true}, &gpu_stats);
    EXPECT_EQ(cpu_stats.gpu_layers, 0);
    // Four of the five layers; the plasma layer is drawn on the CPU in both pictures.
    EXPECT_EQ(gpu_stats.gpu_layers, 4);
    EXPECT_EQ(gpu_stats.gpu_passes, 4);
    // One per run, for layers 1 and 2 and for layers 4 and 5. The first result must be back in
    // memory before the CPU draws the plasma over it.
    EXPECT_EQ(gpu_stats.gpu_readbacks, 2);
    // A lower bound, because the frame goes up once per run while the number of picture uploads
    // depends on what the shared accelerator already holds.
    EXPECT_GE(gpu_stats.gpu_uploads, 2);
    EXPECT_FALSE(same_bytes(*cpu, *frame));
    EXPECT_TRUE(same_bytes(*gpu, *cpu));
}

// Batches from two threads queue on the accelerator's mutex and give the serial bytes.
TEST_F(GpuLayerBatch, TwoThreadsShareOneAcceleratorWithTheSerialBytes) {
    TINDREL_SHARED_ACCELERATOR(acc);
    // Two different batches, so a mix-up of state between the threads would yield visibly wrong
    // bytes and not go unnoticed.
    std::vector<std::vector<framebuffer_layer>> batches = {blend_batch(families()[2]), blend_batch(families()[6])};
    const core::owned_pixels frame = pattern_frame(48, 32, 12);
    // Drawn one after the other before any thread starts; these are the expected bytes.
    std::vector<core::owned_pixels> serial;
    for (const auto& layers : batches) {
        serial.push_back(copy_of(*frame));
        ASSERT_TRUE(acc.draw_layer_batch(serial.back().get(), pointers(layers), resources_, project_, 0.0, nullptr).ok);
    }
    std::vector<core::owned_pixels> results;
    // Created in full beforehand, so the threads write to separate images and the vector never
    // reallocates under them.
    for (int i = 0; i < 8; ++i) results.push_back(copy_of(*frame));
    // int rather than bool: std::vector<bool> packs its elements into shared words, and writes to
    // neighbouring ones from two threads would be a data race.
    std::vector<int> drawn(8, 0);
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t) {
            // The index t is captured by value because the loop variable changes and ends while
            // the threads run; everything else is shared by reference and outlives the join.
            threads.emplace_back([&, t] {
                // Thread 0 takes the even results and thread 1 the odd ones, so i % 2 equals t and
                // each thread repeats its own batch four times.
                for (int i = t; i < 8; i += 2) {
                    drawn[i] = acc.draw_layer_batch(results[i].get(), pointers(batches[i % 2]), resources_, project_,
                                                    0.0, nullptr)
                                   .ok;
                }
            });
        }
        // Both threads must have finished before their results are read, and a joinable
        // std::thread would end the program when destroyed.
        for (std::thread& t : threads) t.join();
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(drawn[i]) << i;
        EXPECT_TRUE(same_bytes(*results[i], *serial[i % 2])) << i;
    }
}

TEST(GpuLayerBatchCompile, BrokenCompositorShaderRefusesEveryBatch) {
    // Has its own device, since the accelerator built here is unusable and the shared one must
    // keep working. Being declared first, the device is also destroyed after the accelerator.
    dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    accelerator_shader_sources sources;
    // Replaces one source and leaves the rest at their defaults, so the failure is confined to the
    // layer compositor.
    sources.layer_compositor = "#version 450 core\nthis does not compile\n";
    ::testing::internal::CaptureStderr();
    // The shaders are compiled during construction, so the capture of stderr has to begin before
    // it. A failed compile is reported there, and the object can still be used.
    dx11_procedural_accelerator acc(device, sources);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // The linear and the nearest variant are built separately from the same source, so each must
    // report its own failure.
    EXPECT_NE(errors.find("[dx11] linear layer compositor initialization failed: "), std::string::npos) << errors;
    EXPECT_NE(errors.find("[dx11] nearest layer compositor initialization failed: "), std::string::npos) << errors;
    engine::assets::resource_manager resources;
    testing::store_pattern_texture(resources, "picture", 4, 4, 1);
    // An ordinary drawable layer with an existing picture, which leaves the missing compositor as
    // the reason for the refusal.
    const framebuffer_layer layer = image_layer("picture", {});
    const core::owned_pixels frame = pattern_frame(8, 8, 1);
    core::owned_pixels target = copy_of(*frame);
    EXPECT_FALSE(acc.draw_layers(target.get(), {&layer}, resources, engine::project{}, 0.0, nullptr).drawn);
    // The caller can fall back to the CPU after a refusal only if the target still holds the
    // original frame.
    EXPECT_TRUE(same_bytes(*target, *frame));
}

}  // namespace
}  // namespace velmar::gamedev::runtime

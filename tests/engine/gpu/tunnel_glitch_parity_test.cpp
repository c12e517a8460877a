/*
 * Draws the same layer once through the GPU accelerator and once through the CPU effect code, then
 * compares the two pictures pixel by pixel. Tables of named parameter sets feed the runs: layer_of
 * turns an entry into a layer, the entry's time goes to both renderers, and the pattern textures
 * must be stored in the resource manager before either one draws. For the tunnel, tunnel_flips
 * recomputes the texture coordinates of a pixel to tell the comparison where the two sides may
 * pick different texels; the glitches pass no such predicate. The remaining tests cover refused
 * draws, extreme parameter values and times, and a shader that does not compile.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "engine/effects/tunnel_shape.h"
#include "gpu_effect_parity.h"

namespace velmar::gamedev::runtime {
namespace {

using engine::framebuffer_layer;
using testing::compare_parity;
using testing::expect_parity;
using testing::parity_stats;
using testing::render_cpu_effect;
using testing::render_gpu_effect;
using testing::store_pattern_texture;

using value = std::variant<std::int32_t, float, std::string>;
// The type of the literal decides which alternative is stored: 3 becomes an int32 and 2.6f a
// float. The tables rely on this to feed a float to a parameter that is read as an integer. The
// name is only a pointer, so it has to outlive the entry; string literals do.
struct named_value {
    const char* name;
    value v;
};

// Builds the layer that both renderers receive, so a parity test cannot give them different
// inputs. Filter mode 1 is the default; the cases named "nearest" pass 0.
framebuffer_layer layer_of(const std::string& id, const std::string& texture, const std::vector<named_value>& params,
                           int filter_mode = 1) {
    framebuffer_layer layer;
    layer.source_type = engine::framebuffer_layer_source_type::procedural_effect;
    layer.effect_id = id;
    layer.source_asset_id = texture;
    layer.filter_mode = filter_mode;
    for (const named_value& p : params) engine::set_parameter(layer.params, p.name, p.v);
    return layer;
}

// ---------------------------------------------------------------- tunnel

// Where the tunnel's nearest texel lies within a hair of its edge, GPU and CPU may take different
// texels: the CPU's texture coordinates (its shape function, the rest in double) say where.
struct tunnel_flips {
    // Held by reference, so the layer must outlive the predicate. The tests build the predicate
    // inside the compare_parity call, while the layer is still a local of the enclosing block.
    const framebuffer_layer& layer;
    int width;
    int height;
    double time;
    int texture_width;
    int texture_height;

    // Uses floor rather than truncation so that negative coordinates wrap upwards: -0.25 gives
    // 0.75, not -0.25.
    static double frac(double t) { return t - std::floor(t); }
    // Repeats with period 2, running up from 0 to 1 and back down: 1.25 gives 0.75. fmod keeps the
    // sign of its input, hence the added 2: -0.25 becomes 1.75 and then 0.25.
    static double mirrored(double t) {
        double m = std::fmod(t, 2.0);
        if (m < 0.0) m += 2.0;
        return m > 1.0 ? 2.0 - m : m;
    }
    // True when scaled lies within eps of a texel edge (relative to its own size as a float).
    static bool near_edge(double scaled) {
        // A fixed margin plus one that grows with the coordinate, as float spacing does. At scaled
        // = 10 the margin is 0.0022, so 10.001 counts as near the edge and 10.01 does not.
        const double eps = 2e-3 + std::fabs(scaled) * 2e-5;
        return std::fabs(scaled - std::round(scaled)) < eps;
    }

    // Takes an output pixel and returns true where a different texel is acceptable. The early
    // returns come first because near the centre, at a fold or at the angle seam a tiny change of
    // input moves the coordinates far, so their distance from a texel edge would say nothing
    // there.
    bool operator()(int x, int y) const {
        // The fallback values matter: a case that leaves a parameter out, above all "defaults"
        // with its empty list, gets its coordinates entirely from them. They have to agree with
        // the defaults the effect itself uses, or the predicate would excuse the wrong pixels.
        const auto f = [&](const char* n, float d) { return double(engine::parameter_float(layer.params, n, d)); };
        const int wrap = engine::parameter_int(layer.params, "effect_texture_wrap_mode", 1);
        // Time is rounded to float first and then widened, so the scroll terms and the shape call
        // below work from the same value. 3600.5 survives unchanged, while 0.7 becomes the nearest
        // float.
        const double w = width, h = height, t = static_cast<float>(time);
        // The centre is the middle of the pixel indices: 15.5 for a width of 32, exactly pixel 8
        // for a width of 17. effect_center_x is a fraction of the width, so 0.1 at width 32 moves
        // the centre by 3.2 pixels.
        const double cx = (w - 1.0) * 0.5 + w * f("effect_center_x", 0.0f);
        const double cy = (h - 1.0) * 0.5 + h * f("effect_center_y", 0.0f);
        // Half the shorter side becomes one unit, which keeps the tunnel round in any aspect
        // ratio: 32x24 gives 12. The lower bound of 1 keeps the divisor from shrinking to 0.5 or 0
        // for tiny pictures.
        const double scale = std::fmax(std::fmin(w, h) * 0.5, 1.0);
        const double nx = (x - cx) / scale + f("effect_camera_x", 0.0f);
        const double ny = (y - cy) / scale + f("effect_camera_y", 0.0f);
        const double r = std::sqrt(nx * nx + ny * ny);
        const double theta = std::atan2(ny, nx);
        const double k = f("effect_strength", 1.0f);
        // Blend weight between the two shapes, kept within 0 to 1. At time 0 the sine is 0 and
        // both shapes count half; at the default speed of 0.25, time 1 gives a weight of 1 and
        // shape b alone.
        const double m = std::sin(6.283185307179586 * t * f("effect_morph_speed", 0.25f)) * 0.5 + 0.5;
        // The arguments are narrowed to float before the call although the rest of the predicate
        // works in double, so the distance carries float rounding.
        const auto shape = [&](int s) {
            return double(engine::playback::tunnel_shape_distance(float(r), float(theta), float(t), s, float(k)));
        };
        const double a = shape(engine::parameter_int(layer.params, "effect_shape_a", 0));
        const double b = shape(engine::parameter_int(layer.params, "effect_shape_b", 1));
        // Depth is the reciprocal of the blended distance, so it grows towards the centre. The
        // added 0.0001 keeps the division finite when the distance and the camera depth are both
        // 0; depth is then 10000.
        const double depth = 1.0 / (a * (1.0 - m) + b * m + f("effect_camera_depth", 0.0f) + 0.0001);
        const double u = f("effect_zoom", 0.85f) * depth + f("effect_move_speed", 0.45f) * t;
        // Maps the angle from -pi..pi to 0..1, so one turn around the centre crosses the texture
        // once, and then adds the rotation over time.
        double v = theta / 6.283185307179586 + 0.5 + f("effect_rotate_speed", 0.12f) * t;
        // Mirroring has a period of 2, so a turn has to cover 0..2 for its two ends to meet.
        // Without the doubling the picture would not join up at the negative x axis.
        if (wrap == 2) v *= 2.0;
        // Near the centre the coordinates change by whole texels from pixel to pixel.
        if (depth > 50.0) return true;
        // Shape 8 folds the angle at segment edges.
        const double fold = std::fmod(theta + 6.2831855, 1.0471976);
        // Reads the same two parameters, with the same defaults, as the shape calls above. With
        // the default shapes 0 and 1 the fold check stays off.
        const bool shape_8 = engine::parameter_int(layer.params, "effect_shape_a", 0) == 8 ||
                             engine::parameter_int(layer.params, "effect_shape_b", 1) == 8;
        // The remainder lies near 0 just past a segment edge and near 1.0471976 just before one,
        // so both ends are tested. An angle of 0.0005 leaves about 0.0005 and is excused; an angle
        // of 0.5 is not.
        if (shape_8 && (fold < 1e-3 || fold > 1.0471976 - 1e-3)) return true;
        // The angle jumps at the negative x axis.
        if (std::fabs(std::fabs(theta) - 3.141592653589793) < 1e-3) return true;
        // Only mode 2 mirrors; every other value repeats. Wrapping comes before scaling by the
        // texture size, so whole numbers in the result are texel edges.
        const double su = (wrap == 2 ? mirrored(u) : frac(u)) * texture_width;
        const double sv = (wrap == 2 ? mirrored(v) : frac(v)) * texture_height;
        // One axis is enough: crossing an edge in either direction selects another texel.
        return near_edge(su) || near_edge(sv);
    }
};

// One row of the table below. The text in what appears only in failure messages; time goes to both
// renderers and to the predicate.
struct tunnel_case {
    const char* what;
    std::vector<named_value> params;
    double time;
};

// 1. The tunnel: every shape (and an unknown one, a float 2.6 read as 3), both wrap modes, fog
//    with flashes and fog alpha, camera, centre and depth; the GPU picture equals the CPU's to
//    the shared tolerance, its larger differences only at texel edges.
TEST(GpuTunnel, MatchesTheCpuTunnel) {
    TINDREL_SHARED_ACCELERATOR(accelerator);
    engine::assets::resource_manager resources;
    // The sizes here are repeated as tw and th further down and must be changed together with
    // them, because the predicate scales by them. The second texture is not square, so width and
    // height cannot be exchanged unnoticed.
    store_pattern_texture(resources, "wall", 16, 16, 11, true);
    store_pattern_texture(resources, "see_through", 12, 20, 12, false);
    const std::vector<tunnel_case> cases = {
        {"defaults", {}, 0.0},
        {"shapes 1 and 2", {{"effect_shape_a", 1}, {"effect_shape_b", 2}}, 0.7},
        {"shapes 3 and 4", {{"effect_shape_a", 3}, {"effect_shape_b", 4}}, 1.3},
        {"shapes 5 and 6", {{"effect_shape_a", 5}, {"effect_shape_b", 6}, {"effect_strength", 2.5f}}, 2.1},
        {"shapes 7 and 8", {{"effect_shape_a", 7}, {"effect_shape_b", 8}}, 3.4},
        {"shape 8 alone", {{"effect_shape_a", 8}, {"effect_shape_b", 8}}, 0.9},
        {"unknown shape and 2.6 read as 3", {{"effect_shape_a", 12}, {"effect_shape_b", 2.6f}}, 0.4},
        {"mirrored wrap", {{"effect_texture_wrap_mode", 2}, {"effect_shape_a", 2}}, 1.1},
        {"fog with flash and colour",
         {{"effect_fog_start", 0.3f}, {"effect_fog_end", 2.0f}, {"effect_fog_strength", 0.9f},
          {"effect_fog_flash_hz", 2.0f}, {"effect_fog_flash_amount", 0.8f}, {"effect_fog_r", 200.0f},
          {"effect_fog_g", 60.0f}, {"effect_fog_b", 300.0f}},
         0.8},
        {"camera, centre and depth",
         {{"effect_camera_x", 0.3f}, {"effect_camera_y", -0.2f}, {"effect_center_x", 0.1f},
          {"effect_center_y", -0.15f}, {"effect_camera_depth", 0.4f}, {"effect_zoom", 1.7f}},
         5.0},
        {"speeds and fade", {{"effect_move_speed", -1.5f}, {"effect_rotate_speed", 0.7f}, {"effect_fade", 1.4f},
                             {"effect_morph_speed", 2.0f}}, 12.25},
        {"long run", {{"effect_shape_a", 6}, {"effect_shape_b", 1}}, 3600.5},
    };
    for (const char* texture : {"wall", "see_through"}) {
        for (const tunnel_case& c : cases) {
            std::vector<named_value> params = c.params;
            // Works on the copy made above, since the table is shared by both textures. Only the
            // see_through runs get a fog alpha, so every case is drawn once with it and once
            // without.
            if (std::string(texture) == "see_through") params.push_back({"effect_fog_alpha", 0.6f});
            const framebuffer_layer layer = layer_of("effect.tunnel", texture, params);
            // One landscape and one portrait size. With 17x31 the default centre falls exactly on
            // pixel (8, 15), where the radius is 0; with 32x24 it falls between pixels.
            for (const auto& [w, h] : {std::pair{32, 24}, std::pair{17, 31}}) {
                bool ok = false;
                const core::owned_pixels gpu = render_gpu_effect(accelerator, "effect.tunnel", layer, w, h, c.time,
                                                                 &resources, &ok);
                // A fatal check, so a refused GPU draw ends the test before the pictures are
                // dereferenced and compared.
                ASSERT_TRUE(ok) << c.what;
                const core::owned_pixels cpu = render_cpu_effect("effect.tunnel", layer, w, h, c.time, &resources);
                const int tw = std::string(texture) == "wall" ? 16 : 12;
                const int th = std::string(texture) == "wall" ? 16 : 20;
                // The predicate is filled by position: layer, picture size, time, texture size.
                // The sizes are plain ints, so a swapped pair would compile and quietly excuse the
                // wrong pixels.
                const parity_stats s = compare_parity(*gpu, *cpu, tunnel_flips{layer, w, h, c.time, tw, th});
                expect_parity(s, std::string(c.what) + " on " + texture + " at " + std::to_string(w) + "x" +
                                     std::to_string(h), true);
            }
        }
    }
}

// 2. The tunnel family's large fixture.
TEST(GpuTunnel, MatchesTheCpuTunnelAt256x144) {
    TINDREL_SHARED_ACCELERATOR(accelerator);
    engine::assets::resource_manager resources;
    store_pattern_texture(resources, "wall", 64, 32, 13, true);
    // Uses the id without the "effect." prefix, while the table test uses it with the prefix, so
    // both spellings reach both renderers.
    const framebuffer_layer layer =
        layer_of("tunnel", "wall", {{"effect_shape_a", 3}, {"effect_shape_b", 7}, {"effect_fog_strength", 0.5f}});
    bool ok = false;
    const core::owned_pixels gpu = render_gpu_effect(accelerator, "tunnel", layer, 256, 144, 2.75, &resources, &ok);
    ASSERT_TRUE(ok);
    const core::owned_pixels cpu = render_cpu_effect("tunnel", layer, 256, 144, 2.75, &resources);
    // The trailing 64 and 32 repeat the size of the stored texture and have to follow it.
    expect_parity(compare_parity(*gpu, *cpu, tunnel_flips{layer, 256, 144, 2.75, 64, 32}), "256x144 tunnel", true);
}

}  // namespace
}  // namespace velmar::gamedev::runtime

namespace velmar::gamedev::runtime {
namespace {

// ---------------------------------------------------------------- image glitch

struct glitch_case {
    const char* what;
    std::vector<named_value> params;
    double time;
    // Handed to layer_of, replacing its default of 1; the tunnel cases have no such field.
    int filter_mode;
};

// Returned by value; the range-for in the test keeps the temporary alive for the whole loop. The
// cases that name a clamp prove it through parity: both sides must draw the same picture from the
// out-of-range count.
std::vector<glitch_case> glitch_cases() {
    return {
        {"no strength: only fitted", {}, 0.5, 1},
        {"no strength, nearest", {}, 0.5, 0},
        {"full strength", {{"effect_strength", 1.0f}}, 1.25, 1},
        {"full strength, nearest", {{"effect_strength", 1.0f}}, 1.25, 0},
        {"fill, offset, roll and split",
         {{"effect_strength", 0.8f}, {"fit", std::string("fill")}, {"effect_offset_x", 0.1f},
          {"effect_offset_y", -0.2f}, {"effect_vertical_roll", 0.5f}, {"effect_color_separation", 0.05f}},
         2.0, 1},
        {"blocks and dropout",
         {{"effect_strength", 0.9f}, {"effect_block_size", 5}, {"effect_block_probability", 0.8f},
          {"effect_dropout", 0.5f}, {"effect_block_motion_x", -0.4f}, {"effect_block_motion_y", 0.3f}},
         3.3, 1},
        {"block size 1 as 2, scanlines 0 as 1",
         {{"effect_strength", 0.7f}, {"effect_block_size", 1}, {"effect_scanline_count", 0}}, 0.9, 0},
        {"block size 1000 as 256, many scanlines",
         {{"effect_strength", 0.7f}, {"effect_block_size", 1000}, {"effect_scanline_count", 2000000000}}, 0.9, 1},
        {"alpha source, inverted",
         {{"effect_strength", 0.6f}, {"alpha_source_texture_id", std::string("mask")}, {"alpha_source_invert", 1}},
         1.7, 1},
        {"alpha source, nearest",
         {{"effect_strength", 0.6f}, {"alpha_source_texture_id", std::string("mask")}}, 1.7, 0},
        {"missing alpha source", {{"effect_strength", 0.6f}, {"alpha_source_texture_id", std::string("nothing")}},
         1.7, 1},
        {"seed, speed and noise", {{"effect_strength", 1.0f}, {"effect_seed", -77}, {"effect_speed", 23.0f},
                                   {"effect_noise", 1.0f}}, 4000.0, 1},
    };
}

// 3. Both glitches on the same inputs as the CPU, including the fitted image alone, both filters,
//    fill, offsets, blocks, dropout, alpha sources and clamped counts.
TEST(GpuImageGlitch, MatchesTheCpuGlitches) {
    TINDREL_SHARED_ACCELERATOR(accelerator);
    engine::assets::resource_manager resources;
    store_pattern_texture(resources, "photo", 24, 16, 21);
    store_pattern_texture(resources, "tall", 10, 30, 22, true);
    // The id "nothing" is deliberately not stored. A layer naming it as alpha source must still
    // draw on the GPU, whereas an absent colour texture makes the GPU refuse.
    store_pattern_texture(resources, "mask", 7, 9, 23);
    // One id has the "effect." prefix and the other does not; the large fixture swaps them, so
    // between the two tests both effects run under both spellings.
    for (const char* id : {"effect.glitch_vhs", "glitch_breakup"}) {
        for (const char* texture : {"photo", "tall"}) {
            for (const glitch_case& c : glitch_cases()) {
                const framebuffer_layer layer = layer_of(id, texture, c.params, c.filter_mode);
                for (const auto& [w, h] : {std::pair{32, 24}, std::pair{19, 33}}) {
                    bool ok = false;
                    const core::owned_pixels gpu =
                        render_gpu_effect(accelerator, id, layer, w, h, c.time, &resources, &ok);
                    ASSERT_TRUE(ok) << c.what;
                    const core::owned_pixels cpu = render_cpu_effect(id, layer, w, h, c.time, &resources);
                    // No flip predicate is passed, unlike for the tunnel, so no position in the
                    // picture is excused, not even with nearest filtering.
                    expect_parity(compare_parity(*gpu, *cpu), std::string(id) + ", " + c.what + " on " + texture +
                                                                  " at " + std::to_string(w) + "x" + std::to_string(h),
                                  false);
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmar::gamedev::runtime

namespace velmar::gamedev::runtime {
namespace {

// 4. The glitch family's large fixture, both kinds.
TEST(GpuImageGlitch, MatchesTheCpuGlitchesAt256x144) {
    TINDREL_SHARED_ACCELERATOR(accelerator);
    engine::assets::resource_manager resources;
    store_pattern_texture(resources, "photo", 96, 80, 31);
    for (const char* id : {"glitch_vhs", "effect.glitch_breakup"}) {
        const framebuffer_layer layer =
            layer_of(id, "photo", {{"effect_strength", 0.85f}, {"effect_block_size", 9}, {"effect_vertical_roll", 0.3f}});
        bool ok = false;
        const core::owned_pixels gpu = render_gpu_effect(accelerator, id, layer, 256, 144, 6.5, &resources, &ok);
        ASSERT_TRUE(ok) << id;
        const core::owned_pixels cpu = render_cpu_effect(id, layer, 256, 144, 6.5, &resources);
        expect_parity(compare_parity(*gpu, *cpu), std::string("256x144 ") + id, false);
    }
}

// 5. The glitch's own refusals: no resource manager, or a colour texture the manager does not
//    hold; the target keeps its bytes.
TEST(GpuImageGlitch, RefusesWithoutResourcesOrTexture) {
    TINDREL_SHARED_ACCELERATOR(accelerator);
    engine::assets::resource_manager resources;
    store_pattern_texture(resources, "photo", 8, 8, 32);
    // Each row breaks one condition only: the first names a stored texture but passes no manager,
    // the second passes the manager but names a texture it does not hold.
    const struct {
        const char* what;
        const char* texture;
        bool with_resources;
    } cases[] = {{"no resource manager", "photo", false}, {"texture not held", "missing", true}};
    for (const auto& c : cases) {
        const framebuffer_layer layer = layer_of("effect.glitch_vhs", c.texture, {{"effect_strength", 1.0f}});
        core::owned_pixels target(5, 5);
        // 100 bytes are 5 x 5 pixels of 4 bytes. The fill value is a marker that the comparison
        // after the refused draw looks for.
        std::memset(target->pixels, 3, 100);
        EXPECT_FALSE(accelerator.render_effect(
            "effect.glitch_vhs", testing::effect_context(target.get(), layer, 1.0, c.with_resources ? &resources : nullptr)))
            << c.what;
        // Compares the whole buffer, so a draw that writes some pixels and then gives up would
        // fail as well.
        EXPECT_EQ(std::vector<std::uint8_t>(target->pixels, target->pixels + 100), std::vector<std::uint8_t>(100, 3))
            << c.what;
    }
}

// 6. Hostile values in every parameter and in the time: the GPU still draws (no undefined cast on
//    the CPU side, no unbounded loop in a shader: the sanitizers and the test's end say so), and
//    where the value is text (read as the default) or an out-of-range count the picture is the CPU's.
TEST(GpuTunnelAndGlitch, HostileValuesReachNoUndefinedPath) {
    TINDREL_SHARED_ACCELERATOR(accelerator);
    engine::assets::resource_manager resources;
    store_pattern_texture(resources, "photo", 12, 10, 41);
    store_pattern_texture(resources, "mask", 6, 6, 42);
    const float inf = std::numeric_limits<float>::infinity();
    // Integers and floats are kept apart by type, because the type decides below whether the
    // pictures are compared.
    const std::vector<std::pair<const char*, value>> hostile = {
        {"NaN", std::numeric_limits<float>::quiet_NaN()},
        {"inf", inf},
        {"-inf", -inf},
        {"huge", 3.0e38f},
        {"-huge", -3.0e38f},
        {"negative", -7.5f},
        {"int max", std::numeric_limits<std::int32_t>::max()},
        {"int min", std::numeric_limits<std::int32_t>::min()},
        {"text", std::string("not a number")},
    };
    for (const char* id : {"effect.tunnel", "effect.glitch_vhs", "effect.glitch_breakup"}) {
        const engine::playback::procedural_effect_definition* definition =
            engine::playback::find_procedural_effect(engine::playback::procedural_effect_registry(), id);
        ASSERT_NE(definition, nullptr) << id;
        std::vector<std::string> names;
        for (const auto& p : definition->parameters) names.push_back(p.key);
        // Keys tried in addition to those the definition lists. One that appears in both is simply
        // run twice.
        for (const char* extra : {"effect_texture_wrap_mode", "fit", "alpha_source_invert", "effect_scanline_count",
                                  "effect_block_size", "effect_horizontal_jitter", "effect_vertical_roll",
                                  "effect_color_separation", "effect_block_probability", "effect_block_motion_x",
                                  "effect_block_motion_y", "effect_dropout", "effect_center_x", "effect_center_y"}) {
            names.push_back(extra);
        }
        for (const std::string& name : names) {
            for (const auto& [what, v] : hostile) {
                // The mask is set on every layer so that alpha_source_invert has an alpha source
                // to act on. The hostile value is set afterwards, on top of it.
                framebuffer_layer layer = layer_of(id, "photo", {{"alpha_source_texture_id", std::string("mask")}});
                engine::set_parameter(layer.params, name, v);
                bool ok = false;
                const core::owned_pixels gpu = render_gpu_effect(accelerator, id, layer, 9, 7, 1.5, &resources, &ok);
                EXPECT_TRUE(ok) << id << " " << name << " = " << what;
                // Drawn for every value, even where no comparison follows: running the CPU code is
                // what lets a sanitizer see a bad cast.
                const core::owned_pixels cpu = render_cpu_effect(id, layer, 9, 7, 1.5, &resources);
                // Text and integers must give equal pictures. Float values, from NaN to -7.5, only
                // have to be drawn.
                if (std::holds_alternative<std::string>(v) || std::holds_alternative<std::int32_t>(v)) {
                    expect_parity(compare_parity(*gpu, *cpu), std::string(id) + " " + name + " = " + what, false);
                }
            }
        }
        for (const double time : {std::nan(""), 1.0e300, -1.0e300, -3.0, 1.0e9}) {
            const framebuffer_layer layer = layer_of(id, "photo", {{"effect_strength", 1.0f}});
            bool ok = false;
            // The returned picture is dropped; for extreme times only the success of the draw is
            // checked, not parity with the CPU.
            render_gpu_effect(accelerator, id, layer, 9, 7, time, &resources, &ok);
            EXPECT_TRUE(ok) << id << " at time " << time;
        }
    }
}

// 7. A glitch pass that failed at construction is tried again on use; failing again, it writes
//    its one line and the effect goes to the CPU.
TEST(GpuImageGlitch, ALatePassFailureWritesItsLine) {
    // Needs a device of its own instead of the shared accelerator, because shader sources are
    // handed over at construction.
    dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    accelerator_shader_sources sources;
    // Calls a function that is never declared, so compilation must fail. Only the glitch source is
    // replaced; the others keep their defaults.
    sources.image_glitch = "#version 450 core\nvoid main() { broken(); }\n";
    {
        ::testing::internal::CaptureStderr();
        // Constructed while stderr is captured, and that output is thrown away, so the loop below
        // sees only what a later draw writes.
        dx11_procedural_accelerator accelerator(device, sources);
        ::testing::internal::GetCapturedStderr();
        engine::assets::resource_manager resources;
        store_pattern_texture(resources, "photo", 8, 8, 43);
        core::owned_pixels target(4, 4);
        // The second round shows that a failed retry is not remembered: the draw must try again
        // and write its line again.
        for (const int filter : {0, 1}) {
            const framebuffer_layer layer = layer_of("effect.glitch_breakup", "photo", {}, filter);
            ::testing::internal::CaptureStderr();
            EXPECT_FALSE(accelerator.render_effect("effect.glitch_breakup",
                                                   testing::effect_context(target.get(), layer, 0.0, &resources)));
            const std::string log = ::testing::internal::GetCapturedStderr();
            const std::string prefix = "[dx11] image glitch shader initialization failed: ";
            // rfind with position 0 can match only at the start, so this tests that the log begins
            // with the prefix.
            EXPECT_EQ(log.rfind(prefix, 0), 0u) << log;
            // The extra 1 stands for the closing newline; at least one character of compiler text
            // has to lie between it and the prefix.
            EXPECT_GT(log.size(), prefix.size() + 1) << "no compiler text";
            EXPECT_EQ(log.back(), '\n');
            EXPECT_EQ(log.find("\n\n"), std::string::npos) << "an empty line: " << log;
            // Searching from position 1 skips the prefix at the start, so any hit is a second
            // copy.
            EXPECT_EQ(log.find(prefix, 1), std::string::npos) << "written twice: " << log;
        }
    }
    // Comes after the inner block has ended, so the accelerator is destroyed before its device is
    // released.
    device.release();
}

}  // namespace
}  // namespace velmar::gamedev::runtime

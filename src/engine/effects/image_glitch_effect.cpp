/*
 * Draws a layer's picture with animated damage, either torn and colour-split rows or randomly
 * displaced blocks. The renderer reads the parameters, builds one sampler and one parameter set,
 * then works row by row. Terms shared by a row or block are computed first, samples are taken
 * next, and noise is added before each pixel is blended into the target. The randomness comes from
 * hashes of position, frame index and seed, so no state passes between pixels or frames and rows
 * can be drawn in any order. The one-pixel functions near the end share the same helpers as the
 * batched row loops, so a change to a formula must keep both paths in step.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "core/channel_byte.h"
#include "engine/assets/lowbias_hash.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/glitch_image_sampler.h"
#include "engine/effects/glitch_row_lanes.h"
#include "engine/effects/image_glitch_effect.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/effects/row_slices.h"

namespace velmar::gamedev::engine::playback {

namespace {

// The glitches' own unit hash: the low 24 bits of lowbias32.
inline float unit(std::uint32_t h) { return static_cast<float>(h & 0xffffffu) * 5.9604645e-8f; }

// Conversion to unsigned is modulo 2^32, so a negative seed or frame is a valid hash input (-1
// becomes 0xffffffff) and the multiplications that follow wrap instead of overflowing a signed
// int.
inline std::uint32_t bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// What the pixels of one VHS row share.
struct vhs_row {
    // These are only the multiplied seed and frame; they are xored with position terms before
    // lowbias32 mixes them.
    std::uint32_t hs;  // seed and frame hashes
    std::uint32_t hf;
    // Added to the sampling position, so a positive value reads further right and the picture
    // appears moved to the left.
    float shift;       // the row's tear and wave, in pixels
    // In target pixels with the offset removed; it may lie above or below the image, which
    // texture_row records as not inside.
    float sy;          // the sampled row
    float sep;         // the colour separation, in pixels
    float dark;        // the scanline shade
    glitch_image_sampler::row texture_row;  // the image row the samples read
};

// Nothing here depends on the column, so one result serves the whole row, and calling it again for
// every pixel gives the same values.
vhs_row vhs_row_of(const glitch_image_sampler& sampler, const glitch_pass_parameters& pass, std::int32_t y,
                   std::int32_t frame, std::int32_t seed, float strength, float offset_y) {
    const std::int32_t w = sampler.width;
    const std::int32_t h = sampler.height;
    vhs_row row;
    // 64-bit: the scanline count may be as large as the int range.
    const auto band = static_cast<std::int32_t>(static_cast<std::int64_t>(pass.scanline_count) * y / std::max(h, 1));
    row.hs = bits(seed) * 0x27d4eb2fu;
    row.hf = bits(frame) * 0xc2b2ae35u;
    // Rows in the same band get the same r1 and so tear together. With 90 scanlines over 1080
    // rows, band is 90 * y / 1080, so each band is 12 rows high.
    const float r1 = unit(assets::lowbias32((bits(band) * 0x9e3779b9u) ^ row.hf ^ row.hs));
    // Only about 18% of the bands tear, and the amount grows from 0 at r1 = 0.82 towards 1. The
    // sign flips above 0.91, where tear is 0.5, so weaker tears shift one way and stronger ones
    // the other: r1 = 0.9 gives about +0.44, r1 = 0.955 gives -0.75.
    const float tear = r1 > 0.82f ? (r1 - 0.82f) / 0.18f : 0.0f;
    const float sign = r1 > 0.91f ? -1.0f : 1.0f;
    const float wave = std::sin(static_cast<float>(band) * 0.73f + static_cast<float>(frame) * 0.31f);
    // The wave also moves bands that are not torn. With jitter 0.08, strength 1 and a width of
    // 1000, a full tear is 80 pixels and the wave adds at most 16 either way.
    row.shift = (sign * tear + wave * 0.2f) * (pass.jitter * strength * static_cast<float>(w));
    // The sine depends on the frame alone, so the whole picture sways up and down together and
    // returns, about every 79 frame indices, rather than scrolling round.
    row.sy = (static_cast<float>(y) - offset_y) +
             std::sin(static_cast<float>(frame) * 0.08f) * (pass.roll * strength * static_cast<float>(h));
    row.sep = pass.separation * strength * static_cast<float>(w);
    // Every second row is darkened, to 0.78 at full strength, and the dark and light rows swap
    // when the frame index goes up by one. The sum is unsigned so that a frame at the int limit
    // wraps.
    row.dark = 1.0f - static_cast<float>((bits(y) + bits(frame)) & 1u) * (strength * 0.22f);
    // Needs the final sy, roll included.
    row.texture_row = sampler.row_at(row.sy);
    return row;
}

// A VHS pixel from its three samples: at its own place (c0) and shifted right (cr) and left (cb).
inline void vhs_pixel_of(const procedural_effect_context& context, const glitch_pass_parameters& pass,
                         const vhs_row& row, std::uint32_t c0, std::uint32_t cr, std::uint32_t cb, std::int32_t x,
                         std::int32_t y, float strength) {
    // The closing constant keeps this hash apart from the other uses of the same seed and frame.
    // The noise changes with the frame index, so it stands still while that index does.
    const float r2 =
        unit(assets::lowbias32((bits(x) * 0x9e3779b9u) ^ (bits(y) * 0x85ebca6bu) ^ row.hs ^ row.hf ^ 0xc909a539u));
    // Centred on zero: noise 0.18 at strength 1 gives about -23 to +23. The one value goes to all
    // three channels, so the grain changes brightness and not hue.
    const float n = (r2 - 0.5f) * 255.0f * pass.noise * strength;
    // Samples hold red in the lowest byte and alpha in the highest. The shade is applied before
    // the noise, so dark rows keep full grain. The sums can leave 0..255 and go through
    // core::channel_byte before blending.
    const float red = static_cast<float>(cr & 0xFFu) * row.dark + n;
    const float green = static_cast<float>((c0 >> 8) & 0xFFu) * row.dark + n;
    const float blue = static_cast<float>((cb >> 16) & 0xFFu) * row.dark + n;
    // Coverage comes from the unshifted sample alone; the shifted ones only tint the pixel and
    // cannot widen the picture's outline.
    context.blend_pixel(x, y, core::channel_byte(red), core::channel_byte(green), core::channel_byte(blue),
                        static_cast<std::uint8_t>(c0 >> 24));
}

inline void vhs_pixel(const procedural_effect_context& context, const glitch_image_sampler& sampler,
                      const glitch_pass_parameters& pass, const vhs_row& row, std::int32_t x, std::int32_t y,
                      float strength, float offset_x) {
    // vhs_row_pixels evaluates this expression in the same order; regrouping the terms in one
    // place only could round differently and make the two paths disagree.
    const float sx = (static_cast<float>(x) - offset_x) + row.shift;
    const std::uint32_t c0 = sampler.sample_on(sx, row.texture_row);
    const std::uint32_t cr = sampler.sample_on(sx + row.sep, row.texture_row);
    const std::uint32_t cb = sampler.sample_on(sx - row.sep, row.texture_row);
    vhs_pixel_of(context, pass, row, c0, cr, cb, x, y, strength);
}

// What the pixels of one break-up block (block_size columns of a row) share.
struct breakup_block {
    std::uint32_t hs;  // seed and frame hashes
    std::uint32_t hf;
    // Also gates the three fields below: the shifts and the dropout are computed for each block
    // but have an effect only when this is true.
    bool moved;        // the block is displaced ...
    float shift_x;     // ... by this much
    float shift_y;
    bool dropped;      // and, displaced, drawn transparent
    glitch_image_sampler::row texture_row;  // the image row its pixels read
};

breakup_block breakup_block_of(const glitch_image_sampler& sampler, const glitch_pass_parameters& pass,
                               std::int32_t x, std::int32_t y, std::int32_t frame, std::int32_t seed, float strength,
                               float offset_y) {
    const float mx = static_cast<float>(sampler.width) * pass.motion_x;
    const float my = static_cast<float>(sampler.height) * pass.motion_y;
    breakup_block block;
    block.hs = bits(seed) * 0x27d4eb2fu;
    block.hf = bits(frame) * 0xc2b2ae35u;
    // Hashes the block's grid position: with blocks of 24, column 50 lies in block 2. Xoring in a
    // different constant for each further draw gives four separate random values from one key.
    const std::uint32_t hb =
        (bits(y / pass.block_size) * 0x85ebca6bu) ^ (bits(x / pass.block_size) * 0x9e3779b9u) ^ block.hf ^ block.hs;
    const float ra = unit(assets::lowbias32(hb));
    const float rb = unit(assets::lowbias32(hb ^ 0x165667b1u));
    const float rc = unit(assets::lowbias32(hb ^ 0x2caccf62u));
    const float rd = unit(assets::lowbias32(hb ^ 0x43033713u));
    // The comparison is strict and ra lies in 0 up to but not including 1, so a product of 0 moves
    // no block and a product of 1 moves every one.
    block.moved = pass.probability * strength > ra;
    // Maps rb to -1..1: with motion 0.18, a width of 1000 and strength 1, rb = 0.75 gives a shift
    // of 90 pixels.
    block.shift_x = (rb * 2.0f - 1.0f) * mx * strength;
    block.shift_y = (rc * 2.0f - 1.0f) * my * strength;
    // Drawn independently of moved, so with probability 0.55, dropout 0.12 and strength 1 about
    // 6.6% of the blocks vanish.
    block.dropped = pass.dropout * strength > rd;
    const float sy = static_cast<float>(y) - offset_y;
    // The vertical shift is used up here in choosing the row, so moved and shift_y must be set
    // first; the pixels later add only shift_x.
    block.texture_row = sampler.row_at(block.moved ? sy + block.shift_y : sy);
    return block;
}

// Where a break-up pixel samples the image.
inline float breakup_sample_x(const breakup_block& block, std::int32_t x, float offset_x) {
    return block.moved ? (static_cast<float>(x) - offset_x) + block.shift_x : static_cast<float>(x) - offset_x;
}

// A break-up pixel from its sample c.
inline void breakup_pixel_of(const procedural_effect_context& context, const glitch_pass_parameters& pass,
                             const breakup_block& block, std::uint32_t c, std::int32_t x, std::int32_t y,
                             float strength) {
    // A dropped block still passes through blend_pixel, with alpha 0.
    const std::uint8_t alpha = block.moved && block.dropped ? 0 : static_cast<std::uint8_t>(c >> 24);
    const float rn =
        unit(assets::lowbias32((bits(y) * 0x85ebca6bu) ^ (bits(x) * 0x9e3779b9u) ^ block.hs ^ block.hf ^ 0x59599ec4u));
    const float n = (rn - 0.5f) * 255.0f * pass.noise * strength;
    context.blend_pixel(x, y, core::channel_byte(static_cast<float>(c & 0xFFu) + n),
                        core::channel_byte(static_cast<float>((c >> 8) & 0xFFu) + n),
                        core::channel_byte(static_cast<float>((c >> 16) & 0xFFu) + n), alpha);
}

// The one-pixel path, used when a row cannot be sampled in runs; it must take its sample place
// from breakup_sample_x as the run loop does.
inline void breakup_pixel(const procedural_effect_context& context, const glitch_image_sampler& sampler,
                          const glitch_pass_parameters& pass, const breakup_block& block, std::int32_t x,
                          std::int32_t y, float strength, float offset_x) {
    const std::uint32_t c = sampler.sample_on(breakup_sample_x(block, x, offset_x), block.texture_row);
    breakup_pixel_of(context, pass, block, c, x, y, strength);
}

// Pixels a row run samples in one go: a multiple of 16, as glitch_row_texels takes them.
constexpr int glitch_run = 64;

// Whether a row's samples can go through glitch_row_texels: a bilinear image without an alpha
// source, on a row within it.
inline bool row_lanes_fit(const glitch_image_sampler& sampler, const glitch_image_sampler::row& r) {
    // The batch call receives only the image, its rows and the horizontal placement. Neither the
    // filter mode nor an alpha source would reach it, so those cases have to stay with sample_on.
    return r.inside && sampler.filter_mode == 1 && sampler.alpha_source == nullptr && core::has_pixels(sampler.image);
}

// sample_on at px[0..n) (n up to glitch_run) of a row that row_lanes_fit, into out; px is padded
// with a place inside the image.
inline void row_run_samples(const glitch_image_sampler& sampler, const glitch_image_sampler::row& r, float* px,
                            int n, std::uint32_t* out) {
    // Rounds up to a multiple of 16: 36 becomes 48 and 64 stays 64. Both px and out therefore need
    // room for the padded count, not just n, which arrays of glitch_run elements provide.
    const int padded = (n + 15) & ~15;
    // Without this the batch would read uninitialised positions; the samples they produce are
    // ignored by the callers.
    for (int j = n; j < padded; ++j) px[j] = sampler.left();
    glitch_row_texels({sampler.image, r.image_rows, sampler.left(), sampler.span_x()}, px, padded, out);
}

// Columns 0..width of VHS row y, the samples of runs of them together where the row allows.
void vhs_row_pixels(const procedural_effect_context& context, const glitch_image_sampler& sampler,
                    const glitch_pass_parameters& pass, const vhs_row& row, std::int32_t y, int width, float strength,
                    float offset_x) {
    // All three samples of every pixel use the same image row, so one test settles the path for
    // the whole row.
    if (!row_lanes_fit(sampler, row.texture_row)) {
        for (int x = 0; x < width; ++x) vhs_pixel(context, sampler, pass, row, x, y, strength, offset_x);
        return;
    }
    // A width of 100 is drawn as runs of 64 and 36.
    for (int x0 = 0; x0 < width; x0 += glitch_run) {
        const int n = width - x0 < glitch_run ? width - x0 : glitch_run;
        float at[glitch_run], right[glitch_run], left[glitch_run];
        std::uint32_t c0[glitch_run], cr[glitch_run], cb[glitch_run];
        for (int j = 0; j < n; ++j) {
            // Uses the absolute column x0 + j, so that the result does not depend on where the
            // runs begin.
            const float sx = (static_cast<float>(x0 + j) - offset_x) + row.shift;
            at[j] = sx;
            right[j] = sx + row.sep;
            left[j] = sx - row.sep;
        }
        row_run_samples(sampler, row.texture_row, at, n, c0);
        row_run_samples(sampler, row.texture_row, right, n, cr);
        row_run_samples(sampler, row.texture_row, left, n, cb);
        // The noise hash takes the column too, so x0 + j must be passed here; j alone would repeat
        // the same grain in every run.
        for (int j = 0; j < n; ++j) vhs_pixel_of(context, pass, row, c0[j], cr[j], cb[j], x0 + j, y, strength);
    }
}

// Columns x0..x1 of a break-up block on row y, likewise.
void breakup_block_pixels(const procedural_effect_context& context, const glitch_image_sampler& sampler,
                          const glitch_pass_parameters& pass, const breakup_block& block, int x0, int x1,
                          std::int32_t y, float strength, float offset_x) {
    // Tested for each block because the vertical shift can push one block's row off the image
    // while its neighbour stays within it.
    if (!row_lanes_fit(sampler, block.texture_row)) {
        for (int x = x0; x < x1; ++x) breakup_pixel(context, sampler, pass, block, x, y, strength, offset_x);
        return;
    }
    // The runs start at the block's own left edge. A block of 24 columns is one run padded to 32,
    // and the largest block, 256, takes four.
    for (int r0 = x0; r0 < x1; r0 += glitch_run) {
        const int n = x1 - r0 < glitch_run ? x1 - r0 : glitch_run;
        float at[glitch_run];
        std::uint32_t c[glitch_run];
        for (int j = 0; j < n; ++j) at[j] = breakup_sample_x(block, r0 + j, offset_x);
        row_run_samples(sampler, block.texture_row, at, n, c);
        for (int j = 0; j < n; ++j) breakup_pixel_of(context, pass, block, c[j], r0 + j, y, strength);
    }
}

// The image, torn and rolled like a damaged tape (kind 0) or broken into
// displaced blocks (any other kind).
class image_glitch_renderer final : public procedural_effect_renderer {
public:
    explicit image_glitch_renderer(std::int32_t kind) : kind_(kind) {}

    // Each row is worked out from its own y and values fixed for the whole call, with nothing
    // carried over from the row above.
    bool draws_in_row_bands() const override { return true; }

    // Draws nothing when the resources, the target's pixels, the layer or the picture is missing.
    // The object holds only kind_, and each call reads its settings afresh from the layer.
    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (context.resources == nullptr || !core::has_pixels(target) || context.layer == nullptr) return;
        const framebuffer_layer& layer = *context.layer;
        const parameter_list& params = layer.params;
        // The sampler is given raw pointers, so these shared pointers must live until the rows are
        // finished.
        const std::shared_ptr<core::pixel_data> image =
            context.resources->find_texture_with_revision(context.effect_texture_id()).texture;
        if (!image) return;
        const std::string alpha_id = parameter_string(params, "alpha_source_texture_id", std::string());
        // If the id is empty or the lookup yields nothing, alpha stays null and the sampler is
        // built without an alpha source.
        std::shared_ptr<core::pixel_data> alpha;
        if (!alpha_id.empty()) alpha = context.resources->find_texture_with_revision(alpha_id).texture;

        const int width = target->width;
        const int height = target->height;
        // At 0, also the fallback value, the tear, roll, separation, shade, displacement and noise
        // all come to nothing and the picture is drawn undamaged.
        const float strength = std::clamp(parameter_float(params, "effect_strength", 0.0f), 0.0f, 1.0f);
        const float speed = std::max(parameter_float(params, "effect_speed", 8.0f), 0.0f);
        // Offsets are fractions of the target's size: 0.1 on a width of 1000 moves the picture 100
        // pixels to the right, since the offset is subtracted from the sampling position.
        const float offset_x = static_cast<float>(width) * parameter_float(params, "effect_offset_x", 0.0f);
        const float offset_y = static_cast<float>(height) * parameter_float(params, "effect_offset_y", 0.0f);
        const std::int32_t seed = parameter_int(params, "effect_seed", 1);
        const std::int32_t frame = glitch_frame_index(speed, context.time);
        const glitch_image_sampler sampler(image.get(), alpha.get(), width, height, layer.filter_mode,
                                           parameter_string(params, "fit", "fit") == "fill",
                                           parameter_int(params, "alpha_source_invert", 0) != 0);
        const glitch_pass_parameters pass = resolve_glitch_pass_parameters(params, kind_);

        // Each row's (and each block's) shared terms once, then its pixels, as the one-pixel calls give them.
        run_effect_rows(width, height, [&](int first, int end) {
            // The band covers first up to but not including end. The captured values are only read
            // here, so bands can share them.
            for (int y = first; y < end; ++y) {
                if (kind_ == 0) {
                    const vhs_row row = vhs_row_of(sampler, pass, y, frame, seed, strength, offset_y);
                    vhs_row_pixels(context, sampler, pass, row, y, width, strength, offset_x);
                    continue;
                }
                // Blocks begin at multiples of block_size from column 0, matching the division in
                // breakup_block_of; another start would let one run of pixels straddle two hashed
                // blocks.
                for (int x0 = 0; x0 < width; x0 += pass.block_size) {
                    const breakup_block block =
                        breakup_block_of(sampler, pass, x0, y, frame, seed, strength, offset_y);
                    // Trims the last block to the target: with a width of 100 and blocks of 24,
                    // the fifth covers columns 96 to 99.
                    const int x1 = width - x0 < pass.block_size ? width : x0 + pass.block_size;
                    breakup_block_pixels(context, sampler, pass, block, x0, x1, y, strength, offset_x);
                }
            }
        });
    }

private:
    std::int32_t kind_;
};

}  // namespace

// Turns time into a step count of 12 times the speed per unit of time: speed 8 at time 0.5 gives
// 48. Rounding is downwards, so times just below zero give -1 and not a second stretch of 0.
std::int32_t glitch_frame_index(float speed, double time) {
    const double f = std::floor(static_cast<double>(speed) * time * 12.0);
    // Only NaN differs from itself. It must be caught first, because it would fail both range
    // tests and reach the cast.
    if (!(f == f)) return 0;
    // Casting a double outside the int range is undefined, so large values and infinities stop at
    // the limits.
    if (f <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    if (f >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(f);
}

// The pixel helpers rely on these limits and do not check them again.
glitch_pass_parameters resolve_glitch_pass_parameters(const parameter_list& params, std::int32_t kind) {
    glitch_pass_parameters p;
    // Has a lower limit only, which is why the band is computed in 64 bits.
    p.scanline_count = std::max(parameter_int(params, "effect_scanline_count", 90), 1);
    p.jitter = std::clamp(parameter_float(params, "effect_horizontal_jitter", 0.08f), 0.0f, 0.5f);
    // Left unclamped, like the two block motions below; a negative value reverses the direction.
    p.roll = parameter_float(params, "effect_vertical_roll", 0.0f);
    p.separation = std::clamp(parameter_float(params, "effect_color_separation", 0.012f), 0.0f, 0.1f);
    // The lower limit also protects the code: a block size of 0 would divide by zero in the hash
    // and keep the renderer's column loop from advancing.
    p.block_size = std::clamp(parameter_int(params, "effect_block_size", 24), 2, 256);
    p.probability = std::clamp(parameter_float(params, "effect_block_probability", 0.55f), 0.0f, 1.0f);
    p.motion_x = parameter_float(params, "effect_block_motion_x", 0.18f);
    p.motion_y = parameter_float(params, "effect_block_motion_y", 0.08f);
    p.dropout = std::clamp(parameter_float(params, "effect_dropout", 0.12f), 0.0f, 1.0f);
    p.noise = std::clamp(parameter_float(params, "effect_noise", kind == 0 ? 0.18f : 0.08f), 0.0f, 1.0f);
    return p;
}

// Works out the row's shared terms again for every call, so it suits single pixels; for the same
// arguments it uses the same formulas as the renderer's row loop.
void glitch_vhs_pixel(const procedural_effect_context& context, const glitch_image_sampler& sampler,
                      const glitch_pass_parameters& pass, std::int32_t x, std::int32_t y, std::int32_t frame,
                      std::int32_t seed, float strength, float offset_x, float offset_y) {
    vhs_pixel(context, sampler, pass, vhs_row_of(sampler, pass, y, frame, seed, strength, offset_y), x, y, strength,
              offset_x);
}

// Passes the pixel's own column where the renderer passes the block's first one; both hash to the
// same block. pass.block_size must be at least 1.
void glitch_breakup_pixel(const procedural_effect_context& context, const glitch_image_sampler& sampler,
                          const glitch_pass_parameters& pass, std::int32_t x, std::int32_t y, std::int32_t frame,
                          std::int32_t seed, float strength, float offset_x, float offset_y) {
    breakup_pixel(context, sampler, pass, breakup_block_of(sampler, pass, x, y, frame, seed, strength, offset_y), x, y,
                  strength, offset_x);
}

// The ids must match the strings that render and resolve_glitch_pass_parameters look up, or a
// control would have no effect. Each call returns a new list, which the caller may extend.
std::vector<procedural_effect_parameter> make_image_glitch_common_parameters() {
    return {
        {"effect_strength", "Glitch Strength", 0.0f, 0.0f, 1.0f, 0.01f},
        {"effect_speed", "Glitch Speed", 8.0f, 0.0f, 24.0f, 0.01f},
        {"effect_offset_x", "Image Offset X", 0.0f, -1.0f, 1.0f, 0.01f},
        {"effect_offset_y", "Image Offset Y", 0.0f, -1.0f, 1.0f, 0.01f},
        {"effect_noise", "Noise", 0.12f, 0.0f, 1.0f, 0.01f},
        {"alpha_source_invert", "Invert Alpha Source", 0, 0, 1},
        {"effect_seed", "Seed", 1, 0, 65535},
    };
}

// The number given to each renderer selects its drawing path and noise fallback, so it must agree
// with the parameters appended to that definition. Both lists are moved into their definitions and
// must not be used afterwards.
std::vector<procedural_effect_definition> make_image_glitch_effect_definitions() {
    std::vector<procedural_effect_parameter> vhs = make_image_glitch_common_parameters();
    vhs.insert(vhs.end(), {
                              {"effect_scanline_count", "Scanline Count", 90, 1, 240},
                              {"effect_horizontal_jitter", "Horizontal Jitter", 0.08f, 0.0f, 0.5f, 0.01f},
                              {"effect_vertical_roll", "Vertical Roll", 0.0f, -1.0f, 1.0f, 0.01f},
                              {"effect_color_separation", "Color Separation", 0.012f, 0.0f, 0.1f, 0.01f},
                          });
    std::vector<procedural_effect_parameter> breakup = make_image_glitch_common_parameters();
    breakup.insert(breakup.end(), {
                                      {"effect_block_size", "Block Size", 24, 2, 256},
                                      {"effect_block_probability", "Break Probability", 0.55f, 0.0f, 1.0f, 0.01f},
                                      {"effect_block_motion_x", "Block Motion X", 0.18f, -1.0f, 1.0f, 0.01f},
                                      {"effect_block_motion_y", "Block Motion Y", 0.08f, -1.0f, 1.0f, 0.01f},
                                      {"effect_dropout", "Fragment Dropout", 0.12f, 0.0f, 1.0f, 0.01f},
                                  });
    std::vector<procedural_effect_definition> out;
    out.emplace_back("effect.glitch_vhs", "VHS Image Glitch",
                     "Image-backed scanline, tracking, jitter, noise, and RGB separation glitch.",
                     std::make_shared<image_glitch_renderer>(0), std::move(vhs));
    out.emplace_back("effect.glitch_breakup", "Image Breakup Glitch",
                     "Image-backed randomized block displacement and fragment dropout glitch.",
                     std::make_shared<image_glitch_renderer>(1), std::move(breakup));
    return out;
}

}  // namespace velmar::gamedev::engine::playback

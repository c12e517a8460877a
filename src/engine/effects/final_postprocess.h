#pragma once

#include <cstdint>

#include "core/bilinear_clamped.h"
#include "core/pixel_data.h"
#include "engine/assets/lowbias_hash.h"
#include "engine/effects/final_postprocess_values.h"
#include "engine/project/postprocess_values.h"
#include "renderer/geometry/color_u8.h"

namespace velmar::gamedev::engine::playback {

// Scratch images of the chain, owned by the caller and reused frame to frame.
struct bloom_postprocess_buffers {
    core::pixel_data bright;   // bloom bright pass
    core::pixel_data blurred;  // blurred bright pass
    core::pixel_data scratch;  // frame copy read by blur, distortions and glitches

    bloom_postprocess_buffers() = default;
    ~bloom_postprocess_buffers() { release(); }
    bloom_postprocess_buffers(const bloom_postprocess_buffers&) = delete;
    bloom_postprocess_buffers& operator=(const bloom_postprocess_buffers&) = delete;

    // Frees the three images and zeroes their sizes.
    void release();
};

// Keeps the slot when it already holds pixels of that size (contents stay);
// otherwise frees it and allocates width x height zero-filled pixels. False
// when the size cannot be allocated (the slot is then empty).
bool ensure_pixel_buffer(core::pixel_data& slot, int width, int height);

// Runs row_function(first_row, end_row) once on the calling thread when
// width * height * max(cost, 1) is below 120000 or fewer than two threads are
// available; otherwise in chunks of rows (four a thread) on up to 8 threads of the worker pool.
template <typename RowFunction>
void run_postprocess_rows(int width, int height, int cost, const RowFunction& row_function);

// Decisions of the chain, shared with the accelerator so both take the same ones.
// Blur passes for a level above 0.01: round(clamp(level, 1, 8)).
int final_blur_pass_count(float level);
// Zoom blur taps for a level above 0.01: round(clamp(24 level + 8, 8, 40)).
int zoom_blur_sample_count(float level);
// How far the zoom blur's taps reach towards the centre: clamp(0.2 level, 0, 0.35).
float zoom_blur_strength(float level);
// A glitch frame number from scaled time: floor(v) as a non-negative int; NaN and negatives
// give 0, huge values the int maximum.
std::uint32_t glitch_frame_seed(float v);

// The passes, in chain order. Each does nothing on a null frame, one without
// pixels, or a negligible level.
void apply_bloom_postprocess(core::pixel_data* frame, bloom_postprocess_buffers& buffers, float intensity,
                             std::uint8_t threshold);
void apply_final_gaussian_blur(core::pixel_data* frame, bloom_postprocess_buffers& buffers, float level);
void apply_final_screen_distortions(core::pixel_data* frame, bloom_postprocess_buffers& buffers, float zoom,
                                    float twirl, float wave);
void apply_final_composite_glitches(core::pixel_data* frame, bloom_postprocess_buffers& buffers,
                                    float displacement, float vhs, float time);
void apply_final_fade(core::pixel_data* frame, float level, renderer::color_u8 colour);

// The whole CPU chain: bloom, blur, distortions, glitches, fade.
void apply_final_postprocess_chain(core::pixel_data* frame, bloom_postprocess_buffers& buffers,
                                   const final_postprocess_values& values);

// A played frame's post-processing: the whole chain offered to the current
// accelerator first, the CPU chain when there is none or it declines.
// The chain's values from the levels evaluated on the timeline; `time` drives the glitches.
final_postprocess_values final_postprocess_values_from(const postprocess_values& levels, std::uint8_t bloom_threshold,
                                                       float time);
// Packed RGBA8 fade colour, red in the lowest byte.
void set_fade_colour(final_postprocess_values& v, std::uint32_t rgba);

void apply_frame_postprocess(core::pixel_data* frame, bloom_postprocess_buffers& buffers,
                             const final_postprocess_values& values);
// Whether apply_frame_postprocess at these values turns every pixel of any frame into one opaque
// colour (a full fade closing the CPU chain), and that colour: what the frame held then does not
// matter. False while an accelerator is current, whose chain may take the frame instead.
bool frame_postprocess_flattens(const final_postprocess_values& values, renderer::color_u8* colour);

inline core::rgba_floats sample_rgba_bilinear_clamped(const core::pixel_data& image, float x, float y) {
    return core::sample_rgba_bilinear_clamped(image, x, y);
}

// lowbias32 of n, its low 24 bits scaled to 0..1.
inline float hash_value(std::uint32_t n) {
    return static_cast<float>(assets::lowbias32(n) & 0xFFFFFFu) / 16777215.0f;
}

}  // namespace velmar::gamedev::engine::playback

#include "engine/effects/row_slices.h"

namespace velmar::gamedev::engine::playback {

template <typename RowFunction>
void run_postprocess_rows(int width, int height, int cost, const RowFunction& row_function) {
    if (width < 1 || height < 1) return;
    const int threads = row_split_threads(height);
    const std::int64_t weight = static_cast<std::int64_t>(width) * height * (cost > 1 ? cost : 1);
    if (weight < 120000 || threads < 2) {
        row_function(0, height);
        return;
    }
    // Four chunks a thread, taken as threads come free: on a busy machine a thread that waits for a
    // core holds back a small chunk, not an eighth of the frame.
    run_row_chunks(height, (height + threads * 4 - 1) / (threads * 4), threads, row_function);
}

}  // namespace velmar::gamedev::engine::playback

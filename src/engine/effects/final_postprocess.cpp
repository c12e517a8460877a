#include "engine/effects/final_postprocess.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "core/channel_byte.h"
#include "core/owned_pixels.h"
#include "core/postprocess_rows.h"
#include "core/worker_pool.h"
#include "engine/effects/opaque_frame_watch.h"
#include "engine/effects/procedural_effect_accelerator.h"

namespace velmar::gamedev::engine::playback {

namespace {

constexpr float pi = 3.14159265f;
constexpr float two_pi = 6.2831855f;

bool usable(const core::pixel_data* frame) { return core::has_pixels(frame); }

// A frame's bytes copied to another of its size, in row chunks on the pool: a full frame is
// several megabytes, too much for the calling thread alone while the others wait.
void copy_frame(const core::pixel_data& from, core::pixel_data& to) {
    const std::size_t row = static_cast<std::size_t>(from.width) * 4u;
    run_postprocess_rows(from.width, from.height, 1, [&](int first, int end) {
        std::memcpy(to.pixels + static_cast<std::size_t>(first) * row, from.pixels + static_cast<std::size_t>(first) * row,
                    static_cast<std::size_t>(end - first) * row);
    });
}

// Copies the frame into scratch (resized as needed); false when it cannot be allocated.
bool copy_to_scratch(const core::pixel_data& frame, bloom_postprocess_buffers& buffers) {
    if (!ensure_pixel_buffer(buffers.scratch, frame.width, frame.height)) return false;
    copy_frame(frame, buffers.scratch);
    return true;
}

float clamp_level(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

std::uint8_t rounded_alpha(float a) { return core::channel_byte(a + 0.5f); }

std::uint8_t* row_of(core::pixel_data& image, int y) {
    return image.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 4u;
}

}  // namespace

void bloom_postprocess_buffers::release() {
    core::free_pixels(bright);
    core::free_pixels(blurred);
    core::free_pixels(scratch);
}

int final_blur_pass_count(float level) {
    return static_cast<int>(std::round(clamp_level(level, 1.0f, 8.0f)));
}

int zoom_blur_sample_count(float level) {
    return static_cast<int>(std::round(clamp_level(level * 24.0f + 8.0f, 8.0f, 40.0f)));
}

float zoom_blur_strength(float level) { return clamp_level(level * 0.2f, 0.0f, 0.35f); }

std::uint32_t glitch_frame_seed(float v) {
    const float f = std::floor(v);
    if (!(f > 0.0f)) return 0;
    if (f >= 2147483520.0f) return 2147483647u;
    return static_cast<std::uint32_t>(f);
}

bool ensure_pixel_buffer(core::pixel_data& slot, int width, int height) {
    if (slot.pixels != nullptr && slot.width == width && slot.height == height) return true;
    core::free_pixels(slot);
    slot = core::allocate_pixels(width, height);
    return slot.pixels != nullptr;
}

namespace {

// Row bands on the pool for a pass whose band reads two rows into each neighbour's, as they were
// before the pass: a band leaves its rows next to a seam (its first two and last two) as they
// were, and the later of the two bands at a seam, once both have read across it, writes the
// seam's four rows. No band waits for another, and the bytes do not depend on the bands.
constexpr int max_seamed_bands = 64;
// Bands a thread at least: a band's cost follows the picture (dark parts are cheap), and with
// several each the threads that come free first take the rest instead of waiting on a slow one.
constexpr int seamed_bands_per_thread = 3;
constexpr int seamed_band_rows = 64;  // a tall frame gets more bands a thread, of about this many rows

struct seamed_bands {
    int height = 0;
    int bands = 1;
    std::atomic<int> arrived[max_seamed_bands];  // at seam k, below band k

    // `count` bands over `rows` rows, none of whose seams has been reached.
    void reset(int rows, int count) {
        height = rows;
        bands = count;
        for (int k = 0; k + 1 < bands; ++k) arrived[k].store(0, std::memory_order_relaxed);
    }
    int first(int i) const { return static_cast<int>(static_cast<std::int64_t>(i) * height / bands); }
    // Band i's rows away from its seams.
    int kept_first(int i) const { return i > 0 ? first(i) + 2 : first(i); }
    int kept_end(int i) const { return i + 1 < bands ? first(i + 1) - 2 : first(i + 1); }
    // Band i is done reading across seam k; true for the second band there, which writes its rows.
    bool last_at(int k) { return arrived[k].fetch_add(1, std::memory_order_acq_rel) == 1; }
};

// Bands for `rows` rows on `threads` threads, at least `min_rows` rows each: a whole number a
// thread, so that no thread is left with one more band at the end.
int seamed_band_count(int rows, int threads, int min_rows) {
    const int per_thread = std::max(seamed_bands_per_thread, (rows / seamed_band_rows + threads - 1) / threads);
    return std::max(1, std::min({threads * per_thread, rows / min_rows, max_seamed_bands}));
}

// Runs band(i) for i in [0, bands), on up to `threads` threads of the pool. The first and the
// last band go first: with the frame's edge rows (blurred from copies) they cost a little more
// than the others, and taken last one of them often ended the job alone.
template <typename Band>
void run_seamed_bands(int bands, int threads, const Band& band) {
    if (bands < 2) {
        band(0);
        return;
    }
    struct job {
        const Band* band;
        int last;
    } j{&band, bands - 1};
    const job* p = &j;
    core::worker_pool& pool = core::worker_pool::instance();
    pool.ensure_threads(threads - 1);
    pool.parallel_for(bands, [p](int i) { (*p->band)(i == 0 ? 0 : (i == 1 ? p->last : i - 1)); });
}

// The fade's terms for a level above 0.01.
struct fade_terms {
    float keep = 1.0f;
    float add[3] = {0.0f, 0.0f, 0.0f};
};

fade_terms fade_terms_of(float level, renderer::color_u8 colour) {
    const float f = std::min(level, 1.0f);
    return {1.0f - f, {static_cast<float>(colour.r) * f, static_cast<float>(colour.g) * f,
                       static_cast<float>(colour.b) * f}};
}

renderer::color_u8 fade_colour(const final_postprocess_values& v) { return {v.fade_r, v.fade_g, v.fade_b, 255}; }

void fade_rows(core::pixel_data& image, const fade_terms* fade, int first, int end) {
    if (fade != nullptr && first < end) core::fade_rows(image, fade->keep, fade->add, first, end);
}

// The bloom in seamed bands, each band taking the three passes row by row so that a frame row is
// read from memory once: the bright rows go into a window that slides down the band, each blurred
// row is added to its frame row at once, then the fade when it comes straight after. A band's
// seam rows are finished aside, in its rows of `blurred` past its chunk. The bytes are those of
// the passes one after another over the whole frame.
constexpr int bloom_chunk = 16;                   // rows blurred a window fill
constexpr int bloom_window = bloom_chunk + 4;     // bright rows in the window
constexpr int bloom_band_min = bloom_window + 4;  // a band's rows in `bright` hold its window
constexpr int bloom_saturated_row = 256;          // bytes of group bits a row: 16384 pixels

struct bloom_bands {
    core::pixel_data* frame;
    core::pixel_data* bright;   // band i's window in its own rows
    core::pixel_data* blurred;  // band i's blurred chunk in its own first rows, then its seam rows
    std::uint8_t threshold;
    float strength;
    const fade_terms* fade;
    seamed_bands* rows;
    std::atomic<bool>* translucent;  // set when a frame pixel read has alpha below 255
};

// Band i's seam row k (0 and 1: its first two rows, 2 and 3: its last two) as finished aside.
std::uint8_t* seam_row(const bloom_bands& b, int i, int k) {
    return row_of(*b.blurred, b.rows->first(i) + bloom_chunk + k);
}

void bloom_seam(const bloom_bands& b, int k) {
    if (!b.rows->last_at(k)) return;
    const std::size_t stride = static_cast<std::size_t>(b.frame->width) * 4u;
    const int seam = b.rows->first(k + 1);
    for (int r = 0; r < 2; ++r) {
        std::memcpy(row_of(*b.frame, seam - 2 + r), seam_row(b, k, 2 + r), stride);
        std::memcpy(row_of(*b.frame, seam + r), seam_row(b, k + 1, r), stride);
    }
}

void bloom_band(const bloom_bands& b, int i) {
    const int first = b.rows->first(i);
    const int end = b.rows->first(i + 1);
    const int kept_first = b.rows->kept_first(i);
    const int kept_end = b.rows->kept_end(i);
    const int w = b.frame->width;
    const int h = b.frame->height;
    const std::size_t stride = static_cast<std::size_t>(w) * 4u;
    std::uint8_t* window = row_of(*b.bright, first);  // slot k: bright row y0 - 2 + k
    std::uint8_t* out = row_of(*b.blurred, first);
    // Groups of the chunk's rows whose bloom comes out 255 whatever their blur: not blurred.
    std::uint8_t saturated[bloom_chunk][bloom_saturated_row];
    const bool marks = core::bloom_saturated_bytes(w) <= static_cast<std::size_t>(bloom_saturated_row);
    for (int y0 = first; y0 < end; y0 += bloom_chunk) {
        const int y1 = std::min(y0 + bloom_chunk, end);
        int r = y0 - 2;
        if (y0 != first) {
            // The previous window's last four rows are this one's first four.
            std::memmove(window, window + static_cast<std::size_t>(bloom_chunk) * stride, 4u * stride);
            r = y0 + 2;
        }
        // Rows outside the frame are never read.
        for (; r < y1 + 2; ++r) {
            if (r < 0 || r >= h) continue;
            if (!core::bloom_threshold_row(row_of(*b.frame, r), window + static_cast<std::size_t>(r - (y0 - 2)) * stride,
                                           w, b.threshold)) {
                b.translucent->store(true, std::memory_order_relaxed);
            }
        }
        bool marked = marks;
        for (int y = y0; y < y1 && marked; ++y) {
            // Rows next to the frame's edges blur fewer neighbours and are never marked.
            if (y < 2 || y >= h - 2) {
                std::memset(saturated[y - y0], 0, bloom_saturated_row);
                continue;
            }
            marked = core::bloom_saturated_groups(row_of(*b.frame, y), window + static_cast<std::size_t>(y - y0) * stride,
                                                  stride, w, b.strength, saturated[y - y0]);
        }
        core::gaussian_blur_rows_at(window + 2u * stride, stride, w, h, y0, y1 - y0, out, stride,
                                    marked ? saturated[0] : nullptr, bloom_saturated_row);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* row = row_of(*b.frame, y);
            const bool aside = y < kept_first || y >= kept_end;
            if (aside) {
                std::uint8_t* kept = seam_row(b, i, y < kept_first ? y - first : 2 + y - kept_end);
                std::memcpy(kept, row, stride);
                row = kept;
            }
            core::bloom_add_row(row, out + static_cast<std::size_t>(y - y0) * stride, w, b.strength,
                                marked ? saturated[y - y0] : nullptr);
            if (aside) {
                core::pixel_data one_row{row, w, 1};
                fade_rows(one_row, b.fade, 0, 1);
            }
        }
        fade_rows(*b.frame, b.fade, std::max(y0, kept_first), std::min(y1, kept_end));
        if (y0 == first && i > 0) bloom_seam(b, i - 1);
    }
    if (i + 1 < b.rows->bands) bloom_seam(b, i);
}

// The bloom, followed by the fade when `fade` is given, as one pass over the frame. False when
// the bloom could not run (nothing done). `opaque` tells whether every pixel of the frame had
// alpha 255 before (the threshold pass reads each one): the bloom then leaves them so, since a
// frame alpha of 255 is the largest of the add's maximum, and the fade writes 255 anyway.
bool apply_bloom_and_fade(core::pixel_data* frame, bloom_postprocess_buffers& buffers, float intensity,
                          std::uint8_t threshold, const fade_terms* fade, bool* opaque = nullptr) {
    if (!usable(frame) || !(intensity > 0.01f)) return false;
    const int w = frame->width;
    const int h = frame->height;
    if (!ensure_pixel_buffer(buffers.bright, w, h) || !ensure_pixel_buffer(buffers.blurred, w, h)) return false;
    const float strength = std::max(intensity, 0.0f) * 2.5f;
    if (h < bloom_band_min) {
        // Too few rows for a band's window: the passes one after another.
        core::pixel_data& bright = buffers.bright;
        core::pixel_data& blurred = buffers.blurred;
        const bool opaque_before = core::bloom_threshold_rows(*frame, bright, threshold, 0, h);
        if (opaque != nullptr) *opaque = opaque_before;
        core::gaussian_blur_rows(bright, blurred, 0, h);
        core::bloom_add_rows(*frame, blurred, strength, 0, h);
        fade_rows(*frame, fade, 0, h);
        return true;
    }
    const int threads = row_split_threads(h);
    const bool split = threads > 1 && static_cast<std::int64_t>(w) * h * 9 >= 120000;
    seamed_bands rows;
    rows.reset(h, split ? seamed_band_count(h, threads, bloom_band_min) : 1);
    std::atomic<bool> translucent{false};
    const bloom_bands b{frame, &buffers.bright, &buffers.blurred, threshold, strength, fade, &rows, &translucent};
    run_seamed_bands(rows.bands, threads, [&b](int i) { bloom_band(b, i); });
    if (opaque != nullptr) *opaque = !translucent.load(std::memory_order_relaxed);
    return true;
}

// The blur passes, the fade going with the last when `fade` is given: each pass one job of
// seamed bands, a band blurring its rows into scratch and putting them back at once. False when
// there is no room for the scratch image (the frame is then left as it was, or as the passes
// done so far left it, unfaded).
bool apply_blur_and_fade(core::pixel_data* frame, bloom_postprocess_buffers& buffers, float level,
                         const fade_terms* fade) {
    if (!usable(frame) || !(level > 0.01f)) return false;
    const int w = frame->width;
    const int h = frame->height;
    if (!ensure_pixel_buffer(buffers.scratch, w, h)) return false;
    const int passes = final_blur_pass_count(level);
    const int threads = row_split_threads(h);
    const bool split = threads > 1 && static_cast<std::int64_t>(w) * h * 9 >= 120000;
    seamed_bands rows;
    core::pixel_data& scratch = buffers.scratch;
    const std::size_t stride = static_cast<std::size_t>(w) * 4u;
    for (int p = 0; p < passes; ++p) {
        const fade_terms* with = p + 1 == passes ? fade : nullptr;
        // The fade reads the blurred rows where they are: one pass over them instead of a copy and a fade.
        const auto put_back = [&](int first, int end) {
            if (with != nullptr) {
                core::fade_rows_into(scratch, *frame, with->keep, with->add, first, end);
            } else {
                std::memcpy(row_of(*frame, first), row_of(scratch, first), static_cast<std::size_t>(end - first) * stride);
            }
        };
        rows.reset(h, split ? seamed_band_count(h, threads, 8) : 1);
        run_seamed_bands(rows.bands, threads, [&](int i) {
            const int first = rows.first(i);
            const int end = rows.first(i + 1);
            core::gaussian_blur_rows(*frame, scratch, first, end);
            put_back(rows.kept_first(i), rows.kept_end(i));
            if (i > 0 && rows.last_at(i - 1)) put_back(first - 2, first + 2);
            if (i + 1 < rows.bands && rows.last_at(i)) put_back(end - 2, end + 2);
        });
    }
    return true;
}

// Nothing runs between the blur and the fade at these levels.
bool nothing_after_blur(const final_postprocess_values& v) {
    return !(v.zoom_blur_level > 0.01f) && !(std::fabs(v.twirl_level) > 0.001f) &&
           !(std::fabs(v.wave_level) > 0.001f) && !(clamp_level(v.image_displacement_level, 0.0f, 1.0f) > 0.001f) &&
           !(clamp_level(v.vhs_glitch_level, 0.0f, 1.0f) > 0.001f);
}

}  // namespace

void apply_bloom_postprocess(core::pixel_data* frame, bloom_postprocess_buffers& buffers, float intensity,
                             std::uint8_t threshold) {
    apply_bloom_and_fade(frame, buffers, intensity, threshold, nullptr);
}

void apply_final_gaussian_blur(core::pixel_data* frame, bloom_postprocess_buffers& buffers, float level) {
    apply_blur_and_fade(frame, buffers, level, nullptr);
}

void apply_final_screen_distortions(core::pixel_data* frame, bloom_postprocess_buffers& buffers, float zoom,
                                    float twirl, float wave) {
    if (!usable(frame)) return;
    const int w = frame->width;
    const int h = frame->height;
    if (zoom > 0.01f && copy_to_scratch(*frame, buffers)) {
        const int samples = zoom_blur_sample_count(zoom);
        const float strength = zoom_blur_strength(zoom);
        const core::pixel_data& scratch = buffers.scratch;
        run_postprocess_rows(w, h, samples, [&](int first, int end) {
            core::zoom_blur_rows(scratch, *frame, strength, samples, first, end);
        });
    }
    const bool twirl_on = std::fabs(twirl) > 0.001f;
    const bool wave_on = std::fabs(wave) > 0.001f;
    if (!twirl_on && !wave_on) return;
    if (!copy_to_scratch(*frame, buffers)) return;

    const float cx = static_cast<float>(w - 1) * 0.5f;
    const float cy = static_cast<float>(h - 1) * 0.5f;
    const float max_radius = std::max(std::sqrt(cx * cx + cy * cy), 1.0f);
    const float angle = clamp_level(twirl, -1.0f, 1.0f) * pi;
    const float amplitude = clamp_level(wave, -1.0f, 1.0f) * 64.0f;
    const float wave_w = static_cast<float>(std::max(w, 1));
    const float wave_h = static_cast<float>(std::max(h, 1));
    const core::pixel_data& scratch = buffers.scratch;
    run_postprocess_rows(w, h, 6, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            std::uint8_t* d = row_of(*frame, y);
            const float dy = static_cast<float>(y) - cy;
            for (int x = 0; x < w; ++x, d += 4) {
                float sx = static_cast<float>(x);
                float sy = static_cast<float>(y);
                const float dx = sx - cx;
                const float r = std::sqrt(dx * dx + dy * dy);
                if (twirl_on && r > 0.001f) {
                    const float t = clamp_level(r / max_radius, 0.0f, 1.0f);
                    const float a = std::atan2(dy, dx) - (1.0f - t) * angle;
                    sx = cx + std::cos(a) * r;
                    sy = cy + std::sin(a) * r;
                }
                if (wave_on) {
                    sx += std::sin(sy / wave_h * two_pi) * amplitude;
                    sy += std::cos(sx / wave_w * two_pi) * amplitude;
                }
                const core::rgba_floats s = core::sample_rgba_bilinear_clamped(scratch, sx, sy);
                d[0] = core::channel_byte(s.r);
                d[1] = core::channel_byte(s.g);
                d[2] = core::channel_byte(s.b);
                d[3] = core::channel_byte(s.a);
            }
        }
    });
}

void apply_final_composite_glitches(core::pixel_data* frame, bloom_postprocess_buffers& buffers,
                                    float displacement, float vhs, float time) {
    if (!usable(frame)) return;
    const int w = frame->width;
    const int h = frame->height;
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    const float d = clamp_level(displacement, 0.0f, 1.0f);
    const float v = clamp_level(vhs, 0.0f, 1.0f);

    if (d > 0.001f && copy_to_scratch(*frame, buffers)) {
        const std::uint32_t seed = glitch_frame_seed(time * 8.0f);
        const int band = std::max(h / 24, 3);
        const core::pixel_data& scratch = buffers.scratch;
        run_postprocess_rows(w, h, 5, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                const std::uint32_t key = static_cast<std::uint32_t>(y / band) * 977u + seed * 131u;
                float shift_x = 0.0f;
                float shift_y = 0.0f;
                if (hash_value(key + 17u) < 0.22f + d * 0.48f) {
                    shift_x = (2.0f * hash_value(key + 18u) - 1.0f) * fw * 0.11f * d;
                    shift_y = (2.0f * hash_value(key + 19u) - 1.0f) * static_cast<float>(band) * 0.8f * d;
                }
                const float wobble = std::sin(time * 4.2f + static_cast<float>(y) * 0.075f) * fw * 0.006f * d;
                const float sy = static_cast<float>(y) + shift_y;
                std::uint8_t* p = row_of(*frame, y);
                for (int x = 0; x < w; ++x, p += 4) {
                    const core::rgba_floats s =
                        core::sample_rgba_bilinear_clamped(scratch, static_cast<float>(x) + shift_x + wobble, sy);
                    p[0] = core::channel_byte(s.r);
                    p[1] = core::channel_byte(s.g);
                    p[2] = core::channel_byte(s.b);
                    p[3] = rounded_alpha(s.a);
                }
            }
        });
    }

    if (v > 0.001f && copy_to_scratch(*frame, buffers)) {
        const std::uint32_t seed = glitch_frame_seed(time * 30.0f);
        const float separation = std::max(fw * 0.012f * v, 1.0f);
        const float roll = std::sin(time * 0.65f) * fh * 0.012f * v;
        const int band_rows = std::max(h / 32, 2);
        const core::pixel_data& scratch = buffers.scratch;
        run_postprocess_rows(w, h, 12, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                const std::uint32_t band = static_cast<std::uint32_t>(y / band_rows);
                const std::uint32_t key = seed * 193u + band * 389u + 29u;
                float tracking = 0.0f;
                if (hash_value(key) < 0.12f + v * 0.18f) tracking = (2.0f * hash_value(key + 1u) - 1.0f) * fw * 0.045f * v;
                const float offset = std::sin(time * 18.0f + static_cast<float>(y) * 0.19f) * fw * 0.0035f * v + tracking;
                const float scanline = (y & 1) != 0 ? 1.0f - v * 0.16f : 1.0f;
                const float sy = static_cast<float>(y) + roll;
                const std::uint32_t noise_row = static_cast<std::uint32_t>(y) * 257u + seed * 65537u;
                std::uint8_t* p = row_of(*frame, y);
                for (int x = 0; x < w; ++x, p += 4) {
                    const float px = static_cast<float>(x) + offset;
                    const core::rgba_floats red = core::sample_rgba_bilinear_clamped(scratch, px + separation, sy);
                    const core::rgba_floats green = core::sample_rgba_bilinear_clamped(scratch, px, sy);
                    const core::rgba_floats blue = core::sample_rgba_bilinear_clamped(scratch, px - separation, sy);
                    const float noise = (hash_value(noise_row + static_cast<std::uint32_t>(x)) - 0.5f) * 28.0f * v;
                    p[0] = core::channel_byte(red.r * scanline + noise);
                    p[1] = core::channel_byte(green.g * scanline + noise);
                    p[2] = core::channel_byte(blue.b * scanline + noise);
                    p[3] = rounded_alpha(green.a);
                }
            }
        });
    }
}

void apply_final_fade(core::pixel_data* frame, float level, renderer::color_u8 colour) {
    if (!usable(frame) || !(level > 0.01f)) return;
    const fade_terms fade = fade_terms_of(level, colour);
    run_postprocess_rows(frame->width, frame->height, 1,
                         [&](int first, int end) { fade_rows(*frame, &fade, first, end); });
}

void apply_final_postprocess_chain(core::pixel_data* frame, bloom_postprocess_buffers& buffers,
                                   const final_postprocess_values& values) {
    // The fade goes with the pass right before it when that pass is the bloom or the blur.
    const bool fade_on = values.fade_level > 0.01f;
    const fade_terms fade = fade_on ? fade_terms_of(values.fade_level, fade_colour(values)) : fade_terms{};
    const bool blur_on = values.blur_level > 0.01f;
    const bool nothing_after = nothing_after_blur(values);
    const bool fade_follows = fade_on && nothing_after;
    // Whether the frame is known to be opaque throughout when the chain ends: a fade writes alpha
    // 255; a bloom over an opaque frame keeps it so; the other passes may lower an alpha.
    bool opaque = false;
    const bool bloomed = apply_bloom_and_fade(frame, buffers, values.bloom_intensity, values.bloom_threshold,
                                              fade_follows && !blur_on ? &fade : nullptr, &opaque);
    if (bloomed && fade_follows && !blur_on) {
        report_frame_opacity(frame, true);
        return;
    }
    if (apply_blur_and_fade(frame, buffers, values.blur_level, fade_follows ? &fade : nullptr) && fade_follows) {
        report_frame_opacity(frame, true);
        return;
    }
    apply_final_screen_distortions(frame, buffers, values.zoom_blur_level, values.twirl_level, values.wave_level);
    apply_final_composite_glitches(frame, buffers, values.image_displacement_level, values.vhs_glitch_level,
                                   values.time);
    apply_final_fade(frame, values.fade_level, fade_colour(values));
    report_frame_opacity(frame, fade_on || (bloomed && opaque && !blur_on && nothing_after));
}

void apply_frame_postprocess(core::pixel_data* frame, bloom_postprocess_buffers& buffers,
                             const final_postprocess_values& values) {
    if (!usable(frame)) return;
    const std::shared_ptr<procedural_effect_accelerator> accelerator = current_procedural_effect_accelerator();
    if (accelerator && accelerator->apply_postprocess(frame, values)) {
        report_frame_opacity(frame, false);
        return;
    }
    apply_final_postprocess_chain(frame, buffers, values);
}

bool frame_postprocess_flattens(const final_postprocess_values& values, renderer::color_u8* colour) {
    // At level 1 the fade keeps none of a channel and adds all of the colour (alpha 255), and it
    // runs last on every path of the chain.
    if (!(values.fade_level >= 1.0f) || current_procedural_effect_accelerator()) return false;
    if (colour != nullptr) *colour = fade_colour(values);
    return true;
}

final_postprocess_values final_postprocess_values_from(const postprocess_values& levels, std::uint8_t bloom_threshold,
                                                       float time) {
    final_postprocess_values v;
    v.bloom_intensity = levels.bloom_intensity;
    v.bloom_threshold = bloom_threshold;
    v.blur_level = levels.blur_level;
    v.zoom_blur_level = levels.zoom_blur_level;
    v.twirl_level = levels.twirl_level;
    v.wave_level = levels.wave_level;
    v.image_displacement_level = levels.image_displacement_level;
    v.vhs_glitch_level = levels.vhs_glitch_level;
    v.time = time;
    v.fade_level = levels.fade_level;
    set_fade_colour(v, levels.fade_color);
    return v;
}

void set_fade_colour(final_postprocess_values& v, std::uint32_t rgba) {
    v.fade_r = static_cast<std::uint8_t>(rgba & 0xFFu);
    v.fade_g = static_cast<std::uint8_t>((rgba >> 8) & 0xFFu);
    v.fade_b = static_cast<std::uint8_t>((rgba >> 16) & 0xFFu);
}

}  // namespace velmar::gamedev::engine::playback

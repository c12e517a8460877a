/*
 * Draws a textured layer into a CPU pixel buffer with crop, repeat, rotation, warp, colour key,
 * alpha source, depth test and blend mode. A layer is first prepared into a draw record, then its
 * column taps are worked out, then ranges of target rows are drawn from that record, on one thread
 * or split into bands. Row drawing takes one of three routes: a direct blend for target-sized
 * pictures, row kernels for plain layers, or a general per-pixel loop. The record borrows the
 * target, depth and tap arrays, so these must outlive the drawing.
 */
#include "engine/effects/image_framebuffer_layer.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/effects/framebuffer_blend.h"
#include "engine/effects/image_layer_draw.h"
#include "engine/effects/layer_row_kernels.h"
#include "engine/effects/row_slices.h"
#include "engine/project/blend_methods.h"

namespace velmar::gamedev::engine::playback {

namespace {

// A v that is not a number fails v > lo and comes back as lo, so a bad parameter cannot spread
// through the later arithmetic.
float clamp_or_low(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Whether every pixel of a row has alpha 255, two pixels a 64-bit word and eight a test.
bool row_opaque(const std::uint8_t* row, int width) {
    // The mask is copied from bytes in memory order, so it selects the two alpha bytes whatever
    // the processor's byte order.
    const std::uint8_t pixel_pair[8] = {0, 0, 0, 0xFF, 0, 0, 0, 0xFF};
    std::uint64_t mask = 0;
    std::memcpy(&mask, pixel_pair, sizeof mask);
    int x = 0;
    // ANDing the four words leaves an alpha bit set only if all eight pixels have it, so a single
    // compare covers them.
    for (; x + 8 <= width; x += 8) {
        std::uint64_t words[4];
        std::memcpy(words, row + static_cast<std::size_t>(x) * 4u, sizeof words);
        if ((words[0] & words[1] & words[2] & words[3] & mask) != mask) return false;
    }
    for (; x + 2 <= width; x += 2) {
        std::uint64_t word;
        std::memcpy(&word, row + static_cast<std::size_t>(x) * 4u, sizeof word);
        if ((word & mask) != mask) return false;
    }
    // At most one pixel is left here. With width 11 the loops cover 8 and 2 pixels and this tests
    // pixel 10; with an even width nothing is left.
    return x == width || row[static_cast<std::size_t>(x) * 4u + 3u] == 0xFF;
}

// The general route, one pixel at a time: target position to layer position, to texture position,
// to texel, to blend. Mode is a template argument, so the blend method is fixed for the whole
// loop. Each clip pixel adds one to either blended or rejected, so the two sum to the clip area of
// the rows drawn.
template <int Mode>
image_layer_counts draw_rows(const image_layer_draw& d, int first_row, int end_row) {
    image_layer_counts counts;
    const image_layer_layout& l = d.layout;
    const int target_width = d.target->width;
    for (int y = first_row; y < end_row; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        std::uint8_t* row = d.target->pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(target_width) * 4u;
        for (int x = l.clip_x0; x < l.clip_x1; ++x) {
            // Depth is a yes or no test: a value below 1e8 rejects the pixel, and no depth of the
            // layer itself is compared. The index uses the target's width, which holds because
            // preparation accepts only a depth buffer of the target's size.
            if (d.depth != nullptr &&
                d.depth[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(target_width)] < 1e8f) {
                ++counts.rejected;
                continue;
            }
            const float px = static_cast<float>(x) + 0.5f;
            float lx, ly;
            // Rotation turns the offset from the centre back into the picture's own axes, then the
            // anchor moves the origin to the picture's corner. At the centre itself dx and dy are
            // 0, so a width of 200 with anchor 0.5 gives lx = 100.
            if (l.rotated) {
                const float dx = px - l.center_x;
                const float dy = py - l.center_y;
                lx = d.cos_a * dx - d.sin_a * dy + d.anchor_x * l.width;
                ly = d.sin_a * dx + d.cos_a * dy + d.anchor_y * l.height;
            } else {
                lx = px - l.left;
                ly = py - l.top;
            }
            float u, v;
            if (l.loop) {
                // fmod keeps the sign of its input, so positions left of the picture need the
                // added 1: lx = -30 with width 100 gives -0.3, then 0.7.
                u = std::fmod(lx / l.width, 1.0f);
                if (u < 0.0f) u += 1.0f;
                v = std::fmod(ly / l.height, 1.0f);
                if (v < 0.0f) v += 1.0f;
            } else {
                // Written as a negated test so that positions that are not numbers are rejected
                // too. The right and bottom edges are exclusive.
                if (!(lx >= 0.0f && ly >= 0.0f && lx < l.width && ly < l.height)) {
                    ++counts.rejected;
                    continue;
                }
                u = lx / l.width;
                v = ly / l.height;
            }
            if (d.warp) {
                const float du = u - 0.5f;
                const float dv = v - 0.5f;
                const float r = std::sqrt(du * du + dv * dv);
                // 0.70710677 is the distance from the centre of the unit square to its corner, so
                // n runs from 0 at the centre to 1 at the corners.
                const float n = clamp_or_low(r / 0.70710677f, 0.0f, 1.0f);
                float k = 1.0f;
                // k is the new radius divided by the old one. With pinch 1 and r = 0.35355, n is
                // 0.5, its square is 0.25, and k is 0.25 * 0.7071 / 0.35355 = 0.5. The test on r
                // avoids dividing by zero at the centre, where k stays 1.
                if (std::fabs(d.pinch) > 0.00001f && r > 0.00001f) {
                    k = std::pow(n, std::fmax(1.0f + d.pinch, 0.05f)) * 0.70710677f / r;
                }
                // The turn is full at the centre and fades to none at the corners.
                const float angle = -d.twirl * (1.0f - n);
                const float ca = std::cos(angle);
                const float sa = std::sin(angle);
                u = 0.5f + (ca * du - sa * dv) * k;
                v = 0.5f + (sa * du + ca * dv) * k;
                // The warp can push a position off the picture, so the range is settled again:
                // repeating layers wrap, others drop the pixel.
                if (l.loop) {
                    u = u - std::floor(u);
                    v = v - std::floor(v);
                } else if (!(u >= 0.0f && v >= 0.0f && u <= 1.0f && v <= 1.0f)) {
                    ++counts.rejected;
                    continue;
                }
            }
            // Maps 0..1 over the layer to the cropped part of the texture. A crop 50 pixels wide
            // from pixel 100 of a 400 pixel source has cu = 0.25 and su = 0.125, so u = 0.5 reads
            // at 0.3125.
            const float tu = u * d.su + d.cu;
            const float tv = v * d.sv + d.cv;
            const layer_texel t = sample_layer_texture(d.source, tu, tv, d.bilinear);
            int alpha;
            // An alpha source replaces the texture's own alpha and also bypasses the colour key.
            // It is read at the same cropped position as the texture. Its brightness is scaled by
            // its own alpha: a grey of 128 with alpha 128 gives 128 * 128 / 255 = 64.25, so 64.
            if (d.alpha_source.pixels != nullptr) {
                const layer_texel m = sample_layer_texture(d.alpha_source, tu, tv, d.bilinear);
                float lum = 0.7152f * static_cast<float>(m.g) + 0.2126f * static_cast<float>(m.r) +
                            0.0722f * static_cast<float>(m.b);
                if (d.invert_alpha_source) lum = 255.0f - lum;
                alpha = clamp_int(static_cast<int>(std::round(lum * static_cast<float>(m.a) / 255.0f)), 0, 255);
            } else if (d.key_on && std::abs(t.r - d.key_r) <= d.key_tolerance &&
                       std::abs(t.g - d.key_g) <= d.key_tolerance && std::abs(t.b - d.key_b) <= d.key_tolerance) {
                // The key needs all three channels within the tolerance. With key 0, 255, 0 and
                // tolerance 10, the texel 8, 250, 3 is dropped while 12, 250, 3 is kept.
                ++counts.rejected;
                continue;
            } else {
                alpha = t.a;
            }
            // A fully clear texel leaves the target pixel untouched, whatever the blend mode.
            if (alpha == 0) {
                ++counts.rejected;
                continue;
            }
            ++counts.blended;
            std::uint8_t* p = row + static_cast<std::size_t>(x) * 4u;
            const renderer::color_u8 out = blend_mode_pixel<Mode>(
                {t.r, t.g, t.b, static_cast<std::uint8_t>(alpha)}, {p[0], p[1], p[2], p[3]}, d.opacity, x, y);
            p[0] = out.r;
            p[1] = out.g;
            p[2] = out.b;
            p[3] = out.a;
        }
    }
    return counts;
}

using draw_rows_fn = image_layer_counts (*)(const image_layer_draw&, int, int);

// draw_rows for a layer that is not rotated or warped and has no depth test or alpha source (it
// may repeat): the same values per pixel. Each column's texel taps are worked out once per layer
// (image_layer_columns), each source row's horizontal half of the bilinear texels once for the
// rows that use it, and the texels and blends of a row by the vector path's row kernels.
image_layer_counts draw_plain_rows(const image_layer_draw& d, int first_row, int end_row) {
    image_layer_counts counts;
    const image_layer_layout& l = d.layout;
    const core::pixel_data& src = d.source;
    const int target_width = d.target->width;
    const int columns = l.clip_x1 - l.clip_x0;
    // Must be the same test as in image_layer_columns: taps made for nearest reads carry i1 = 0
    // and f = 0, which the bilinear kernels could not use. A source one pixel wide or high is read
    // as nearest.
    const bool bilinear = d.bilinear && src.width != 1 && src.height != 1;
    const layer_row_kernels& kernels = *d.kernels;
    const int* tap_i0 = d.tap_i0;
    const int* tap_i1 = d.tap_i1;
    const float* tap_f = d.tap_f;
    const int count = d.count;
    const std::uint64_t outside = static_cast<std::uint64_t>(columns - count);
    // No column lies on the picture, so all pixels of these rows are rejected without looking at
    // the source.
    if (count == 0) {
        counts.rejected = outside * static_cast<std::uint64_t>(end_row - first_row);
        return counts;
    }
    // The kernels write whole groups, so planes are sized to the padded count. The fixed buffers
    // suffice because only layers up to plain_max_columns wide take this route.
    const int padded = layer_row_padded(count);
    constexpr int plain_buffer = plain_column_buffer;

    // The horizontal halves of two source rows, four channel planes each, over the columns
    // [half_from, half_to) (whole groups) the rows so far have asked for, and whether each
    // source row is opaque. An opaque row's alpha plane is filled with 255 (the value its texels'
    // alpha would take) only once a row that is not opaque is drawn with it: rows between two
    // opaque source rows never read it.
    const std::size_t plane = static_cast<std::size_t>(padded);
    float halves[2][4 * plain_buffer];
    // -1 matches no source row, so both slots start empty.
    int half_row[2] = {-1, -1};
    int half_from[2] = {0, 0};
    int half_to[2] = {0, 0};
    bool half_opaque[2] = {false, false};
    bool half_alpha[2] = {false, false};
    const std::size_t src_row_bytes = static_cast<std::size_t>(src.width) * 4u;
    // Rising bilinear taps come from bilinear_layer_tap: each i1 is the pixel after its i0.
    const layer_row_horizontal_fn horizontal_kernel = d.taps_rising ? kernels.horizontal_adjacent : kernels.horizontal;
    const layer_row_horizontal_fn colours_kernel =
        d.taps_rising ? kernels.horizontal_adjacent_colours : kernels.horizontal_colours;
    // The alpha plane is the fourth, starting 3 * plane floats in: with 64 padded columns it
    // begins at float 192. The end is rounded up because the kernels read whole groups.
    const auto fill_alpha = [&](int s, int first, int end) {
        std::fill(halves[s] + 3u * plane + static_cast<std::size_t>(first),
                  halves[s] + 3u * plane + static_cast<std::size_t>(layer_row_padded(end)), 255.0f);
    };
    // The adjacent kernels' offsets of the taps in each group, made once for the block's rows.
    int groups[plain_buffer];
    // Set on first use, so a block whose rows are all passed over never builds the groups.
    bool groups_made = false;
    // Columns [first, end) of a half: first is a whole number of groups.
    const auto horizontal = [&](int s, int first, int end) {
        // Callers pass padded ends, while the taps past count are only filler, so the work stops
        // at count.
        end = std::min(end, count);
        if (first >= end) return;
        if (d.taps_rising && !groups_made) {
            kernels.adjacent_groups(tap_i0, count, groups);
            groups_made = true;
        }
        const int* first_groups = d.taps_rising ? groups + first : nullptr;
        const std::uint8_t* pixels = src.pixels + static_cast<std::size_t>(half_row[s]) * src_row_bytes;
        if (!half_opaque[s]) {
            horizontal_kernel(pixels, src.width, tap_i0 + first, tap_i1 + first, tap_f + first, end - first,
                              halves[s] + first, plane, first_groups);
            return;
        }
        colours_kernel(pixels, src.width, tap_i0 + first, tap_i1 + first, tap_f + first, end - first,
                       halves[s] + first, plane, first_groups);
        // Once the half's alpha plane is in use, columns added later must be filled as well.
        if (half_alpha[s]) fill_alpha(s, first, end);
    };
    // An opaque half's alpha plane, for a row drawn with a half that is not opaque.
    const auto need_alpha = [&](int s) {
        // Does nothing for a half with real alpha or one already filled, so it can be called for
        // each row.
        if (!half_opaque[s] || half_alpha[s]) return;
        half_alpha[s] = true;
        fill_alpha(s, half_from[s], std::min(half_to[s], count));
    };
    // The half of a source row over columns [from, to) (from a whole number of groups).
    const auto half_of = [&](int source_row, int keep_row, int from, int to) -> int {
        // Returns the slot holding the source row, computing only what is lacking. A slot holding
        // [16, 48) and asked for [0, 64) computes [0, 16) and [48, 64). A request apart from the
        // held range also fills the gap between, so the held columns stay one run.
        to = std::min(layer_row_padded(to), padded);
        for (int s = 0; s < 2; ++s) {
            if (half_row[s] != source_row) continue;
            if (from < half_from[s]) horizontal(s, from, half_from[s]);
            if (to > half_to[s]) horizontal(s, half_to[s], to);
            half_from[s] = std::min(half_from[s], from);
            half_to[s] = std::max(half_to[s], to);
            return s;
        }
        // Overwrites the slot that does not hold keep_row, the other row of the pair. Moving from
        // source rows 4 and 5 to rows 5 and 6 therefore reuses 5 and replaces 4.
        const int s = half_row[0] == keep_row ? 1 : 0;
        const std::uint8_t* pixels = src.pixels + static_cast<std::size_t>(source_row) * src_row_bytes;
        half_row[s] = source_row;
        half_from[s] = from;
        half_to[s] = to;
        // Tests the full source row and not just the asked columns, so the answer still holds when
        // the range is widened later.
        half_opaque[s] = row_opaque(pixels, src.width);
        half_alpha[s] = false;
        horizontal(s, from, to);
        // The source row after this one is asked for a few target rows later: an effect picture
        // drawn moments ago by another thread is seldom in this core's cache.
        if (source_row + 1 < src.height) {
            const std::uint8_t* next = pixels + src_row_bytes;
            for (std::size_t b = 0; b < src_row_bytes; b += 64) __builtin_prefetch(next + b);
        }
        return s;
    };

    std::uint32_t texels[plain_buffer];
    const layer_row_params params{d.opacity, d.key_on, d.key_r, d.key_g, d.key_b, d.key_tolerance};
    const layer_row_blend_fn blend = kernels.blend[d.mode];
    // Kernels start at the first column on the picture, and the clipped columns outside it are
    // counted through `outside`.
    const int x0 = l.clip_x0 + d.first_inside;
    // The columns [span_from, span_to) last worked out, for source spans from span_lo to span_hi.
    int span_lo = 0, span_hi = -1, span_from = count, span_to = 0;
    for (int y = first_row; y < end_row; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        const float ly = py - l.top;
        float v;
        if (l.loop) {
            v = std::fmod(ly / l.height, 1.0f);
            if (v < 0.0f) v += 1.0f;
        } else {
            if (!(ly >= 0.0f && ly < l.height)) {
                counts.rejected += static_cast<std::uint64_t>(columns);
                continue;
            }
            v = ly / l.height;
        }
        v = v * d.sv + d.cv;
        // Holds v to 0..1 after the crop, and a v that is not a number becomes 0, so the taps
        // start from a valid position.
        v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
        std::uint8_t* row = d.target->pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(target_width) +
                                                static_cast<std::size_t>(x0)) * 4u;
        std::uint64_t blended;
        if (bilinear) {
            const layer_tap row_tap = bilinear_layer_tap(src.height, v);
            // Columns whose four taps are all clear keep their pixels: only the whole groups
            // around the others are drawn, and a row with none is passed over.
            int from = 0;
            int to = count;
            // Each source row has a first and an inclusive last pixel that is not clear. The range
            // used is the union over the two rows being mixed, since either one can contribute.
            if (d.row_spans != nullptr) {
                const std::int32_t* s0 = d.row_spans + 2 * static_cast<std::ptrdiff_t>(row_tap.i0);
                const std::int32_t* s1 = d.row_spans + 2 * static_cast<std::ptrdiff_t>(row_tap.i1);
                const int lo = std::min(s0[0], s1[0]);
                const int hi = std::max(s0[1], s1[1]);
                // The target rows between one pair of source rows (and opaque rows, whose spans
                // are whole) ask for the same columns: the searches are done once for them.
                if (lo != span_lo || hi != span_hi) {
                    span_lo = lo;
                    span_hi = hi;
                    // A column matters if its right tap reaches lo and its left tap does not pass
                    // hi. With i0 equal to the column, i1 one more, and a span of 10 to 20, the
                    // columns are [9, 21). Both searches need the taps in rising order. The start
                    // is then lowered to a whole group, as the halves require.
                    span_from = hi < lo ? count : static_cast<int>(std::lower_bound(tap_i1, tap_i1 + count, lo) - tap_i1);
                    span_to = hi < lo ? 0 : static_cast<int>(std::upper_bound(tap_i0, tap_i0 + count, hi) - tap_i0);
                    span_from -= span_from % layer_row_group;
                }
                from = span_from;
                to = span_to;
                if (to <= from) {
                    counts.rejected += static_cast<std::uint64_t>(columns);
                    continue;
                }
            }
            // Each call names the other row as the one to keep, so fetching the second cannot
            // overwrite the first. When both taps are the same row, both calls return the same
            // slot.
            const int top = half_of(row_tap.i0, row_tap.i1, from, to);
            const int bottom = half_of(row_tap.i1, row_tap.i0, from, to);
            const bool opaque = half_opaque[top] && half_opaque[bottom];
            // One half with real alpha sends the row to the general kernel, which reads alpha from
            // both halves, so an opaque partner needs its plane filled first.
            if (!opaque) {
                need_alpha(top);
                need_alpha(bottom);
            }
            const layer_row_vertical_blend_fn vertical_blend =
                opaque ? kernels.vertical_blend_opaque[d.mode] : kernels.vertical_blend[d.mode];
            blended = vertical_blend(halves[top] + from, halves[bottom] + from, plane, row_tap.f,
                                     row + static_cast<std::size_t>(from) * 4u, to - from, params, x0 + from, y);
        } else {
            const std::uint8_t* texel_row = src.pixels + static_cast<std::size_t>(nearest_layer_index(src.height, v)) * src_row_bytes;
            // Runs over the padding too; its taps are 0, so it reads the row's first pixel and
            // stays inside the source.
            for (int i = 0; i < padded; ++i) std::memcpy(&texels[i], texel_row + static_cast<std::size_t>(tap_i0[i]) * 4u, 4);
            blended = blend(reinterpret_cast<const std::uint8_t*>(texels), row, count, params, x0, y);
        }
        counts.blended += blended;
        // Columns left out of the drawn range count as rejected as well. With 100 clip columns, 80
        // on the picture and 50 blended, this adds 20 + 30 = 50.
        counts.rejected += outside + (static_cast<std::uint64_t>(count) - blended);
    }
    return counts;
}

// Read once per layer during preparation, so a change affects layers prepared afterwards. Relaxed
// order is enough because no other data is published through it.
std::atomic<bool> plain_rows_enabled{true};


double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Fills d with what the row drawing needs and returns false when there is nothing to draw,
// counting the whole target as skipped. It resets d first, so image_layer_columns has to come
// after it.
bool prepare_image_layer_draw(image_layer_draw& d, core::pixel_data* target, const core::pixel_data& source,
                              const framebuffer_layer& layer, framebuffer_layer_render_stats* stats,
                              const core::float_data* depth, const core::pixel_data* alpha_source) {
    const bool target_sized = target != nullptr && target->width >= 1 && target->height >= 1;
    const std::uint64_t target_pixels =
        target_sized ? static_cast<std::uint64_t>(target->width) * static_cast<std::uint64_t>(target->height) : 0;
    // The negated opacity test also turns away an opacity that is not a number.
    if (!target_sized || target->pixels == nullptr || source.pixels == nullptr || source.width < 1 ||
        source.height < 1 || !(layer.opacity > 0.0f)) {
        if (stats != nullptr) stats->skipped_pixels += target_pixels;
        return false;
    }
    const parameter_list& params = layer.params;
    d = image_layer_draw{};
    d.target = target;
    d.source = source;
    d.opacity = layer.opacity;
    d.bilinear = layer.filter_mode == 1;

    // Crop rectangle in source coordinates.
    const int sw = source.width;
    const int sh = source.height;
    const int crop_x = parameter_int(params, "crop_x", 0);
    const int crop_y = parameter_int(params, "crop_y", 0);
    const int crop_width = parameter_int(params, "crop_width", 0);
    const int crop_height = parameter_int(params, "crop_height", 0);
    float crop_w_px, crop_h_px;
    // A pixel crop wins over the fractional one as soon as any of its four values is at least 1. A
    // size below 1 means the rest of the source: crop_x = 64 alone on a 256 pixel width leaves 192
    // pixels, so cu = 0.25 and su = 0.75. An offset past the edge is pulled back to the last
    // pixel.
    if (crop_x >= 1 || crop_y >= 1 || crop_width >= 1 || crop_height >= 1) {
        const int px = crop_x >= 1 ? (crop_x < sw - 1 ? crop_x : sw - 1) : 0;
        const int py = crop_y >= 1 ? (crop_y < sh - 1 ? crop_y : sh - 1) : 0;
        const int avail_w = sw - px > 1 ? sw - px : 1;
        const int avail_h = sh - py > 1 ? sh - py : 1;
        crop_w_px = static_cast<float>(crop_width >= 1 ? (crop_width < avail_w ? crop_width : avail_w) : avail_w);
        crop_h_px = static_cast<float>(crop_height >= 1 ? (crop_height < avail_h ? crop_height : avail_h) : avail_h);
        d.cu = static_cast<float>(px) / static_cast<float>(sw);
        d.cv = static_cast<float>(py) / static_cast<float>(sh);
    } else {
        const float cw = clamp_or_low(parameter_float(params, "crop_w", 1.0f), 0.001f, 1.0f);
        const float ch = clamp_or_low(parameter_float(params, "crop_h", 1.0f), 0.001f, 1.0f);
        // Fractions are rounded to whole pixels and never fall below one: 0.5 of a 5 pixel width
        // is 2.5, which becomes 3.
        crop_w_px = static_cast<float>(std::max(1, static_cast<int>(std::round(cw * static_cast<float>(sw)))));
        crop_h_px = static_cast<float>(std::max(1, static_cast<int>(std::round(ch * static_cast<float>(sh)))));
        d.cu = clamp_or_low(parameter_float(params, "crop_u", 0.0f), 0.0f, 1.0f);
        d.cv = clamp_or_low(parameter_float(params, "crop_v", 0.0f), 0.0f, 1.0f);
    }
    // Keeps the crop from running past the texture's far edge: cu = 0.75 with a crop half the
    // source wide gives su = 0.25.
    d.su = std::fmin(1.0f - d.cu, crop_w_px / static_cast<float>(sw));
    d.sv = std::fmin(1.0f - d.cv, crop_h_px / static_cast<float>(sh));

    // Key, alpha source and warp.
    d.key_on = parameter_int(params, "alpha_key_enabled", 0) != 0;
    d.key_r = clamp_int(parameter_int(params, "alpha_key_r", 0), 0, 255);
    d.key_g = clamp_int(parameter_int(params, "alpha_key_g", 0), 0, 255);
    d.key_b = clamp_int(parameter_int(params, "alpha_key_b", 0), 0, 255);
    d.key_tolerance = clamp_int(parameter_int(params, "alpha_key_tolerance", 0), 0, 255);
    d.invert_alpha_source = parameter_int(params, "alpha_source_invert", 0) != 0;
    // An unusable alpha source is left out of d, and later code tells the cases apart by its null
    // pixels.
    if (alpha_source != nullptr && alpha_source->pixels != nullptr && alpha_source->width >= 1 &&
        alpha_source->height >= 1) {
        d.alpha_source = *alpha_source;
    }
    // Degrees become radians here, after limiting the twirl to two full turns either way.
    d.twirl = clamp_or_low(parameter_float(params, "warp_twirl_degrees", 0.0f), -720.0f, 720.0f) * 0.017453292f;
    d.pinch = clamp_or_low(parameter_float(params, "warp_pinch_strength", 0.0f), -0.9f, 3.0f);
    // Tiny amounts count as no warp, which spares the costly per-pixel path and lets the layer
    // qualify as plain.
    d.warp = std::fabs(d.twirl) > 0.00001f || std::fabs(d.pinch) > 0.00001f;
    // The depth buffer is read with target coordinates, so one of another size is ignored and the
    // layer is drawn without the depth test.
    if (parameter_int(params, "occlude_by_scene", 0) != 0 && depth != nullptr && depth->width == target->width &&
        depth->height == target->height && depth->values.size() >= target_pixels) {
        d.depth = depth->values.data();
    }

    d.layout = compute_image_layer_layout(target->width, target->height, sw, sh, layer);
    // Negated because drawing goes from target pixel back to picture, the inverse of the layer's
    // own rotation.
    const float angle = -layer.rotation_degrees * 0.017453292f;
    d.cos_a = std::cos(angle);
    d.sin_a = std::sin(angle);
    d.anchor_x = layer.anchor[0];
    d.anchor_y = layer.anchor[1];
    if (!d.layout.has_area) {
        if (stats != nullptr) stats->skipped_pixels += target_pixels;
        return false;
    }

    // Splits the target into the clip rectangle and the rest. For a 100 by 100 target and a 40 by
    // 50 clip, dirty grows by 2000 and skipped by 8000; pixels rejected during drawing are added
    // to skipped later.
    const std::uint64_t area = static_cast<std::uint64_t>(d.layout.clip_x1 - d.layout.clip_x0) *
                               static_cast<std::uint64_t>(d.layout.clip_y1 - d.layout.clip_y0);
    if (stats != nullptr) {
        stats->dirty_pixels += area;
        stats->skipped_pixels += target_pixels > area ? target_pixels - area : 0;
    }
    // The plain route handles none of these features, so each one rules it out. The width limit
    // protects the fixed column buffers.
    d.plain = !d.layout.rotated && !d.warp && d.depth == nullptr && d.alpha_source.pixels == nullptr &&
              d.layout.clip_x1 - d.layout.clip_x0 <= plain_max_columns &&
              plain_rows_enabled.load(std::memory_order_relaxed);
    // The mode later indexes the kernel tables, so it goes through sanitize_blend_mode first.
    d.mode = sanitize_blend_mode(find_framebuffer_blend_method(framebuffer_blend_methods(), layer.blend_mode)->mode());
    d.kernels = &active_layer_row_kernels();
    // A relative weight per pixel, used only to decide on splitting across threads. A warped
    // bilinear layer weighs 8, so it reaches the 160000 limit at 20000 pixels.
    d.cost = d.alpha_source.pixels != nullptr ? 6 : (d.bilinear ? 2 : 1);
    if (d.warp) d.cost *= 4;
    return true;
}

// Works out, once per layer, which texels each target column reads. Entries are packed from the
// first column on the picture, so index 0 belongs to clip_x0 + first_inside. The arrays need room
// for the padded count, and d keeps pointers to them. For a layer that is not plain nothing is
// written.
void image_layer_columns(image_layer_draw& d, int* i0, int* i1, float* f) {
    if (!d.plain) return;
    const image_layer_layout& l = d.layout;
    const core::pixel_data& src = d.source;
    const int columns = l.clip_x1 - l.clip_x0;
    const bool bilinear = d.bilinear && src.width != 1 && src.height != 1;
    // Columns on the picture: one run, since lx grows with x.
    int first_inside = -1;
    int count = 0;
    for (int i = 0; i < columns; ++i) {
        const float px = static_cast<float>(l.clip_x0 + i) + 0.5f;
        const float lx = px - l.left;
        float u;
        if (l.loop) {
            u = std::fmod(lx / l.width, 1.0f);
            if (u < 0.0f) u += 1.0f;
        } else {
            if (!(lx >= 0.0f && lx < l.width)) continue;
            u = lx / l.width;
        }
        if (first_inside < 0) first_inside = i;
        u = u * d.su + d.cu;
        u = u > 0.0f ? (u < 1.0f ? u : 1.0f) : 0.0f;
        const layer_tap tap = bilinear ? bilinear_layer_tap(src.width, u) : layer_tap{nearest_layer_index(src.width, u), 0, 0.0f};
        i0[count] = tap.i0;
        i1[count] = tap.i1;
        f[count] = tap.f;
        ++count;
    }
    // Filler for the last group: index 0 exists in any source, so kernels and copies may read
    // these entries.
    for (int i = count; i < layer_row_padded(count); ++i) {
        i0[i] = 0;
        i1[i] = 0;
        f[i] = 0.0f;
    }
    // Repeating layers are ruled out because their taps jump back to the start at each wrap. For
    // the others the order is checked entry by entry before the rising kernels may be used.
    bool rising = bilinear && !l.loop;
    for (int i = 0; rising && i < count; ++i) {
        rising = i0[i] <= i1[i] && (i == 0 || (i0[i] >= i0[i - 1] && i1[i] >= i1[i - 1]));
    }
    // The rising kernels also take each i1 as the pixel after its i0 (the last pixel's own).
    for (int i = 0; rising && i < count; ++i) {
        assert((i1[i] == i0[i] + 1 || (i1[i] == i0[i] && i0[i] == src.width - 1)) &&
               "bilinear layer taps: i1 is not the pixel after i0");
    }
    d.taps_rising = rising;
    // With no column on the picture the offset becomes 0, and the count of 0 makes the row drawing
    // stop early.
    d.first_inside = first_inside < 0 ? 0 : first_inside;
    d.count = count;
    d.tap_i0 = i0;
    d.tap_i1 = i1;
    d.tap_f = f;
}

// Prepares a picture that covers the target one to one, so no layout, crop or taps are needed. A
// size mismatch returns false. The mode is stored as given and used as a table index, so it must
// already be a valid one.
bool prepare_picture_layer_draw(image_layer_draw& d, core::pixel_data* target, const core::pixel_data& picture,
                                int mode, float opacity) {
    if (!core::has_pixels(target) || !core::has_pixels(&picture) || picture.width != target->width ||
        picture.height != target->height) {
        return false;
    }
    d = image_layer_draw{};
    d.target = target;
    d.source = picture;
    d.opacity = opacity;
    d.mode = mode;
    d.kernels = &active_layer_row_kernels();
    d.cost = 1;
    d.layout.clip_x1 = target->width;
    d.layout.clip_y1 = target->height;
    d.layout.has_area = true;
    d.picture = true;
    return true;
}

// Clamps the range to the clip rows, so callers may pass any band and an empty overlap returns
// zero counts. It writes only the rows it is given, which lets disjoint bands run at the same
// time.
image_layer_counts draw_image_layer_rows(const image_layer_draw& d, int first_row, int end_row) {
    const int from = std::max(first_row, d.layout.clip_y0);
    const int to = std::min(end_row, d.layout.clip_y1);
    if (from >= to) return {};
    if (d.picture) {
        const layer_row_params params{d.opacity, false, 0, 0, 0, 0};
        const layer_row_blend_fn blend = d.kernels->blend[d.mode];
        const std::size_t row_bytes = static_cast<std::size_t>(d.target->width) * 4u;
        for (int y = from; y < to; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * row_bytes;
            blend(d.source.pixels + row, d.target->pixels + row, d.target->width, params, 0, y);
        }
        // Pictures report no pixel counts; the kernel's result is dropped.
        return {};
    }
    if (d.plain) return draw_plain_rows(d, from, to);
    // Turns the run-time mode into a template argument once per call, giving the matching
    // draw_rows to run over the range.
    return with_blend_mode(d.mode, [](auto m) -> draw_rows_fn { return &draw_rows<decltype(m)::value>; })(d, from, to);
}

void draw_image_framebuffer_layer(core::pixel_data* target, const core::pixel_data& source,
                                  const framebuffer_layer& layer, framebuffer_layer_render_stats* stats,
                                  const core::float_data* depth, const core::pixel_data* alpha_source) {
    const auto start = std::chrono::steady_clock::now();
    image_layer_draw d;
    if (!prepare_image_layer_draw(d, target, source, layer, stats, depth, alpha_source)) return;
    // These arrays are referenced by d and read by the worker threads, so they stay in this frame
    // until the last row is drawn.
    int tap_i0[plain_column_buffer];
    int tap_i1[plain_column_buffer];
    float tap_f[plain_column_buffer];
    image_layer_columns(d, tap_i0, tap_i1, tap_f);

    const int y0 = d.layout.clip_y0;
    const int rows = d.layout.clip_y1 - y0;
    const std::uint64_t area = static_cast<std::uint64_t>(d.layout.clip_x1 - d.layout.clip_x0) * static_cast<std::uint64_t>(rows);
    const int threads = row_split_threads(rows);
    image_layer_counts total;
    // Small jobs stay on the calling thread. A bilinear area of 400 by 200 weighs 80000 * 2 =
    // 160000 and is just large enough to split.
    if (area * d.cost < 160000 || threads < 2) {
        total = draw_image_layer_rows(d, y0, y0 + rows);
    } else {
        // One counter record per band, summed in band order afterwards.
        image_layer_counts bands[8];
        core::parallel_for_stats pool_stats;
        struct band_job {
            const image_layer_draw* d;
            image_layer_counts* bands;
            int y0;
            int threads;
            int rows;
        } job{&d, bands, y0, threads, rows};
        const band_job* j = &job;
        run_row_slices(
            threads, threads,
            [j](int first, int end) {
                for (int a = first; a < end; ++a) {
                    // A band ends where the next begins, by the same formula, so no row is missed
                    // or drawn twice: 10 rows on 3 threads split at 0, 3, 6 and 10. The 64-bit
                    // product avoids overflow.
                    const int from = j->y0 + static_cast<int>(static_cast<std::int64_t>(a) * j->rows / j->threads);
                    const int to = j->y0 + static_cast<int>(static_cast<std::int64_t>(a + 1) * j->rows / j->threads);
                    j->bands[a] = draw_image_layer_rows(*j->d, from, to);
                }
            },
            &pool_stats);
        for (int a = 0; a < threads; ++a) {
            total.blended += bands[a].blended;
            total.rejected += bands[a].rejected;
        }
        if (stats != nullptr) stats->add_parallel_loop(pool_stats);
    }
    // The rejected pixels join those skipped outside the clip rectangle, so blended and skipped
    // together cover the target. The time includes preparation and column setup.
    if (stats != nullptr) {
        stats->blended_pixels += total.blended;
        stats->skipped_pixels += total.rejected;
        stats->image_blend_ms += ms_since(start);
    }
}

// Turning this off sends layers through the general per-pixel loop, which gives the same pixel
// values.
void set_plain_layer_rows_enabled(bool enabled) { plain_rows_enabled.store(enabled, std::memory_order_relaxed); }

}  // namespace velmar::gamedev::engine::playback

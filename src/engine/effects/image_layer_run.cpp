#include "engine/effects/image_layer_run.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

#include "core/worker_pool.h"
#include "engine/effects/image_layer_draw.h"
#include "engine/effects/row_slices.h"

namespace velmar::gamedev::engine::playback {

namespace {

// A block's rows: at most 64 full-HD rows (480 KiB) stay in a core's cache through every layer,
// and every thread gets the same whole number of blocks (720 rows in 11 blocks of 64 kept three
// threads busy while five waited), so a thread that is held up leaves its share to the others.
// Each block works out the horizontal halves of its first source rows anew.
constexpr int block_rows = 64;
constexpr int max_blocks = 64;

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

namespace {

// Eight pixels' alpha bytes tested a step, as two pixels a 64-bit word: a new effect picture is
// scanned whole, and a clear one (a layer that drew nothing) row after row to its end.
constexpr int span_step = 8;

std::uint64_t alpha_bytes_mask() {
    const std::uint8_t pixel_pair[8] = {0, 0, 0, 0xFF, 0, 0, 0, 0xFF};
    std::uint64_t mask = 0;
    std::memcpy(&mask, pixel_pair, sizeof mask);
    return mask;
}

// Any of the eight pixels from `pixels` has an alpha above 0.
bool any_alpha(const std::uint8_t* pixels, std::uint64_t mask) {
    std::uint64_t words[4];
    std::memcpy(words, pixels, sizeof words);
    return ((words[0] | words[1] | words[2] | words[3]) & mask) != 0;
}

}  // namespace

void note_row_spans(const core::pixel_data& picture, int first_row, int end_row, std::int32_t* spans) {
    const int w = picture.width;
    const std::uint64_t mask = alpha_bytes_mask();
    for (int y = first_row; y < end_row; ++y) {
        const std::uint8_t* row = picture.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4u;
        const std::uint8_t* alpha = row + 3u;
        int first = 0;
        while (first + span_step <= w && !any_alpha(row + static_cast<std::size_t>(first) * 4u, mask)) first += span_step;
        while (first < w && alpha[static_cast<std::size_t>(first) * 4u] == 0) ++first;
        int last = w - 1;
        while (last - span_step >= first && !any_alpha(row + static_cast<std::size_t>(last - span_step + 1) * 4u, mask)) {
            last -= span_step;
        }
        while (last > first && alpha[static_cast<std::size_t>(last) * 4u] == 0) --last;
        spans[2 * y] = first;
        spans[2 * y + 1] = first < w ? last : -1;
    }
}

namespace {

std::uint32_t bits_of(float v) {
    std::uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}  // namespace

// Everything image_layer_columns reads of a draw.
image_layer_run::column_tables image_layer_run::column_tables_of(const image_layer_draw& d) {
    const image_layer_layout& l = d.layout;
    column_tables t{};
    t.key[0] = static_cast<std::uint32_t>(l.clip_x0);
    t.key[1] = static_cast<std::uint32_t>(l.clip_x1);
    t.key[2] = bits_of(l.left);
    t.key[3] = bits_of(l.width);
    t.key[4] = l.loop ? 1u : 0u;
    t.key[5] = bits_of(d.su);
    t.key[6] = bits_of(d.cu);
    t.key[7] = static_cast<std::uint32_t>(d.source.width);
    t.key[8] = (d.bilinear ? 1u : 0u) | (d.source.height == 1 ? 2u : 0u);
    return t;
}

image_layer_run::image_layer_run() = default;
image_layer_run::~image_layer_run() = default;

core::pixel_data* image_layer_run::target() const { return draws_.empty() ? nullptr : draws_.front().target; }

void image_layer_run::add(core::pixel_data* target, const core::pixel_data& source, const framebuffer_layer& layer,
                          const core::float_data* depth, const core::pixel_data* alpha_source,
                          std::shared_ptr<const core::pixel_data> keep,
                          std::shared_ptr<const core::pixel_data> keep_alpha, const std::int32_t* row_spans) {
    const auto start = std::chrono::steady_clock::now();
    image_layer_draw d;
    if (prepare_image_layer_draw(d, target, source, layer, &stats_, depth, alpha_source)) {
        // The column tables live in the run's arrays, which may still grow: the draw finds its
        // block by its place in the run.
        if (d.plain) {
            const std::size_t at = draws_.size() * static_cast<std::size_t>(plain_column_buffer);
            const std::size_t end = at + static_cast<std::size_t>(plain_column_buffer);
            if (taps_i0_.size() < end) {
                taps_i0_.resize(end);
                taps_i1_.resize(end);
                taps_f_.resize(end);
                made_from_.resize(draws_.size() + 1);
            }
            const column_tables wanted = column_tables_of(d);
            column_tables& kept = made_from_[draws_.size()];
            if (kept.made && std::memcmp(kept.key, wanted.key, sizeof kept.key) == 0) {
                d.first_inside = kept.first_inside;
                d.count = kept.count;
                d.taps_rising = kept.taps_rising;
            } else {
                image_layer_columns(d, taps_i0_.data() + at, taps_i1_.data() + at, taps_f_.data() + at);
                kept = wanted;
                kept.first_inside = d.first_inside;
                kept.count = d.count;
                kept.taps_rising = d.taps_rising;
                kept.made = true;
            }
            if (d.taps_rising) d.row_spans = row_spans;
        }
        draws_.push_back(d);
        if (keep) keep_.push_back(std::move(keep));
        if (keep_alpha) keep_.push_back(std::move(keep_alpha));
    }
    prepare_ms_ += ms_since(start);
}

void image_layer_run::add_picture(core::pixel_data* target, const core::pixel_data& picture, int mode, float opacity) {
    image_layer_draw d;
    if (prepare_picture_layer_draw(d, target, picture, mode, opacity)) draws_.push_back(d);
}

framebuffer_layer_render_stats image_layer_run::draw() {
    framebuffer_layer_render_stats out = stats_;
    stats_ = {};
    const auto start = std::chrono::steady_clock::now();
    int first = INT_MAX;
    int end = 0;
    std::uint64_t weight = 0;
    for (std::size_t i = 0; i < draws_.size(); ++i) {
        image_layer_draw& d = draws_[i];
        if (d.plain) {
            const std::size_t at = i * static_cast<std::size_t>(plain_column_buffer);
            d.tap_i0 = taps_i0_.data() + at;
            d.tap_i1 = taps_i1_.data() + at;
            d.tap_f = taps_f_.data() + at;
        }
        first = std::min(first, d.layout.clip_y0);
        end = std::max(end, d.layout.clip_y1);
        weight += static_cast<std::uint64_t>(d.layout.clip_x1 - d.layout.clip_x0) *
                  static_cast<std::uint64_t>(d.layout.clip_y1 - d.layout.clip_y0) * d.cost;
    }
    image_layer_counts total;
    if (!draws_.empty()) {
        const int rows = end - first;
        const int threads = row_split_threads(rows);
        if (weight < 160000 || threads < 2) {
            // One thread goes block by block too: a layer drawn over the whole frame before the
            // next would find the frame's rows gone from the cache each time.
            for (int from = first; from < end; from += block_rows) {
                const int to = std::min(from + block_rows, end);
                for (const image_layer_draw& d : draws_) {
                    const image_layer_counts c = draw_image_layer_rows(d, from, to);
                    total.blended += c.blended;
                    total.rejected += c.rejected;
                }
            }
        } else {
            const int per_thread = (rows + block_rows * threads - 1) / (block_rows * threads);
            const int blocks = std::clamp(threads * per_thread, threads, max_blocks);
            image_layer_counts counts[max_blocks];
            struct block_job {
                const std::vector<image_layer_draw>* draws;
                image_layer_counts* counts;
                int first;
                int rows;
                int blocks;
            } job{&draws_, counts, first, rows, blocks};
            const block_job* j = &job;
            core::parallel_for_stats pool_stats;
            core::worker_pool& pool = core::worker_pool::instance();
            pool.ensure_threads(threads - 1);
            pool.parallel_for(
                blocks,
                [j](int b) {
                    const int from = j->first + static_cast<int>(static_cast<std::int64_t>(b) * j->rows / j->blocks);
                    const int to = j->first + static_cast<int>(static_cast<std::int64_t>(b + 1) * j->rows / j->blocks);
                    image_layer_counts& c = j->counts[b];
                    for (const image_layer_draw& d : *j->draws) {
                        const image_layer_counts r = draw_image_layer_rows(d, from, to);
                        c.blended += r.blended;
                        c.rejected += r.rejected;
                    }
                },
                &pool_stats);
            for (int b = 0; b < blocks; ++b) {
                total.blended += counts[b].blended;
                total.rejected += counts[b].rejected;
            }
            out.add_parallel_loop(pool_stats);
        }
    }
    out.blended_pixels += total.blended;
    out.skipped_pixels += total.rejected;
    out.image_blend_ms += prepare_ms_ + (draws_.empty() ? 0.0 : ms_since(start));
    prepare_ms_ = 0.0;
    draws_.clear();
    keep_.clear();
    return out;
}

}  // namespace velmar::gamedev::engine::playback

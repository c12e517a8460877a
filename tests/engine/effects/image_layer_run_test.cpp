#include "engine/effects/image_layer_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "effects_test_util.h"
#include "engine/effects/image_framebuffer_layer.h"

namespace velmar::gamedev::engine::playback {
namespace {

struct run_layer {
    std::shared_ptr<core::pixel_data> source;
    framebuffer_layer layer;
};

std::shared_ptr<core::pixel_data> shared_pattern(int w, int h, int seed) {
    auto image = std::make_shared<core::owned_pixels>(w, h);
    test::fill_pattern(**image, seed);
    for (int i = 0; i < w * h; i += 5) (*image)->pixels[i * 4 + 3] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : 90);
    return std::shared_ptr<core::pixel_data>(image, image->get());
}

// A stack like a busy scene's: small pictures stretched over the frame in several modes, one
// placed and partly off the frame, one rotated (the one-pixel loop), one keyed, one repeated.
std::vector<run_layer> busy_stack() {
    std::vector<run_layer> out;
    const int modes[] = {0, 3, 9, 13, 4, 24, 1, 16};
    for (int i = 0; i < 8; ++i) {
        run_layer l;
        l.source = shared_pattern(13 + i * 3, 9 + i, 40 + i);
        l.layer.blend_mode = modes[i];
        l.layer.filter_mode = i % 3 == 0 ? 0 : 1;
        l.layer.opacity = 0.35f + 0.08f * static_cast<float>(i);
        set_parameter(l.layer.params, "fit", std::string("stretch"));
        out.push_back(l);
    }
    out[2].layer.position[0] = 0.3f;
    out[2].layer.position[1] = -0.25f;
    out[2].layer.scale[0] = 0.6f;
    set_parameter(out[2].layer.params, "fit", std::string("original"));
    out[4].layer.rotation_degrees = 21.0f;
    test::set_colour_key(out[5].layer, test::pixel(*out[5].source, 1, 1), 60);
    set_parameter(out[6].layer.params, "fit", std::string("tile"));
    set_parameter(out[6].layer.params, "loop_transform", 1);
    return out;
}

TEST(ImageLayerRun, DrawsTheBytesAndCountsOfLayersDrawnOneByOne) {
    // Large enough for blocks on the pool, small enough for the calling thread alone, and a
    // height that splits unevenly into blocks.
    struct size_case {
        int w, h;
    };
    const std::vector<run_layer> stack = busy_stack();
    for (const size_case c : {size_case{640, 360}, {97, 41}, {300, 1003}}) {
        framebuffer_layer_render_stats one_by_one;
        const auto want = test::bytes_for_thread_counts(c.w, c.h, [&](core::pixel_data& target) {
            test::fill_pattern(target, 7);
            one_by_one = framebuffer_layer_render_stats{};
            for (const run_layer& l : stack) {
                draw_image_framebuffer_layer(&target, *l.source, l.layer, &one_by_one, nullptr, nullptr);
            }
        });
        image_layer_run run;
        framebuffer_layer_render_stats together;
        const auto got = test::bytes_for_thread_counts(c.w, c.h, [&](core::pixel_data& target) {
            test::fill_pattern(target, 7);
            // Each layer's source is held by the run alone until it is drawn.
            std::vector<run_layer> copies = busy_stack();
            for (run_layer& l : copies) {
                const core::pixel_data& source = *l.source;
                run.add(&target, source, l.layer, nullptr, nullptr, std::move(l.source), nullptr);
            }
            copies.clear();
            EXPECT_EQ(run.target(), &target);
            together = run.draw();
            EXPECT_EQ(run.target(), nullptr);
        });
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], want[0]) << c.w << "x" << c.h << " run " << i;
        }
        EXPECT_EQ(want[0], want[1]);
        EXPECT_EQ(together.blended_pixels, one_by_one.blended_pixels) << c.w << "x" << c.h;
        EXPECT_EQ(together.skipped_pixels, one_by_one.skipped_pixels) << c.w << "x" << c.h;
        EXPECT_EQ(together.dirty_pixels, one_by_one.dirty_pixels) << c.w << "x" << c.h;
        EXPECT_GT(together.blended_pixels, 0u);
    }
}

// One run kept from frame to frame (as the host keeps it) while a layer changes what its column
// tables are made of, one thing at a time: every frame draws the bytes of the layer drawn alone.
TEST(ImageLayerRun, AKeptRunFollowsALayerThatMovesOrChangesItsPicture) {
    struct step {
        const char* name;
        const char* fit;
        int source_width;
        float x, scale;
        int filter;
        int crop_x = 0, crop_width = 0;
    };
    // Each step differs from the one before in one thing the tables are made of.
    const step steps[] = {
        {"first frame", "stretch", 37, 0.0f, 1.0f, 1},       {"drawn again unchanged", "stretch", 37, 0.0f, 1.0f, 1},
        {"a wider picture", "stretch", 41, 0.0f, 1.0f, 1},   {"nearest texels", "stretch", 41, 0.0f, 1.0f, 0},
        {"cropped", "stretch", 41, 0.0f, 1.0f, 0, 5, 0},   {"cropped narrower", "stretch", 41, 0.0f, 1.0f, 0, 5, 20},
        {"cropped further in", "stretch", 41, 0.0f, 1.0f, 0, 8, 20},
        {"repeated", "tile", 41, 0.0f, 1.0f, 0},             {"repeated, moved", "tile", 41, 0.013f, 1.0f, 0},
        {"repeated, scaled", "tile", 41, 0.013f, 0.7f, 0},   {"placed", "original", 37, 0.21f, 0.7f, 1},
        {"placed, moved", "original", 37, 0.0f, 0.7f, 1},
    };
    image_layer_run run;
    for (const step& s : steps) {
        run_layer l;
        l.source = shared_pattern(s.source_width, 23, 5);
        l.layer.blend_mode = 9;
        l.layer.filter_mode = s.filter;
        l.layer.opacity = 0.8f;
        l.layer.position[0] = s.x;
        l.layer.scale[0] = s.scale;
        set_parameter(l.layer.params, "fit", std::string(s.fit));
        if (std::string(s.fit) == "tile") set_parameter(l.layer.params, "loop_transform", 1);
        if (s.crop_x > 0) set_parameter(l.layer.params, "crop_x", s.crop_x);
        if (s.crop_width > 0) set_parameter(l.layer.params, "crop_width", s.crop_width);
        const auto want = test::bytes_for_thread_counts(200, 64, [&](core::pixel_data& target) {
            test::fill_pattern(target, 3);
            draw_image_framebuffer_layer(&target, *l.source, l.layer, nullptr, nullptr, nullptr);
        });
        const auto got = test::bytes_for_thread_counts(200, 64, [&](core::pixel_data& target) {
            test::fill_pattern(target, 3);
            run.add(&target, *l.source, l.layer, nullptr, nullptr, l.source, nullptr);
            run.draw();
        });
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[0]) << s.name << " run " << i;
    }
}

// A sparse picture: clear rows, rows clear at either end, rows with a few lone pixels, full rows.
std::shared_ptr<core::pixel_data> sparse_pattern(int w, int h, int seed) {
    auto image = std::make_shared<core::owned_pixels>(w, h);
    test::fill_pattern(**image, seed);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t& a = test::pixel(**image, x, y)[3];
            const int kind = (y + seed) % 5;
            if (kind == 1 || (kind == 2 && (x < w / 3 || x > w - 4)) || (kind == 3 && (x * 7 + y) % 11 != 0)) a = 0;
            if (kind == 4 && x == w - 1) a = 255;
        }
    }
    return std::shared_ptr<core::pixel_data>(image, image->get());
}

// Drawn with their pictures' row spans, layers pass over clear rows and row ends and leave the
// same bytes and counts as drawn without them: stretched up, shrunk, placed partly off the frame,
// repeated (whose taps wrap, so the spans go unused), in several modes.
TEST(ImageLayerRun, RowSpansLeaveTheBytesAndCountsOfTheWholeRows) {
    std::vector<run_layer> stack;
    const int modes[] = {0, 3, 9, 13, 4, 1};
    const int sizes[][2] = {{40, 23}, {300, 200}, {17, 9}, {64, 40}, {33, 21}, {25, 60}};
    for (int i = 0; i < 6; ++i) {
        run_layer l;
        l.source = sparse_pattern(sizes[i][0], sizes[i][1], 11 + i);
        l.layer.blend_mode = modes[i];
        l.layer.filter_mode = 1;
        l.layer.opacity = 0.5f + 0.1f * static_cast<float>(i);
        set_parameter(l.layer.params, "fit", std::string("stretch"));
        stack.push_back(l);
    }
    stack[2].layer.position[0] = -0.2f;
    stack[2].layer.position[1] = 0.3f;
    set_parameter(stack[2].layer.params, "fit", std::string("original"));
    set_parameter(stack[3].layer.params, "fit", std::string("tile"));
    set_parameter(stack[3].layer.params, "loop_transform", 1);
    std::vector<std::vector<std::int32_t>> spans;
    for (const run_layer& l : stack) {
        spans.emplace_back(2u * static_cast<std::size_t>(l.source->height));
        note_row_spans(*l.source, 0, l.source->height, spans.back().data());
    }
    for (const auto& [w, h] : {std::pair{97, 41}, std::pair{640, 360}}) {
        framebuffer_layer_render_stats plain_stats;
        framebuffer_layer_render_stats span_stats;
        const auto draw = [&](bool with_spans, framebuffer_layer_render_stats& stats) {
            return test::bytes_for_thread_counts(w, h, [&](core::pixel_data& target) {
                test::fill_pattern(target, 3);
                image_layer_run run;
                for (std::size_t i = 0; i < stack.size(); ++i) {
                    run.add(&target, *stack[i].source, stack[i].layer, nullptr, nullptr, nullptr, nullptr,
                            with_spans ? spans[i].data() : nullptr);
                }
                stats = run.draw();
            });
        };
        const auto plain = draw(false, plain_stats);
        const auto spanned = draw(true, span_stats);
        for (std::size_t i = 0; i < spanned.size(); ++i) EXPECT_EQ(spanned[i], plain[0]) << w << "x" << h << " " << i;
        EXPECT_EQ(span_stats.blended_pixels, plain_stats.blended_pixels) << w << "x" << h;
        EXPECT_EQ(span_stats.skipped_pixels, plain_stats.skipped_pixels) << w << "x" << h;
    }
    // Spans as noted: first and last pixel that is not clear, a clear row as width and -1.
    const std::shared_ptr<core::pixel_data> row = sparse_pattern(8, 5, 0);
    std::vector<std::int32_t> noted(10);
    note_row_spans(*row, 0, 5, noted.data());
    EXPECT_EQ(noted[2], 8);  // row 1 clear
    EXPECT_EQ(noted[3], -1);
    EXPECT_EQ(noted[4], 2);  // row 2: columns 2 to 4
    EXPECT_EQ(noted[5], 4);
    EXPECT_EQ(noted[0], 0);  // row 0 full
    EXPECT_EQ(noted[1], 7);
}

// Spans are found eight pixels a step, then pixel by pixel: every width up to a few steps, with the
// pixels that are not clear at every pair of columns (or none), on rows whose clear pixels carry
// colour bytes, must give the first and last of them.
TEST(ImageLayerRun, RowSpansAtEveryColumnOfShortRows) {
    for (int w = 1; w <= 35; ++w) {
        for (int a = -1; a < w; ++a) {
            for (int b = a; b < w; ++b) {
                core::owned_pixels row(w, 1);
                for (int x = 0; x < w; ++x) {
                    std::uint8_t* p = row->pixels + static_cast<std::size_t>(x) * 4u;
                    p[0] = 255;
                    p[1] = static_cast<std::uint8_t>(x);
                    p[2] = 7;
                    p[3] = x == a || x == b ? static_cast<std::uint8_t>(1 + x % 255) : 0;
                }
                std::int32_t spans[2] = {-5, -5};
                note_row_spans(*row, 0, 1, spans);
                const std::int32_t first = a < 0 ? (b < 0 ? w : b) : a;
                const std::int32_t last = b < 0 ? -1 : b;
                ASSERT_EQ(spans[0], first) << w << " wide, columns " << a << " and " << b;
                ASSERT_EQ(spans[1], last) << w << " wide, columns " << a << " and " << b;
            }
        }
    }
}

TEST(ImageLayerRun, AnEmptyRunAndLayersWithNothingToDrawChangeNothing) {
    core::owned_pixels target(20, 10);
    test::fill_pattern(*target, 3);
    const std::vector<std::uint8_t> before = test::bytes_of(*target);
    image_layer_run run;
    EXPECT_EQ(run.draw().blended_pixels, 0u);
    framebuffer_layer clear_layer;
    clear_layer.opacity = 0.0f;
    const auto source = shared_pattern(4, 4, 1);
    run.add(target.get(), *source, clear_layer, nullptr, nullptr, source, nullptr);
    EXPECT_EQ(run.target(), nullptr);  // nothing waits
    const framebuffer_layer_render_stats s = run.draw();
    EXPECT_EQ(s.skipped_pixels, 200u);
    EXPECT_EQ(test::bytes_of(*target), before);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback

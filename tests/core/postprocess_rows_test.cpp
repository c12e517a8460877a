#include "core/postprocess_rows.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <limits>
#include <vector>

#include "core/channel_byte.h"
#include "core/gaussian_kernel.h"
#include "core/image_scaling.h"
#include "core/owned_pixels.h"
#include "core/row_blend.h"

namespace velmar::gamedev::core {
namespace {

std::vector<blend_path> wider_paths() {
    std::vector<blend_path> paths;
    for (blend_path p : {blend_path::avx2, blend_path::avx512})
        if (blend_path_supported(p)) paths.push_back(p);
    return paths;
}

// Noise with dark patches (a bloom mask is mostly zeros) and a few saturated pixels; the alpha
// channel runs through its whole range.
void fill_noise(pixel_data& image, std::uint32_t seed) {
    std::uint32_t state = seed;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* p = image.pixels + (static_cast<std::size_t>(y) * image.width + x) * 4u;
            const bool dark = ((x / 7) + (y / 3)) % 3 == 0;
            for (int c = 0; c < 4; ++c) {
                state = state * 1664525u + 1013904223u;
                p[c] = dark ? 0 : static_cast<std::uint8_t>(state >> 24);
            }
            if ((x * 31 + y * 17) % 23 == 0) p[0] = p[1] = p[2] = 255;
        }
    }
}

std::vector<std::uint8_t> bytes_of(const pixel_data& image) {
    return {image.pixels, image.pixels + static_cast<std::size_t>(image.width) * image.height * 4u};
}

// Runs `pass` over a fresh copy of `input` on `path`, its rows split in three bands.
std::vector<std::uint8_t> run_on(blend_path path, const pixel_data& input,
                                 const std::function<void(pixel_data&, int, int)>& pass) {
    EXPECT_TRUE(force_blend_path(path));
    owned_pixels image(input.width, input.height);
    std::copy_n(input.pixels, static_cast<std::size_t>(input.width) * input.height * 4u, image->pixels);
    for (int part = 0; part < 3; ++part) pass(*image, input.height * part / 3, input.height * (part + 1) / 3);
    return bytes_of(*image);
}

// The blur on every path, in three bands and in one call over the whole image (longer runs of
// rows), against the 5x5 sum over the neighbours inside the image (rows, then columns, from zero).
void expect_blur_gives_full_sum(const pixel_data& input, const std::string& name) {
    fill_gaussian_kernel_5x5();
    const float* kernel = gaussian_kernel_5x5;
    const int w = input.width;
    const int h = input.height;
    std::vector<std::uint8_t> want(static_cast<std::size_t>(w) * h * 4u);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    if (y + dy < 0 || y + dy >= h || x + dx < 0 || x + dx >= w) continue;
                    const std::uint8_t* p = input.pixels + (static_cast<std::size_t>(y + dy) * w + x + dx) * 4u;
                    const float k = kernel[(dx + 2) * 5 + (dy + 2)];
                    for (int ch = 0; ch < 4; ++ch) sum[ch] += k * static_cast<float>(p[ch]);
                }
            }
            for (int ch = 0; ch < 4; ++ch) want[(static_cast<std::size_t>(y) * w + x) * 4u + ch] = channel_byte(sum[ch]);
        }
    }
    const blend_path before = active_blend_path();
    const pixel_data* source = &input;
    for (const blend_path path : {blend_path::sse2, blend_path::avx2, blend_path::avx512}) {
        if (!blend_path_supported(path)) continue;
        for (const bool whole : {false, true}) {
            EXPECT_EQ(run_on(path, input, [source, whole, h](pixel_data& image, int first, int end) {
                          if (!whole) gaussian_blur_rows(*source, image, first, end);
                          if (whole && first == 0) gaussian_blur_rows(*source, image, 0, h);
                      }),
                      want)
                << name << (whole ? " in one call" : " in bands") << " on path " << static_cast<int>(path);
        }
    }
    force_blend_path(before);
}

// bloom_add_rows on every path against the one-pixel rule.
void expect_bloom_add_gives_the_rule(const pixel_data& frame, const pixel_data& blurred, float strength,
                                     const std::string& name) {
    std::vector<std::uint8_t> want = bytes_of(frame);
    for (std::size_t i = 0; i < want.size(); i += 4) {
        const std::uint8_t* b = blurred.pixels + i;
        for (int c = 0; c < 3; ++c) {
            want[i + c] = channel_byte(std::min(static_cast<float>(want[i + c]) + static_cast<float>(b[c]) * strength, 255.0f));
        }
        want[i + 3] = channel_byte(std::min(std::max(static_cast<float>(want[i + 3]), static_cast<float>(b[3]) * strength), 255.0f));
    }
    const blend_path before = active_blend_path();
    const pixel_data* b = &blurred;
    for (const blend_path path : {blend_path::sse2, blend_path::avx2, blend_path::avx512}) {
        if (!blend_path_supported(path)) continue;
        EXPECT_EQ(run_on(path, frame, [b, strength](pixel_data& image, int first, int end) {
                      bloom_add_rows(image, *b, strength, first, end);
                  }),
                  want)
            << name << " strength " << strength << " on path " << static_cast<int>(path);
    }
    force_blend_path(before);
}

TEST(PostprocessRows, EveryPassGivesTheBaselineBytesOnTheWiderPaths) {
    // Widths around the vector groups (4, 16) and the blur's tiles (64 pixels), with tails.
    struct size_case {
        int w, h;
    };
    const blend_path before = active_blend_path();
    for (const size_case c : {size_case{1, 1}, {4, 3}, {5, 5}, {7, 6}, {21, 9}, {37, 7}, {70, 8}, {133, 11}, {200, 5}}) {
        owned_pixels input(c.w, c.h);
        owned_pixels other(c.w, c.h);
        fill_noise(*input, static_cast<std::uint32_t>(c.w * 131 + c.h));
        fill_noise(*other, static_cast<std::uint32_t>(c.w * 7 + c.h * 3 + 1));
        const pixel_data* second = other.get();
        struct pass_case {
            const char* name;
            std::function<void(pixel_data&, int, int)> pass;
        };
        const pass_case passes[] = {
            {"blur",
             [second](pixel_data& image, int first, int end) { gaussian_blur_rows(*second, image, first, end); }},
            {"threshold 0",
             [second](pixel_data& image, int first, int end) { bloom_threshold_rows(*second, image, 0, first, end); }},
            {"threshold 110",
             [second](pixel_data& image, int first, int end) { bloom_threshold_rows(*second, image, 110, first, end); }},
            {"add 0.4", [second](pixel_data& image, int first, int end) { bloom_add_rows(image, *second, 0.4f, first, end); }},
            {"add 1.5", [second](pixel_data& image, int first, int end) { bloom_add_rows(image, *second, 1.5f, first, end); }},
            {"fade to black",
             [](pixel_data& image, int first, int end) {
                 const float add[3] = {0.0f, 0.0f, 0.0f};
                 fade_rows(image, 0.3f, add, first, end);
             }},
            {"fade to a colour",
             [](pixel_data& image, int first, int end) {
                 const float add[3] = {0.62f * 255.0f, 0.62f * 20.0f, 0.62f * 140.0f};
                 fade_rows(image, 1.0f - 0.62f, add, first, end);
             }},
            {"fade from another image",
             [second](pixel_data& image, int first, int end) {
                 const float add[3] = {0.62f * 255.0f, 0.62f * 20.0f, 0.62f * 140.0f};
                 fade_rows_into(*second, image, 1.0f - 0.62f, add, first, end);
             }},
            {"group blend",
             [second](pixel_data& image, int first, int end) { blend_scaled_rows(second, &image, 1.0f, first, end); }},
            {"group blend at 0.7",
             [second](pixel_data& image, int first, int end) { blend_scaled_rows(second, &image, 0.7f, first, end); }},
        };
        for (const pass_case& p : passes) {
            const std::vector<std::uint8_t> want = run_on(blend_path::sse2, *input, p.pass);
            for (const blend_path path : wider_paths()) {
                EXPECT_EQ(run_on(path, *input, p.pass), want)
                    << p.name << " at " << c.w << "x" << c.h << " on path " << static_cast<int>(path);
            }
        }
    }
    force_blend_path(before);
}

TEST(PostprocessRows, ThresholdTellsWhetherEverySourcePixelIsOpaque) {
    // One alpha below 255 put in turn at every column of the last of three opaque rows: the
    // vector bodies, their four-pixel tails and the last pixels each have to see it. The bytes
    // written stay those of the baseline path.
    const blend_path before = active_blend_path();
    for (const int w : {1, 3, 4, 7, 8, 9, 17, 23, 37, 70}) {
        for (const std::uint8_t alpha : {std::uint8_t{254}, std::uint8_t{0}, std::uint8_t{127}}) {
            for (int x = -1; x < w; ++x) {
                owned_pixels input(w, 3);
                fill_noise(*input, static_cast<std::uint32_t>(w * 5 + x + 9));
                for (std::size_t i = 3; i < static_cast<std::size_t>(w) * 3u * 4u; i += 4) input->pixels[i] = 255;
                if (x >= 0) input->pixels[(2u * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4u + 3u] = alpha;
                const std::vector<std::uint8_t> want = run_on(blend_path::sse2, *input, [&](pixel_data& image, int first, int end) {
                    bloom_threshold_rows(*input, image, 100, first, end);
                });
                for (const blend_path path : {blend_path::sse2, blend_path::avx2, blend_path::avx512}) {
                    if (!force_blend_path(path)) continue;
                    owned_pixels bright(w, 3);
                    EXPECT_EQ(bloom_threshold_rows(*input, *bright, 100, 0, 3), x < 0)
                        << "width " << w << ", alpha " << int{alpha} << " at column " << x << " on path "
                        << static_cast<int>(path);
                    EXPECT_EQ(bloom_threshold_rows(*input, *bright, 100, 0, 2), true) << "width " << w;
                    EXPECT_EQ(bytes_of(*bright), want) << "width " << w << " on path " << static_cast<int>(path);
                }
            }
        }
    }
    force_blend_path(before);
}

TEST(PostprocessRows, FadeGivesTheOnePixelRule) {
    const blend_path before = active_blend_path();
    owned_pixels input(256, 1);
    for (int v = 0; v < 256; ++v) {
        std::uint8_t* p = input->pixels + v * 4;
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(255 - v);
        p[2] = static_cast<std::uint8_t>(v * 7);
        p[3] = static_cast<std::uint8_t>(v / 2);
    }
    const float keep = 0.55f;
    const float add[3] = {0.45f * 255.0f, 0.0f, 0.45f * 90.0f};
    std::vector<std::uint8_t> want = bytes_of(*input);
    for (std::size_t i = 0; i < want.size(); i += 4) {
        for (int c = 0; c < 3; ++c) want[i + c] = channel_byte(keep * static_cast<float>(want[i + c]) + add[c]);
        want[i + 3] = 255;
    }
    // In place, and from the image into another whose bytes it replaces (a blur's last pass puts
    // its rows back faded).
    owned_pixels other(256, 1);
    for (int i = 0; i < 256 * 4; ++i) other->pixels[i] = static_cast<std::uint8_t>(i * 13 + 5);
    const pixel_data* source = input.get();
    for (const blend_path path : {blend_path::sse2, blend_path::avx2, blend_path::avx512}) {
        if (!blend_path_supported(path)) continue;
        EXPECT_EQ(run_on(path, *input, [&](pixel_data& image, int first, int end) {
                      fade_rows(image, keep, add, first, end);
                  }),
                  want)
            << "path " << static_cast<int>(path);
        EXPECT_EQ(run_on(path, *other, [&](pixel_data& image, int first, int end) {
                      fade_rows_into(*source, image, keep, add, first, end);
                  }),
                  want)
            << "into another image on path " << static_cast<int>(path);
    }
    force_blend_path(before);
}

TEST(PostprocessRows, BloomAddOverZeroBlurKeepsOnlyWhatTheFullSumKeeps) {
    // A blurred group of zeros may leave its frame pixels alone only where the add would: at a
    // finite strength. Row r of the blur is zero but for byte r of its first group of sixteen
    // pixels and byte 63 - r of its second (row 64: zero throughout); the frame runs through
    // every byte value, so a group read short or a strength that turns zero into NaN shows.
    constexpr int w = 37;
    constexpr int h = 65;
    owned_pixels blurred(w, h);
    std::fill_n(blurred->pixels, static_cast<std::size_t>(w) * h * 4u, std::uint8_t{0});
    for (int r = 0; r < 64; ++r) {
        std::uint8_t* row = blurred->pixels + static_cast<std::size_t>(r) * w * 4u;
        row[r] = static_cast<std::uint8_t>(1 + r * 3);
        row[64 + (63 - r)] = 200;
    }
    owned_pixels frame(w, h);
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h * 4u; ++i) {
        frame->pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    const float huge = std::numeric_limits<float>::max();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float strength : {1.0f, 2.5f, 0.0f, -0.0f, -0.4f, huge, -huge, inf, -inf, std::nanf("")}) {
        expect_bloom_add_gives_the_rule(*frame, *blurred, strength, "");
    }
}

TEST(PostprocessRows, BloomAddKeepsOpaqueFrameAlphasOnlyWhereTheRuleDoes) {
    // An opaque frame but for one pixel, put in turn at every column of a row of groups of eight
    // and sixteen and a tail: a group of opaque frame pixels keeps its alphas whatever is added,
    // the others follow the rule, at strengths that keep, raise, lower or turn into NaN.
    constexpr int w = 43;
    constexpr int h = 2;
    owned_pixels blurred(w, h);
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h * 4u; ++i) {
        blurred->pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    const float huge = std::numeric_limits<float>::max();
    for (const std::uint8_t alpha : {std::uint8_t{254}, std::uint8_t{0}, std::uint8_t{100}}) {
        for (int x = 0; x < w; ++x) {
            owned_pixels frame(w, h);
            for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h * 4u; ++i) {
                frame->pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(i * 13 + 3);
            }
            frame->pixels[(static_cast<std::size_t>(w) + x) * 4u + 3] = alpha;
            for (const float strength : {0.4f, 2.5f, -0.4f, huge, std::numeric_limits<float>::infinity(), std::nanf("")}) {
                expect_bloom_add_gives_the_rule(*frame, *blurred, strength, fmt::format("alpha {} at column {}", alpha, x));
            }
        }
    }
}

TEST(PostprocessRows, BlurOverZeroRowsGivesTheFullSum) {
    // A bloom's bright mask: rows and runs of zeros among lit pixels. Each case lights pixels of a
    // zero image; the blur on every path must match the 5x5 sum over the neighbours inside the
    // image (rows, then columns, from zero), so a zero row not converted over stale floats, or a
    // row of a tile written as zero while a lit pixel reaches it, shows. Width 150 makes tiles of
    // 64, 64 and 18 pixels.
    constexpr int w = 150;
    constexpr int h = 24;
    struct lit {
        int x0, x1, y0, y1;  // lit rectangle, ends excluded
        std::uint8_t value;
    };
    struct mask_case {
        const char* name;
        std::vector<lit> rects;
    };
    const mask_case cases[] = {
        {"all zero", {}},
        {"top left corner", {{0, 1, 0, 1, 255}}},
        {"bottom right corner", {{w - 1, w, h - 1, h, 255}}},
        {"one pixel inside", {{40, 41, 11, 12, 1}}},
        {"pixels on the tile seams", {{63, 64, 7, 8, 200}, {66, 67, 9, 10, 90}, {129, 131, 14, 15, 77}}},
        {"last tile, last columns", {{w - 3, w - 2, 12, 13, 255}, {w - 1, w, 5, 6, 3}}},
        {"lit rows then zero rows", {{0, w, 0, 6, 180}}},
        {"zero rows then lit rows", {{0, w, 17, h, 180}}},
        {"one lit row every six", {{0, w, 3, 4, 255}, {0, w, 9, 10, 128}, {0, w, 15, 16, 64}, {0, w, 21, 22, 2}}},
        {"lit rows five apart", {{0, w, 2, 3, 255}, {0, w, 7, 8, 255}, {0, w, 12, 13, 255}}},
        {"a lit column", {{70, 71, 0, h, 255}}},
        {"a lit block in the first tile only", {{5, 30, 4, 9, 99}}},
        {"a lit block in the narrow tile only", {{135, 145, 10, 16, 150}}},
    };
    for (const mask_case& c : cases) {
        owned_pixels input(w, h);
        std::fill_n(input->pixels, static_cast<std::size_t>(w) * h * 4u, std::uint8_t{0});
        for (const lit& l : c.rects) {
            for (int y = l.y0; y < l.y1; ++y) {
                for (int x = l.x0; x < l.x1; ++x) {
                    std::uint8_t* p = input->pixels + (static_cast<std::size_t>(y) * w + x) * 4u;
                    p[0] = l.value;
                    p[1] = static_cast<std::uint8_t>(l.value / 2);
                    p[2] = static_cast<std::uint8_t>(255 - l.value);
                    p[3] = 255;
                }
            }
        }
        expect_blur_gives_full_sum(*input, c.name);
    }
}

TEST(PostprocessRows, BlurNextToAnAlphaBelow255GivesTheFullSum) {
    // An opaque picture (a frame, a bright mask's lit parts) with one alpha below 255, put in
    // turn at every column of the row: only the pixels whose neighbourhood reaches it may take
    // an alpha other than that of 25 alphas of 255. Width 150 makes tiles of 64, 64 and 18
    // pixels; the colours are noise, so a group's colour sums are checked beside its alpha.
    constexpr int w = 150;
    constexpr int h = 7;
    struct alpha_case {
        const char* name;
        int row;
        std::uint8_t alpha;
    };
    const alpha_case cases[] = {
        {"254 on the centre row", 3, 254},
        {"0 on the top row", 0, 0},
        {"128 two rows above the centre", 1, 128},
        {"1 on the bottom row", h - 1, 1},
    };
    for (const alpha_case& c : cases) {
        for (int x = 0; x < w; ++x) {
            owned_pixels input(w, h);
            fill_noise(*input, 77);
            for (std::size_t i = 3; i < static_cast<std::size_t>(w) * h * 4u; i += 4) input->pixels[i] = 255;
            input->pixels[(static_cast<std::size_t>(c.row) * w + x) * 4u + 3] = c.alpha;
            expect_blur_gives_full_sum(*input, fmt::format("{} at column {}", c.name, x));
        }
    }
}

}  // namespace
}  // namespace velmar::gamedev::core

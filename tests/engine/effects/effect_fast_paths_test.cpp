/*
 * Checks that the quick ways of computing effects agree with the plain ones, mostly bit for bit.
 * Sine kernels are held against std::sin, the polar table against sqrt and atan2 worked out per
 * point, tunnel and rings pictures against the SSE path, and the meteor's column spans against the
 * light of each pixel. Kernels and vector paths that cannot be used here are passed over, so how
 * much is covered depends on the processor and on the instruction set cap. Tests that force a
 * vector path change state other tests see, and put the earlier path back at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "core/isa_cap.h"
#include "effect_render_util.h"
#include "engine/effects/sine_lanes.h"
#include "engine/effects/centred_axes.h"
#include "engine/effects/effect_polar_table.h"
#include "engine/effects/meteor_trail.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::effect_layer;
using test::render_effect;

// Copying the bytes is the defined way to read an integer's bits as a float; a pointer cast would
// break the aliasing rules.
float from_bits(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Comparing bits is stricter than ==: 0.0f and -0.0f differ here, and a result off by the last bit
// is caught.
std::uint32_t bits_of(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Leaves out the library kernel, which is the reference, and the kernels that the processor or the
// cap rules out. The list can be empty, so callers have to cope with that.
std::vector<sine_kernel> vector_kernels_here() {
    std::vector<sine_kernel> kernels;
    for (sine_kernel k : {sine_kernel::avx2, sine_kernel::avx512})
        if (sine_kernel_usable(k)) kernels.push_back(k);
    return kernels;
}

// Arguments over the whole float line, dense where the vector steps work (up to 120): every
// 331st bit pattern there, both signs, plus the edges of the steps' range, quarter turns and the
// values std::sin handles alone.
std::vector<float> sine_arguments() {
    std::vector<float> in;
    // Counting through bit patterns spreads the samples evenly over each power of two, about
    // 25,000 per doubling, from 2^-13 to just under 128. That makes about 507,000 patterns and
    // twice as many arguments with both signs.
    for (std::uint32_t bits = 0x39000000u; bits < 0x43000000u; bits += 331u) {
        in.push_back(from_bits(bits));
        in.push_back(-from_bits(bits));
    }
    // As floats these are 2^-12, 0.75 and 120, each with the value just below it. Two neighbours
    // on either side are added, so a comparison that is off by one step at a switch between
    // methods shows up.
    for (std::uint32_t edge : {0x39800000u, 0x397fffffu, 0x3f400000u, 0x3f3fffffu, 0x42f00000u, 0x42efffffu}) {
        for (int d = -2; d <= 2; ++d) {
            in.push_back(from_bits(edge + static_cast<std::uint32_t>(d)));
            in.push_back(-from_bits(edge + static_cast<std::uint32_t>(d)));
        }
    }
    // 76 quarter turns are about 119.4, the last multiple under 120. Near the even multiples the
    // sine is close to zero, where a small error in reducing the argument is large next to the
    // result; the float on either side of each multiple is tried too.
    for (int k = -76; k <= 76; ++k) {
        const float q = static_cast<float>(k) * 1.5707964f;
        in.push_back(q);
        in.push_back(std::nextafter(q, 1e9f));
        in.push_back(std::nextafter(q, -1e9f));
    }
    // Both zeros, a subnormal (1e-42), values beyond the steps' range, and infinities and NaN, for
    // which the sine is NaN.
    for (float v : {0.0f, -0.0f, 1e-30f, 1e-42f, 200.0f, -1e6f, 3e38f, std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        in.push_back(v);
    return in;
}

TEST(SineLanes, EveryKernelGivesTheLibrarysBits) {
    const std::vector<sine_kernel> kernels = vector_kernels_here();
    if (kernels.empty()) GTEST_SKIP() << "no vector sine kernel on this processor";
    const std::vector<float> in = sine_arguments();
    for (sine_kernel kernel : kernels) {
        std::vector<float> out(in.size());
        // The whole list goes through in one call, so most arguments are handled in full vectors;
        // short rows and leftovers have a test of their own.
        sine_row_with(kernel, in.data(), out.data(), static_cast<int>(in.size()));
        int wrong = 0;
        // Stops after five wrong values per kernel, since a broken kernel could otherwise report
        // around a million.
        for (std::size_t i = 0; i < in.size() && wrong < 5; ++i) {
            const float want = std::sin(in[i]);
            // Two NaNs count as equal whatever their bits, because sign and payload of a NaN may
            // differ between ways of computing it. Everything else must match exactly.
            if (bits_of(want) != bits_of(out[i]) && !(std::isnan(want) && std::isnan(out[i]))) {
                ADD_FAILURE() << "kernel " << static_cast<int>(kernel) << ": sin(" << in[i] << ") gave " << out[i]
                              << ", std::sin " << want;
                ++wrong;
            }
        }
    }
}

TEST(SineLanes, KernelsStayUnderTheCapTheProgramStartedWith) {
    // The test programs also run under TINDREL_MAX_ISA=avx2 and =sse2 (CTest).
    const core::isa_level cap = core::max_isa_level();
    // The levels are compared by order, so a cap of sse2 enters both blocks and a cap of avx2 only
    // the second. With a cap of avx512 there is nothing to check.
    if (cap < core::isa_level::avx2) {
        EXPECT_FALSE(sine_kernel_usable(sine_kernel::avx2));
        EXPECT_EQ(active_sine_kernel(), sine_kernel::library);
    }
    if (cap < core::isa_level::avx512) {
        EXPECT_FALSE(sine_kernel_usable(sine_kernel::avx512));
        // Only says what must not be active: under a cap of avx2 the processor may still lack
        // AVX2, and then the library kernel is a right answer.
        EXPECT_NE(active_sine_kernel(), sine_kernel::avx512);
    }
}

TEST(SineLanes, ShortRowsTailsAndRowsInPlace) {
    std::vector<sine_kernel> kernels = vector_kernels_here();
    kernels.push_back(sine_kernel::library);
    for (sine_kernel kernel : kernels) {
        // Chosen around vectors of four, eight and sixteen floats: 7, 8 and 9 sit on either side
        // of one eight-wide vector, 17 leaves one value after sixteen and 31 leaves fifteen.
        for (int count : {0, 1, 3, 4, 5, 7, 8, 9, 17, 31}) {
            // The extra last element holds -7, a value no sine can have, so a write past the row
            // is noticed. It also keeps the row non-empty for count 0.
            std::vector<float> row(static_cast<std::size_t>(count) + 1, -7.0f);
            for (int i = 0; i < count; ++i) row[static_cast<std::size_t>(i)] = 0.37f * static_cast<float>(i) - 2.0f;
            // The kernel reads and writes the same row, so the arguments have to be saved before
            // the call to have something to compare with.
            const std::vector<float> in = row;
            sine_row_with(kernel, row.data(), row.data(), count);
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(bits_of(row[static_cast<std::size_t>(i)]), bits_of(std::sin(in[static_cast<std::size_t>(i)])))
                    << "kernel " << static_cast<int>(kernel) << " count " << count << " lane " << i;
            EXPECT_EQ(row.back(), -7.0f) << "wrote past the row: kernel " << static_cast<int>(kernel);
        }
    }
}

// The same scale serves both axes, and the kind stays at its default, which the tests below take
// to be the tunnel layout.
polar_view tunnel_view_of(int w, int h, float cx, float cy, float scale, float camera_x, float camera_y) {
    polar_view v;
    v.width = w;
    v.height = h;
    v.cx = cx;
    v.cy = cy;
    v.scale_x = scale;
    v.scale_y = scale;
    v.offset_x = camera_x;
    v.offset_y = camera_y;
    return v;
}

// Each layout's rows hold the radius and angle its effect works out for each sample point.
TEST(EffectPolarTable, RowsHoldEachPointsRadiusAndAngle) {
    const polar_view tunnel = tunnel_view_of(7, 5, 3.0f, 2.25f, 2.5f, 0.1f, -0.3f);
    const centred_axes axes(5, 4);  // the rings' four points a pixel
    polar_view rings;
    rings.kind = polar_view::layout::quarter_samples;
    // Twice the 5 by 4 pixels of the axes each way, as each pixel has two sample points across and
    // two down.
    rings.width = 10;
    rings.height = 8;
    rings.cx = axes.cx;
    rings.cy = axes.cy;
    rings.scale_x = axes.norm_x;
    rings.scale_y = axes.norm_y;
    for (const polar_view& view : {tunnel, rings}) {
        effect_polar_table table(view);
        std::vector<float> scratch;
        // Starts with the last row, jumps about and asks for the last row again, so the values may
        // not depend on rows being read in order or for the first time.
        for (int y : {view.height - 1, 0, 2, view.height - 1}) {
            const effect_polar_table::row_values row = table.row(y, scratch);
            for (int x = 0; x < view.width; ++x) {
                float nx, ny;
                if (view.kind == polar_view::layout::tunnel) {
                    nx = (static_cast<float>(x) - view.cx) / view.scale_x + view.offset_x;
                    ny = (static_cast<float>(y) - view.cy) / view.scale_y + view.offset_y;
                } else {
                    // Column x belongs to pixel x / 2 and is its left or right sample: x = 4 gives
                    // 2.25 and x = 5 gives 2.75. The integer division is what picks the pixel.
                    nx = axes.nx(static_cast<float>(x / 2) + 0.25f + 0.5f * static_cast<float>(x % 2));
                    ny = axes.ny(static_cast<float>(y / 2) + 0.25f + 0.5f * static_cast<float>(y % 2));
                }
                // Matching bits need the same operations in the same order as the table's own.
                // Rearranging the formula on either side, even in a way that is equal on paper,
                // can change the last bit.
                EXPECT_EQ(bits_of(row.radius[x]), bits_of(std::sqrt(nx * nx + ny * ny))) << x << ", " << y;
                EXPECT_EQ(bits_of(row.angle[x]), bits_of(std::atan2(ny, nx))) << x << ", " << y;
            }
        }
    }
}

TEST(EffectPolarTable, KeptPerViewAndSharedByThreads) {
    const polar_view base = tunnel_view_of(64, 48, 31.5f, 23.5f, 24.0f, 0.0f, 0.0f);
    const auto table = effect_polar_table::for_view(base);
    ASSERT_TRUE(table);
    // The same pointer, not just equal contents: a second request for a view must find the kept
    // table.
    EXPECT_EQ(effect_polar_table::for_view(base), table);
    // Each field of the view makes a table of its own (a zero offset of either sign too: the
    // angle of a point on the axis follows it).
    polar_view changed[10];
    for (polar_view& v : changed) v = base;
    changed[0].width = 65;
    changed[1].height = 47;
    changed[2].cx = 31.0f;
    changed[3].cy = 24.0f;
    changed[4].scale_x = 20.0f;
    changed[5].scale_y = 20.0f;
    changed[6].offset_x = 0.25f;
    changed[7].offset_y = -0.25f;
    // -0.0f == 0.0f is true, so a lookup comparing the offsets as plain floats would hand back the
    // base table here.
    changed[8].offset_y = -0.0f;
    changed[9].kind = polar_view::layout::quarter_samples;
    for (const polar_view& v : changed) {
        const auto other = effect_polar_table::for_view(v);
        ASSERT_TRUE(other);
        EXPECT_NE(other, table);
        EXPECT_TRUE(other->view() == v);
    }
    // 4096 * 2048 is 8,388,608 points. The result is empty for such a view, so whoever asks for a
    // table has to test it before use.
    EXPECT_FALSE(effect_polar_table::for_view(tunnel_view_of(4096, 2048, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f)))
        << "views past max_points are not kept";

    // Eight threads walk the rows of one fresh table in different orders: every row they see holds
    // the values one row fill gives, whether they filled it, found it filled or met it being filled.
    const polar_view view = tunnel_view_of(97, 64, 40.0f, 30.0f, 32.0f, 0.05f, 0.0f);
    effect_polar_table shared(view);
    std::vector<float> want_r(97), want_a(97);
    // One counter per thread, so the threads never write to the same element and need no lock;
    // they are read only after the joins.
    std::vector<int> bad(8, 0);
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k) {
        // k is captured by value because the loop goes on changing it while the threads run. The
        // rest is captured by reference and outlives them, as they are joined in this scope.
        threads.emplace_back([&, k] {
            std::vector<float> scratch, r(97), a(97);
            for (int i = 0; i < view.height; ++i) {
                // Thread 0 steps by 7 through 0, 7, 14 and so on and meets all 64 rows once.
                // Thread 7 starts at row 7 and steps by 56, so it meets eight rows eight times
                // each, which mixes first reads with repeated ones.
                const int y = (i * (k + 1) * 7 + k) % view.height;
                const effect_polar_table::row_values got = shared.row(y, scratch);
                effect_polar_table::fill_row(view, y, r.data(), a.data());
                if (std::memcmp(got.radius, r.data(), 97 * sizeof(float)) != 0 ||
                    std::memcmp(got.angle, a.data(), 97 * sizeof(float)) != 0)
                    ++bad[static_cast<std::size_t>(k)];
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < 8; ++k) EXPECT_EQ(bad[static_cast<std::size_t>(k)], 0) << "thread " << k;
}

// The tunnel's sine shapes (1, 6, 8) and the rings take their sines by rows: every vector path
// gives the SSE path's picture (std::sin one by one), also when pictures of other views come in
// between.
TEST(TunnelEffect, SineShapesGiveTheSameBytesOnEveryVectorPath) {
    // The two shapes the tunnel is given, plus a shift of its centre or camera, so that the cases
    // differ in view as well as in shape.
    struct shape_case {
        int a, b;
        float centre_x, camera_y;
    };
    const shape_case cases[] = {{0, 1, 0.0f, 0.0f}, {6, 8, 0.2f, 0.0f}, {1, 2, -0.1f, 0.3f}, {8, 6, 0.0f, -0.4f}};
    const renderer::vector_path before = renderer::active_vector_path();
    const auto render = [&](const shape_case& c, int w, int h) {
        framebuffer_layer layer = effect_layer("effect.tunnel");
        set_parameter(layer.params, "effect_shape_a", c.a);
        set_parameter(layer.params, "effect_shape_b", c.b);
        set_parameter(layer.params, "effect_center_x", c.centre_x);
        set_parameter(layer.params, "effect_camera_y", c.camera_y);
        core::owned_pixels target(w, h);
        render_effect("effect.tunnel", layer, *target, 7.3);
        return test::bytes_of(*target);
    };
    std::vector<std::vector<std::uint8_t>> plain;
    // The reference pictures must be made while SSE is forced. Without that path there is nothing
    // to compare with, so the test stops.
    ASSERT_TRUE(renderer::force_vector_path(renderer::vector_path::sse));
    for (const shape_case& c : cases) plain.push_back(render(c, 96, 60));
    for (renderer::vector_path path : {renderer::vector_path::avx2, renderer::vector_path::avx512}) {
        // False means the path cannot be used here, and the case is passed over rather than
        // failed.
        if (!renderer::force_vector_path(path)) continue;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_EQ(render(cases[i], 96, 60), plain[i]) << "case " << i << " path " << static_cast<int>(path);
            render(cases[i], 60, 96);  // another view between
        }
    }
    // The forced path would otherwise stay in force for whichever test runs next in this program.
    renderer::force_vector_path(before);
}

TEST(RingsEffect, SameBytesOnEveryVectorPath) {
    const renderer::vector_path before = renderer::active_vector_path();
    const auto render = [](int w, int h, float spokes) {
        framebuffer_layer layer = effect_layer("rings");
        set_parameter(layer.params, "effect_spokes", spokes);
        core::owned_pixels target(w, h);
        render_effect("rings", layer, *target, 3.7);
        return test::bytes_of(*target);
    };
    ASSERT_TRUE(renderer::force_vector_path(renderer::vector_path::sse));
    // With two samples across each pixel, 67 columns make 134 samples, which leaves six over in
    // vectors of eight and of sixteen. The 300 columns of the next picture make 600, which fills
    // vectors of eight but leaves eight over in vectors of sixteen; its spoke count is fractional
    // too.
    const auto plain = render(67, 41, 12.0f);
    const auto plain_wide = render(300, 7, 5.5f);
    for (renderer::vector_path path : {renderer::vector_path::avx2, renderer::vector_path::avx512}) {
        if (!renderer::force_vector_path(path)) continue;
        EXPECT_EQ(render(67, 41, 12.0f), plain) << "path " << static_cast<int>(path);
        EXPECT_EQ(render(300, 7, 5.5f), plain_wide) << "path " << static_cast<int>(path);
    }
    renderer::force_vector_path(before);
}

// The meteor shower lights only the columns meteor_columns gives: every column left out must be
// one where the meteor adds nothing (ahead of its head, or light 0), for trails of every slope and
// length, on and off the picture, on pictures from 1 to 1920 columns wide.
TEST(MeteorTrail, ColumnsLeftOutAreUnlit) {
    // A fixed seed gives the same meteors on every run, so a failure can be repeated. The seed
    // must not be zero: the shifts and xors below would then give zero for ever.
    std::uint32_t state = 0x1234567u;
    const auto unit = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The low 24 bits fit a float exactly, so the result lies in [0, 1) and is never rounded
        // up to 1.
        return static_cast<float>(state & 0xFFFFFFu) * 0x1p-24f;
    };
    std::vector<meteor> meteors;
    for (int i = 0; i < 300; ++i) {
        const float angle = unit() * 6.2831855f;
        // Start points run from -0.5 to 1.5 on both axes, so many lie off the picture, which spans
        // 0 to 1. Lengths run from 0.05 to 1.45. The braces fix the order of the unit() calls from
        // left to right.
        meteors.push_back({unit() * 2.0f - 0.5f, unit() * 2.0f - 0.5f, std::cos(angle), std::sin(angle),
                           unit() * 1.4f + 0.05f});
    }
    // Level, upright and the shower's own slopes.
    meteors.push_back({0.5f, 0.5f, 1.0f, 0.0f, 0.3f});
    // Straight up or down, the x direction is exactly 0, the case in which a span cannot be found
    // by dividing by it.
    meteors.push_back({0.5f, 0.5f, 0.0f, 1.0f, 0.3f});
    meteors.push_back({0.2f, 0.7f, -1.0f, 0.0f, 0.12f});
    meteors.push_back({0.9f, 0.1f, std::cos(0.42f), std::sin(0.42f), 0.3f});
    int lit_outside = 0;
    std::size_t lit_inside = 0;
    // The 304 meteors, 180 rows and 2248 columns in total make about 123 million light
    // evaluations; another large width adds noticeably to the run time.
    for (int width : {1, 7, 320, 1920}) {
        const float fw = static_cast<float>(width);
        for (const meteor& e : meteors) {
            for (int y = 0; y < 180; ++y) {
                const float ny = (static_cast<float>(y) + 0.5f) / 180.0f;
                const column_span span = meteor_columns(e, ny, width);
                // The span is half open, and it must lie within the picture since a caller would
                // use it directly as loop bounds.
                ASSERT_LE(0, span.first);
                ASSERT_LE(span.end, width);
                for (int x = 0; x < width; ++x) {
                    float v = 0.0f;
                    // The light is taken at the pixel's centre, as the row is above. A pixel
                    // counts only if the function reports light and the amount is above zero.
                    const bool counts = meteor_light(e, (static_cast<float>(x) + 0.5f) / fw, ny, v) && v > 0.0f;
                    if (x >= span.first && x < span.end) {
                        // Dark columns inside the span are allowed: a span may be wider than the
                        // trail, but must not miss a lit column.
                        lit_inside += counts ? 1u : 0u;
                    } else if (counts && ++lit_outside <= 5) {
                        ADD_FAILURE() << "column " << x << " of " << width << " on row " << y << " lit at " << v
                                      << " outside [" << span.first << ", " << span.end << ")";
                    }
                }
            }
        }
    }
    EXPECT_EQ(lit_outside, 0);
    // Guards against an empty pass: if no pixel were ever lit, nothing could be lit outside a span
    // either.
    EXPECT_GT(lit_inside, 10000u) << "the trails light some pixels";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so bounds worked out from it mean nothing. The answer must
    // then be the whole width, which leaves no column out.
    const column_span all = meteor_columns({nan, 0.5f, 1.0f, 0.0f, 0.2f}, 0.5f, 64);
    EXPECT_EQ(all.first, 0);
    EXPECT_EQ(all.end, 64);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback

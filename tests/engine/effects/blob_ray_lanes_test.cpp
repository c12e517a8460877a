/*
 * Checks the blob functions that work on many rays, hits or points at a time against code that
 * works on one at a time. Inputs come from a small repeatable generator, go into parallel float
 * arrays whose equal indices belong to one ray or hit, and are passed as structs of plain
 * pointers, so the vectors must outlive the call. Results are compared bit for bit, except the
 * clear-ray test, which checks a bound against real misses. Each test notes the active vector
 * path, forces the supported ones in turn and restores the first at its end, because the choice is
 * shared by the whole program.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/effects/blob_distance_grid.h"
#include "engine/effects/blob_ray_lanes.h"
#include "core/sample_bilinear_wrap.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {
namespace {

using core::vec3;

// Comparing the raw bits is stricter than comparing floats: 0.0 and -0.0 count as different, and a
// NaN equals a NaN with the same bits, where == would reject it. The memcpy reads the
// representation without breaking the aliasing rules.
std::uint32_t bits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A small deterministic generator: the same rays on every run.
struct numbers {
    // Fixed start value; a test that wants another sequence overwrites it before the first draw,
    // as test_image does.
    std::uint32_t state = 12345u;
    // The multiplication wraps modulo 2^32 by design. Dropping the low 8 bits leaves a 24-bit
    // integer, which a float holds exactly, so the result lies in 0 to just under 1: the largest
    // is 16777215 / 16777216, about 0.99999994.
    float unit() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * 0x1p-24f;
    }
    float between(float lo, float hi) { return lo + (hi - lo) * unit(); }
};

// Sets the centre and size only; tests that need a path or a colour assign them afterwards.
blob sphere(float x, float y, float z, float radius) {
    blob b;
    b.x = x;
    b.y = y;
    b.z = z;
    b.size = radius;
    return b;
}

// Fused spheres in front of the camera, as the renderer places them, and their grid.
struct scene {
    std::vector<blob> blobs;
    blob_distance_grid grid;
    // Hit distance given to the marches and the clear bound; it depends on the grid's cell, so it
    // is set after the grid is built.
    float epsilon = 0.0f;
};

// Draws the blobs, grows one bound around them, then builds the grid with whichever vector path is
// active at the call. A test of the grid build must therefore force its path first.
scene make_scene(int count, float fusion) {
    scene s;
    numbers n;
    float half = 0.0f;
    const vec3 centre{0.0f, 0.0f, 3.1f};
    for (int k = 0; k < count; ++k) {
        const blob b = sphere(n.between(-1.2f, 1.2f), n.between(-0.9f, 0.9f), n.between(2.5f, 3.7f),
                              n.between(0.04f, 0.5f));
        s.blobs.push_back(b);
        // Distance from the fixed centre to the far side of this blob, widened by the fusion. A
        // blob at (0.6, 0, 3.1) with size 0.3 and fusion 0.35 reaches 0.6 + 0.3 + 0.35 = 1.25; the
        // largest reach becomes the half extent, so the bound covers each blob whole.
        const float reach = core::length(vec3{b.x, b.y, b.z} - centre) + b.size + fusion;
        if (reach > half) half = reach;
    }
    blob_scene_bound bound;
    bound.centre = centre;
    bound.half_extent = half;
    build_blob_distance_grid(bound, s.blobs, fusion, s.grid);
    // Eight hundredths of a cell, but not below 0.0025; the floor takes over for cells under
    // 0.03125. A cell of 0.05 gives 0.004, while one of 0.02 would give 0.0016 and gets 0.0025.
    s.epsilon = s.grid.cell * 0.08f > 0.0025f ? s.grid.cell * 0.08f : 0.0025f;
    return s;
}

// Keeps only the paths this machine can run, so the callers may assert that forcing each of them
// succeeds.
std::vector<renderer::vector_path> every_path() {
    std::vector<renderer::vector_path> paths;
    for (const renderer::vector_path p :
         {renderer::vector_path::sse, renderer::vector_path::avx2, renderer::vector_path::avx512}) {
        if (renderer::vector_path_supported(p)) paths.push_back(p);
    }
    return paths;
}

// Scenes of one sphere, a fused few and the most blobs, with a narrow and a wide fusion.
const struct {
    int blobs;
    float fusion;
} scenes[] = {{1, 0.01f}, {5, 0.35f}, {32, 0.9f}};

// The grid build itself is under test here, so the scene is made anew inside the path loop, after
// the path is forced. Each lattice point is then compared with the blended distance worked out at
// that one position.
TEST(BlobRayLanes, GridSamplesAreTheBlendedDistanceOnEveryPath) {
    const renderer::vector_path before = renderer::active_vector_path();
    for (const renderer::vector_path path : every_path()) {
        ASSERT_TRUE(renderer::force_vector_path(path));
        for (const auto& c : scenes) {
            const scene s = make_scene(c.blobs, c.fusion);
            // The blend width has a floor of 0.001. The three fusions in the table lie above it,
            // so k equals the fusion here.
            const float k = c.fusion > 0.001f ? c.fusion : 0.001f;
            for (int z = 0; z < s.grid.n; ++z) {
                for (int y = 0; y < s.grid.n; ++y) {
                    for (int x = 0; x < s.grid.n; ++x) {
                        // Each position is the origin plus index times cell, not a running sum: a
                        // sum would gather rounding from point to point and the bits would no
                        // longer agree.
                        const vec3 p{s.grid.origin_x + static_cast<float>(x) * s.grid.cell,
                                     s.grid.origin_y + static_cast<float>(y) * s.grid.cell,
                                     s.grid.origin_z + static_cast<float>(z) * s.grid.cell};
                        // x runs fastest, then y, then z. With n = 4 the point (1, 2, 3) is at (3
                        // * 4 + 2) * 4 + 1 = 57.
                        const std::size_t at = static_cast<std::size_t>((z * s.grid.n + y) * s.grid.n + x);
                        ASSERT_EQ(bits(s.grid.samples[at]), bits(blob_signed_distance(p, s.blobs, k)))
                            << "path " << static_cast<int>(path) << ", " << c.blobs << " blobs at " << x << " " << y
                            << " " << z;
                    }
                }
            }
        }
    }
    // The forced path would otherwise stay in force for the tests that run afterwards.
    renderer::force_vector_path(before);
}

// The march of one ray at a time gives the expected hits once per scene, before a path is forced
// in the loop; each path's batch is then held against that same answer.
TEST(BlobRayLanes, MarchedRaysHitWhereTheOneRayMarchHits) {
    const renderer::vector_path before = renderer::active_vector_path();
    for (const auto& c : scenes) {
        const scene s = make_scene(c.blobs, c.fusion);
        // Rays over a wide view and rays aimed near a blob's rim; some start past their end or
        // with no reach, some far outside the grid (its faces clamp the samples), some deep
        // inside; 997 of them, so the last lanes run empty.
        numbers n;
        std::vector<float> dx, dy, dz, start, far;
        for (int k = 0; k < 997; ++k) {
            const blob& b = s.blobs[static_cast<std::size_t>(k) % s.blobs.size()];
            const float rim = b.size * 1.3f;
            // Every third ray is spread over the view; the others aim at a square of 1.3 radii
            // around a blob's centre, so they pass on both sides of its rim and give hits as well
            // as near misses.
            const vec3 d = core::normalize(
                k % 3 == 0 ? vec3{n.between(-1.5f, 1.5f), n.between(-1.0f, 1.0f), 1.0f}
                           : vec3{b.x + n.between(-rim, rim), b.y + n.between(-rim, rim), b.z});
            dx.push_back(d.x);
            dy.push_back(d.y);
            dz.push_back(d.z);
            // The ranges repeat every 7 rays and the directions every 3, so over 21 rays each
            // range meets both kinds of direction.
            switch (k % 7) {
                case 0: start.push_back(0.0f); far.push_back(1.0e6f); break;
                // The end, 4, lies before the start, 5.
                case 1: start.push_back(5.0f); far.push_back(4.0f); break;
                // Start and end are equal, which tests the loop condition at its boundary.
                case 2: start.push_back(3.0f); far.push_back(3.0f); break;
                // A negative start lies behind the camera, so the first samples are taken far
                // outside the lattice.
                case 3: start.push_back(-20.0f); far.push_back(40.0f); break;
                default: start.push_back(n.between(0.0f, 3.0f)); far.push_back(n.between(3.0f, 9.0f)); break;
            }
        }
        const int count = static_cast<int>(dx.size());
        std::vector<std::uint8_t> want_hit(dx.size());
        std::vector<vec3> want(dx.size());
        int hits = 0;
        for (int k = 0; k < count; ++k) {
            want_hit[k] = march_blob_ray(s.grid, s.epsilon, {dx[k], dy[k], dz[k]}, start[k], far[k], want[k]) ? 1 : 0;
            hits += want_hit[k];
        }
        // With the next check this demands 51 to 946 hits out of 997. If nearly all rays hit, or
        // nearly all missed, a batch that gave one constant answer would almost pass.
        EXPECT_GT(hits, 50) << c.blobs << " blobs: too few hits to show anything";
        EXPECT_LT(hits, count - 50) << c.blobs << " blobs: too few misses to show anything";
        for (const renderer::vector_path path : every_path()) {
            ASSERT_TRUE(renderer::force_vector_path(path));
            // 7 is neither a hit (1) nor a miss (0), so a flag the batch never writes fails the
            // comparison.
            std::vector<std::uint8_t> hit(dx.size(), 7);
            std::vector<float> x(dx.size()), y(dx.size()), z(dx.size());
            march_blob_rays(s.grid, s.epsilon, blob_rays{dx.data(), dy.data(), dz.data(), start.data(), far.data(), count},
                            blob_ray_hits{hit.data(), x.data(), y.data(), z.data()});
            for (int k = 0; k < count; ++k) {
                ASSERT_EQ(hit[k], want_hit[k]) << "path " << static_cast<int>(path) << ", ray " << k;
                // Points are compared only for hits; for a miss the test asks nothing of x, y and
                // z.
                if (hit[k] == 0) continue;
                EXPECT_EQ(bits(x[k]), bits(want[k].x)) << "path " << static_cast<int>(path) << ", ray " << k;
                EXPECT_EQ(bits(y[k]), bits(want[k].y)) << "path " << static_cast<int>(path) << ", ray " << k;
                EXPECT_EQ(bits(z[k]), bits(want[k].z)) << "path " << static_cast<int>(path) << ", ray " << k;
            }
        }
    }
    renderer::force_vector_path(before);
}

// One set of points serves two batch calls: the grid differences used for normals, and the soft
// shadows toward a light. Both are compared with the code for a single point, on the same grid.
TEST(BlobRayLanes, NormalsAndShadowsAsTheOnePointCode) {
    const renderer::vector_path before = renderer::active_vector_path();
    const scene s = make_scene(5, 0.35f);
    // Half the distance between the two samples of a central difference: they lie 1.1 cells apart,
    // so they do not fall in the same cell.
    const float e = s.grid.cell * 0.55f;
    // Points on and off the lattice (its faces clamp) and just off the blobs, toward lights near and
    // far; 203 of them.
    numbers n;
    std::vector<float> px, py, pz, ox, oy, oz, lx, ly, lz, reach;
    // The lattice of n points spans n - 1 cells. Half a unit is added at both ends so that some of
    // the random points fall outside it.
    const float low = s.grid.origin_x - 0.5f;
    const float high = s.grid.origin_x + static_cast<float>(s.grid.n - 1) * s.grid.cell + 0.5f;
    for (int k = 0; k < 203; ++k) {
        const blob& b = s.blobs[static_cast<std::size_t>(k) % s.blobs.size()];
        const vec3 off = core::normalize(vec3{n.between(-1.0f, 1.0f), n.between(-1.0f, 1.0f), n.between(-1.0f, 1.0f)});
        // Every fourth point is random, the others sit 0.01 off a blob's surface. The bounds come
        // from the x axis, where the scene is centred on 0; z is centred on 3.1, hence the shift.
        const vec3 p = k % 4 == 0 ? vec3{n.between(low, high), n.between(low, high), n.between(3.1f + low, 3.1f + high)}
                                  : vec3{b.x, b.y, b.z} + off * (b.size + 0.01f);
        px.push_back(p.x);
        py.push_back(p.y);
        pz.push_back(p.z);
        // Half the lights lie beyond another blob's rim, so their rays graze it.
        const blob& other = s.blobs[static_cast<std::size_t>(k + 2) % s.blobs.size()];
        const vec3 rim = vec3{other.x, other.y, other.z} + off * (other.size * n.between(1.0f, 1.4f));
        // The light is three times as far away as the rim point, on the same line: with p at 0 and
        // the rim at 2 it stands at 6. The ray so passes the rim a third of the way along and goes
        // on well beyond it.
        const vec3 light = k % 2 == 0 ? p + (rim - p) * 3.0f
                                      : vec3{n.between(-8.0f, 8.0f), n.between(-8.0f, 8.0f), n.between(-8.0f, 8.0f)};
        const vec3 to = light - p;
        const float dl = core::length(to);
        // The floor on the length keeps the division finite if a light should coincide with its
        // point.
        const vec3 l = to / (dl > 0.0001f ? dl : 0.0001f);
        ox.push_back(p.x);
        oy.push_back(p.y);
        oz.push_back(p.z);
        lx.push_back(l.x);
        ly.push_back(l.y);
        lz.push_back(l.z);
        // Every tenth ray has no reach at all.
        reach.push_back(k % 10 == 0 ? 0.01f : dl);
    }
    const int count = static_cast<int>(px.size());
    for (const renderer::vector_path path : every_path()) {
        ASSERT_TRUE(renderer::force_vector_path(path));
        std::vector<float> gx(px.size()), gy(px.size()), gz(px.size());
        blob_grid_gradients(s.grid, e, px.data(), py.data(), pz.data(), count, gx.data(), gy.data(), gz.data());
        for (int k = 0; k < count; ++k) {
            const vec3 p{px[k], py[k], pz[k]};
            // The expected gradient is the plain difference of two samples. It is not divided by
            // 2e and not normalised, so a caller that needs a unit normal has to scale it.
            EXPECT_EQ(bits(gx[k]), bits(s.grid.sample({p.x + e, p.y, p.z}) - s.grid.sample({p.x - e, p.y, p.z})));
            EXPECT_EQ(bits(gy[k]), bits(s.grid.sample({p.x, p.y + e, p.z}) - s.grid.sample({p.x, p.y - e, p.z})));
            EXPECT_EQ(bits(gz[k]), bits(s.grid.sample({p.x, p.y, p.z + e}) - s.grid.sample({p.x, p.y, p.z - e})));
        }
        for (const float strength : {0.0f, 0.72f, 1.0f, 3.0f}) {
            // Starts at -1 because a fresh vector holds 0, which could pass for full shadow where
            // the call wrote nothing.
            std::vector<float> light(px.size(), -1.0f);
            blob_soft_shadows(s.grid, strength,
                              blob_shadow_rays{ox.data(), oy.data(), oz.data(), lx.data(), ly.data(), lz.data(),
                                               reach.data(), count},
                              light.data());
            int partial = 0;
            for (int k = 0; k < count; ++k) {
                const float want = blob_soft_shadow({ox[k], oy[k], oz[k]}, {lx[k], ly[k], lz[k]}, reach[k], s.grid, strength);
                ASSERT_EQ(bits(light[k]), bits(want))
                    << "path " << static_cast<int>(path) << ", strength " << strength << ", ray " << k;
                // Counts light strictly between full shadow, 1 - strength, and full light. For
                // strength 0.72 that is 0.28 to 1; for strength 0 the interval is empty, so
                // nothing is counted.
                if (want > 1.0f - strength && want < 1.0f) ++partial;
            }
            // The literal is the same as in the list, so the exact comparison holds. Only this
            // strength is used to show that penumbras occur at all.
            if (strength == 0.72f) {
                EXPECT_GT(partial, 5) << "too few soft shadows to show anything";
            }
        }
    }
    renderer::force_vector_path(before);
}


// The renderer's surface terms of one hit, as the shading worked them out pixel by pixel.
struct surface_reference {
    // Summed per path over the blobs, so these must start at zero. The other terms have no initial
    // value; one_hit_surface assigns all of them before it returns.
    float weight[3] = {0.0f, 0.0f, 0.0f};
    float u, v, highlight, environment_u, environment_v, mix;
};

// Maps the angle around the y axis to 0..1: +x gives 0.5, +z gives 0.75 and -z gives 0.25.
// Straight up or down with x = z = +0, atan2 returns 0 and u is 0.5.
float longitude_u(const vec3& d) { return std::atan2(d.z, d.x) / 6.2831855f + 0.5f; }
// Runs from 0 straight up through 0.5 at the horizon to 1 straight down.
float latitude_v(const vec3& d) {
    // Rounding can leave a unit vector's y slightly outside -1..1, where asin gives NaN. The
    // comparisons are ordered so that a NaN y also becomes -1.
    const float y = d.y > -1.0f ? (d.y < 1.0f ? d.y : 1.0f) : -1.0f;
    return 0.5f - std::asin(y) / 3.14159265f;
}
// Divides by the length, but never by less than the floor. A zero vector so stays zero instead of
// turning into NaN, and a very short one comes out shorter than 1: (0, 0, 0.00005) with a floor of
// 0.0001 gives (0, 0, 0.5).
vec3 normalized_at_least(const vec3& v, float floor_length) {
    const float len = core::length(v);
    return v / (len > floor_length ? len : floor_length);
}

// Expected terms for a single hit. The order and grouping of the operations matter, since the
// batch must match to the last bit; regrouping a product or sum here can change the rounding and
// fail the test. dir and normal are taken as unit vectors, with dir pointing away from the camera.
surface_reference one_hit_surface(const std::vector<blob>& blobs, float texture_angle, float environment_mix,
                                  const vec3& p, const vec3& dir, const vec3& normal, const vec3& l) {
    surface_reference r;
    float total = 0.0f;
    vec3 centre_sum{0.0f, 0.0f, 0.0f};
    for (const blob& bl : blobs) {
        const vec3 c{bl.x, bl.y, bl.z};
        const float dist = core::length(p - c);
        // The floor on the distance covers a hit exactly at a blob's centre.
        const float q = bl.size / (dist > 0.001f ? dist : 0.001f);
        const float q2 = q * q;
        // The sixth power of size over distance: 1 on the blob's own surface, 1/64 at two radii.
        // Near blobs thus outweigh distant ones strongly.
        const float w = q2 * q2 * q2;
        // The path is used as an index without a check, so it must be 0, 1 or 2.
        r.weight[bl.path] += w;
        total += w;
        centre_sum += c * w;
    }
    // The texture is laid around the weighted mean of the centres. Far away the weights nearly
    // vanish: at distance 100 a blob of size 0.5 weighs about 1.6e-14, so the 0.001 floor divides
    // instead of the total and the mean shrinks toward the origin.
    const vec3 q = normalized_at_least(p - centre_sum / (total > 0.001f ? total : 0.001f), 0.0001f);
    r.u = wrap01(longitude_u(q) + texture_angle);
    r.v = latitude_v(q);
    // dir points from the camera to the hit, so l - dir is the sum of the directions to the light
    // and to the viewer.
    const vec3 half = normalized_at_least(l - dir, 0.0001f);
    const float nh = core::dot(normal, half);
    r.highlight = nh > 0.0f ? nh : 0.0f;
    // Mirror direction. With dir (0, 0, 1) and normal (0, 0, -1) the dot product is -1 and the
    // result is (0, 0, -1), straight back.
    const vec3 reflected = dir - normal * (2.0f * core::dot(normal, dir));
    r.environment_u = longitude_u(reflected);
    r.environment_v = latitude_v(reflected);
    const float facing = core::dot(normal, -dir);
    const float f1 = 1.0f - (facing > 0.0f ? facing : 0.0f);
    const float fresnel = f1 * f1 * f1 * f1 * f1;
    // Seen head on, the fifth power is 0 and the factor is 0.08 * 0.75 + 0.25 = 0.31; at a grazing
    // angle it is 1. With the environment mix of 0.45 used below, r.mix therefore runs from about
    // 0.14 to 0.45.
    const float mix = ((fresnel * 0.92f + 0.08f) * 0.75f + 0.25f) * environment_mix;
    r.mix = mix > 0.0f ? (mix < 1.0f ? mix : 1.0f) : 0.0f;
    return r;
}

// Only the blobs of the scene are used, not its grid. Each batch of hits is run on every supported
// path with three texture angles and compared with one_hit_surface term by term.
TEST(BlobRayLanes, SurfaceTermsAsTheOneHitShadingOnEveryPath) {
    const renderer::vector_path before = renderer::active_vector_path();
    for (const auto& c : scenes) {
        scene s = make_scene(c.blobs, c.fusion);
        // Spreads the blobs over the three paths so that each weight output is fed; in the scene
        // of one blob only path 0 gets a weight.
        for (std::size_t k = 0; k < s.blobs.size(); ++k) s.blobs[k].path = static_cast<std::int32_t>(k % 3);
        // Points on the blobs, at a centre (no direction to turn around) and far off; normals and
        // light directions every way, straight up and down included (atan2 and asin edges); 157 hits.
        numbers n;
        std::vector<float> v[12];
        for (int k = 0; k < 157; ++k) {
            const blob& b = s.blobs[static_cast<std::size_t>(k) % s.blobs.size()];
            const vec3 off = core::normalize(vec3{n.between(-1.0f, 1.0f), n.between(-1.0f, 1.0f), n.between(-1.0f, 1.0f)});
            // The tests are tried in order: a hit whose index divides by both 11 and 13, such as
            // 143, lands on the centre.
            const vec3 p = k % 11 == 0 ? vec3{b.x, b.y, b.z}
                           : k % 13 == 0 ? vec3{40.0f, -30.0f, 90.0f}
                                         : vec3{b.x, b.y, b.z} + off * b.size;
            const vec3 dir = core::normalize(vec3{n.between(-0.8f, 0.8f), n.between(-0.6f, 0.6f), 1.0f});
            const vec3 normal = k % 17 == 0 ? vec3{0.0f, 1.0f, 0.0f} : k % 19 == 0 ? vec3{0.0f, -1.0f, 0.0f} : off;
            // With l = -dir the light comes from the viewer's side, and the half vector is again
            // -dir.
            const vec3 l = k % 23 == 0 ? -dir : core::normalize(vec3{n.between(-1.0f, 1.0f), n.between(-1.0f, 1.0f), -0.5f});
            // Position, direction, normal and light, three components each. The struct of pointers
            // below is filled in this same order, so both must change together.
            const float values[12] = {p.x, p.y, p.z, dir.x, dir.y, dir.z, normal.x, normal.y, normal.z, l.x, l.y, l.z};
            for (int i = 0; i < 12; ++i) v[i].push_back(values[i]);
        }
        const int count = static_cast<int>(v[0].size());
        const blob_surface_hits hits{v[0].data(), v[1].data(), v[2].data(), v[3].data(), v[4].data(), v[5].data(),
                                     v[6].data(), v[7].data(), v[8].data(), v[9].data(), v[10].data(), v[11].data(),
                                     count};
        for (const renderer::vector_path path : every_path()) {
            ASSERT_TRUE(renderer::force_vector_path(path));
            // The large negative angle forces the sum with the longitude far below 0, which makes
            // the wrapping work.
            for (const float angle : {0.0f, 0.37f, -123.4f}) {
                std::vector<float> out[9];
                for (std::vector<float>& o : out) o.assign(v[0].size(), -7.0f);
                blob_surface(s.blobs, angle, 0.45f, hits,
                             blob_surface_terms{{out[0].data(), out[1].data(), out[2].data()}, out[3].data(),
                                                out[4].data(), out[5].data(), out[6].data(), out[7].data(),
                                                out[8].data()});
                for (int k = 0; k < count; ++k) {
                    const surface_reference r = one_hit_surface(
                        s.blobs, angle, 0.45f, {v[0][k], v[1][k], v[2][k]}, {v[3][k], v[4][k], v[5][k]},
                        {v[6][k], v[7][k], v[8][k]}, {v[9][k], v[10][k], v[11][k]});
                    // Same order as the pointers passed to blob_surface; the term number in a
                    // failure message indexes this list.
                    const float want[9] = {r.weight[0], r.weight[1], r.weight[2], r.u, r.v, r.highlight,
                                           r.environment_u, r.environment_v, r.mix};
                    for (int i = 0; i < 9; ++i) {
                        ASSERT_EQ(bits(out[i][k]), bits(want[i]))
                            << "path " << static_cast<int>(path) << ", " << c.blobs << " blobs, hit " << k
                            << ", term " << i;
                    }
                }
            }
        }
    }
    renderer::force_vector_path(before);
}

// Images of odd sizes with every byte distinct enough to show a wrong texel or channel.
core::pixel_data test_image(std::vector<std::uint8_t>& bytes, int w, int h, std::uint32_t seed) {
    numbers n;
    n.state = seed;
    bytes.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(n.unit() * 256.0f);
    return core::pixel_data{bytes.data(), w, h};
}

// The scenes vary in images, flat colours and lighting while the hits stay the same. The expected
// pixel comes from shade_blob_hit, which reads the same scene and hit arrays as the batch.
TEST(BlobRayLanes, ShadedHitsAsTheOneHitShadingOnEveryPath) {
    std::vector<std::uint8_t> bytes[5];
    const core::pixel_data one = test_image(bytes[0], 1, 1, 7u);
    const core::pixel_data odd = test_image(bytes[1], 3, 5, 11u);
    const core::pixel_data square = test_image(bytes[2], 16, 16, 13u);
    const core::pixel_data wide = test_image(bytes[3], 37, 2, 17u);
    const core::pixel_data environment = test_image(bytes[4], 7, 4, 19u);
    const core::pixel_data empty{};
    const float colours[3][3] = {{255.0f, 0.0f, 12.0f}, {3.0f, 200.0f, 77.0f}, {128.0f, 64.0f, 250.0f}};
    // Textured paths of every size with an environment; flat colours without one; a mix with an
    // empty image (white) on a path and as the environment; light that clips at both ends.
    struct shading {
        // A null pointer selects the flat colour; a pointer to an empty image is a different case,
        // so the two must not be merged.
        const core::pixel_data* path[3];
        const core::pixel_data* environment;
        bool reflect;
        float diffuse, ambient, shininess;
    };
    const shading cases[] = {
        {{&one, &odd, &square}, &environment, true, 0.9f, 0.15f, 0.6f},
        {{nullptr, nullptr, nullptr}, nullptr, false, 0.7f, 0.2f, 0.3f},
        {{&wide, &empty, nullptr}, &empty, true, 1.6f, -0.3f, 1.0f},
        {{nullptr, &square, &odd}, &wide, true, 0.0f, 2.5f, 0.0f},
    };
    // Weights on and off the 0.0001 floor and all below it (the 0.001 divisor), coordinates far
    // out, negative, just below 1 and not finite; 157 hits (the last lanes part filled).
    const float edges[] = {0.0f, -0.0f, 0.99999994f, -1e-9f, 1.0f, -37.25f, 1e7f, NAN, INFINITY, -INFINITY};
    numbers n;
    std::vector<float> v[11];
    for (int k = 0; k < 157; ++k) {
        float w[3];
        for (float& x : w) {
            const float r = n.unit();
            // Puts a weight at zero with chance 0.2, exactly on the floor or just above it with
            // 0.1 each, and otherwise anywhere up to 4. All three are at or below the floor with
            // chance 0.3^3 = 0.027, about four hits in 157 on average.
            x = r < 0.2f ? 0.0f : r < 0.3f ? 0.0001f : r < 0.4f ? 0.00011f : n.between(0.0f, 4.0f);
        }
        // Dividing k by 7 steps through the edge list: multiples of 7 below 157 give 23 values, so
        // each of the ten edges is used at least twice. v steps by 5, so edges of u and v mostly
        // fall on different hits.
        const float u = k % 7 == 0 ? edges[static_cast<std::size_t>(k / 7) % 10] : n.between(-2.0f, 3.0f);
        const float vv = k % 5 == 0 ? edges[static_cast<std::size_t>(k / 5) % 10] : n.between(-2.0f, 3.0f);
        // n . l, shadow, weights, u, v, highlight, environment u, v and mix.
        const float values[11] = {n.between(-1.0f, 1.0f), n.unit(), w[0], w[1], w[2], u, vv, n.unit(),
                                  k % 9 == 0 ? edges[static_cast<std::size_t>(k / 9) % 10] : n.unit(), n.unit(),
                                  n.unit()};
        for (int i = 0; i < 11; ++i) v[i].push_back(values[i]);
    }
    const int count = static_cast<int>(v[0].size());
    const blob_shade_hits hits{v[0].data(), v[1].data(), {v[2].data(), v[3].data(), v[4].data()}, v[5].data(),
                               v[6].data(), v[7].data(), v[8].data(), v[9].data(), v[10].data(), count};
    const renderer::vector_path before = renderer::active_vector_path();
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        const shading& sh = cases[c];
        blob_shade_scene scene{};
        for (int p = 0; p < 3; ++p) scene.path[p] = blob_shade_source_of(sh.path[p], colours[p]);
        scene.environment = blob_shade_source_of(sh.environment, colours[0]);
        scene.reflect = sh.reflect;
        scene.diffuse = sh.diffuse;
        scene.ambient = sh.ambient;
        scene.shininess = sh.shininess;
        for (const renderer::vector_path path : every_path()) {
            ASSERT_TRUE(renderer::force_vector_path(path));
            // One element more than there are hits. A store of a whole vector for the last,
            // part-filled group would overwrite it, and the check after the loop would see that.
            std::vector<std::uint32_t> out(static_cast<std::size_t>(count) + 1u, 0x12345678u);
            blob_shade(scene, hits, out.data());
            for (int k = 0; k < count; ++k) {
                ASSERT_EQ(out[static_cast<std::size_t>(k)], shade_blob_hit(scene, hits, k))
                    << "path " << static_cast<int>(path) << ", case " << c << ", hit " << k;
            }
            EXPECT_EQ(out.back(), 0x12345678u) << "stored past the hits";
        }
    }
    renderer::force_vector_path(before);
}

// A row shares one y and takes its x values from an array. Field, gradient and colour at each
// point are compared with the sample taken at that single point.
TEST(BlobRayLanes, TwoDimensionalFieldAsTheOnePointFieldOnEveryPath) {
    // Blobs of every path and colour, a radius that takes the 0.01 floor for the smallest, rows
    // through and past the blobs, 211 points a row (the last lanes part filled).
    std::vector<blob> blobs;
    numbers n;
    for (int k = 0; k < 9; ++k) {
        blob b = sphere(n.between(-1.5f, 1.5f), n.between(-1.0f, 1.0f), 0.0f, k == 3 ? 0.01f : n.between(0.6f, 1.0f));
        b.path = k % 3;
        b.r = n.between(0.0f, 255.0f);
        b.g = n.between(0.0f, 255.0f);
        b.b = n.between(0.0f, 255.0f);
        blobs.push_back(b);
    }
    std::vector<float> xs;
    // The points run from -2 to 2, beyond the outermost blob centres at 1.5 on either side; the
    // middle one, k = 105, is exactly 0.
    for (int k = 0; k < 211; ++k) xs.push_back(-2.0f + 4.0f * static_cast<float>(k) / 210.0f);
    const int count = static_cast<int>(xs.size());
    const renderer::vector_path before = renderer::active_vector_path();
    for (const renderer::vector_path path : every_path()) {
        ASSERT_TRUE(renderer::force_vector_path(path));
        for (const float radius : {0.14f, 0.35f}) {
            // The centres lie between -1 and 1 in y, so -1.3 passes just below them and 3.0 far
            // above.
            for (const float y : {-1.3f, -0.2f, 0.0f, 0.45f, 3.0f}) {
                std::vector<float> out[6];
                for (std::vector<float>& o : out) o.assign(xs.size(), -7.0f);
                blob_field_2d_row(blobs, radius, xs.data(), y, count,
                                  blob_field_row{out[0].data(), out[1].data(), out[2].data(), out[3].data(),
                                                 out[4].data(), out[5].data()});
                for (int k = 0; k < count; ++k) {
                    const blob_field_sample s = sample_blob_field_2d(xs[k], y, blobs, radius);
                    const float want[6] = {s.field, s.gradient_x, s.gradient_y, s.r, s.g, s.b};
                    for (int i = 0; i < 6; ++i) {
                        ASSERT_EQ(bits(out[i][k]), bits(want[i]))
                            << "path " << static_cast<int>(path) << ", radius " << radius << ", y " << y << ", x "
                            << xs[k] << ", value " << i;
                    }
                }
            }
        }
    }
    renderer::force_vector_path(before);
}


// The renderer's rays of one row as its one-pixel code gave them: the columns that can reach the
// bound sphere, their directions and reaches.
struct view_reference {
    std::vector<int> column;
    std::vector<float> dir_x, dir_y, dir_z, start, far;
};

// Solves t * t + 2bt + centre_term = 0 for a unit direction. For a centre at (0, 0, 3.1), radius
// 1.6 and a ray straight ahead, centre_term is 9.61 - 2.56 = 7.05, b is -3.1, disc is 2.56 and
// root is 1.6, so the ray enters at 1.5 and leaves at 4.7.
view_reference one_pixel_view_rays(const blob_view_row& row, int x0, int end) {
    view_reference r;
    for (int x = x0; x < end; ++x) {
        // Takes the middle of the pixel and maps the row to -1..1 before scaling: column 0 of 320
        // gives 1 / 320 - 1 = -0.996875.
        const float rx = ((static_cast<float>(x) + 0.5f) * 2.0f / row.width - 1.0f) * row.aspect * 0.57735026f;
        const vec3 dir = normalized_at_least({rx, row.ry, 1.0f}, 0.0001f);
        const float b = core::dot(row.camera_offset, dir);
        const float disc = b * b - row.centre_term;
        // A ray that misses has a negative disc; the clamp keeps the root from being NaN until the
        // test below drops the ray.
        const float root = std::sqrt(disc > 0.0f ? disc : 0.0f);
        const float leave = root - b;
        // Written as a negation so that a NaN also skips the column. The second condition drops
        // spheres that lie behind the camera.
        if (!(disc >= 0.0f && leave > 0.001f)) continue;
        r.column.push_back(x);
        r.dir_x.push_back(dir.x);
        r.dir_y.push_back(dir.y);
        r.dir_z.push_back(dir.z);
        // Inside the sphere the entry point is behind the camera, so the ray starts at 0. With
        // radius 4 in the example above the entry would be 3.1 - 4 = -0.9.
        r.start.push_back(-b - root > 0.0f ? -b - root : 0.0f);
        r.far.push_back(leave);
    }
    return r;
}

// The view of a width x height picture's row y onto a bound sphere at `centre`.
blob_view_row view_row(int width, int height, int y, const vec3& centre, float radius) {
    const float fw = static_cast<float>(width);
    const float fh = static_cast<float>(height);
    const vec3 offset = vec3{0.0f, 0.0f, 0.0f} - centre;
    return {(1.0f - (static_cast<float>(y) + 0.5f) * 2.0f / fh) * 0.57735026f, fw, fw / fh, offset,
            core::dot(offset, offset) - radius * radius};
}

TEST(BlobRayLanes, ViewRaysAsTheOnePixelCodeOnEveryPath) {
    const renderer::vector_path before = renderer::active_vector_path();
    // A sphere in front of the camera, one around it (every ray starts at 0), one beside the view
    // (no ray reaches it) and one the rows cut across near its rim; widths that leave the last
    // lanes short, and runs that start past column 0.
    const struct {
        int width, height;
        vec3 centre;
        float radius;
        // x0 is the first column of the run, end is one past the last.
        int x0, end;
    } views[] = {{320, 180, {0.0f, 0.0f, 3.1f}, 1.6f, 0, 128},      {320, 180, {0.0f, 0.0f, 3.1f}, 1.6f, 256, 320},
                 {77, 41, {0.0f, 0.0f, 3.1f}, 4.0f, 0, 77},         {77, 41, {30.0f, 0.0f, 3.1f}, 1.0f, 0, 77},
                 {203, 97, {0.4f, -0.3f, 2.0f}, 0.9f, 5, 203},      {1, 1, {0.0f, 0.0f, 3.1f}, 1.6f, 0, 1}};
    for (const auto& c : views) {
        for (int y = 0; y < c.height; ++y) {
            const blob_view_row row = view_row(c.width, c.height, y, c.centre, c.radius);
            const view_reference want = one_pixel_view_rays(row, c.x0, c.end);
            for (const renderer::vector_path path : every_path()) {
                ASSERT_TRUE(renderer::force_vector_path(path));
                // Enough for the case in which every column of the run reaches the sphere.
                const std::size_t room = static_cast<std::size_t>(c.end - c.x0);
                std::vector<float> dx(room, -7.0f), dy(room, -7.0f), dz(room, -7.0f), start(room, -7.0f),
                    far(room, -7.0f);
                std::vector<int> column(room, -7);
                const int count = blob_view_rays(row, c.x0, c.end,
                                                 blob_row_rays{dx.data(), dy.data(), dz.data(), start.data(),
                                                               far.data(), column.data()});
                // Stops here on a wrong count, since the loop below indexes the expected arrays
                // with it.
                ASSERT_EQ(count, static_cast<int>(want.column.size()))
                    << "path " << static_cast<int>(path) << ", " << c.width << " wide, row " << y;
                for (int k = 0; k < count; ++k) {
                    // The rays are packed, so entry k is not column x0 + k; the columns must agree
                    // before the values of a ray mean anything.
                    ASSERT_EQ(column[k], want.column[k]) << "path " << static_cast<int>(path) << ", row " << y;
                    EXPECT_EQ(bits(dx[k]), bits(want.dir_x[k])) << "row " << y << ", column " << column[k];
                    EXPECT_EQ(bits(dy[k]), bits(want.dir_y[k])) << "row " << y << ", column " << column[k];
                    EXPECT_EQ(bits(dz[k]), bits(want.dir_z[k])) << "row " << y << ", column " << column[k];
                    EXPECT_EQ(bits(start[k]), bits(want.start[k])) << "row " << y << ", column " << column[k];
                    EXPECT_EQ(bits(far[k]), bits(want.far[k])) << "row " << y << ", column " << column[k];
                }
            }
        }
    }
    renderer::force_vector_path(before);
}

// A clear ray is one the bound promises will miss, so the march can skip it. The promise goes one
// way: a clear ray that hits is an error, whereas a miss that is not clear only costs time.
TEST(BlobRayLanes, ClearRaysNeverHitAndMostMissesAreClear) {
    const renderer::vector_path before = renderer::active_vector_path();
    for (const auto& c : scenes) {
        const scene s = make_scene(c.blobs, c.fusion);
        // Half the lattice's width. The sphere of this radius around the lattice's centre touches
        // its faces from inside and serves as the bound for the picture's rays.
        const float half = (static_cast<float>(s.grid.n - 1) * s.grid.cell) * 0.5f;
        const vec3 centre{s.grid.origin_x + half, s.grid.origin_y + half, s.grid.origin_z + half};
        // The renderer's rays of a 160 x 90 picture, then rays aimed at the blobs' rims, where the
        // bound is closest to the surface.
        std::vector<float> dx, dy, dz, start, far;
        for (int y = 0; y < 90; ++y) {
            const view_reference row = one_pixel_view_rays(view_row(160, 90, y, centre, half), 0, 160);
            dx.insert(dx.end(), row.dir_x.begin(), row.dir_x.end());
            dy.insert(dy.end(), row.dir_y.begin(), row.dir_y.end());
            dz.insert(dz.end(), row.dir_z.begin(), row.dir_z.end());
            start.insert(start.end(), row.start.begin(), row.start.end());
            far.insert(far.end(), row.far.begin(), row.far.end());
        }
        numbers n;
        for (int k = 0; k < 3000; ++k) {
            const blob& b = s.blobs[static_cast<std::size_t>(k) % s.blobs.size()];
            const float rim = b.size * n.between(0.9f, 1.6f);
            const float angle = n.between(0.0f, 6.2831855f);
            // A point on a circle around the blob's centre, in the plane of its z, at 0.9 to 1.6
            // radii, so the rays pass just inside, along and outside the rim.
            const vec3 d = core::normalize(vec3{b.x + rim * std::cos(angle), b.y + rim * std::sin(angle), b.z});
            dx.push_back(d.x);
            dy.push_back(d.y);
            dz.push_back(d.z);
            start.push_back(0.0f);
            far.push_back(1.0e6f);
        }
        const int count = static_cast<int>(dx.size());
        std::vector<std::uint8_t> misses(dx.size());
        int missed = 0;
        for (int k = 0; k < count; ++k) {
            vec3 point;
            misses[k] = march_blob_ray(s.grid, s.epsilon, {dx[k], dy[k], dz[k]}, start[k], far[k], point) ? 0 : 1;
            missed += misses[k];
        }
        std::vector<std::uint8_t> first;
        for (const renderer::vector_path path : every_path()) {
            ASSERT_TRUE(renderer::force_vector_path(path));
            std::vector<std::uint8_t> clear(dx.size(), 7);
            blob_rays_clear(s.grid, s.blobs, c.fusion, s.epsilon,
                            blob_rays{dx.data(), dy.data(), dz.data(), start.data(), far.data(), count}, clear.data());
            int cleared = 0;
            for (int k = 0; k < count; ++k) {
                ASSERT_LE(clear[k], 1) << "ray " << k;
                if (clear[k] == 0) continue;
                ASSERT_EQ(misses[k], 1) << "path " << static_cast<int>(path) << ", " << c.blobs
                                        << " blobs: ray " << k << " is clear but hits";
                ++cleared;
            }
            // A bound that clears nothing leaves the march all the work.
            EXPECT_GT(cleared, missed / 4) << c.blobs << " blobs: " << cleared << " of " << missed << " misses clear";
            // The first path's answer becomes the measure for the later ones. The vector is
            // declared inside the scene loop, so each scene starts with an empty one.
            if (first.empty()) first = clear;
            EXPECT_EQ(clear, first) << "path " << static_cast<int>(path);
        }
    }
    renderer::force_vector_path(before);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback

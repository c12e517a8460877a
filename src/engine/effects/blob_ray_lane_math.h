/*
 * Works through the blob renderer's stages several values at a time. fill_grid writes the lattice
 * that sample interpolates, and march, gradients and shadows all read it, so it has to be filled
 * before them. view_rays packs the rays that meet the bounding sphere, clear flags rays that pass
 * wide of the blobs, and march turns rays into hit points. surface derives texture coordinates,
 * weights and highlights from such points, and shade turns terms of that kind into packed pixels.
 * The functions keep no state between calls; they pass data through the caller's arrays, one entry
 * per ray, hit or column.
 */
#pragma once

// The 3D blobs' ray march and distance grid over GCC vector lanes. Include only inside the
// instruction-set region of one file (blob_ray_lanes*.cpp): every function is a template of that
// file's own lane types. Each step is the float operation of the one-ray code
// (march_blob_ray, blob_distance_grid::sample, blob_smooth_min) in its order, so every lane gives
// that code's floats.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/effects/blob_ray_lanes.h"
#include "engine/effects/lane_floor.h"
#include "renderer/asin_lanes.h"
#include "renderer/atan2_lanes.h"

namespace velmar::gamedev::engine::playback::blob_lanes {

// `L` is one of the renderer's lane ops (simd4::ops, simd8::ops, simd16::ops); `G` gathers
// floats in pairs: G::gather_pair(base, index, a, b) has base[index] in each lane of a and
// base[index + 1] in b (a sample and its neighbour along x).
template <class L, class G>
struct math {
    using f = typename L::f;
    using i = typename L::i;
    static constexpr int width = L::width;

    static f to_float(i v) { return __builtin_convertvector(v, f); }
    // Truncates toward zero like a static_cast, which equals the floor for values that are not
    // negative.
    static i to_int(f v) { return __builtin_convertvector(v, i); }

    // blob_distance_grid::sample in each lane.
    struct grid_view {
        // Borrowed from the grid's vector: the view is valid until that vector is resized or
        // destroyed.
        const float* samples;
        int n;
        float origin_x, origin_y, origin_z, cell;
    };
    static f sample(const grid_view& g, f px, f py, f pz) {
        const f top = L::splat(static_cast<float>(g.n - 1));
        const f zero = L::splat(0.0f);
        const f cell = L::splat(g.cell);
        // The order of the operands matters: a NaN fails zero < v and becomes 0, so it never
        // reaches the conversion to an integer.
        const auto clamp_axis = [&](f v) { return zero < v ? (v < top ? v : top) : zero; };
        const f gx = clamp_axis((px - L::splat(g.origin_x)) / cell);
        const f gy = clamp_axis((py - L::splat(g.origin_y)) / cell);
        const f gz = clamp_axis((pz - L::splat(g.origin_z)) / cell);
        const i last = L::splat_int(g.n - 2);
        const auto base_of = [&](f v) {
            const i b = to_int(v);
            // Stopping at n - 2 leaves a neighbour at base + 1 on each axis. With n = 48, a point
            // on the far face has v = 47, takes base 46 with fraction 1, and so reads sample 47.
            return b < last ? b : last;
        };
        const i ix = base_of(gx);
        const i iy = base_of(gy);
        const i iz = base_of(gz);
        const f fx = gx - to_float(ix);
        const f fy = gy - to_float(iy);
        const f fz = gz - to_float(iz);
        const int sy = g.n;
        const int sz = g.n * g.n;
        // The flat index of the cell's lowest corner. With n = 48, cell (1, 2, 3) is 3 * 2304 + 2
        // * 48 + 1 = 7009.
        const i at = iz * L::splat_int(sz) + iy * L::splat_int(sy) + ix;
        const float* s = g.samples;
        const i row = L::splat_int(sy);
        const i slab = L::splat_int(sz);
        // The digits are the steps along x, y and z, so s110 is one step along x and y. Each
        // gather brings both x neighbours, which makes four gathers enough for the eight corners.
        f s000, s100, s010, s110, s001, s101, s011, s111;
        G::gather_pair(s, at, s000, s100);
        G::gather_pair(s, at + row, s010, s110);
        G::gather_pair(s, at + slab, s001, s101);
        G::gather_pair(s, at + slab + row, s011, s111);
        // Blends along x, then y, then z. Another order would be equal on paper but could round
        // differently from blob_distance_grid::sample.
        const f c00 = s000 + (s100 - s000) * fx;
        const f c10 = s010 + (s110 - s010) * fx;
        const f c01 = s001 + (s101 - s001) * fx;
        const f c11 = s011 + (s111 - s011) * fx;
        const f c0 = c00 + (c10 - c00) * fy;
        const f c1 = c01 + (c11 - c01) * fy;
        return c0 + (c1 - c0) * fz;
    }

    // Every lane holds a ray of its own; a lane whose ray ends (a hit, out of reach, 64 steps)
    // takes the next ray at once, so the lanes stay full until the rays run out.
    static void march(const blob_distance_grid& grid, float epsilon, const blob_rays& rays, const blob_ray_hits& out) {
        // Rays start at the view-space origin and their directions should have unit length, so
        // that t is a distance comparable with the grid's values. The grid must already be filled.
        const grid_view g = view_of(grid);
        alignas(64) float dx[width];
        alignas(64) float dy[width];
        alignas(64) float dz[width];
        alignas(64) float t[width];
        alignas(64) float far[width];
        alignas(64) int steps[width];
        // The ray each lane is working on, or -1 for an idle lane. live counts the lanes that hold
        // a ray, and the loop ends when it reaches 0.
        int ray_of[width];
        int next = 0;
        int live = 0;
        const auto take_next = [&](int k) {
            while (next < rays.count) {
                const int r = next++;
                // Cleared as the ray is taken, so a ray that is skipped, leaves its reach or runs
                // out of steps reads as a miss. The position arrays are written for hits alone.
                out.hit[r] = 0;
                // A ray whose reach is empty ends before its first sample.
                if (!(rays.start[r] <= rays.far[r])) continue;
                dx[k] = rays.dir_x[r];
                dy[k] = rays.dir_y[r];
                dz[k] = rays.dir_z[r];
                t[k] = rays.start[r];
                far[k] = rays.far[r];
                steps[k] = 0;
                ray_of[k] = r;
                ++live;
                return;
            }
            // An empty lane: out of reach, so it never counts as a step or a hit.
            dx[k] = 0.0f;
            dy[k] = 0.0f;
            dz[k] = 1.0f;
            t[k] = 1.0f;
            far[k] = 0.0f;
            steps[k] = 0;
            ray_of[k] = -1;
        };
        for (int k = 0; k < width; ++k) take_next(k);
        const f zero = L::splat(0.0f);
        const f eps = L::splat(epsilon);
        const f rate = L::splat(0.72f);
        const i limit = L::splat_int(64);
        while (live > 0) {
            const f vx = L::load(dx);
            const f vy = L::load(dy);
            const f vz = L::load(dz);
            const f vt = L::load(t);
            i vsteps;
            __builtin_memcpy(&vsteps, steps, sizeof vsteps);
            // Tested before the sample counts, with equality allowed, so a ray standing exactly at
            // its far end still gets that sample.
            const i reach = vt <= L::load(far);
            // Adding zero changes a product of -0 into +0 and leaves other values alone.
            const f qx = zero + vx * vt;
            const f qy = zero + vy * vt;
            const f qz = zero + vz * vt;
            // Idle lanes are sampled as well. That reads no memory outside the lattice, because
            // sample clamps each coordinate onto it.
            const f d = sample(g, qx, qy, qz);
            // Masked with reach, so that neither a ray past its far end nor an idle lane can
            // report a hit, however small the distance it read.
            const i hit = reach & (d < eps);
            const f step = d * rate;
            // Moves on by 0.72 of the distance, a shortened step that leaves some room for error
            // in the interpolated field: d = 0.5 advances t by 0.36. The step is never shorter
            // than epsilon, so a ray skimming a surface keeps moving, and a NaN distance also
            // takes epsilon.
            L::store(t, vt + (step > eps ? step : eps));
            // Counted per lane, since lanes are refilled at different times and their rays are at
            // different steps.
            vsteps = vsteps + L::splat_int(1);
            __builtin_memcpy(steps, &vsteps, sizeof vsteps);
            // The count already includes this step, so a ray gets 64 samples and the last of them
            // can still be a hit.
            const unsigned ended = L::mask_bits(~reach | hit | (vsteps == limit));
            if (ended == 0) continue;
            const unsigned hits = L::mask_bits(hit);
            alignas(64) float hx[width];
            alignas(64) float hy[width];
            alignas(64) float hz[width];
            if (hits != 0) {
                L::store(hx, qx);
                L::store(hy, qy);
                L::store(hz, qz);
            }
            // Visits the set bits from the lowest up; left & (left - 1) clears the one just
            // handled. Bits 0101 give lanes 0 and 2.
            for (unsigned left = ended; left != 0; left &= left - 1u) {
                const int k = __builtin_ctz(left);
                const int r = ray_of[k];
                // An idle lane is out of reach and so shows up as ended on each pass; it has no
                // ray to finish and must not lower live again.
                if (r < 0) continue;
                if ((hits >> k) & 1u) {
                    out.hit[r] = 1;
                    out.x[r] = hx[k];
                    out.y[r] = hy[k];
                    out.z[r] = hz[k];
                }
                // Lowered before the refill, because take_next raises it again when it finds
                // another ray.
                --live;
                take_next(k);
            }
        }
    }

    static grid_view view_of(const blob_distance_grid& grid) {
        return {grid.samples.data(), grid.n, grid.origin_x, grid.origin_y, grid.origin_z, grid.cell};
    }

    // blob_view_rays: a lane per column, the one-pixel code's operations in its order.
    static int view_rays(const blob_view_row& row, int x0, int end, const blob_row_rays& rays) {
        // Builds the rays of columns x0 up to but not including end, packs those that meet the
        // bounding sphere, and returns how many there are. The output arrays need room for end -
        // x0 entries, since each column may give a ray.
        const f half = L::splat(0.5f);
        const f two = L::splat(2.0f);
        const f one = L::splat(1.0f);
        const f zero = L::splat(0.0f);
        const f picture_width = L::splat(row.width);
        const f aspect = L::splat(row.aspect);
        const f fov = L::splat(0.57735026f);
        const f ry = L::splat(row.ry);
        const f ry2 = L::splat(row.ry * row.ry);
        const f least = L::splat(0.0001f);
        const f tx = L::splat(row.camera_offset.x);
        const f ty = L::splat(row.camera_offset.y);
        const f tz = L::splat(row.camera_offset.z);
        const f term = L::splat(row.centre_term);
        const f gap = L::splat(0.001f);
        // Eight lanes' worth of columns at a time, worked out before any is packed, so their
        // square roots and quotients overlap.
        constexpr int block = 8;
        // One row each for direction x, y and z, the start and the far end, held here until the
        // packing loop below.
        alignas(64) float room[5][block * width];
        unsigned reach[block];
        int count = 0;
        for (int b0 = x0; b0 < end; b0 += block * width) {
            // Rounded up so that a partial vector is still worked out: 20 columns left at width 8
            // make 3 vectors, the last with 4 columns in use.
            const int vectors = (end - b0 + width - 1) / width < block ? (end - b0 + width - 1) / width : block;
            for (int v = 0; v < vectors; ++v) {
                const int x = b0 + v * width;
                const int n = end - x < width ? end - x : width;
                const i columns = L::iota() + L::splat_int(x);
                // The 0.5 aims at the pixel's centre. In a picture 100 wide, column 50 gives 50.5
                // * 2 / 100 - 1 = 0.01 before the aspect and fov factors.
                const f rx = ((to_float(columns) + half) * two / picture_width - one) * aspect * fov;
                const f len = L::sqrt(rx * rx + ry2 + one);
                const f by = len > least ? len : least;
                const f dx = rx / by;
                const f dy = ry / by;
                const f dz = one / by;
                const f b = tx * dx + ty * dy + tz * dz;
                // Distances t along a unit direction solve t * t + 2 * b * t + centre_term = 0.
                // For offset (0, 0, -3.1), centre_term 5.61 and a ray straight along z, b is -3.1,
                // disc is 9.61 - 5.61 = 4, and the ray enters at 1.1 and leaves at 5.1.
                const f disc = b * b - term;
                // A line that misses the sphere has a negative disc; the root is taken of 0
                // instead, and the mask below drops the lane.
                const f root = L::sqrt(disc > zero ? disc : zero);
                const f leave = root - b;
                const f enter = -b - root;
                // Keeps lanes whose line meets the sphere and whose exit lies ahead of the origin.
                // The last term removes columns at or past end: with 3 columns left it is binary
                // 111.
                reach[v] = L::mask_bits((disc >= zero) & (leave > gap)) & ((1u << n) - 1u);
                L::store(room[0] + v * width, dx);
                L::store(room[1] + v * width, dy);
                L::store(room[2] + v * width, dz);
                // The entry is negative when the origin is inside the sphere; the march then
                // starts at 0, not behind the viewer.
                L::store(room[3] + v * width, enter > zero ? enter : zero);
                L::store(room[4] + v * width, leave);
            }
            // Packs in ascending column order without gaps. rays.column keeps the column each ray
            // came from, which its packed position no longer tells.
            for (int v = 0; v < vectors; ++v) {
                for (unsigned left = reach[v]; left != 0; left &= left - 1u) {
                    const int l = v * width + __builtin_ctz(left);
                    rays.dir_x[count] = room[0][l];
                    rays.dir_y[count] = room[1][l];
                    rays.dir_z[count] = room[2][l];
                    rays.start[count] = room[3][l];
                    rays.far[count] = room[4][l];
                    rays.column[count] = b0 + l;
                    ++count;
                }
            }
        }
        return count;
    }

    // blob_rays_clear in each lane: the blend of the line's distances to the spheres against floor.
    // Eight lanes' worth of rays at a time, each blob across all of them, so the blends of
    // different rays overlap rather than wait on one another. The blend's h takes a product for
    // the grid's quotient: a bound, whose rounding the floor's margin covers.
    static void clear(const std::vector<blob>& blobs, float k, float floor, const blob_rays& rays,
                      std::uint8_t* out) {
        // Sets out[r] to 1 where the blended distance of the whole line exceeds floor. A line's
        // distance to a sphere is at most that of any point on it, and the blend never falls as
        // its inputs grow, so the result bounds the field along the ray from below. Directions
        // must be unit length and k positive.
        constexpr int block = 8;
        const f kk = L::splat(k);
        const f slope = L::splat(0.5f / k);
        const f half = L::splat(0.5f);
        const f zero = L::splat(0.0f);
        const f unit = L::splat(1.0f);
        alignas(64) float dist[block * width];
        for (int r0 = 0; r0 < rays.count; r0 += block * width) {
            const int in_block = rays.count - r0 < block * width ? rays.count - r0 : block * width;
            // Rounded up, so the last vector of a block may be partly used; take fills its spare
            // lanes with zeros.
            const int vectors = (in_block + width - 1) / width;
            for (std::size_t b = 0; b < blobs.size(); ++b) {
                const blob& bl = blobs[b];
                const f cx = L::splat(bl.x);
                const f cy = L::splat(bl.y);
                const f cz = L::splat(bl.z);
                const f radius = L::splat(bl.size);
                for (int v = 0; v < vectors; ++v) {
                    const int r = r0 + v * width;
                    const int n = rays.count - r < width ? rays.count - r : width;
                    const f dx = take(rays.dir_x + r, n);
                    const f dy = take(rays.dir_y + r, n);
                    const f dz = take(rays.dir_z + r, n);
                    // The centre's distance from the line: |centre x direction|.
                    const f ax = cy * dz - cz * dy;
                    const f ay = cz * dx - cx * dz;
                    const f az = cx * dy - cy * dx;
                    const f di = L::sqrt(ax * ax + ay * ay + az * az) - radius;
                    // The first blob starts the running distance, as there is nothing to blend
                    // with yet; later blobs are folded in by list order.
                    if (b == 0) {
                        L::store(dist + v * width, di);
                        continue;
                    }
                    const f d = L::load(dist + v * width);
                    f h = (di - d) * slope + half;
                    h = zero < h ? (h < unit ? h : unit) : zero;
                    L::store(dist + v * width, (d - di) * h + di - kk * h * (unit - h));
                }
            }
            for (int v = 0; v < vectors; ++v) {
                const int r = r0 + v * width;
                const int n = rays.count - r < width ? rays.count - r : width;
                // Without blobs dist was never written, so it is not read and each ray is reported
                // as not clear. A NaN distance also fails the comparison and leaves its ray to be
                // marched.
                const unsigned far = blobs.empty() ? 0u : L::mask_bits(L::load(dist + v * width) > L::splat(floor));
                for (int l = 0; l < n; ++l) out[r + l] = static_cast<std::uint8_t>((far >> l) & 1u);
            }
        }
    }

    // The normal's central differences, a lane per point.
    static void gradients(const blob_distance_grid& grid, float e, const float* x, const float* y, const float* z,
                          int count, float* gx, float* gy, float* gz) {
        // Takes six samples per point, two along each axis. The differences are not divided by 2 *
        // e, so only their direction is a normal: a distance growing by 1 per unit along x gives
        // gx = 0.02 for e = 0.01.
        const grid_view g = view_of(grid);
        const f offset = L::splat(e);
        for (int k = 0; k < count; k += width) {
            const int lanes = count - k < width ? count - k : width;
            alignas(64) float px[width];
            alignas(64) float py[width];
            alignas(64) float pz[width];
            for (int l = 0; l < width; ++l) {
                // Spare lanes of the last group get a point of zeros, so the inputs are not read
                // past count.
                px[l] = l < lanes ? x[k + l] : 0.0f;
                py[l] = l < lanes ? y[k + l] : 0.0f;
                pz[l] = l < lanes ? z[k + l] : 0.0f;
            }
            const f vx = L::load(px);
            const f vy = L::load(py);
            const f vz = L::load(pz);
            // px, py and pz are reused for the results. That works because the points were loaded
            // into vx, vy and vz beforehand.
            L::store(px, sample(g, vx + offset, vy, vz) - sample(g, vx - offset, vy, vz));
            L::store(py, sample(g, vx, vy + offset, vz) - sample(g, vx, vy - offset, vz));
            L::store(pz, sample(g, vx, vy, vz + offset) - sample(g, vx, vy, vz - offset));
            for (int l = 0; l < lanes; ++l) {
                gx[k + l] = px[l];
                gy[k + l] = py[l];
                gz[k + l] = pz[l];
            }
        }
    }

    // blob_soft_shadow, a lane per ray, refilled as rays end like the march.
    static void shadows(const blob_distance_grid& grid, float strength, const blob_shadow_rays& rays, float* light) {
        const grid_view g = view_of(grid);
        // Limited to 0..1, with NaN giving 0, so the light factor stays between 1 - s and 1.
        const float s = strength > 0.0f ? (strength < 1.0f ? strength : 1.0f) : 0.0f;
        const float extent = static_cast<float>(grid.n - 1) * grid.cell;
        alignas(64) float ox[width];
        alignas(64) float oy[width];
        alignas(64) float oz[width];
        alignas(64) float dx[width];
        alignas(64) float dy[width];
        alignas(64) float dz[width];
        alignas(64) float reach[width];
        alignas(64) float t[width];
        alignas(64) float res[width];
        alignas(64) int steps[width];
        int ray_of[width];
        int next = 0;
        int live = 0;
        const auto take_next = [&](int k) {
            if (next < rays.count) {
                const int r = next++;
                ox[k] = rays.origin_x[r];
                oy[k] = rays.origin_y[r];
                oz[k] = rays.origin_z[r];
                dx[k] = rays.dir_x[r];
                dy[k] = rays.dir_y[r];
                dz[k] = rays.dir_z[r];
                reach[k] = rays.reach[r];
                ray_of[k] = r;
                ++live;
            } else {
                // An empty lane: out of reach, it ends at once.
                ox[k] = oy[k] = oz[k] = 0.0f;
                dx[k] = dy[k] = dz[k] = 0.0f;
                reach[k] = 0.0f;
                ray_of[k] = -1;
            }
            // Each lane starts a little way off its origin, so that the surface the ray leaves is
            // less likely to shade itself. The same start puts an idle lane beyond its reach of 0.
            t[k] = 0.018f;
            res[k] = 1.0f;
            steps[k] = 0;
        };
        // A ray whose reach is 0.018 or less is still loaded; it ends on its first pass with res
        // at 1, which means fully lit.
        for (int k = 0; k < width; ++k) take_next(k);
        const f low_x = L::splat(g.origin_x);
        const f low_y = L::splat(g.origin_y);
        const f low_z = L::splat(g.origin_z);
        const f high_x = L::splat(g.origin_x + extent);
        const f high_y = L::splat(g.origin_y + extent);
        const f high_z = L::splat(g.origin_z + extent);
        const f touch = L::splat(0.0025f);
        const f twelve = L::splat(12.0f);
        const f least = L::splat(0.012f);
        const f most = L::splat(0.24f);
        const i limit = L::splat_int(20);
        while (live > 0) {
            const f vt = L::load(t);
            const f vres = L::load(res);
            i vsteps;
            __builtin_memcpy(&vsteps, steps, sizeof vsteps);
            const i go = vt < L::load(reach);
            const f qx = L::load(ox) + L::load(dx) * vt;
            const f qy = L::load(oy) + L::load(dy) * vt;
            const f qz = L::load(oz) + L::load(dz) * vt;
            const i outside = (qx < low_x) | (qy < low_y) | (qz < low_z) | (qx > high_x) | (qy > high_y) | (qz > high_z);
            // A lane counts only while within its reach and inside the cube. Outside, sample would
            // return values of the nearest face, which must not darken the ray.
            const i on = go & ~outside;
            const f d = sample(g, qx, qy, qz);
            const i hard = on & (d < touch);
            const f r = twelve * d / vt;
            // Keeps the smallest ratio of clearance to distance travelled: d = 0.1 at t = 1.5
            // gives 12 * 0.1 / 1.5 = 0.8. Lanes that ended outside or on a blob keep their old
            // value.
            L::store(res, (on & ~hard & (r < vres)) ? r : vres);
            // The step is held between 0.012 and 0.24: the lower limit keeps a grazing ray moving,
            // the upper one keeps a ray in open space from striding past a narrow near miss.
            L::store(t, vt + (d < least ? least : (d > most ? most : d)));
            vsteps = vsteps + L::splat_int(1);
            __builtin_memcpy(steps, &vsteps, sizeof vsteps);
            const unsigned ended = L::mask_bits(~on | hard | (vsteps == limit));
            if (ended == 0) continue;
            const unsigned hard_bits = L::mask_bits(hard);
            for (unsigned left = ended; left != 0; left &= left - 1u) {
                const int k = __builtin_ctz(left);
                const int ray = ray_of[k];
                if (ray < 0) continue;
                if ((hard_bits >> k) & 1u) {
                    light[ray] = 1.0f - s;
                } else {
                    // res was stored before the lane ended, so a sample taken on the 20th step
                    // counts too. With s = 0.72 and res = 0.8 the light is 0.28 + 0.72 * 0.8 =
                    // 0.856.
                    const float lit = res[k] > 0.0f ? (res[k] < 1.0f ? res[k] : 1.0f) : 0.0f;
                    light[ray] = (1.0f - s) + s * lit;
                }
                --live;
                take_next(k);
            }
        }
    }

    // Loads `n` (up to width) floats at p, zeros after.
    static f take(const float* p, int n) {
        // A full load is used only when width floats exist at p; a shorter tail is copied one by
        // one, so nothing past the caller's array is read.
        if (n == width) return L::load(p);
        alignas(64) float room[width] = {};
        for (int k = 0; k < n; ++k) room[k] = p[k];
        return L::load(room);
    }
    // The counterpart of take: stores the first n lanes and leaves the memory after them
    // untouched, as the caller's array may end there.
    static void put(float* p, f v, int n) {
        if (n == width) {
            L::store(p, v);
            return;
        }
        alignas(64) float room[width];
        L::store(room, v);
        for (int k = 0; k < n; ++k) p[k] = room[k];
    }

    // normalized_at_least: v over max(|v|, floor).
    static void normalize_at_least(f& x, f& y, f& z, float floor) {
        // Works in place. A vector shorter than floor is divided by floor and stays shorter than
        // unit length: 0.00005 along x with floor 0.0001 becomes 0.5. A zero vector stays zero,
        // with no division by zero.
        const f len = L::sqrt(x * x + y * y + z * z);
        const f by = len > L::splat(floor) ? len : L::splat(floor);
        x = x / by;
        y = y / by;
        z = z / by;
    }

    // longitude_u and latitude_v of a unit direction.
    static f longitude(f x, f z, int live) {
        // Maps the angle from -pi..pi onto 0..1, so the x axis lands on 0.5 and the z axis on
        // 0.75.
        return renderer::atan2_lanes::atan2<L>(z, x, live) / L::splat(6.2831855f) + L::splat(0.5f);
    }
    static f latitude(f y, int live) {
        // Rounding can leave a unit vector's y slightly beyond 1, where the arcsine has no value,
        // so it is clamped first. y = 1 gives 0, y = 0 gives 0.5 and y = -1 gives 1.
        const f clamped = y > L::splat(-1.0f) ? (y < L::splat(1.0f) ? y : L::splat(1.0f)) : L::splat(-1.0f);
        return L::splat(0.5f) - renderer::asin_lanes::asin<L>(clamped, live) / L::splat(3.14159265f);
    }

    // wrap01: non-finite gives 0, otherwise v less its floor, in [0, 1].
    static f wrap01(f v) {
        // With the sign bit cleared, the bits of a finite float compare below those of infinity,
        // while infinity and NaN do not.
        const i finite = (reinterpret_cast<i>(v) & L::splat_int(0x7FFFFFFF)) < L::splat_int(0x7F800000);
        const f t = finite ? v : L::splat(0.0f);
        // -0.25 has floor -1 and gives 0.75. A tiny negative value can round up to exactly 1, so
        // callers have to accept both ends of the range.
        const f w = t - lanes::floor<L>(t);
        return finite ? (w < L::splat(0.0f) ? w + L::splat(1.0f) : w) : L::splat(0.0f);
    }

    // channel_byte in each lane: NaN and below 0 give 0, 255 and above 255, else truncated.
    static i channel_byte(f v) {
        // Negative values and NaN are replaced by 0 before the conversion, which has no defined
        // result for them.
        const i t = to_int(v > L::splat(0.0f) ? v : L::splat(0.0f));
        // Large values take 255 directly, and whatever the conversion made of them is dropped.
        // 254.9 truncates to 254.
        return v > L::splat(0.0f) ? (v >= L::splat(255.0f) ? L::splat_int(255) : t) : L::splat_int(0);
    }

    // blob_shade_sample in each lane: the four texels' words loaded lane by lane, the weights
    // and channels in the one-sample code's order.
    static void shade_sample(const blob_shade_source& s, f u, f v, f* c) {
        // Without an image the source is a flat colour, and the coordinates are not used.
        if (s.pixels == nullptr) {
            for (int n = 0; n < 3; ++n) c[n] = L::splat(s.colour[n]);
            return;
        }
        // u from 0 to 1 covers the first to the last column: at width 5, u = 0.6 gives x = 2.4, so
        // columns 2 and 3 are mixed with weights 0.6 and 0.4.
        const f x = L::splat(static_cast<float>(s.width - 1)) * wrap01(u);
        const f y = L::splat(static_cast<float>(s.height - 1)) * wrap01(v);
        i x0 = to_int(lanes::floor<L>(x));
        i y0 = to_int(lanes::floor<L>(y));
        const i last_x = L::splat_int(s.width - 1);
        const i last_y = L::splat_int(s.height - 1);
        // Keeps the indices inside the image before they are used to load texels.
        x0 = x0 > last_x ? last_x : x0;
        y0 = y0 > last_y ? last_y : y0;
        // The neighbour of the last column is column 0, and likewise for rows, so the load stays
        // in the image even for one a single texel wide.
        const i x1 = x0 + 1 < L::splat_int(s.width) ? x0 + 1 : L::splat_int(0);
        const i y1 = y0 + 1 < L::splat_int(s.height) ? y0 + 1 : L::splat_int(0);
        const f tx = x - to_float(x0);
        const f ty = y - to_float(y0);
        const f sx = L::splat(1.0f) - tx;
        const f sy = L::splat(1.0f) - ty;
        const i row0 = y0 * L::splat_int(s.width);
        const i row1 = y1 * L::splat_int(s.width);
        const i i00 = row0 + x0;
        const i i10 = row0 + x1;
        const i i01 = row1 + x0;
        const i i11 = row1 + x1;
        const std::uint8_t* p = s.pixels;
        i p00, p10, p01, p11;
        for (int l = 0; l < width; ++l) {
            std::uint32_t w00, w10, w01, w11;
            // memcpy reads four bytes without needing aligned pixels. The index is widened before
            // it is multiplied by 4, so the byte offset is not limited to the range of an int.
            std::memcpy(&w00, p + static_cast<std::size_t>(i00[l]) * 4u, 4);
            std::memcpy(&w10, p + static_cast<std::size_t>(i10[l]) * 4u, 4);
            std::memcpy(&w01, p + static_cast<std::size_t>(i01[l]) * 4u, 4);
            std::memcpy(&w11, p + static_cast<std::size_t>(i11[l]) * 4u, 4);
            p00[l] = static_cast<int>(w00);
            p10[l] = static_cast<int>(w10);
            p01[l] = static_cast<int>(w01);
            p11[l] = static_cast<int>(w11);
        }
        const i byte = L::splat_int(255);
        for (int n = 0; n < 3; ++n) {
            const int shift = 8 * n;
            // On a little-endian machine, shifts of 0, 8 and 16 pick the texel's first three
            // bytes; the fourth is not used. The mask also removes the copies of the sign bit that
            // a right shift of a negative word brings in.
            const f value = to_float((p00 >> shift) & byte) * sx * sy + to_float((p10 >> shift) & byte) * tx * sy +
                            to_float((p01 >> shift) & byte) * sx * ty + to_float((p11 >> shift) & byte) * tx * ty;
            // The mix is cut to a whole byte value before it is weighted any further, so 127.9
            // goes on as 127.
            c[n] = to_float(channel_byte(value));
        }
    }

    // shade_blob_hit in each lane. Lanes past the hits read zeros and are not stored.
    static void shade(const blob_shade_scene& scene, const blob_shade_hits& hits, std::uint32_t* rgba) {
        const f zero = L::splat(0.0f);
        for (int k = 0; k < hits.count; k += width) {
            const int n = hits.count - k < width ? hits.count - k : width;
            const f u = take(hits.u + k, n);
            const f v = take(hits.v + k, n);
            f sum[3] = {zero, zero, zero};
            f weight_sum = zero;
            for (int path = 0; path < 3; ++path) {
                const f w = take(hits.weight[path] + k, n);
                // A path with next to no weight is left out per lane, and its texture is not
                // sampled at all when no lane needs it.
                const i on = w > L::splat(0.0001f);
                if (L::mask_bits(on) == 0u) continue;
                f c[3];
                shade_sample(scene.path[path], u, v, c);
                for (int ch = 0; ch < 3; ++ch) sum[ch] = on ? sum[ch] + c[ch] * w : sum[ch];
                weight_sum = on ? weight_sum + w : weight_sum;
            }
            // The floor avoids dividing by zero; a hit with no path weight comes out with a black
            // base colour.
            const f divisor = weight_sum > L::splat(0.001f) ? weight_sum : L::splat(0.001f);
            f base[3];
            for (int ch = 0; ch < 3; ++ch) base[ch] = to_float(channel_byte(sum[ch] / divisor));

            const f ndl = take(hits.facing + k, n);
            const f shadow = take(hits.shadow + k, n);
            // The shadow dims the diffuse and highlight terms but not the ambient one. Facing 0.5,
            // diffuse 1.05, shadow 0.8 and ambient 0.18 give 0.42 + 0.18 = 0.60, so a base of 200
            // becomes 120.
            const f diffuse_term = (ndl > zero ? ndl : zero) * L::splat(scene.diffuse) * shadow;
            const f specular = take(hits.highlight + k, n) * L::splat(scene.shininess) * shadow * L::splat(255.0f);
            const f lit = diffuse_term + L::splat(scene.ambient);
            const f light_factor = lit > zero ? lit : zero;

            f env[3] = {zero, zero, zero};
            f mix = zero;
            // Without reflections the environment arrays are not read, and a mix of 0 leaves the
            // lit colour as it is.
            if (scene.reflect) {
                shade_sample(scene.environment, take(hits.environment_u + k, n), take(hits.environment_v + k, n), env);
                mix = take(hits.environment_mix + k, n);
            }
            // Starts from an opaque alpha in the top byte. Each channel is limited to 0..255
            // before its shift, so it cannot spill into the next: red 1, green 2 and blue 3 pack
            // to 0xFF030201.
            i out = L::splat_int(static_cast<int>(0xFF000000u));
            for (int ch = 0; ch < 3; ++ch) {
                const f lit_c = base[ch] * light_factor + specular;
                out = out | (channel_byte(lit_c + (env[ch] - lit_c) * mix) << (8 * ch));
            }
            alignas(64) std::uint32_t room[width];
            std::memcpy(room, &out, sizeof room);
            for (int l = 0; l < n; ++l) rgba[k + l] = room[l];
        }
    }

    // Works out the shading terms of each hit: path weights, texture coordinates, highlight and,
    // unless environment_mix is negative, the reflection's coordinates and strength. Directions
    // and normals should have unit length.
    static void surface(const std::vector<blob>& blobs, float texture_angle, float environment_mix,
                        const blob_surface_hits& hits, const blob_surface_terms& out) {
        const f zero = L::splat(0.0f);
        for (int k = 0; k < hits.count; k += width) {
            const int n = hits.count - k < width ? hits.count - k : width;
            const f px = take(hits.x + k, n);
            const f py = take(hits.y + k, n);
            const f pz = take(hits.z + k, n);
            // Sixth-power nearness weights, each blob in turn.
            f weight[3] = {zero, zero, zero};
            f total = zero;
            f cx = zero;
            f cy = zero;
            f cz = zero;
            for (const blob& bl : blobs) {
                const f bx = L::splat(bl.x);
                const f by = L::splat(bl.y);
                const f bz = L::splat(bl.z);
                const f dx = px - bx;
                const f dy = py - by;
                const f dz = pz - bz;
                const f dist = L::sqrt(dx * dx + dy * dy + dz * dz);
                // The ratio is 1 on the sphere's surface, and its sixth power falls fast: at twice
                // the radius a blob weighs 1/64. The floor avoids a division by zero at the
                // centre.
                const f q = L::splat(bl.size) / (dist > L::splat(0.001f) ? dist : L::splat(0.001f));
                const f q2 = q * q;
                const f w = q2 * q2 * q2;
                // path is used as an index and must be 0, 1 or 2, as compute_blobs sets it.
                weight[bl.path] = weight[bl.path] + w;
                total = total + w;
                cx = cx + bx * w;
                cy = cy + by * w;
                cz = cz + bz * w;
            }
            // The weighted mean of the centres serves as one local centre, so the direction from
            // it, and with it the texture, changes smoothly where blobs merge.
            const f spread = total > L::splat(0.001f) ? total : L::splat(0.001f);
            f qx = px - cx / spread;
            f qy = py - cy / spread;
            f qz = pz - cz / spread;
            normalize_at_least(qx, qy, qz, 0.0001f);
            // Stored without being normalised; shade divides by the sum of the weights it uses.
            for (int path = 0; path < 3; ++path) put(out.weight[path] + k, weight[path], n);
            // The angle is added in whole turns, then wrapped: 0.9 + 0.3 gives 0.2.
            put(out.u + k, wrap01(longitude(qx, qz, n) + L::splat(texture_angle)), n);
            put(out.v + k, latitude(qy, n), n);

            const f dx = take(hits.dir_x + k, n);
            const f dy = take(hits.dir_y + k, n);
            const f dz = take(hits.dir_z + k, n);
            const f nx = take(hits.normal_x + k, n);
            const f ny = take(hits.normal_y + k, n);
            const f nz = take(hits.normal_z + k, n);
            // The ray direction points away from the viewer, so subtracting it from the light
            // direction gives the half vector between light and viewer.
            f hx = take(hits.light_x + k, n) - dx;
            f hy = take(hits.light_y + k, n) - dy;
            f hz = take(hits.light_z + k, n) - dz;
            normalize_at_least(hx, hy, hz, 0.0001f);
            const f nh = nx * hx + ny * hy + nz * hz;
            put(out.highlight + k, nh > zero ? nh : zero, n);
            // The environment outputs of these hits stay unwritten, so the caller must not read
            // them after passing a negative mix.
            if (environment_mix < 0.0f) continue;
            // Mirrors the ray at the normal, d - 2 * (n . d) * n: direction (0, 0, 1) on normal
            // (0, 0, -1) comes back as (0, 0, -1).
            const f twice = L::splat(2.0f) * (nx * dx + ny * dy + nz * dz);
            const f rx = dx - nx * twice;
            const f ry = dy - ny * twice;
            const f rz = dz - nz * twice;
            put(out.environment_u + k, longitude(rx, rz, n), n);
            put(out.environment_v + k, latitude(ry, n), n);
            const f facing = nx * -dx + ny * -dy + nz * -dz;
            const f f1 = L::splat(1.0f) - (facing > zero ? facing : zero);
            const f fresnel = f1 * f1 * f1 * f1 * f1;
            // Reflection grows toward the silhouette. Seen head on the factor is 0.08 * 0.75 +
            // 0.25 = 0.31, at a grazing angle it is 1; an environment_mix of 0.45 turns these into
            // about 0.14 and 0.45.
            const f mix = ((fresnel * L::splat(0.92f) + L::splat(0.08f)) * L::splat(0.75f) + L::splat(0.25f)) *
                          L::splat(environment_mix);
            put(out.environment_mix + k, mix > zero ? (mix < L::splat(1.0f) ? mix : L::splat(1.0f)) : zero, n);
        }
    }

    // sample_blob_field_2d along a row.
    static void field_2d(const std::vector<blob>& blobs, float radius, const float* xs, float y, int count,
                         const blob_field_row& out) {
        // The whole row shares one y, so the vertical offset to a blob is worked out once as a
        // scalar, and x alone varies between lanes.
        const f zero = L::splat(0.0f);
        for (int k = 0; k < count; k += width) {
            const int n = count - k < width ? count - k : width;
            const f x = take(xs + k, n);
            f field = zero;
            f gx = zero;
            f gy = zero;
            f r = L::splat(255.0f);
            f g = L::splat(255.0f);
            f b = L::splat(255.0f);
            for (const blob& bl : blobs) {
                float R = radius * bl.size;
                if (!(R > 0.01f)) R = 0.01f;
                const f vr = L::splat(R);
                const f dx = (x - L::splat(bl.x)) / vr;
                const float dy = (y - bl.y) / R;
                const f q = dx * dx + L::splat(dy * dy);
                // A blob acts within two of its radii. Lanes farther away keep their sums, and the
                // blob is skipped when no lane is near.
                const i near = q < L::splat(4.0f);
                if (L::mask_bits(near) == 0) continue;
                const f lifted = q + L::splat(0.12f);
                // The constant is close to 1 / 4.12, the value of the first term at q = 4, so the
                // field fades to about 0 at the cutoff and shows no step there.
                const f h = L::splat(1.0f) / lifted - L::splat(0.24271846f);
                // The shared factor of the field's derivative; times dx or dy it gives the slope
                // per unit of x or y, hence the extra division by the radius.
                const f slope = L::splat(-2.0f) / (lifted * lifted * vr);
                field = near ? field + h : field;
                gx = near ? gx + slope * dx : gx;
                gy = near ? gy + slope * L::splat(dy) : gy;
                r = near ? r + h * L::splat(bl.r) : r;
                g = near ? g + h * L::splat(bl.g) : g;
                b = near ? b + h * L::splat(bl.b) : b;
            }
            // Below this the colour sums are kept undivided, which leaves a column with no blob
            // near it at 255 and avoids dividing by zero.
            const i covered = field > L::splat(0.0001f);
            put(out.field + k, field, n);
            put(out.gradient_x + k, gx, n);
            put(out.gradient_y + k, gy, n);
            put(out.r + k, covered ? r / field : r, n);
            put(out.g + k, covered ? g / field : g, n);
            put(out.b + k, covered ? b / field : b, n);
        }
    }

    // build_blob_distance_grid's rows: x in lanes, each blob in turn.
    static void fill_grid(const std::vector<blob>& blobs, float k, blob_distance_grid& grid) {
        // samples must already hold n * n * n floats, and n must be a multiple of width, because
        // each store below writes a full vector: 48 is divisible by 4, 8 and 16. With no blobs
        // nothing is written.
        const int n = grid.n;
        float* row = grid.samples.data();
        const f kk = L::splat(k);
        const f half = L::splat(0.5f);
        const f zero = L::splat(0.0f);
        const f unit = L::splat(1.0f);
        for (int kz = 0; kz < n; ++kz) {
            const float z = grid.origin_z + static_cast<float>(kz) * grid.cell;
            for (int j = 0; j < n; ++j, row += n) {
                const float y = grid.origin_y + static_cast<float>(j) * grid.cell;
                // Each blob sweeps the whole row before the next one. The row itself holds the
                // running distance, started by blob 0 and blended in list order.
                for (std::size_t b = 0; b < blobs.size(); ++b) {
                    const blob& bl = blobs[b];
                    const float dy = y - bl.y;
                    const float dz = z - bl.z;
                    const f dy2 = L::splat(dy * dy);
                    const f dz2 = L::splat(dz * dz);
                    const f radius = L::splat(bl.size);
                    const f bx = L::splat(bl.x);
                    for (int x0 = 0; x0 < n; x0 += width) {
                        const i column = L::iota() + L::splat_int(x0);
                        // Computed from the column number, not by adding cell repeatedly, so
                        // rounding errors do not build up along the row.
                        const f xs = L::splat(grid.origin_x) + to_float(column) * L::splat(grid.cell);
                        const f dx = xs - bx;
                        const f di = L::sqrt(dx * dx + dy2 + dz2) - radius;
                        if (b == 0) {
                            L::store(row + x0, di);
                            continue;
                        }
                        const f d = L::load(row + x0);
                        // Multiplies by a half and then divides by k, in the order blob_smooth_min
                        // uses; a single combined factor could round differently.
                        f h = (di - d) * half / kk + half;
                        h = zero < h ? (h < unit ? h : unit) : zero;
                        // Two equal distances of 1 with k = 0.2 give h = 0.5 and 1 - 0.2 * 0.25 =
                        // 0.95, the bulge where spheres meet. Once they differ by k or more, h is
                        // 0 or 1 and the smaller one is left as it is, apart from rounding.
                        L::store(row + x0, (d - di) * h + di - kk * h * (unit - h));
                    }
                }
            }
        }
    }
};

}  // namespace velmar::gamedev::engine::playback::blob_lanes

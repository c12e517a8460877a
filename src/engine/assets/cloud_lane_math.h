#pragma once

// The cloud layer's value noise, fractal sum and mask over GCC vector lanes. Include only inside
// the instruction-set region of one file (celestial_cloud_lanes*.cpp): every function here is a
// template of that file's own lane types, so no copy built for one instruction set can stand in
// for another's. Each step is the scalar code's float operation in the scalar code's order
// (celestial_shading.cpp), so every lane gives the scalar result to the bit.

#include <cstdint>
#include <type_traits>

#include "engine/assets/celestial_cloud_lanes.h"

namespace velmar::gamedev::engine::celestial::cloud_lanes {

// `L` is one of the renderer's lane ops (simd4::ops, simd8::ops, simd16::ops); `Floor`, where
// given, has apply(f), the processor's floor of each lane.
template <class L, class Floor = void>
struct math {
    using f = typename L::f;
    using i = typename L::i;
    typedef unsigned u __attribute__((vector_size(sizeof(f))));

    static u splat_u(unsigned x) { return reinterpret_cast<u>(L::splat_int(static_cast<int>(x))); }

    static f to_float(i v) { return __builtin_convertvector(v, f); }

    // Non-finite gives 0, otherwise clamped to 0..1.
    static f clamp01(f v) {
        const i finite = (reinterpret_cast<i>(v) & L::splat_int(0x7FFFFFFF)) < L::splat_int(0x7F800000);
        const f zero = L::splat(0.0f);
        const f c = v < zero ? zero : (v > L::splat(1.0f) ? L::splat(1.0f) : v);
        return finite ? c : zero;
    }

    // floor_to_int: NaN gives 0, the int range saturates. The value converted is first brought
    // into the int range, so no lane converts out of range.
    static i floor_to_int(f x) {
        const f top = L::splat(2147483648.0f);
        const f bottom = L::splat(-2147483648.0f);
        f in = x == x ? x : L::splat(0.0f);
        in = in < top ? in : L::splat(0.0f);
        in = in > bottom ? in : bottom;
        const i truncated = __builtin_convertvector(in, i);
        // Truncation rounds a negative fraction up: one less there (true lanes are -1).
        const i floored = truncated + (to_float(truncated) > in);
        return x >= top ? L::splat_int(0x7FFFFFFF) : floored;
    }

    // lowbias32 over 2^32; the unsigned value turns to float with one rounding, as the scalar
    // conversion does (one instruction with AVX-512, else its high half times 2^16, exact, plus
    // its low half).
    static f hash01(u x) {
        x ^= x >> 16;
        x *= splat_u(0x7FEB352Du);
        x ^= x >> 15;
        x *= splat_u(0x846CA68Bu);
        x ^= x >> 16;
        return __builtin_convertvector(x, f) * L::splat(0x1p-32f);
    }

    // floor_to_int(x), and x less the float of it. In range, every lane is a number well inside
    // the int range: the processor's floor gives the same cell.
    template <bool in_range>
    static i cell_of(f x, f& fraction) {
        i cell;
        if constexpr (in_range) {
            // The floor of such a lane is a whole number an int holds, the float of its cell:
            // the fraction takes it as it is. Only a -0 lane differs, by a fraction of +0 for
            // -0, which value_noise cannot tell: it only multiplies a corner difference that is
            // then added to a corner value or blend, none of which is -0.
            const f floored = Floor::apply(x);
            cell = __builtin_convertvector(floored, i);
            fraction = x - floored;
            return cell;
        } else {
            cell = floor_to_int(x);
        }
        fraction = x - to_float(cell);
        return cell;
    }

    static f fade(f t) {
        return t * t * t * (t * (t * L::splat(6.0f) - L::splat(15.0f)) + L::splat(10.0f));
    }

    static f lerp(f a, f b, f t) { return a + (b - a) * t; }

    // The lanes whose lattice cell is lane k's.
    static i in_cell_of(i ix, i iy, i iz, int k) {
        return (ix == L::splat_int(ix[k])) & (iy == L::splat_int(iy[k])) & (iz == L::splat_int(iz[k]));
    }

    // The terms of the eight corners of cell (ix, iy, iz) as value_noise's lanes find them (corner
    // c is the one a step along x where bit 0 of c is set, along y for bit 1 and along z for bit
    // 2): term[c] is hash01 of corner c for even c, and of corner c less that of corner c - 1 for
    // odd c (the difference each lerp along x takes, the same float subtraction a lane makes).
    static void cell_terms(unsigned ix, unsigned iy, unsigned iz, std::uint32_t seed, float* term) {
        constexpr int w = L::width;
        const unsigned x0 = ix * 0x8DA6B343u;
        const unsigned y0 = iy * 0xD8163841u;
        const unsigned z0 = iz * 0xCB1AB31Fu;
        const i odd = (L::iota() & L::splat_int(1)) == L::splat_int(1);
        for (int first = 0; first < 8; first += w) {
            const u c = reinterpret_cast<u>(L::iota() + L::splat_int(first)) & splat_u(7u);
            const u x = splat_u(x0) + (splat_u(0x8DA6B343u) & -(c & splat_u(1u)));
            const u y = splat_u(y0) + (splat_u(0xD8163841u) & -((c >> 1) & splat_u(1u)));
            const u z = (splat_u(z0) + (splat_u(0xCB1AB31Fu) & -(c >> 2))) ^ splat_u(seed);
            const f h = hash01(x ^ y ^ z);
            const f t = odd ? h - even_lanes(h) : h;
            __builtin_memcpy(term + first, &t, sizeof t);
        }
    }

    // Each even lane of h in its own place and the odd lane after it.
    static f even_lanes(f h) {
        if constexpr (L::width == 4) {
            return __builtin_shufflevector(h, h, 0, 0, 2, 2);
        } else if constexpr (L::width == 8) {
            return __builtin_shufflevector(h, h, 0, 0, 2, 2, 4, 4, 6, 6);
        } else {
            static_assert(L::width == 16, "lanes of 4, 8 or 16");
            return __builtin_shufflevector(h, h, 0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14);
        }
    }

    // The corners are read back from memory, where each is one broadcast: left to itself the
    // compiler picks them out of the register it stored, two shuffles a corner (SSE2 has no
    // broadcast load: there it is left so).
    template <int n>
    static void from_memory([[maybe_unused]] float (&corner)[n]) {
        if constexpr (L::width >= 8) __asm__("" : "+m"(corner));
    }

    using cell_entry = cloud_cell_entry;
    using cell_slot = cloud_cell_slot;
    static constexpr int cached_octaves = cloud_cell_cache::octaves;
    static_assert(L::width <= 16, "a cell entry holds sixteen lanes");

    static i int_lanes(const int* p) {
        i v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }

    // The lanes whose cell e holds.
    static i in_entry(const cell_entry& e, i ix, i iy, i iz) {
        return (ix == int_lanes(e.x)) & (iy == int_lanes(e.y)) & (iz == int_lanes(e.z));
    }

    // The entry of slot s that holds cell (x, y, z), or -1.
    static int kept_at(const cell_slot& s, int x, int y, int z) {
        if (!s.valid) return -1;
        for (int k = 0; k < 2; ++k) {
            const cell_entry& e = s.entry[k];
            if (e.x[0] == x && e.y[0] == y && e.z[0] == z) return k;
        }
        return -1;
    }

    // Hashes the corners of cell (x, y, z) into e, the cell into all sixteen lanes (so any
    // path's lanes may read it).
    static const float* hash_into(cell_entry& e, int x, int y, int z, std::uint32_t seed) {
        cell_terms(static_cast<unsigned>(x), static_cast<unsigned>(y), static_cast<unsigned>(z), seed, e.term);
        from_memory(e.term);
        const i vx = L::splat_int(x);
        const i vy = L::splat_int(y);
        const i vz = L::splat_int(z);
        for (int k = 0; k < 16; k += L::width) {
            __builtin_memcpy(e.x + k, &vx, sizeof vx);
            __builtin_memcpy(e.y + k, &vy, sizeof vy);
            __builtin_memcpy(e.z + k, &vz, sizeof vz);
        }
        return e.term;
    }

    // value_noise's blend of its cell's corners, corner(c) numbered as cell_terms numbers them.
    template <class Corner>
    static f interpolate(const Corner& corner, f fx, f fy, f fz) {
        const f x00 = lerp(corner(0), corner(1), fx);
        const f x10 = lerp(corner(2), corner(3), fx);
        const f x01 = lerp(corner(4), corner(5), fx);
        const f x11 = lerp(corner(6), corner(7), fx);
        const f y0v = lerp(x00, x10, fy);
        const f y1v = lerp(x01, x11, fy);
        return lerp(y0v, y1v, fz);
    }

    // interpolate of the corners whose terms (as cell_entry keeps them) term(k) gives.
    template <class Term>
    static f interpolate_terms(const Term& term, f fx, f fy, f fz) {
        const f x00 = term(0) + term(1) * fx;
        const f x10 = term(2) + term(3) * fx;
        const f x01 = term(4) + term(5) * fx;
        const f x11 = term(6) + term(7) * fx;
        const f y0v = lerp(x00, x10, fy);
        const f y1v = lerp(x01, x11, fy);
        return lerp(y0v, y1v, fz);
    }

    // Inlined into the octave loop: a call would reload every constant lane at each octave. slot
    // holds the octave's cells kept from the vectors before (none where it is not valid yet).
    template <bool in_range>
    __attribute__((always_inline)) static f value_noise(f x, f y, f z, std::uint32_t seed, cell_slot* slot) {
        f rx;
        f ry;
        f rz;
        const i ix = cell_of<in_range>(x, rx);
        const i iy = cell_of<in_range>(y, ry);
        const i iz = cell_of<in_range>(z, rz);
        const f fx = fade(rx);
        const f fy = fade(ry);
        const f fz = fade(rz);
        constexpr int last = L::width - 1;
        constexpr unsigned every_lane = (1u << L::width) - 1u;
        // Most vectors lie wholly in the cell the vector before ended in, or in it and the one
        // kept beside it (a row, or a tile's rows, crossing a cell's edge).
        if (slot->valid) {
            const cell_entry& kept = slot->entry[slot->last];
            const unsigned in_kept = L::mask_bits(in_entry(kept, ix, iy, iz));
            if (in_kept == every_lane) {
                const float* term = kept.term;
                return interpolate_terms([term](int c) { return L::splat(term[c]); }, fx, fy, fz);
            }
            const cell_entry& beside = slot->entry[1 - slot->last];
            const i lanes_beside = in_entry(beside, ix, iy, iz);
            const unsigned in_beside = L::mask_bits(lanes_beside);
            if ((in_kept | in_beside) == every_lane) {
                if ((in_beside >> last) & 1u) slot->last = 1 - slot->last;
                const float* a = kept.term;
                const float* b = beside.term;
                return interpolate_terms([&](int c) { return lanes_beside ? L::splat(b[c]) : L::splat(a[c]); }, fx,
                                         fy, fz);
            }
        }
        // Else, where every lane lies in the first lane's cell or the last's, those cells' corners
        // are hashed once for all the lanes, each into the entry the other does not take.
        const i first_cell = in_cell_of(ix, iy, iz, 0);
        const unsigned in_first = L::mask_bits(first_cell);
        if (in_first == every_lane) {
            // Not kept (else it was found above).
            const int at = slot->valid ? 1 - slot->last : 0;
            const float* term = hash_into(slot->entry[at], ix[0], iy[0], iz[0], seed);
            // A new slot's other entry must hold a cell too: this one.
            if (!slot->valid) slot->entry[1 - at] = slot->entry[at];
            slot->last = at;
            slot->valid = true;
            return interpolate_terms([term](int c) { return L::splat(term[c]); }, fx, fy, fz);
        }
        if ((in_first | L::mask_bits(in_cell_of(ix, iy, iz, last))) == every_lane) {
            // At most one of the two is kept (else every lane lies in the kept cells).
            int first_at = kept_at(*slot, ix[0], iy[0], iz[0]);
            int last_at = kept_at(*slot, ix[last], iy[last], iz[last]);
            if (first_at < 0) {
                first_at = last_at < 0 ? 0 : 1 - last_at;
                hash_into(slot->entry[first_at], ix[0], iy[0], iz[0], seed);
            }
            if (last_at < 0) {
                last_at = 1 - first_at;
                hash_into(slot->entry[last_at], ix[last], iy[last], iz[last], seed);
            }
            slot->last = last_at;
            slot->valid = true;
            const float* a = slot->entry[first_at].term;
            const float* b = slot->entry[last_at].term;
            return interpolate_terms([&](int c) { return first_cell ? L::splat(a[c]) : L::splat(b[c]); }, fx, fy,
                                     fz);
        }
        // (i + 1) * k wraps to i * k + k.
        const u kx = splat_u(0x8DA6B343u);
        const u ky = splat_u(0xD8163841u);
        const u kz = splat_u(0xCB1AB31Fu);
        const u x0 = reinterpret_cast<u>(ix) * kx;
        const u y0 = reinterpret_cast<u>(iy) * ky;
        const u z0 = reinterpret_cast<u>(iz) * kz;
        const u xs[2] = {x0, x0 + kx};
        const u ys[2] = {y0, y0 + ky};
        const u zs[2] = {z0 ^ splat_u(seed), (z0 + kz) ^ splat_u(seed)};
        return interpolate([&](int c) { return hash01(xs[c & 1] ^ ys[(c >> 1) & 1] ^ zs[c >> 2]); }, fx, fy, fz);
    }

    // The fractal sum's octave amplitudes (0.5, halved each octave) and, at k, the sum of the first
    // k + 1 of them, the floats a loop halving and adding them gives (all exact): read from a
    // table, they no longer pass through memory at every octave of every vector.
    struct octave_weights {
        float amplitude[cached_octaves];
        float weight[cached_octaves];
    };
    static constexpr octave_weights octave_weights_of() {
        octave_weights w{};
        float amplitude = 0.5f;
        float weight = 0.0f;
        for (int k = 0; k < cached_octaves; ++k) {
            weight += amplitude;
            w.amplitude[k] = amplitude;
            w.weight[k] = weight;
            amplitude *= 0.5f;
        }
        return w;
    }
    static constexpr octave_weights octave_table = octave_weights_of();

    // octaves is at most cached_octaves (the cloud layer's most; the dust takes 5); slots has
    // room for every octave.
    template <bool in_range>
    static f fbm(f x, f y, f z, std::uint32_t seed, int octaves, cell_slot* slots) {
        if (octaves <= 0) return L::splat(0.0f);
        f sum = L::splat(0.0f);
        for (int k = 0; k < octaves; ++k) {
            sum += value_noise<in_range>(x, y, z, seed + static_cast<std::uint32_t>(k) * 0x9E3779B9u, slots + k) *
                   L::splat(octave_table.amplitude[k]);
            x = x * L::splat(2.03f) + L::splat(7.1f);
            y = y * L::splat(2.03f) - L::splat(3.7f);
            z = z * L::splat(2.03f) + L::splat(5.9f);
        }
        return sum / L::splat(octave_table.weight[octaves - 1]);
    }

    // normalize_direction: (0, 0, 1) where the squared length is not finite or below 1e-7.
    static void normalize(f& x, f& y, f& z) {
        const f sq = x * x + y * y + z * z;
        const i usable = (sq <= L::splat(3.40282347e38f)) & (sq >= L::splat(1e-7f));
        const f len = L::sqrt(sq);
        x = usable ? x / len : L::splat(0.0f);
        y = usable ? y / len : L::splat(0.0f);
        z = usable ? z / len : L::splat(1.0f);
    }

    // normalize, where most vectors are unit already: a squared length of 1 or of the float just
    // above it has the root 1 (correctly rounded: sqrt(1 + 2^-23) lies below 1 + 2^-24), and
    // x / 1 is x, so a vector whose every lane has one of those two is left as it is. Such lanes
    // are finite and usable; any other lane (NaN, zero, or a root not 1) takes the full steps.
    static void normalize_unless_unit(f& x, f& y, f& z) {
        const f sq = x * x + y * y + z * z;
        const i above_one = reinterpret_cast<i>(sq) - L::splat_int(0x3F800000);
        // Unsigned, so a squared length below 1 wraps far above 1.
        if (L::mask_bits(reinterpret_cast<i>(reinterpret_cast<u>(above_one) <= splat_u(1u))) ==
            (1u << L::width) - 1u) {
            return;
        }
        normalize(x, y, z);
    }

    // The cloud alpha of directions (dx, dy, dz), normalised again first as the layer does; cells
    // kept in column group `group` of cache.
    template <bool in_range>
    static f cloud_alpha(f dx, f dy, f dz, const cloud_row_constants& c, cloud_cell_cache& cache, int group) {
        if (!c.covered) return L::splat(0.0f);
        f nx = dx;
        f ny = dy;
        f nz = dz;
        normalize_unless_unit(nx, ny, nz);
        const f x = nx * L::splat(c.scale);
        const f y = ny * L::splat(c.scale);
        const f z = nz * L::splat(c.scale);
        const f variation = fbm<in_range>(x * L::splat(2.7f) - L::splat(c.phase_031), y * L::splat(2.7f),
                                z * L::splat(2.7f) + L::splat(c.phase), c.seed ^ 0x68BC21EBu, c.variation_octaves,
                                cache.slot[group][0]);
        const f base = fbm<in_range>(x + L::splat(c.phase), y + L::splat(c.phase_017), z - L::splat(c.phase_073), c.seed,
                           c.octaves, cache.slot[group][1]);
        const f n = clamp01(base + (variation - L::splat(0.5f)) * L::splat(c.variance) * L::splat(0.45f));
        const f t = clamp01((n - L::splat(c.low)) / L::splat(c.span));
        return t * t * (L::splat(3.0f) - L::splat(2.0f) * t);
    }

    // fbm of n vectors of points (px, py, pz, moved on in place), an octave over every vector
    // before the next octave: one vector's octaves wait on each other, different vectors' do not.
    // Each lane takes fbm's floats in fbm's order, and each slot meets its vectors in the order
    // fbm would, so the same cells are kept.
    template <bool in_range>
    static void fbm_vectors(f* px, f* py, f* pz, int n, std::uint32_t seed, int octaves, cloud_cell_cache& cache,
                            int sum_index, const int* group, f* out) {
        for (int v = 0; v < n; ++v) out[v] = L::splat(0.0f);
        if (octaves <= 0) return;
        for (int k = 0; k < octaves; ++k) {
            const std::uint32_t octave_seed = seed + static_cast<std::uint32_t>(k) * 0x9E3779B9u;
            const f amplitude = L::splat(octave_table.amplitude[k]);
            for (int v = 0; v < n; ++v) {
                out[v] += value_noise<in_range>(px[v], py[v], pz[v], octave_seed,
                                                cache.slot[group[v]][sum_index] + k) *
                          amplitude;
                px[v] = px[v] * L::splat(2.03f) + L::splat(7.1f);
                py[v] = py[v] * L::splat(2.03f) - L::splat(3.7f);
                pz[v] = pz[v] * L::splat(2.03f) + L::splat(5.9f);
            }
        }
        const f weight = L::splat(octave_table.weight[octaves - 1]);
        for (int v = 0; v < n; ++v) out[v] = out[v] / weight;
    }

    // cloud_alpha of n vectors of directions (x, y, z), vector v's cells in column group group[v].
    template <bool in_range>
    static void cloud_alpha_vectors(const f* x, const f* y, const f* z, int n, const int* group,
                                    const cloud_row_constants& c, cloud_cell_cache& cache, f* alpha) {
        if (!c.covered) {
            for (int v = 0; v < n; ++v) alpha[v] = L::splat(0.0f);
            return;
        }
        constexpr int most = vectors_at_once;
        f vx[most], vy[most], vz[most], bx[most], by[most], bz[most], variation[most], base[most];
        for (int v = 0; v < n; ++v) {
            f nx = x[v];
            f ny = y[v];
            f nz = z[v];
            normalize_unless_unit(nx, ny, nz);
            const f sx = nx * L::splat(c.scale);
            const f sy = ny * L::splat(c.scale);
            const f sz = nz * L::splat(c.scale);
            vx[v] = sx * L::splat(2.7f) - L::splat(c.phase_031);
            vy[v] = sy * L::splat(2.7f);
            vz[v] = sz * L::splat(2.7f) + L::splat(c.phase);
            bx[v] = sx + L::splat(c.phase);
            by[v] = sy + L::splat(c.phase_017);
            bz[v] = sz - L::splat(c.phase_073);
        }
        fbm_vectors<in_range>(vx, vy, vz, n, c.seed ^ 0x68BC21EBu, c.variation_octaves, cache, 0, group, variation);
        fbm_vectors<in_range>(bx, by, bz, n, c.seed, c.octaves, cache, 1, group, base);
        for (int v = 0; v < n; ++v) {
            const f m = clamp01(base[v] + (variation[v] - L::splat(0.5f)) * L::splat(c.variance) * L::splat(0.45f));
            const f t = clamp01((m - L::splat(c.low)) / L::splat(c.span));
            alpha[v] = t * t * (L::splat(3.0f) - L::splat(2.0f) * t);
        }
    }

    // atan2(y, x) to within 1.2e-5 (a fifth-degree odd polynomial of the smaller ratio, whose
    // error is at most 1.15e-5 on [0, 1]); both zero gives NaN.
    static f atan2_estimate(f y, f x) {
        const f ax = abs(x);
        const f ay = abs(y);
        const i steep = ay > ax;
        const f a = (steep ? ax : ay) / (steep ? ay : ax);
        const f q = a * a;
        const f r = a * (L::splat(0.9998660f) +
                         q * (L::splat(-0.3302995f) +
                              q * (L::splat(0.1801410f) + q * (L::splat(-0.0851330f) + q * L::splat(0.0208351f)))));
        const f pi = L::splat(3.14159265f);
        const f turned = steep ? pi * L::splat(0.5f) - r : r;
        const f side = x < L::splat(0.0f) ? pi - turned : turned;
        return y < L::splat(0.0f) ? -side : side;
    }

    static f abs(f v) { return reinterpret_cast<f>(reinterpret_cast<i>(v) & L::splat_int(0x7FFFFFFF)); }

    // Lanes whose star-field cell surely holds no star: the cell of the unit direction d is
    // estimated to within about 5e-4 of a cell (the sampler's own angles are within a few ulps),
    // so an estimate more than 0.01 of a cell inside its cell names the sampler's cell, and one
    // nearer an edge names it or the cell across that edge (or, near a corner, one of four).
    // The lane is starless when none of those cells' hashes holds a star.
    static i starless(f dx, f dy, f dz, const star_row_constants& c) {
        const f east = atan2_estimate(dx, dz) * L::splat(0.15915494f) + L::splat(0.5f);
        const f across = (L::splat(1.0f) - dy) * (L::splat(1.0f) + dy);
        const f flat = L::sqrt(across > L::splat(0.0f) ? across : L::splat(0.0f));
        const f south = L::splat(0.5f) - atan2_estimate(dy, flat) * L::splat(0.31830989f);
        const f gx = east * L::splat(256.0f);
        const f gy = south * L::splat(128.0f);
        i column;
        i row;
        f in_x;
        f in_y;
        if constexpr (!std::is_void_v<Floor>) {
            // Where gx or gy is no number well inside the int range the two floors name different
            // cells, but the lane is not known either way (its fraction is not a number, or its
            // cell lies outside the grid), and a known lane's cells are the same.
            const f floored_x = Floor::apply(gx);
            const f floored_y = Floor::apply(gy);
            column = __builtin_convertvector(floored_x, i);
            row = __builtin_convertvector(floored_y, i);
            in_x = gx - floored_x;
            in_y = gy - floored_y;
        } else {
            column = floor_to_int(gx);
            row = floor_to_int(gy);
            in_x = gx - to_float(column);
            in_y = gy - to_float(row);
        }
        const f margin = L::splat(0.01f);
        const f far_side = L::splat(0.99f);
        const i known = (in_x == in_x) & (in_y == in_y) & (column >= L::splat_int(0)) &
                        (column < L::splat_int(256)) & (row >= L::splat_int(0)) & (row < L::splat_int(128));
        const i near_edge = (in_x <= margin) | (in_x >= far_side) | (in_y <= margin) | (in_y >= far_side);
        if (L::mask_bits(near_edge) == 0u) return known & ~has_star(row, column, c);
        // True lanes are -1: a step back where near the low edge, forward where near the high one.
        // Columns wrap round the sphere; rows stop at the poles, as the sampler's clamp does.
        const i west = (column + (in_x <= margin)) & L::splat_int(255);
        const i east_column = (column - (in_x >= far_side)) & L::splat_int(255);
        const i up = row + (in_y <= margin);
        const i north = up < L::splat_int(0) ? L::splat_int(0) : up;
        const i down = row - (in_y >= far_side);
        const i south_row = down > L::splat_int(127) ? L::splat_int(127) : down;
        const i star = has_star(north, west, c) | has_star(north, east_column, c) | has_star(south_row, west, c) |
                       has_star(south_row, east_column, c);
        return known & ~star;
    }

    // Whether star-field cell (row, column) holds a star.
    static i has_star(i row, i column, const star_row_constants& c) {
        const u cell = reinterpret_cast<u>(row) * splat_u(256u) + reinterpret_cast<u>(column);
        return hash01(cell ^ splat_u(c.seed) ^ splat_u(0x9E3779B9u)) > L::splat(c.threshold);
    }

    // holds[c] for the 256 columns of star-field row `row`.
    static void star_row_cells(int row, const star_row_constants& c, std::uint8_t* holds) {
        typedef std::uint8_t bytes __attribute__((vector_size(L::width)));
        const i r = L::splat_int(row);
        for (int column = 0; column < 256; column += L::width) {
            const i star = has_star(r, L::iota() + L::splat_int(column), c) & L::splat_int(1);
            const bytes b = __builtin_convertvector(star, bytes);
            __builtin_memcpy(holds + column, &b, sizeof b);
        }
    }

    // Disc and glow of a sun or moon at cosine c from the view direction.
    static f disc_plus_glow(f c, const disc_shape& shape, float glow_share) {
        const f disc = smoothstep(clamp01((c - L::splat(shape.cos_rho)) / L::splat(shape.disc_span)));
        const f s = smoothstep(clamp01((c - L::splat(shape.cos_glow)) / L::splat(shape.glow_span)));
        return s * s * L::splat(glow_share) + disc;
    }

    static f smoothstep(f t) { return t * t * (L::splat(3.0f) - L::splat(2.0f) * t); }

    // Whether a sun or moon adds anything to a register of colours: not where every lane's cosine
    // lies below edge, the lesser of its disc's and glow's. There (cos - edge) / span is below 0
    // (a difference of two unequal floats is never 0, and span, 1e-5 to 1, neither flushes nor
    // overflows it), so disc and glow clamp to +0, and the body adds colour * +0 * intensity *
    // light, a zero, to a channel that is not -0 (its night term, night colour * night, is +0 or
    // more): the channel stays as it is. A NaN lane compares false and is worked out.
    static bool body_reaches(f cosine, float edge) {
        return L::mask_bits(cosine < L::splat(edge)) != (1u << L::width) - 1u;
    }

    // sample_sky's colours where no star is and the galactic band is off (celestial_shading.cpp,
    // shade_sky, step for step); count is a multiple of the width.
    static void shade_starless_row(const float* dx, const float* dy, const float* dz, const float* gradient,
                                   const float* cloud_alpha, int count, const sky_row_constants& c,
                                   const sky_row_out& out) {
        const f daylight = L::splat(c.daylight);
        const f night = L::splat(c.night);
        const f one = L::splat(1.0f);
        // The star field's colours and alpha there are +0.
        const f no_star = L::splat(0.0f * c.night);
        // Below both cosines a sun's or moon's disc and glow are +0 (see body_reaches).
        const float sun_edge = c.sun.cos_rho < c.sun.cos_glow ? c.sun.cos_rho : c.sun.cos_glow;
        const float moon_edge = c.moon.cos_rho < c.moon.cos_glow ? c.moon.cos_rho : c.moon.cos_glow;
        for (int k = 0; k < count; k += L::width) {
            const f x = L::load(dx + k);
            const f y = L::load(dy + k);
            const f z = L::load(dz + k);
            const f t = L::load(gradient + k);
            const f sun_cos = x * L::splat(c.sun_direction.x) + y * L::splat(c.sun_direction.y) +
                              z * L::splat(c.sun_direction.z);
            const bool sun_seen = body_reaches(sun_cos, sun_edge);
            const f sun = sun_seen ? disc_plus_glow(sun_cos, c.sun, 0.18f) : L::splat(0.0f);
            const f moon_cos = x * L::splat(c.moon_direction.x) + y * L::splat(c.moon_direction.y) +
                               z * L::splat(c.moon_direction.z);
            const bool moon_seen = body_reaches(moon_cos, moon_edge);
            const f moon = moon_seen ? disc_plus_glow(moon_cos, c.moon, 0.12f) : L::splat(0.0f);
            const f a = L::splat(c.cloud_weight) * L::load(cloud_alpha + k);
            const auto channel = [&](float zenith, float horizon, float night_color, float sun_color,
                                     float moon_color, float cloud_light, float* before_stars) {
                f v = (L::splat(zenith) * t + L::splat(horizon) * (one - t)) * daylight +
                      L::splat(night_color * c.night);
                if (sun_seen) v += L::splat(sun_color) * sun * L::splat(c.sun_intensity) * daylight;
                if (moon_seen) v += L::splat(moon_color) * moon * L::splat(c.moon_intensity) * night;
                __builtin_memcpy(before_stars + k, &v, sizeof v);
                v += no_star;
                v = L::splat(cloud_light) * a + v * (one - a);
                return clamp01(L::splat(c.exposure) * v);
            };
            const f r = channel(c.zenith.r, c.horizon.r, c.night_color.r, c.sun_color.r, c.moon_color.r,
                                c.cloud_light.r, out.before_stars_r);
            const f g = channel(c.zenith.g, c.horizon.g, c.night_color.g, c.sun_color.g, c.moon_color.g,
                                c.cloud_light.g, out.before_stars_g);
            const f b = channel(c.zenith.b, c.horizon.b, c.night_color.b, c.sun_color.b, c.moon_color.b,
                                c.cloud_light.b, out.before_stars_b);
            const f luminance = L::splat(0.2126f) * r + L::splat(0.7152f) * g + L::splat(0.0722f) * b;
            const f star_alpha = night * L::splat(0.0f);
            __builtin_memcpy(out.r + k, &r, sizeof r);
            __builtin_memcpy(out.g + k, &g, sizeof g);
            __builtin_memcpy(out.b + k, &b, sizeof b);
            __builtin_memcpy(out.luminance + k, &luminance, sizeof luminance);
            __builtin_memcpy(out.star_alpha + k, &star_alpha, sizeof star_alpha);
        }
    }

    // normalize_direction of each direction (from the from arrays into dx, dy and dz, which may be
    // the same) and its horizon-to-zenith base clamp01(y * 0.5 + 0.5); count is a multiple of the
    // width.
    static void normalize_row(const float* from_x, const float* from_y, const float* from_z, float* dx, float* dy,
                              float* dz, float* base, int count) {
        for (int k = 0; k < count; k += L::width) {
            f nx = L::load(from_x + k);
            f ny = L::load(from_y + k);
            f nz = L::load(from_z + k);
            normalize(nx, ny, nz);
            const f b = clamp01(ny * L::splat(0.5f) + L::splat(0.5f));
            __builtin_memcpy(dx + k, &nx, sizeof nx);
            __builtin_memcpy(dy + k, &ny, sizeof ny);
            __builtin_memcpy(dz + k, &nz, sizeof nz);
            __builtin_memcpy(base + k, &b, sizeof b);
        }
    }

    // The galactic band's dust of unit directions (normalised again, as the star field does):
    // fbm(time_term + x * 7, y * 7, z * 7, seed, 5); count is a multiple of the width.
    static void dust_row(const float* dx, const float* dy, const float* dz, int count, float time_term,
                         std::uint32_t seed, float* dust) {
        constexpr int octaves = 5;
        // The noise's cells, kept from one vector of the row to the next.
        cell_slot slots[octaves];
        for (cell_slot& slot : slots) {
            slot.last = 0;
            slot.valid = false;
        }
        for (int k = 0; k < count; k += L::width) {
            f x = L::load(dx + k);
            f y = L::load(dy + k);
            f z = L::load(dz + k);
            normalize(x, y, z);
            const f seven = L::splat(7.0f);
            const f d = fbm<false>(L::splat(time_term) + x * seven, y * seven, z * seven, seed, octaves, slots);
            __builtin_memcpy(dust + k, &d, sizeof d);
        }
    }

    // The directions from k, where fewer than a vector are left: the lanes past count are unit
    // vectors (0, 0, 1).
    static void load_padded(const float* dx, const float* dy, const float* dz, int k, int count, f& x, f& y, f& z) {
        constexpr int w = L::width;
        float px[w], py[w], pz[w];
        for (int j = 0; j < w; ++j) {
            const bool in = k + j < count;
            px[j] = in ? dx[k + j] : 0.0f;
            py[j] = in ? dy[k + j] : 0.0f;
            pz[j] = in ? dz[k + j] : 1.0f;
        }
        x = L::load(px);
        y = L::load(py);
        z = L::load(pz);
    }

    // out[k] = each(direction k) for count directions given as three float arrays, a vector at a
    // time; the last lanes from copies padded with unit vectors.
    template <class Out, class Each>
    static void over_row(const float* dx, const float* dy, const float* dz, int count, Out* out, Each each) {
        constexpr int w = L::width;
        int k = 0;
        for (; k + w <= count; k += w) {
            const auto r = each(L::load(dx + k), L::load(dy + k), L::load(dz + k));
            __builtin_memcpy(out + k, &r, sizeof r);
        }
        if (k == count) return;
        f x, y, z;
        load_padded(dx, dy, dz, k, count, x, y, z);
        const auto r = each(x, y, z);
        Out last[w];
        __builtin_memcpy(last, &r, sizeof r);
        for (int j = 0; k + j < count; ++j) out[k + j] = last[j];
    }

    // The vectors cloud_alpha_vectors takes at once: a sky chunk's.
    static constexpr int vectors_at_once = 64 / L::width;

    // out[k] for count directions as over_row gives them (the last lanes from unit vectors), up to
    // vectors_at_once vectors handed to each(x, y, z, n, group, out) at a time; group_of_next()
    // names each vector's column group, in order.
    template <class Group, class Each>
    static void over_vectors(const float* dx, const float* dy, const float* dz, int count, float* out,
                             Group& group_of_next, Each each) {
        constexpr int w = L::width;
        constexpr int most = vectors_at_once;
        f x[most], y[most], z[most], result[most];
        int group[most];
        for (int first = 0; first < count; first += most * w) {
            const int left = count - first;
            const int n = left >= most * w ? most : (left + w - 1) / w;
            for (int v = 0; v < n; ++v) {
                const int k = first + v * w;
                if (k + w <= count) {
                    x[v] = L::load(dx + k);
                    y[v] = L::load(dy + k);
                    z[v] = L::load(dz + k);
                } else {
                    load_padded(dx, dy, dz, k, count, x[v], y[v], z[v]);
                }
                group[v] = group_of_next();
            }
            each(x, y, z, n, group, result);
            for (int v = 0; v < n; ++v) {
                const int k = first + v * w;
                if (k + w <= count) {
                    __builtin_memcpy(out + k, &result[v], sizeof(f));
                } else {
                    float last[w];
                    __builtin_memcpy(last, &result[v], sizeof(f));
                    for (int j = 0; k + j < count; ++j) out[k + j] = last[j];
                }
            }
        }
    }

    // starless[k] (1 or 0) for count unit directions.
    static void starless_row(const float* dx, const float* dy, const float* dz, int count, const star_row_constants& c,
                             int* out) {
        over_row(dx, dy, dz, count, out, [&c](f x, f y, f z) { return starless(x, y, z, c) & L::splat_int(1); });
    }

    // alpha[k] for count directions; cells, where given, keeps the noise's last cells from the
    // rows before (and for the rows after).
    static void cloud_alpha_row(const float* dx, const float* dy, const float* dz, int count,
                                const cloud_row_constants& c, float* alpha, cloud_cell_cache* cells) {
        cloud_cell_cache own;
        cloud_cell_cache& kept = cells != nullptr ? *cells : own;
        // Cells hashed with another seed are not these.
        if (!kept.filled || kept.seed != c.seed) {
            for (auto& group : kept.slot) {
                for (auto& sum : group) {
                    for (cell_slot& slot : sum) {
                        slot.last = 0;
                        slot.valid = false;
                    }
                }
            }
            kept.filled = true;
            kept.seed = c.seed;
        }
        const int row_samples = kept.row_samples;
        // Each vector's column group, in turn (over_row goes a register at a time): where rows are
        // an even count of registers, the places along them take the two groups in turn; else the
        // first group.
        static_assert(cloud_cell_cache::column_groups == 2, "places take two groups in turn");
        const bool alternate = row_samples > 0 && row_samples % (2 * L::width) == 0;
        const unsigned turn = alternate ? 1u : 0u;
        unsigned at = 0;
        const auto group_of_next = [&at, turn] { return static_cast<int>(at++ & turn); };
        if constexpr (L::width <= 8) {
            if constexpr (!std::is_void_v<Floor>) {
                if (c.lattice_in_range) {
                    over_vectors(dx, dy, dz, count, alpha, group_of_next,
                                 [&](const f* x, const f* y, const f* z, int n, const int* group, f* out) {
                                     cloud_alpha_vectors<true>(x, y, z, n, group, c, kept, out);
                                 });
                    return;
                }
            }
            over_vectors(dx, dy, dz, count, alpha, group_of_next,
                         [&](const f* x, const f* y, const f* z, int n, const int* group, f* out) {
                             cloud_alpha_vectors<false>(x, y, z, n, group, c, kept, out);
                         });
        } else {
            if constexpr (!std::is_void_v<Floor>) {
                if (c.lattice_in_range) {
                    over_row(dx, dy, dz, count, alpha,
                             [&](f x, f y, f z) { return cloud_alpha<true>(x, y, z, c, kept, group_of_next()); });
                    return;
                }
            }
            over_row(dx, dy, dz, count, alpha,
                     [&](f x, f y, f z) { return cloud_alpha<false>(x, y, z, c, kept, group_of_next()); });
        }
    }
};

}  // namespace velmar::gamedev::engine::celestial::cloud_lanes

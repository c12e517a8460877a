#pragma once

// The sky's view rays over GCC vector lanes, and the cube-map sky's pixels: view ray, sky turn,
// face choice and the face's wrapped bilinear texel, then the gain. Include only inside the
// instruction-set region of one file (cubemap_sky_row*.cpp): every function is a template of
// that file's own lane types. Each step is the float operation of the one-pixel code
// (native_sky.cpp, native_sky.h, sample_bilinear_wrap.h) in its order, so every lane gives that
// code's bytes.

#include <cstdint>

#include "core/pixel_data.h"
#include "engine/effects/cubemap_sky_row.h"
#include "engine/effects/native_sky.h"

namespace velmar::gamedev::engine::playback::cubemap_lanes {

// `L` is one of the renderer's lane ops (simd4::ops, simd8::ops, simd16::ops); `G` gathers whole
// pixels: G::gather(base, index) has the 4 bytes at base + 4 * index in each lane.
template <class L, class G>
struct math {
    using f = typename L::f;
    using i = typename L::i;
    typedef unsigned u __attribute__((vector_size(sizeof(f))));

    static u splat_u(unsigned x) { return reinterpret_cast<u>(L::splat_int(static_cast<int>(x))); }
    static constexpr int width = L::width;

    static f to_float(i v) { return __builtin_convertvector(v, f); }
    static f abs(f v) { return reinterpret_cast<f>(reinterpret_cast<i>(v) & L::splat_int(0x7FFFFFFF)); }
    static f select(i m, f a, f b) { return m ? a : b; }

    // std::floor of a finite v: below 2^23 through a truncation, above it v is whole already;
    // a zero keeps its sign.
    static f floor(f v) {
        const i small = abs(v) < L::splat(8388608.0f);
        const f in = small ? v : L::splat(0.0f);
        const i truncated = __builtin_convertvector(in, i);
        const f down = to_float(truncated + (to_float(truncated) > in));
        return small ? (v == L::splat(0.0f) ? v : down) : v;
    }

    // wrap01: non-finite gives 0, otherwise v less its floor, in [0, 1).
    static f wrap01(f v) {
        const i finite = (reinterpret_cast<i>(v) & L::splat_int(0x7FFFFFFF)) < L::splat_int(0x7F800000);
        const f t = finite ? v : L::splat(0.0f);
        const f w = t - floor(t);
        return finite ? (w < L::splat(0.0f) ? w + L::splat(1.0f) : w) : L::splat(0.0f);
    }

    // channel_byte as a float: 0 for NaN and below, 255 at and above, else truncated.
    static f channel(f v) {
        const f top = L::splat(255.0f);
        const f c = v > L::splat(0.0f) ? (v >= top ? top : v) : L::splat(0.0f);
        return to_float(__builtin_convertvector(c, i));
    }

    // A per-face value for each lane.
    static f of_face(i face, const float* table) {
        f out = L::splat(table[0]);
        for (int k = 1; k < 6; ++k) out = face == L::splat_int(k) ? L::splat(table[k]) : out;
        return out;
    }
    static i of_face(i face, const int* table) {
        i out = L::splat_int(table[0]);
        for (int k = 1; k < 6; ++k) out = face == L::splat_int(k) ? L::splat_int(table[k]) : out;
        return out;
    }

    // The faces' sizes, once per row.
    struct face_sizes {
        int width[6];
        int height[6];
        float last_x[6];
        float last_y[6];
        const std::uint8_t* pixels[6];
        bool one_size;   // every face as wide and as high as the first
        bool one_image;  // and every face the same pixels
    };

    static void row(const cubemap_sky_view& view, float sy, int first, int end, std::uint8_t* out) {
        face_sizes sizes;
        for (int k = 0; k < 6; ++k) {
            const core::pixel_data* face = view.faces->faces[k];
            sizes.width[k] = face->width;
            sizes.height[k] = face->height;
            sizes.last_x[k] = static_cast<float>(face->width - 1);
            sizes.last_y[k] = static_cast<float>(face->height - 1);
            sizes.pixels[k] = face->pixels;
        }
        sizes.one_size = true;
        sizes.one_image = true;
        for (int k = 1; k < 6; ++k) {
            sizes.one_size = sizes.one_size && sizes.width[k] == sizes.width[0] && sizes.height[k] == sizes.height[0];
            sizes.one_image = sizes.one_image && sizes.pixels[k] == sizes.pixels[0];
        }
        sizes.one_image = sizes.one_image && sizes.one_size;
        const row_rays rays = row_rays_of(view.rays, sy);
        int x = first;
        for (; x + width <= end; x += width) {
            lanes(view, sizes, rays, x, width, out + static_cast<std::ptrdiff_t>(x - first) * 4);
        }
        if (x < end) lanes(view, sizes, rays, x, end - x, out + static_cast<std::ptrdiff_t>(x - first) * 4);
    }

    // Per-row parts of the ray and the turn, the same floats the one-pixel code computes.
    struct row_rays {
        const sky_view_rays* view;
        core::vec3 up_part;
        float turn_rest;
    };
    static row_rays row_rays_of(const sky_view_rays& view, float sy) {
        return {&view, view.up * (sy * view.tan_v), 1.0f - view.turn.c};
    }

    // The columns' share of their view rays, right * a + forward (a the column's tangent), the
    // same for every row.
    static void column_part(const sky_view_rays& view, f column, f& cx, f& cy, f& cz) {
        const f sx = (column + L::splat(0.5f)) * L::splat(2.0f) / L::splat(static_cast<float>(view.width)) -
                     L::splat(1.0f);
        const f a = sx * L::splat(view.tan_h);
        cx = L::splat(view.right.x) * a + L::splat(view.forward.x);
        cy = L::splat(view.right.y) * a + L::splat(view.forward.y);
        cz = L::splat(view.right.z) * a + L::splat(view.forward.z);
    }

    // The turned view ray through the columns.
    static void ray(const row_rays& row, f column, f& dx, f& dy, f& dz) {
        f cx, cy, cz;
        column_part(*row.view, column, cx, cy, cz);
        ray_of_columns(row, cx, cy, cz, dx, dy, dz);
    }

    // The same from the columns' share.
    static void ray_of_columns(const row_rays& row, f cx, f cy, f cz, f& dx, f& dy, f& dz) {
        const sky_view_rays& view = *row.view;
        // right * a + forward + up * b, then normalised or the forward axis.
        const f rx = cx + L::splat(row.up_part.x);
        const f ry = cy + L::splat(row.up_part.y);
        const f rz = cz + L::splat(row.up_part.z);
        const f len = L::sqrt(rx * rx + ry * ry + rz * rz);
        const i long_enough = len > L::splat(1e-5f);
        const f vx = long_enough ? rx / len : L::splat(view.forward.x);
        const f vy = long_enough ? ry / len : L::splat(view.forward.y);
        const f vz = long_enough ? rz / len : L::splat(view.forward.z);
        // rotate_by.
        const core::vec3& k = view.turn.k;
        const f c = L::splat(view.turn.c);
        const f s = L::splat(view.turn.s);
        const f kx = L::splat(k.x);
        const f ky = L::splat(k.y);
        const f kz = L::splat(k.z);
        const f along = (kx * vx + ky * vy + kz * vz) * L::splat(row.turn_rest);
        dx = vx * c + (ky * vz - kz * vy) * s + kx * along;
        dy = vy * c + (kz * vx - kx * vz) * s + ky * along;
        dz = vz * c + (kx * vy - ky * vx) * s + kz * along;
    }

    static f column_lanes(int k, int first, int step) {
        return to_float((L::splat_int(k) + L::iota()) * L::splat_int(step) + L::splat_int(first));
    }

    // Lanes k.. of x, y and z, up to count.
    static void store_directions(f dx, f dy, f dz, int k, int count, float* x, float* y, float* z) {
        // A whole register is stored whole: a copy of a varying length goes through memory and its
        // byte reads wait on the register's store.
        if (count - k >= width) {
            __builtin_memcpy(x + k, &dx, sizeof dx);
            __builtin_memcpy(y + k, &dy, sizeof dy);
            __builtin_memcpy(z + k, &dz, sizeof dz);
            return;
        }
        for (int j = 0; j < count - k; ++j) {
            x[k + j] = dx[j];
            y[k + j] = dy[j];
            z[k + j] = dz[j];
        }
    }

    // sky_view_directions.
    static void directions(const sky_view_rays& view, float sy, int first, int step, int count, float* x, float* y,
                           float* z) {
        const row_rays rays = row_rays_of(view, sy);
        for (int k = 0; k < count; k += width) {
            f dx, dy, dz;
            ray(rays, column_lanes(k, first, step), dx, dy, dz);
            store_directions(dx, dy, dz, k, count, x, y, z);
        }
    }

    // sky_view_directions_rows.
    static void directions_rows(const sky_view_rays& view, const float* sy, int rows, int first, int step, int count,
                                float* x, float* y, float* z) {
        constexpr int room = (sky_view_row_most + width - 1) / width;
        f cx[room], cy[room], cz[room];
        for (int k = 0; k < count; k += width) {
            column_part(view, column_lanes(k, first, step), cx[k / width], cy[k / width], cz[k / width]);
        }
        for (int r = 0; r < rows; ++r) {
            const row_rays rays = row_rays_of(view, sy[r]);
            float* const row_x = x + r * count;
            float* const row_y = y + r * count;
            float* const row_z = z + r * count;
            for (int k = 0; k < count; k += width) {
                f dx, dy, dz;
                ray_of_columns(rays, cx[k / width], cy[k / width], cz[k / width], dx, dy, dz);
                store_directions(dx, dy, dz, k, count, row_x, row_y, row_z);
            }
        }
    }

    // Columns x .. x + count - 1 (count at most the width; the lanes past it are worked and dropped).
    static void lanes(const cubemap_sky_view& view, const face_sizes& sizes, const row_rays& rays, int x, int count,
                      std::uint8_t* out) {
        f dx, dy, dz;
        ray(rays, to_float(L::splat_int(x) + L::iota()), dx, dy, dz);
        // sample_cubemap: normalised again, then the face whose axis is longest.
        const f sq = dx * dx + dy * dy + dz * dz;
        const i usable = (sq <= L::splat(3.40282347e38f)) & (sq >= L::splat(1e-7f));
        const f n_len = L::sqrt(sq);
        const f nx = usable ? dx / n_len : L::splat(0.0f);
        const f ny = usable ? dy / n_len : L::splat(0.0f);
        const f nz = usable ? dz / n_len : L::splat(1.0f);
        const f ax = abs(nx);
        const f ay = abs(ny);
        const f az = abs(nz);
        const i x_face = (ax >= ay) & (ax >= az);
        const i y_face = ~x_face & (ay >= az);
        const f major = x_face ? ax : (y_face ? ay : az);
        const f qx = nx / major;
        const f qy = ny / major;
        const f qz = nz / major;
        const f one = L::splat(1.0f);
        const i x_up = nx >= L::splat(0.0f);
        const i y_up = ny >= L::splat(0.0f);
        const i z_up = nz >= L::splat(0.0f);
        const f face_s = x_face ? (x_up ? one - qz : one + qz) : (y_face ? one + qx : (z_up ? one + qx : one - qx));
        const f face_t = x_face ? one - qy : (y_face ? (y_up ? one + qz : one - qz) : one - qy);
        const i face = x_face ? (x_up ? L::splat_int(0) : L::splat_int(1))
                              : (y_face ? (y_up ? L::splat_int(2) : L::splat_int(3))
                                        : (z_up ? L::splat_int(4) : L::splat_int(5)));
        // sample_bilinear_wrap of the face at (s / 2, t / 2).
        const i face_w = sizes.one_size ? L::splat_int(sizes.width[0]) : of_face(face, sizes.width);
        const i face_h = sizes.one_size ? L::splat_int(sizes.height[0]) : of_face(face, sizes.height);
        const f last_x = sizes.one_size ? L::splat(sizes.last_x[0]) : of_face(face, sizes.last_x);
        const f last_y = sizes.one_size ? L::splat(sizes.last_y[0]) : of_face(face, sizes.last_y);
        const f tx_pos = last_x * wrap01(face_s * L::splat(0.5f));
        const f ty_pos = last_y * wrap01(face_t * L::splat(0.5f));
        i x0 = __builtin_convertvector(floor(tx_pos), i);
        i y0 = __builtin_convertvector(floor(ty_pos), i);
        x0 = x0 > face_w - 1 ? face_w - 1 : x0;
        y0 = y0 > face_h - 1 ? face_h - 1 : y0;
        const i x1 = x0 + 1 < face_w ? x0 + 1 : L::splat_int(0);
        const i y1 = y0 + 1 < face_h ? y0 + 1 : L::splat_int(0);
        const f tx = tx_pos - to_float(x0);
        const f ty = ty_pos - to_float(y0);
        // The four texels of each lane, whole pixels, from that lane's face: gathered where every
        // lane reads one image.
        const i r0 = y0 * face_w;
        const i r1 = y1 * face_w;
        const std::uint8_t* shared = nullptr;
        if (sizes.one_image) {
            shared = sizes.pixels[0];
        } else if (L::mask_bits(face == L::splat_int(face[0])) == (1u << width) - 1u) {
            shared = sizes.pixels[face[0]];
        }
        u v00, v10, v01, v11;
        if (shared != nullptr) {
            v00 = G::gather(shared, r0 + x0);
            v10 = G::gather(shared, r0 + x1);
            v01 = G::gather(shared, r1 + x0);
            v11 = G::gather(shared, r1 + x1);
        } else {
            int faces[width], row0[width], row1[width], col0[width], col1[width];
            __builtin_memcpy(faces, &face, sizeof face);
            __builtin_memcpy(row0, &r0, sizeof r0);
            __builtin_memcpy(row1, &r1, sizeof r1);
            __builtin_memcpy(col0, &x0, sizeof x0);
            __builtin_memcpy(col1, &x1, sizeof x1);
            unsigned t00[width], t10[width], t01[width], t11[width];
            for (int j = 0; j < width; ++j) {
                const std::uint8_t* p = sizes.pixels[faces[j]];
                const std::size_t a0 = static_cast<std::size_t>(static_cast<unsigned>(row0[j]));
                const std::size_t a1 = static_cast<std::size_t>(static_cast<unsigned>(row1[j]));
                const std::size_t c0 = static_cast<std::size_t>(static_cast<unsigned>(col0[j]));
                const std::size_t c1 = static_cast<std::size_t>(static_cast<unsigned>(col1[j]));
                __builtin_memcpy(&t00[j], p + (a0 + c0) * 4u, 4);
                __builtin_memcpy(&t10[j], p + (a0 + c1) * 4u, 4);
                __builtin_memcpy(&t01[j], p + (a1 + c0) * 4u, 4);
                __builtin_memcpy(&t11[j], p + (a1 + c1) * 4u, 4);
            }
            __builtin_memcpy(&v00, t00, sizeof v00);
            __builtin_memcpy(&v10, t10, sizeof v10);
            __builtin_memcpy(&v01, t01, sizeof v01);
            __builtin_memcpy(&v11, t11, sizeof v11);
        }
        const f wx = one - tx;
        const f wy = one - ty;
        const f gain = L::splat(view.gain);
        u packed = splat_u(0xFF000000u);
        for (int channel_index = 0; channel_index < 3; ++channel_index) {
            const unsigned shift = 8u * static_cast<unsigned>(channel_index);
            const auto texel = [&](u v) { return to_float(reinterpret_cast<i>((v >> shift) & splat_u(255u))); };
            const f value = texel(v00) * wx * wy + texel(v10) * tx * wy + texel(v01) * wx * ty + texel(v11) * tx * ty;
            const f shaded = channel(channel(value) * gain);
            packed |= reinterpret_cast<u>(__builtin_convertvector(shaded, i)) << shift;
        }
        if (count == width) {
            __builtin_memcpy(out, &packed, sizeof packed);
        } else {
            __builtin_memcpy(out, &packed, static_cast<std::size_t>(count) * 4u);
        }
    }
};

}  // namespace velmar::gamedev::engine::playback::cubemap_lanes

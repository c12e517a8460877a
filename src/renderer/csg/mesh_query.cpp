/*
 * Sorts the triangles of a mesh into uniform grids and looks up the few that can matter to a box,
 * a point or a ray. The constructor copies corner positions, marks triangles with bad indices and,
 * for larger meshes, fills a 3D grid and a 2D grid seen along the parity ray. A query gathers the
 * cells it touches, then sorts and removes repeats. When there is no grid, the tolerance is too
 * large or the input is not finite, it lists every valid triangle instead. Corners and grids are a
 * snapshot, so later edits to the mesh are not seen.
 */
#include "renderer/csg/mesh_query.h"

#include <algorithm>
#include <cmath>

namespace velmar::gamedev::renderer::csg {

namespace {

// Below this many triangles a scan is as cheap as the index.
constexpr std::size_t k_min_indexed = 48;

bool finite3(const core::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float comp(const core::vec3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Clamps to 0..res-1 before the cast, because converting an out-of-range float to int is
// undefined. With lo 0, cell 2 and res 4, x = 5 gives cell 2, while x = 9 gives 4 and is clamped
// to 3.
int cell_of(float x, float lo, float cell, int res) {
    const float f = std::floor((x - lo) / cell);
    if (!(f >= 0.0f)) return 0;  // also catches NaN
    if (f >= static_cast<float>(res - 1)) return res - 1;
    return static_cast<int>(f);
}

}  // namespace

// Keeps the address of m, so the mesh must outlive the query. A negative or non-finite max_eps
// becomes 0, and then any query with a positive eps scans.
mesh_query::mesh_query(const renderer::mesh& m, float max_eps, bool indexed)
    : mesh_(&m), max_eps_(std::isfinite(max_eps) && max_eps > 0.0f ? max_eps : 0.0f) {
    const std::size_t n = m.triangles.size();
    const std::size_t vcount = m.vertices.size();
    valid_.assign(n, 0);
    corners_.assign(n * 3, core::vec3{0.0f, 0.0f, 0.0f});
    // n stands for "no bad triangle" and is replaced once, by the lowest bad index. Bad triangles
    // keep zero corners, so check triangle_valid before using them.
    first_bad_ = n;
    for (std::size_t i = 0; i < n; ++i) {
        const triangle& t = m.triangles[i];
        if (t.indices[0] >= vcount || t.indices[1] >= vcount || t.indices[2] >= vcount) {
            if (first_bad_ == n) first_bad_ = i;
            continue;
        }
        valid_[i] = 1;
        for (int k = 0; k < 3; ++k) corners_[i * 3 + k] = m.vertices[t.indices[k]].position;
    }
    // Returning here leaves used false in both grids, which is what sends later queries to
    // all_valid.
    if (!indexed || n < k_min_indexed) return;

    // Across-the-ray frame for the parity grid.
    const core::vec3 dir = core::normalize(k_parity_ray);
    // The ray is not parallel to the Y axis, so this cross product is not zero. All points along
    // one parity ray share the same u and v, which turns the ray lookup into a 2D point lookup.
    ray_u_ = core::normalize(core::cross(dir, core::vec3{0.0f, 1.0f, 0.0f}));
    ray_v_ = core::cross(dir, ray_u_);

    std::vector<core::vec3> lo3(n), hi3(n), lo2(n), hi2(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!valid_[i]) continue;
        const core::vec3* c = corners(i);
        core::vec3 lo = c[0], hi = c[0];
        core::vec3 plo{core::dot(c[0], ray_u_), core::dot(c[0], ray_v_), 0.0f};
        core::vec3 phi = plo;
        for (int k = 1; k < 3; ++k) {
            lo = {std::min(lo.x, c[k].x), std::min(lo.y, c[k].y), std::min(lo.z, c[k].z)};
            hi = {std::max(hi.x, c[k].x), std::max(hi.y, c[k].y), std::max(hi.z, c[k].z)};
            const float pu = core::dot(c[k], ray_u_);
            const float pv = core::dot(c[k], ray_v_);
            plo = {std::min(plo.x, pu), std::min(plo.y, pv), 0.0f};
            phi = {std::max(phi.x, pu), std::max(phi.y, pv), 0.0f};
        }
        // The tests accept points a little outside a triangle: eps off its plane and
        // eps of barycentric slack, which scales with the triangle's size. Grow the
        // box well past that, with room for rounding.
        const float diag = core::length(hi - lo);
        const float mag = std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z), std::fabs(hi.x),
                                    std::fabs(hi.y), std::fabs(hi.z)});
        // With max_eps_ 0.001, diag 10 and mag 100 this is 0.002 + 0.05 + 0.00101, about 0.053.
        // The last term follows the coordinate size because float rounding does too. Shrinking the
        // pad can lose triangles that a full scan would accept.
        const float pad = 2.0f * max_eps_ + (4.0f * max_eps_ + 1e-3f) * diag + 1e-5f * (1.0f + mag);
        const core::vec3 g{pad, pad, pad};
        lo3[i] = lo - g;
        hi3[i] = hi + g;
        lo2[i] = plo - g;
        hi2[i] = phi + g;
        lo2[i].z = hi2[i].z = 0.0f;
    }
    build_grid(space_, lo3, hi3, valid_, 3);
    build_grid(ray_, lo2, hi2, valid_, 2);
}

void mesh_query::build_grid(grid& g, const std::vector<core::vec3>& lo, const std::vector<core::vec3>& hi,
                            const std::vector<std::uint8_t>& valid, int dims) {
    const std::size_t n = lo.size();
    core::vec3 glo{0.0f, 0.0f, 0.0f}, ghi{0.0f, 0.0f, 0.0f};
    bool any = false;
    double extent_sum = 0.0;
    std::size_t finite_count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!valid[i]) continue;
        // A box that is not finite has no usable cell range and would spoil the grid bounds, so
        // its triangle goes to the list that collect adds to every answer.
        if (!finite3(lo[i]) || !finite3(hi[i])) {
            g.always.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        if (!any) {
            glo = lo[i];
            ghi = hi[i];
            any = true;
        }
        glo = {std::min(glo.x, lo[i].x), std::min(glo.y, lo[i].y), std::min(glo.z, lo[i].z)};
        ghi = {std::max(ghi.x, hi[i].x), std::max(ghi.y, hi[i].y), std::max(ghi.z, hi[i].z)};
        for (int a = 0; a < dims; ++a) extent_sum += comp(hi[i], a) - comp(lo[i], a);
        ++finite_count;
    }
    // Two zero offsets describe one empty cell. The grid still counts as used, so queries return
    // just the always list.
    if (!any) {
        g.used = true;
        g.offsets.assign(2, 0);
        return;
    }
    const core::vec3 ext = ghi - glo;
    const float widest = std::max({ext.x, ext.y, dims == 3 ? ext.z : 0.0f});
    // Cells about the size of a triangle, no more than a few per triangle and 256 a side.
    double cell = 1.5 * extent_sum / (static_cast<double>(finite_count) * dims);
    cell = std::max(cell, static_cast<double>(widest) / 256.0);
    // A zero or infinite cell size would break the divisions below.
    if (!(cell > 0.0) || !std::isfinite(cell)) cell = std::max(1.0, static_cast<double>(widest));
    const double max_cells = 4.0 * static_cast<double>(finite_count) + 64.0;
    // For 100 triangles the limit is 464 cells. A 30 x 30 x 30 extent with cell 3 needs 1000, 3.75
    // needs 512, and 4.6875 needs 343 and stops. The loop ends because growing cells bring each
    // axis down to one.
    for (;;) {
        double cells = 1.0;
        for (int a = 0; a < dims; ++a) cells *= std::max(1.0, std::ceil(comp(ext, a) / cell));
        if (cells <= max_cells) break;
        cell *= 1.25;
    }
    g.lo = glo;
    g.cell = static_cast<float>(cell);
    for (int a = 0; a < 3; ++a) {
        g.res[a] = a < dims ? static_cast<int>(std::max(1.0, std::ceil(comp(ext, a) / cell))) : 1;
    }
    const std::size_t cells = static_cast<std::size_t>(g.res[0]) * g.res[1] * g.res[2];
    std::vector<std::uint32_t> counts(cells + 1, 0);
    // Visits every cell the box of triangle i overlaps, so one triangle can be stored many times.
    // Both passes below must skip the same triangles and visit the same cells, or items would not
    // match its offsets.
    auto for_cells = [&](std::size_t i, auto&& fn) {
        int c0[3], c1[3];
        for (int a = 0; a < 3; ++a) {
            c0[a] = cell_of(comp(lo[i], a), comp(g.lo, a), g.cell, g.res[a]);
            c1[a] = cell_of(comp(hi[i], a), comp(g.lo, a), g.cell, g.res[a]);
        }
        for (int z = c0[2]; z <= c1[2]; ++z)
            for (int y = c0[1]; y <= c1[1]; ++y)
                for (int x = c0[0]; x <= c1[0]; ++x)
                    fn((static_cast<std::size_t>(z) * g.res[1] + y) * g.res[0] + x);
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (!valid[i] || !finite3(lo[i]) || !finite3(hi[i])) continue;
        for_cells(i, [&](std::size_t c) { ++counts[c + 1]; });
    }
    // Counts were stored one place up, so the running sum gives the start of each cell: cells
    // holding 2, 0 and 1 items turn 0,2,0,1 into 0,2,2,3.
    for (std::size_t c = 0; c < cells; ++c) counts[c + 1] += counts[c];
    // Copied before the fill, which moves the entries of counts forward as write positions.
    g.offsets = counts;
    g.items.resize(counts[cells]);
    for (std::size_t i = 0; i < n; ++i) {
        if (!valid[i] || !finite3(lo[i]) || !finite3(hi[i])) continue;
        for_cells(i, [&](std::size_t c) { g.items[counts[c]++] = static_cast<std::uint32_t>(i); });
    }
    g.used = true;
}

void mesh_query::collect(const grid& g, const core::vec3& lo, const core::vec3& hi, int dims,
                         std::vector<std::uint32_t>& out) {
    out.clear();
    bool outside = false;
    int c0[3] = {0, 0, 0}, c1[3] = {0, 0, 0};
    for (int a = 0; a < dims; ++a) {
        const float gl = comp(g.lo, a);
        const float gh = gl + g.cell * static_cast<float>(g.res[a]);
        // cell_of would clamp a far-off query into a border cell and return useless candidates, so
        // a miss on any axis is noted first.
        if (comp(hi, a) < gl || comp(lo, a) > gh) outside = true;
        c0[a] = cell_of(comp(lo, a), gl, g.cell, g.res[a]);
        c1[a] = cell_of(comp(hi, a), gl, g.cell, g.res[a]);
    }
    if (!outside && !g.items.empty()) {
        for (int z = c0[2]; z <= c1[2]; ++z)
            for (int y = c0[1]; y <= c1[1]; ++y)
                for (int x = c0[0]; x <= c1[0]; ++x) {
                    const std::size_t c = (static_cast<std::size_t>(z) * g.res[1] + y) * g.res[0] + x;
                    out.insert(out.end(), g.items.begin() + g.offsets[c], g.items.begin() + g.offsets[c + 1]);
                }
    }
    out.insert(out.end(), g.always.begin(), g.always.end());
    // A triangle comes up once per shared cell; sorting restores mesh order and lets unique drop
    // the repeats.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void mesh_query::all_valid(std::vector<std::uint32_t>& out) const {
    out.clear();
    for (std::size_t i = 0; i < valid_.size(); ++i)
        if (valid_[i]) out.push_back(static_cast<std::uint32_t>(i));
}

void mesh_query::box_candidates(const core::vec3& lo, const core::vec3& hi, float eps,
                                std::vector<std::uint32_t>& out) const {
    // The stored boxes already include max_eps_, so eps is only checked, not added. Writing the
    // test as a negated <= also sends a NaN eps to the full list.
    if (!space_.used || !(eps <= max_eps_) || !finite3(lo) || !finite3(hi)) return all_valid(out);
    collect(space_, lo, hi, 3, out);
}

// The result refers to a scratch buffer that the next boundary query overwrites. Ray queries have
// their own buffer, so one result of each kind can be held together.
const std::vector<std::uint32_t>& mesh_query::boundary_candidates(const core::vec3& p, float eps) const {
    if (!space_.used || !(eps <= max_eps_) || !finite3(p)) {
        all_valid(scratch_boundary_);
    } else {
        collect(space_, p, p, 3, scratch_boundary_);
    }
    return scratch_boundary_;
}

const std::vector<std::uint32_t>& mesh_query::ray_candidates(const core::vec3& p, float eps) const {
    if (!ray_.used || !(eps <= max_eps_) || !finite3(p)) {
        all_valid(scratch_ray_);
    } else {
        // Must use the same axes as the boxes in the constructor, or the cells would not
        // correspond.
        const core::vec3 q{core::dot(p, ray_u_), core::dot(p, ray_v_), 0.0f};
        collect(ray_, q, q, 2, scratch_ray_);
    }
    return scratch_ray_;
}

}  // namespace velmar::gamedev::renderer::csg

/*
 * Answers repeated questions about a mesh from sorted or bucketed copies of its data instead of
 * scanning it again. In the cache, edges, id groups and twins each have a valid flag, and the
 * query that needs a part builds it; the two const id lookups build nothing, so id_groups has to
 * run before them. Twins are found by sorting vertices into small space cells and measuring
 * distances only in neighbouring cells. The visibility grid is independent of the cache: build
 * sorts triangles into screen cells, and nearest_depth then tests the candidates of one cell where
 * it can.
 */
#include "engine/gui/mesh_editor/preview_mesh_cache.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "engine/gui/mesh_editor/preview_geometry.h"

namespace velmar::gamedev::engine::gui {

namespace {

constexpr float twin_distance_squared = 1e-10f;
// Twice the twin distance (1e-5): twins always fall in the same or a neighbouring cell, whatever the
// rounding of the squared distance.
constexpr double twin_cell = 2e-5;

// Ordering the ends first makes both directions of an edge share a key: (7, 3) and (3, 7) both put
// 7 in the high half and 3 in the low half.
std::uint64_t edge_key(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t lo = std::min(a, b), hi = std::max(a, b);
    return (static_cast<std::uint64_t>(hi) << 32) | lo;
}

std::int64_t cell_of(float v) {
    const double c = std::floor(static_cast<double>(v) / twin_cell);
    // Large floats divided by the cell size exceed 64 bits, and converting them would be
    // undefined. The limit of 4e18 also leaves room for the neighbour offsets of -1 and +1. Far
    // vertices may share a clamped cell, which costs time but not correctness, since twins
    // measures the real distance.
    return static_cast<std::int64_t>(std::clamp(c, -4.0e18, 4.0e18));
}

bool finite_position(const core::vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool twins(const core::vec3& a, const core::vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz <= twin_distance_squared;
}

}  // namespace

void preview_mesh_cache::invalidate_all() {
    edges_valid_ = false;
    ids_valid_ = false;
    twins_valid_ = false;
}

// Counts each edge in a map while edges_ records first meetings, because the map itself has no
// usable order. Triangles (0, 1, 2) and (2, 1, 3) give the edges 01, 12, 02, 13, 23; 12 is met
// twice, so the other four form the boundary.
void preview_mesh_cache::build_edges(const renderer::mesh& m) {
    edges_.clear();
    boundary_.clear();
    std::unordered_map<std::uint64_t, std::uint32_t> uses;  // key -> how often met
    uses.reserve(m.triangles.size() * 2);
    for (const renderer::triangle& t : m.triangles) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = t.indices[k], b = t.indices[(k + 1) % 3];
            auto [it, fresh] = uses.try_emplace(edge_key(a, b), 0u);
            if (fresh) edges_.push_back({std::min(a, b), std::max(a, b)});
            ++it->second;
        }
    }
    for (const edge& e : edges_)
        if (uses[edge_key(e[0], e[1])] == 1) boundary_.push_back(e);
    edges_valid_ = true;
}

// The mesh is read only when the edges are stale, so passing a different mesh without invalidating
// returns the old edges. The returned reference stays bound to the cache's own vector, whose
// contents the next rebuild replaces.
const std::vector<preview_mesh_cache::edge>& preview_mesh_cache::unique_edges(const renderer::mesh& m) {
    if (!edges_valid_) build_edges(m);
    return edges_;
}

const std::vector<preview_mesh_cache::edge>& preview_mesh_cache::boundary_edges(const renderer::mesh& m) {
    if (!edges_valid_) build_edges(m);
    return boundary_;
}

const std::vector<preview_mesh_cache::id_vertex>& preview_mesh_cache::id_groups(const renderer::mesh& m,
                                                                               const std::vector<std::uint64_t>& ids) {
    // While the flag holds, both arguments are ignored; changed ids show up only after
    // invalidate_all.
    if (ids_valid_) return groups_;
    groups_.clear();
    // The two lists may differ in length: surplus ids are dropped and vertices without an entry
    // count as having no id.
    const std::size_t n = std::min(ids.size(), m.vertices.size());
    for (std::size_t i = 0; i < n; ++i)
        if (ids[i] != 0) groups_.push_back({ids[i], static_cast<std::uint32_t>(i)});
    // Equal ids end up side by side with ascending vertices, which lets the lookups below find a
    // run by binary search and take its first element as the lowest vertex.
    std::sort(groups_.begin(), groups_.end(), [](const id_vertex& a, const id_vertex& b) {
        return a.id != b.id ? a.id < b.id : a.vertex < b.vertex;
    });
    ids_valid_ = true;
    return groups_;
}

void preview_mesh_cache::append_vertices_with_id(std::uint64_t id, std::vector<std::uint32_t>& out) const {
    auto it = std::lower_bound(groups_.begin(), groups_.end(), id,
                               [](const id_vertex& g, std::uint64_t v) { return g.id < v; });
    for (; it != groups_.end() && it->id == id; ++it) out.push_back(it->vertex);
}

std::int64_t preview_mesh_cache::first_vertex_with_id(std::uint64_t id) const {
    auto it = std::lower_bound(groups_.begin(), groups_.end(), id,
                               [](const id_vertex& g, std::uint64_t v) { return g.id < v; });
    // Vertex numbers are 32-bit, so -1 in the wider result cannot be mistaken for one.
    return it != groups_.end() && it->id == id ? static_cast<std::int64_t>(it->vertex) : -1;
}

// The cells are computed from the positions at this moment and hold no copy of them, so a moved
// vertex stays filed under its old cell until the twins are invalidated and rebuilt.
void preview_mesh_cache::build_twins(const renderer::mesh& m) {
    cells_.clear();
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
        const core::vec3& p = m.vertices[i].position;
        // A non-finite coordinate is never within any distance of anything.
        if (!finite_position(p)) continue;
        cells_.push_back({cell_of(p.x), cell_of(p.y), cell_of(p.z), static_cast<std::uint32_t>(i)});
    }
    // Cell coordinates come first in the order because the range search in visit_twin_candidates
    // needs each cell's vertices to be contiguous.
    std::sort(cells_.begin(), cells_.end(), [](const cell_vertex& a, const cell_vertex& b) {
        if (a.cx != b.cx) return a.cx < b.cx;
        if (a.cy != b.cy) return a.cy < b.cy;
        if (a.cz != b.cz) return a.cz < b.cz;
        return a.vertex < b.vertex;
    });
    twins_valid_ = true;
}

// Visits the vertices within twin distance of vertex i, including i itself, by searching its cell
// and the 26 around it. They arrive cell by cell, not in vertex order, so callers must sort or
// take a minimum themselves. The cells must be built already and i must be a valid index; a
// non-finite position visits nothing.
template <typename Visit>
void preview_mesh_cache::visit_twin_candidates(const renderer::mesh& m, std::uint32_t i, Visit&& visit) const {
    const core::vec3& p = m.vertices[i].position;
    if (!finite_position(p)) return;
    const std::int64_t cx = cell_of(p.x), cy = cell_of(p.y), cz = cell_of(p.z);
    // Leaves out the vertex number, unlike the sort, so that a whole cell compares equal to the
    // key and the 0 in it has no effect.
    auto less = [](const cell_vertex& a, const cell_vertex& b) {
        if (a.cx != b.cx) return a.cx < b.cx;
        if (a.cy != b.cy) return a.cy < b.cy;
        return a.cz < b.cz;
    };
    for (std::int64_t ox = -1; ox <= 1; ++ox)
        for (std::int64_t oy = -1; oy <= 1; ++oy)
            for (std::int64_t oz = -1; oz <= 1; ++oz) {
                const cell_vertex key{cx + ox, cy + oy, cz + oz, 0};
                auto range = std::equal_range(cells_.begin(), cells_.end(), key, less);
                for (auto it = range.first; it != range.second; ++it)
                    if (twins(m.vertices[it->vertex].position, p)) visit(it->vertex);
            }
}

// Being twins does not chain: with x at 0, 0.8e-5 and 1.6e-5 for vertices 0, 1 and 2, vertex 2
// gets 1 as its answer and not 0, although 1 and 0 are twins too.
std::int64_t preview_mesh_cache::first_position_twin_before(const renderer::mesh& m, std::uint32_t i) {
    if (!twins_valid_) build_twins(m);
    std::int64_t best = -1;
    visit_twin_candidates(m, i, [&](std::uint32_t v) {
        if (v < i && (best < 0 || v < best)) best = v;
    });
    return best;
}

void preview_mesh_cache::append_position_twins(const renderer::mesh& m, std::uint32_t i,
                                               std::vector<std::uint32_t>& out) {
    if (!twins_valid_) build_twins(m);
    // Only the part appended here is sorted; what the caller already had in the list keeps its
    // order.
    const std::size_t first = out.size();
    visit_twin_candidates(m, i, [&](std::uint32_t v) { out.push_back(v); });
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

// Keeps a pointer to the corners, not a copy, so the vector must outlive the grid's queries and
// stay unchanged until the next build. One or two leftover corners at the end are ignored.
void visibility_grid::build(const std::vector<corner>& corners, float x0, float y0, float x1, float y1) {
    corners_ = &corners;
    const std::size_t count = corners.size() / 3;
    // The full area is kept beside the shrunken bucket area so that nearest_depth can tell a point
    // the buckets deliberately leave out from one they know nothing about.
    outer_x0_ = x0;
    outer_y0_ = y0;
    outer_x1_ = x1;
    outer_y1_ = y1;
    // The buckets cover the part of the area that finite triangles reach; elsewhere in the area only the
    // non-finite ones can hold a point.
    float mx0 = x1, my0 = y1, mx1 = x0, my1 = y0;
    for (const corner& c : corners) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
        mx0 = std::min(mx0, c.x);
        my0 = std::min(my0, c.y);
        mx1 = std::max(mx1, c.x);
        my1 = std::max(my1, c.y);
    }
    x0 = std::max(x0, mx0);
    y0 = std::max(y0, my0);
    x1 = std::min(x1, mx1);
    y1 = std::min(y1, my1);
    if (!(x0 <= x1 && y0 <= y1)) x1 = x0 - 1.0f;  // empty: no point lands in a bucket
    // About eight triangles a cell on average, between 1 x 1 and 256 x 256 cells.
    const float span_w = std::max(x1 - x0 + 1.0f, 1.0f), span_h = std::max(y1 - y0 + 1.0f, 1.0f);
    // For 8000 triangles over 200 x 100 pixels this asks for 1000 cells; the aspect of 2 gives
    // sqrt(2000), cut to 44 columns, and 1000 / 44, cut to 22 rows, so the cells come out nearly
    // square.
    const float cells = std::clamp(static_cast<float>(count) / 8.0f, 1.0f, 65536.0f);
    const float aspect = span_w / span_h;
    cols_ = static_cast<int>(std::clamp(std::sqrt(cells * aspect), 1.0f, 256.0f));
    rows_ = static_cast<int>(std::clamp(cells / static_cast<float>(cols_), 1.0f, 256.0f));
    ax_ = x0;
    ay_ = y0;
    bx_ = x1;
    by_ = y1;
    // The spans include one extra pixel, so a point on the inclusive far edge still falls inside
    // the last cell and the width is never zero.
    cell_w_ = span_w / static_cast<float>(cols_);
    cell_h_ = span_h / static_cast<float>(rows_);
    starts_.assign(static_cast<std::size_t>(cols_) * rows_ + 1, 0u);
    items_.clear();
    always_.clear();

    // Cell range of a triangle's box, cut to the grid; false when the box misses the area.
    auto cell_range = [&](const corner* c, int& cx0, int& cy0, int& cx1, int& cy1) {
        const float bx0 = std::min({c[0].x, c[1].x, c[2].x}), bx1 = std::max({c[0].x, c[1].x, c[2].x});
        const float by0 = std::min({c[0].y, c[1].y, c[2].y}), by1 = std::max({c[0].y, c[1].y, c[2].y});
        // Strict comparisons keep a box that merely touches the area, since triangle_contains
        // counts edges as inside.
        if (bx1 < x0 || bx0 > x1 || by1 < y0 || by0 > y1) return false;
        // Clamping before the conversion avoids an undefined float-to-int cast. nearest_depth maps
        // points with the same formula, so a point inside the box lands in one of these cells.
        cx0 = static_cast<int>(std::clamp((bx0 - ax_) / cell_w_, 0.0f, static_cast<float>(cols_ - 1)));
        cx1 = static_cast<int>(std::clamp((bx1 - ax_) / cell_w_, 0.0f, static_cast<float>(cols_ - 1)));
        cy0 = static_cast<int>(std::clamp((by0 - ay_) / cell_h_, 0.0f, static_cast<float>(rows_ - 1)));
        cy1 = static_cast<int>(std::clamp((by1 - ay_) / cell_h_, 0.0f, static_cast<float>(rows_ - 1)));
        return true;
    };
    auto finite = [](const corner* c) {
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(c[k].x) || !std::isfinite(c[k].y)) return false;
        return true;
    };
    // Two passes: count per cell, then fill (one flat array, no list per cell).
    for (std::size_t t = 0; t < count; ++t) {
        const corner* c = &corners[t * 3];
        int cx0, cy0, cx1, cy1;
        if (!finite(c)) continue;
        if (!cell_range(c, cx0, cy0, cx1, cy1)) continue;
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx) ++starts_[static_cast<std::size_t>(cy) * cols_ + cx + 1];
    }
    // Each count was stored one place late, so the running sum turns it into offsets: counts 2, 0,
    // 3 become starts 0, 2, 2, 5, and the third cell owns items 2 to 4.
    for (std::size_t i = 1; i < starts_.size(); ++i) starts_[i] += starts_[i - 1];
    items_.resize(starts_.back());
    // A separate write cursor per cell, because starts_ must keep the beginnings for the queries.
    std::vector<std::uint32_t> fill(starts_.begin(), starts_.end() - 1);
    for (std::size_t t = 0; t < count; ++t) {
        const corner* c = &corners[t * 3];
        int cx0, cy0, cx1, cy1;
        // Both passes must skip the same triangles, or the fill would not match the counted space.
        // Those set aside here are in no bucket, so a query does not visit them twice.
        if (!finite(c)) {
            always_.push_back(static_cast<std::uint32_t>(t));
            continue;
        }
        if (!cell_range(c, cx0, cy0, cx1, cy1)) continue;
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx) items_[fill[static_cast<std::size_t>(cy) * cols_ + cx]++] = static_cast<std::uint32_t>(t);
    }
}

float visibility_grid::nearest_depth(float x, float y) const {
    float best = std::numeric_limits<float>::infinity();
    if (!corners_) return best;
    const std::vector<corner>& cs = *corners_;
    auto visit = [&](std::uint32_t t) {
        const corner* c = &cs[static_cast<std::size_t>(t) * 3];
        const screen_point a{c[0].x, c[0].y, c[0].depth}, b{c[1].x, c[1].y, c[1].depth}, d{c[2].x, c[2].y, c[2].depth};
        // Containment comes first because the depth would otherwise be extrapolated. A degenerate
        // triangle yields infinity, which never beats best.
        if (!triangle_contains(x, y, a, b, d)) return;
        const float z = interpolate_triangle_depth(x, y, a, b, d);
        if (z < best) best = z;
    };
    const float fx = (x - ax_) / cell_w_, fy = (y - ay_) / cell_h_;
    // The negated test also sends NaN coordinates this way; they end in the full walk, where no
    // triangle contains them.
    if (!(x >= ax_ && x <= bx_ && y >= ay_ && y <= by_)) {
        if (x >= outer_x0_ && x <= outer_x1_ && y >= outer_y0_ && y <= outer_y1_) {
            for (std::uint32_t t : always_) visit(t);
            return best;
        }
        // Outside the area the buckets know nothing: walk every triangle.
        for (std::size_t t = 0, n = cs.size() / 3; t < n; ++t) visit(static_cast<std::uint32_t>(t));
        return best;
    }
    for (std::uint32_t t : always_) visit(t);
    const int cx = static_cast<int>(std::clamp(fx, 0.0f, static_cast<float>(cols_ - 1)));
    const int cy = static_cast<int>(std::clamp(fy, 0.0f, static_cast<float>(rows_ - 1)));
    const std::size_t cell = static_cast<std::size_t>(cy) * cols_ + cx;
    for (std::uint32_t i = starts_[cell]; i < starts_[cell + 1]; ++i) visit(items_[i]);
    return best;
}

}  // namespace velmar::gamedev::engine::gui

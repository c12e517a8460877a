/*
 * Computes a boolean of two closed meshes in double precision by cutting the triangles of both
 * along their intersection lines. The arrangement turns vertices and crossings into shared point
 * ids, so neighbouring triangles and both meshes refer to the same cut points. Each triangle is
 * split into faces, a ray test from one sample per face decides what is kept, and the kept edges
 * must pair up before anything is written. The order is fixed: construct, ok() and
 * inputs_closed(), intersect_all(), cluster(), cut_triangle(). A separate function checks a mesh
 * for gaps, allowing T-junctions.
 */
#include "renderer/csg/exact_boolean.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "renderer/csg/boolean_operation.h"
#include "renderer/csg/classification.h"
#include "renderer/csg/debug_report.h"
#include "renderer/csg/edge_cover.h"

namespace velmar::gamedev::renderer::csg {

namespace {

struct dv {
    double x, y, z;
};
inline dv operator+(const dv& a, const dv& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline dv operator-(const dv& a, const dv& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline dv operator*(const dv& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(const dv& a, const dv& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline dv cross(const dv& a, const dv& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const dv& a) { return std::sqrt(dot(a, a)); }
inline dv widen(const core::vec3& v) { return {v.x, v.y, v.z}; }
inline core::vec3 narrow(const dv& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// -0 and 0 are one position.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v == 0.0f ? 0.0f : v); }

// Same key for both directions: (7, 3) and (3, 7) both put 3 in the high half and 7 in the low
// half. The two triangles beside an edge run it opposite ways and must find one list.
std::uint64_t edge_key(std::uint32_t p, std::uint32_t q) {
    return (std::uint64_t{std::min(p, q)} << 32) | std::max(p, q);
}
// Keeps the direction, first id in the high half, so swapping the halves gives the key of the
// reversed edge. The closedness checks rely on that layout.
std::uint64_t directed_key(std::uint32_t p, std::uint32_t q) { return (std::uint64_t{p} << 32) | q; }

// Every directed edge met exactly once by its reverse.
bool closed_by_ids(const std::unordered_map<std::uint64_t, int>& count) {
    // An empty map passes, so a caller that needs at least one edge must test for that itself. A
    // count above one fails, which turns away doubled faces and edges shared by more than two
    // faces.
    for (const auto& [key, n] : count) {
        if (n != 1) return false;
        const auto back = count.find((key << 32) | (key >> 32));
        if (back == count.end() || back->second != 1) return false;
    }
    return true;
}

// The first word separates two kinds of key. 0 marks a vertex, followed by the bits of its three
// coordinates; 2 or 3 marks an edge crossing the plane of a primary or operand triangle, followed
// by the edge's two ids and the triangle index.
struct point_key {
    std::uint32_t w[4];
    bool operator==(const point_key&) const = default;
};

struct point_key_hash {
    std::size_t operator()(const point_key& k) const {
        std::uint64_t h = 0xCBF29CE484222325ull;
        for (std::uint32_t w : k.w) h = (h ^ w) * 0x100000001B3ull ^ (h >> 29);
        return static_cast<std::size_t>(h);
    }
};

// Each point joins the lowest id among those within tol of it (transitively);
// points not alive stay alone.
std::vector<std::uint32_t> join_close(const std::vector<dv>& pos, const std::vector<std::uint8_t>& alive, double tol) {
    const std::size_t n = pos.size();
    std::vector<std::uint32_t> root(n);
    for (std::uint32_t i = 0; i < n; ++i) root[i] = i;
    auto find = [&root](std::uint32_t p) {
        while (root[p] != p) p = root[p] = root[root[p]];
        return p;
    };
    struct cell_hash {
        std::size_t operator()(const std::array<std::int64_t, 3>& c) const {
            const auto u = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
            return static_cast<std::size_t>((u(c[0]) * 73856093ull) ^ (u(c[1]) * 19349663ull) ^
                                            (u(c[2]) * 83492791ull));
        }
    };
    // Cells are twice the tolerance wide, so two points within tol are at most one cell apart on
    // each axis and the 27 cells around a point are enough.
    const double cell = tol * 2.0;
    std::unordered_map<std::array<std::int64_t, 3>, std::vector<std::uint32_t>, cell_hash> grid;
    grid.reserve(n);
    auto cell_of = [cell](double v) {
        const double c = std::floor(v / cell);
        // A zero tolerance divides by zero, and such non-finite results go to cell 0. The clamp
        // keeps the cast within 64 bits, with room for the neighbour offsets.
        return static_cast<std::int64_t>(std::clamp(std::isfinite(c) ? c : 0.0, -1e15, 1e15));
    };
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!alive[i]) continue;
        const dv& p = pos[i];
        const std::int64_t cx = cell_of(p.x), cy = cell_of(p.y), cz = cell_of(p.z);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    const auto it = grid.find({cx + dx, cy + dy, cz + dz});
                    if (it == grid.end()) continue;
                    for (std::uint32_t j : it->second) {
                        if (length(pos[j] - p) > tol) continue;
                        const std::uint32_t ri = find(i), rj = find(j);
                        // The lower id becomes the root, so a group is placed at its lowest
                        // member. Vertices are numbered before crossings, which lets a crossing
                        // move onto a vertex but not the reverse.
                        if (ri != rj) root[std::max(ri, rj)] = std::min(ri, rj);
                    }
                }
        grid[{cx, cy, cz}].push_back(i);
    }
    for (std::uint32_t i = 0; i < n; ++i) root[i] = find(i);
    return root;
}

// One input: its triangles as point ids, planes and the segments cut into them.
struct side {
    const renderer::mesh* mesh = nullptr;
    std::uint32_t code = 0;  // 0 primary, 1 operand
    std::vector<std::array<std::uint32_t, 3>> corner;
    std::vector<dv> normal;  // not normalised
    std::vector<double> normal_length;
    // 0 for triangles with coinciding corners or no area; later steps skip them, as they have no
    // normal length to divide by.
    std::vector<std::uint8_t> usable;
    std::vector<std::vector<std::array<std::uint32_t, 2>>> segments;
};

// One region of a triangle that no cut runs through, so a single sample point decides for all its
// triangles. The ids are representatives from cluster(), in the winding of the source triangle.
struct face_piece {
    std::vector<std::array<std::uint32_t, 3>> triangles;
    dv sample{};
    classification cls = classification::ambiguous;
    bool keep = false;
};

// Holds both meshes in one point numbering. Corner ids stay as the constructor left them, even
// after cluster(); rep_ maps them to their final points and edge_points_ stays keyed by them.
// position() and cut_triangle() read through rep_, which is empty until cluster() has run.
class arrangement {
public:
    arrangement(const renderer::mesh& a, const renderer::mesh& b) {
        dv lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
        for (const renderer::mesh* m : {&a, &b})
            for (const vertex_pcu& v : m->vertices) {
                const dv p = widen(v.position);
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) ok_ = false;
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
        const double diag = length(hi - lo);
        ok_ = ok_ && std::isfinite(diag) && diag > 0.0;
        // Tolerances scale with the diagonal of the box round both meshes. A diagonal of 10 gives
        // 1e-8 for inside and duplicate tests, 5e-4 for joining points, 1e-12 for lying on a
        // plane, and 1e-5 for the vertex join below.
        tol_ = 1e-9 * diag;
        snap_ = 5e-5 * diag;
        zero_ = 1e-13 * diag;
        // Both sides are numbered before any crossing exists, so vertex ids are the lowest, and
        // equal positions in the two meshes get one id. The planes wait for vertex_rep_, since
        // they rewrite the corners with it.
        setup(sides_[0], a, 0);
        setup(sides_[1], b, 1);
        // Primitives close their seams and poles only up to rounding: such vertices are one point here.
        vertex_rep_ = join_close(pos_, std::vector<std::uint8_t>(pos_.size(), 1), 1e-6 * diag);
        for (side& s : sides_) planes(s);
    }

    bool ok() const { return ok_; }
    const side& operator[](int i) const { return sides_[i]; }
    const dv& position(std::uint32_t id) const { return pos_[rep_[id]]; }

    bool inputs_closed() const {
        for (const side& s : sides_) {
            std::unordered_map<std::uint64_t, int> count;
            for (std::size_t t = 0; t < s.corner.size(); ++t) {
                if (!s.usable[t]) continue;
                for (int k = 0; k < 3; ++k) ++count[directed_key(s.corner[t][k], s.corner[t][(k + 1) % 3])];
            }
            // A side without usable triangles is refused here, because closed_by_ids() alone would
            // pass it.
            if (count.empty() || !closed_by_ids(count)) return false;
        }
        return true;
    }

    // Cuts every crossing pair; false when faces lie flat on each other.
    bool intersect_all(const mesh_query& query_b) {
        const side& sa = sides_[0];
        const side& sb = sides_[1];
        std::vector<std::uint32_t> candidates;
        for (std::uint32_t ta = 0; ta < sa.corner.size(); ++ta) {
            if (!sa.usable[ta]) continue;
            core::vec3 lo = narrow(pos_[sa.corner[ta][0]]), hi = lo;
            for (int k = 1; k < 3; ++k) {
                const core::vec3 p = narrow(pos_[sa.corner[ta][k]]);
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
            query_b.box_candidates(lo, hi, 1e-5f, candidates);
            for (std::uint32_t tb : candidates) {
                if (tb >= sb.corner.size() || !sb.usable[tb]) continue;
                if (!intersect_pair(ta, tb)) return false;
            }
        }
        return true;
    }

    // Joins points closer than the tolerance; vertices (the lowest ids) stay put.
    void cluster() {
        // Vertices replaced through vertex_rep_ are not alive: no corner refers to them any more,
        // and they must not pull other points together.
        std::vector<std::uint8_t> alive(pos_.size(), 1);
        for (std::size_t i = 0; i < vertex_rep_.size(); ++i) alive[i] = vertex_rep_[i] == i;
        rep_ = join_close(pos_, alive, snap_);
        // Edge lists in representatives; interior segment ends that lie on an edge join its list.
        for (auto& [key, list] : edge_points_) {
            // Sorting by id only serves to drop duplicates; the order along the edge is worked out
            // in cut_triangle().
            for (std::uint32_t& p : list) p = rep_[p];
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
        for (side& s : sides_) {
            for (std::uint32_t t = 0; t < s.corner.size(); ++t) {
                for (auto& sg : s.segments[t])
                    for (std::uint32_t& p : sg) p = rep_[p];
                for (const auto& sg : s.segments[t])
                    for (std::uint32_t p : sg) snap_to_edge(s, t, p);
            }
        }
    }

    // The faces of triangle t of side s cut by its segments, each ear-clipped;
    // false when the cut does not form a clean subdivision.
    bool cut_triangle(const side& s, std::uint32_t t, std::vector<face_piece>& faces) const;

    // The points on the edge between two corners (not in order), or null.
    const std::vector<std::uint32_t>* edge_list(std::uint32_t p, std::uint32_t q) const {
        const auto it = edge_points_.find(edge_key(p, q));
        return it == edge_points_.end() ? nullptr : &it->second;
    }

private:
    void setup(side& s, const renderer::mesh& m, std::uint32_t code) {
        s.mesh = &m;
        s.code = code;
        const std::size_t vcount = m.vertices.size();
        std::vector<std::uint32_t> vid(vcount);
        for (std::size_t i = 0; i < vcount; ++i) {
            const core::vec3& p = m.vertices[i].position;
            vid[i] = point(point_key{{0u, bits(p.x), bits(p.y), bits(p.z)}}, widen(p));
        }
        const std::size_t n = m.triangles.size();
        s.corner.assign(n, {0u, 0u, 0u});
        s.normal.assign(n, dv{0.0, 0.0, 0.0});
        s.normal_length.assign(n, 0.0);
        s.usable.assign(n, 0);
        s.segments.assign(n, {});
        for (std::size_t t = 0; t < n; ++t) {
            const triangle& tri = m.triangles[t];
            if (tri.indices[0] >= vcount || tri.indices[1] >= vcount || tri.indices[2] >= vcount) {
                // The corners stay 0, 0, 0, which planes() marks as unusable, and ok_ makes the
                // operation give up before cutting.
                ok_ = false;
                continue;
            }
            for (int k = 0; k < 3; ++k) s.corner[t][k] = vid[tri.indices[k]];
        }
    }

    void planes(side& s) {
        for (std::size_t t = 0; t < s.corner.size(); ++t) {
            // From here the corners use joined ids, so triangles on both sides of a seam share
            // edges and inputs_closed() can pair them.
            for (std::uint32_t& p : s.corner[t]) p = vertex_rep_[p];
            const dv& p0 = pos_[s.corner[t][0]];
            s.normal[t] = cross(pos_[s.corner[t][1]] - p0, pos_[s.corner[t][2]] - p0);
            s.normal_length[t] = length(s.normal[t]);
            const auto& c = s.corner[t];
            // Three distinct ids are not enough, since corners in one line have no normal. A NaN
            // length fails the comparison too.
            s.usable[t] = c[0] != c[1] && c[1] != c[2] && c[2] != c[0] && s.normal_length[t] > 0.0;
        }
    }

    std::uint32_t point(const point_key& k, const dv& p) {
        const auto [it, fresh] = ids_.try_emplace(k, static_cast<std::uint32_t>(pos_.size()));
        if (fresh) pos_.push_back(p);
        return it->second;
    }

    // Signed distance of a point to the plane of triangle t of s; tiny values are zero.
    double distance(const side& s, std::uint32_t t, std::uint32_t p) const {
        // Dividing by the normal's length gives a real distance, so t must be usable. Turning tiny
        // values into exactly 0 lets intersect_pair() compare with == and treat a corner on the
        // plane as a corner, not as a crossing.
        const double d = dot(s.normal[t], pos_[p] - pos_[s.corner[t][0]]) / s.normal_length[t];
        return std::fabs(d) <= zero_ ? 0.0 : d;
    }

    // Whether x (on the plane of t) lies in t, up to the tolerance.
    bool inside(const side& s, std::uint32_t t, const dv& x) const {
        for (int k = 0; k < 3; ++k) {
            const dv& pi = pos_[s.corner[t][k]];
            const dv& pj = pos_[s.corner[t][(k + 1) % 3]];
            const dv e = pj - pi;
            // The signed distance of x from the edge's line, positive on the inner side. For
            // corners (0,0), (1,0), (0,1) and x = (0.5,-0.1), the first edge gives -0.1, so x is
            // outside.
            const double c = dot(cross(e, x - pi), s.normal[t]) / (s.normal_length[t] * length(e));
            if (c < -tol_) return false;
        }
        return true;
    }

    // Where the edge p-q of one side crosses the plane of triangle t of the other,
    // computed from the edge's ends in one fixed order so every user gets the same point.
    std::uint32_t crossing(std::uint32_t p, std::uint32_t q, const side& other, std::uint32_t t) {
        const std::uint32_t lo = std::min(p, q), hi = std::max(p, q);
        const point_key key{{2u + other.code, lo, hi, t}};
        const auto found = ids_.find(key);
        if (found != ids_.end()) return found->second;
        const double dl = distance(other, t, lo), dh = distance(other, t, hi);
        // The caller asks only for edges whose ends lie strictly on opposite sides, so dl - dh is
        // not zero and the factor lies between 0 and 1. With dl = 2 and dh = -6 it is 2 / 8 =
        // 0.25, a quarter of the way from lo.
        const dv x = pos_[lo] + (pos_[hi] - pos_[lo]) * (dl / (dl - dh));
        return point(key, x);
    }

    // Finds the segment where two triangles meet and stores it in both. Each edge crossing the
    // other's plane and each corner lying on it gives a candidate if it falls inside the other
    // triangle; the two farthest apart become the segment. True also covers pairs that miss or
    // touch in one point.
    bool intersect_pair(std::uint32_t ta, std::uint32_t tb) {
        side& sa = sides_[0];
        side& sb = sides_[1];
        double da[3], db[3];
        for (int k = 0; k < 3; ++k) {
            da[k] = distance(sb, tb, sa.corner[ta][k]);
            db[k] = distance(sa, ta, sb.corner[tb][k]);
        }
        auto one_side = [](const double* d) {
            return (d[0] > 0.0 && d[1] > 0.0 && d[2] > 0.0) || (d[0] < 0.0 && d[1] < 0.0 && d[2] < 0.0);
        };
        if (one_side(da) || one_side(db)) return true;
        // All corners of one lie on the other's plane, so there is no single segment to record. No
        // test for overlap is made, and false ends the whole operation.
        if ((da[0] == 0.0 && da[1] == 0.0 && da[2] == 0.0) || (db[0] == 0.0 && db[1] == 0.0 && db[2] == 0.0))
            return false;
        struct candidate {
            std::uint32_t id;
            int owner;                 // side whose edge it lies on, -1 for none
            std::uint32_t e0, e1;      // that edge
        };
        // Each collect() call adds at most three edge points and three corners, so two calls fit
        // in 12.
        candidate c[12];
        int n = 0;
        auto collect = [&](side& s, std::uint32_t t, const double* d, side& o, std::uint32_t u) {
            for (int k = 0; k < 3; ++k) {
                const int j = (k + 1) % 3;
                // Both ends must be strictly on opposite sides; an end at exactly 0 is left to the
                // corner loop below.
                if (!((d[k] < 0.0 && d[j] > 0.0) || (d[k] > 0.0 && d[j] < 0.0))) continue;
                const std::uint32_t x = crossing(s.corner[t][k], s.corner[t][j], o, u);
                if (inside(o, u, pos_[x])) c[n++] = {x, static_cast<int>(s.code), s.corner[t][k], s.corner[t][j]};
            }
            for (int k = 0; k < 3; ++k)
                if (d[k] == 0.0 && inside(o, u, pos_[s.corner[t][k]])) c[n++] = {s.corner[t][k], -1, 0u, 0u};
        };
        collect(sa, ta, da, sb, tb);
        collect(sb, tb, db, sa, ta);
        // Done before the early return below, so an edge that touches the other triangle in one
        // point is still split there. The neighbour across the edge reads the same list and gets
        // the same point.
        for (int i = 0; i < n; ++i)
            if (c[i].owner >= 0) edge_points_[edge_key(c[i].e0, c[i].e1)].push_back(c[i].id);
        // Distinct points only; in a clean crossing exactly two remain.
        std::uint32_t ends[12];
        int m = 0;
        for (int i = 0; i < n; ++i) {
            bool seen = false;
            for (int j = 0; j < m && !seen; ++j) seen = length(pos_[ends[j]] - pos_[c[i].id]) <= tol_;
            if (!seen) ends[m++] = c[i].id;
        }
        if (m < 2) return true;
        // Rounding can leave more than two distinct points; the pair farthest apart covers the
        // whole contact.
        int bi = 0, bj = 1;
        double best = -1.0;
        for (int i = 0; i < m; ++i)
            for (int j = i + 1; j < m; ++j) {
                const double l = length(pos_[ends[i]] - pos_[ends[j]]);
                if (l > best) {
                    best = l;
                    bi = i;
                    bj = j;
                }
            }
        // Both triangles store the same two ids, which is what lets the cut borders of the two
        // meshes match when the kept edges are paired.
        sa.segments[ta].push_back({ends[bi], ends[bj]});
        sb.segments[tb].push_back({ends[bi], ends[bj]});
        return true;
    }

    void snap_to_edge(const side& s, std::uint32_t t, std::uint32_t p) {
        const auto& c = s.corner[t];
        // A corner, or a point already on one of the three edge lists, needs nothing more; listing
        // it twice would make cut_triangle() fail.
        for (int k = 0; k < 3; ++k)
            if (rep_[c[k]] == p) return;
        for (int k = 0; k < 3; ++k) {
            const auto it = edge_points_.find(edge_key(c[k], c[(k + 1) % 3]));
            if (it != edge_points_.end() && std::find(it->second.begin(), it->second.end(), p) != it->second.end())
                return;
        }
        for (int k = 0; k < 3; ++k) {
            const dv& pi = pos_[rep_[c[k]]];
            const dv e = pos_[rep_[c[(k + 1) % 3]]] - pi;
            const double ee = dot(e, e);
            if (!(ee > 0.0)) continue;
            // The projection of the point as a fraction of the edge: for an edge from (0,0) to
            // (4,0) and a point at (1,0) it is 4 / 16 = 0.25. Projections at or beyond the ends
            // are passed over.
            const double u = dot(pos_[p] - pi, e) / ee;
            if (!(u > 0.0 && u < 1.0)) continue;
            if (length(pos_[p] - (pi + e * u)) > snap_) continue;
            // The point is not moved; the edge is bent through it. As the list belongs to the
            // edge, the neighbouring triangle bends the same way and no gap opens.
            edge_points_[edge_key(c[k], c[(k + 1) % 3])].push_back(p);
            return;
        }
    }

    side sides_[2];
    // The index is the point id: vertices of both meshes first, then crossings in the order found.
    std::vector<dv> pos_;
    std::vector<std::uint32_t> rep_;
    // Joined id of each vertex. It covers vertices only, so its size marks where the crossings
    // begin.
    std::vector<std::uint32_t> vertex_rep_;
    std::unordered_map<point_key, std::uint32_t, point_key_hash> ids_;
    // Keyed by the corner ids as they stood before cluster(); only the points in the lists become
    // representatives.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> edge_points_;
    double tol_ = 0.0;
    double snap_ = 0.0;  // points closer than this are one, and a point this close to an edge lies on it
    double zero_ = 0.0;
    bool ok_ = true;
};

struct p2 {
    double u, v;
};
// Twice the signed area, positive when a, b, c run counter-clockwise: (0,0), (1,0), (0,1) gives 1.
// Zero means the three are in line.
inline double orient(const p2& a, const p2& b, const p2& c) {
    return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

// The smallest height of the triangle (twice its area over its longest edge): slivers are what
// a closedness check with a distance tolerance cannot tell from a gap.
double shape(const p2& a, const p2& b, const p2& c) {
    auto sq = [](const p2& g, const p2& h) { return (g.u - h.u) * (g.u - h.u) + (g.v - h.v) * (g.v - h.v); };
    // For sides 3, 4 and 5 the doubled area is 12 and the longest side 5, so the result is 2.4. A
    // clockwise triangle comes out negative.
    const double longest = std::sqrt(std::max({sq(a, b), sq(b, c), sq(c, a)}));
    return longest > 0.0 ? orient(a, b, c) / longest : 0.0;
}

// Flips diagonals inside one face while that makes the worse of their two triangles fatter.
void improve_by_flips(std::vector<std::array<std::uint32_t, 3>>& tris, const std::vector<p2>& xy) {
    // One flip per round, then the search starts again, as the neighbours have changed. The cap
    // bounds the work: 6 triangles allow at most 28 rounds.
    for (std::size_t round = 0; round < 4 * tris.size() + 4; ++round) {
        bool flipped = false;
        for (std::size_t i = 0; i < tris.size() && !flipped; ++i)
            for (std::size_t j = i + 1; j < tris.size() && !flipped; ++j)
                for (int k = 0; k < 3 && !flipped; ++k) {
                    const std::uint32_t p = tris[i][k], q = tris[i][(k + 1) % 3], r = tris[i][(k + 2) % 3];
                    int m = -1;
                    // Looks for the shared edge running the other way in triangle j. Edges on the
                    // face's border have no partner in the list, so they are not flipped.
                    for (int h = 0; h < 3; ++h)
                        if (tris[j][h] == q && tris[j][(h + 1) % 3] == p) m = h;
                    if (m < 0) continue;
                    const std::uint32_t s = tris[j][(m + 2) % 3];
                    // p, s, q, r run counter-clockwise round the pair; the new diagonal is r-s.
                    if (!(orient(xy[p], xy[s], xy[r]) > 0.0) || !(orient(xy[s], xy[q], xy[r]) > 0.0)) continue;
                    const double before = std::min(shape(xy[p], xy[q], xy[r]), shape(xy[q], xy[p], xy[s]));
                    const double after = std::min(shape(xy[p], xy[s], xy[r]), shape(xy[s], xy[q], xy[r]));
                    // The gain must exceed 0.01 percent, so rounding cannot make two equal choices
                    // flip back and forth.
                    if (!(after > before * 1.0001)) continue;
                    tris[i] = {p, s, r};
                    tris[j] = {s, q, r};
                    flipped = true;
                }
        if (!flipped) return;
    }
}

// Whether the segment a-b can be added: it crosses no edge and passes through no point.
bool clear_of(std::uint32_t a, std::uint32_t b, const std::vector<std::array<std::uint32_t, 2>>& edges,
              const std::vector<p2>& xy) {
    for (const auto& f : edges) {
        if (f[0] == a || f[1] == a || f[0] == b || f[1] == b) continue;
        const double o1 = orient(xy[a], xy[b], xy[f[0]]), o2 = orient(xy[a], xy[b], xy[f[1]]);
        const double o3 = orient(xy[f[0]], xy[f[1]], xy[a]), o4 = orient(xy[f[0]], xy[f[1]], xy[b]);
        // Stricter than the crossing test in cut_triangle(): an edge that merely touches the
        // segment, or lies in line with it, blocks it. Edges sharing an end with a-b were passed
        // over above, since they meet it there anyway.
        const bool apart = (o1 > 0.0 && o2 > 0.0) || (o1 < 0.0 && o2 < 0.0) || (o3 > 0.0 && o4 > 0.0) ||
                           (o3 < 0.0 && o4 < 0.0);
        if (!apart) return false;
    }
    return true;
}

// A loop of cuts that touches no other cut lies inside one face like a hole. Two bridges from
// its leftmost and rightmost points to points already joined to the rim split that face in two.
bool bridge_loops(std::vector<std::array<std::uint32_t, 2>>& edges, const std::vector<p2>& xy, std::size_t ring) {
    const std::size_t count = xy.size();
    for (std::size_t round = 0; round < count; ++round) {
        std::vector<std::uint32_t> root(count);
        for (std::uint32_t i = 0; i < count; ++i) root[i] = i;
        auto find = [&root](std::uint32_t p) {
            while (root[p] != p) p = root[p] = root[root[p]];
            return p;
        };
        std::vector<std::uint8_t> has_edge(count, 0);
        for (const auto& e : edges) {
            root[find(e[0])] = find(e[1]);
            has_edge[e[0]] = has_edge[e[1]] = 1;
        }
        // Point 0 is a corner of the triangle, and the ring edges tie all points below ring to it.
        // A point from ring upwards that has an edge but another root belongs to a loose loop.
        const std::uint32_t rim = find(0);
        std::uint32_t loop = static_cast<std::uint32_t>(count);
        for (std::uint32_t i = static_cast<std::uint32_t>(ring); i < count && loop == count; ++i)
            if (has_edge[i] && find(i) != rim) loop = find(i);
        if (loop == count) return true;
        std::uint32_t ends[2] = {static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(count)};
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!has_edge[i] || find(i) != loop) continue;
            if (ends[0] == count || xy[i].u < xy[ends[0]].u) ends[0] = i;
            if (ends[1] == count || xy[i].u > xy[ends[1]].u) ends[1] = i;
        }
        // One bridge would leave a single face wrapped round the loop, walked along both sides of
        // the bridge; the second divides it. The groups are not updated in between, so the second
        // also ends on the old rim, and clear_of() already sees the first bridge and keeps the two
        // from crossing.
        for (std::uint32_t from : ends) {
            std::vector<std::pair<double, std::uint32_t>> targets;
            for (std::uint32_t i = 0; i < count; ++i) {
                if (!has_edge[i] || find(i) != rim) continue;
                const double du = xy[i].u - xy[from].u, dv2 = xy[i].v - xy[from].v;
                targets.push_back({du * du + dv2 * dv2, i});
            }
            std::sort(targets.begin(), targets.end());
            bool joined = false;
            for (const auto& [d, to] : targets) {
                if (!clear_of(from, to, edges, xy)) continue;
                edges.push_back({std::min(from, to), std::max(from, to)});
                joined = true;
                break;
            }
            if (!joined) return false;
        }
    }
    return false;
}

bool arrangement::cut_triangle(const side& s, std::uint32_t t, std::vector<face_piece>& faces) const {
    faces.clear();
    const auto& orig = s.corner[t];
    // The edge lists are keyed by the ids in orig, while c holds the representatives that go into
    // the output.
    const std::uint32_t c[3] = {rep_[orig[0]], rep_[orig[1]], rep_[orig[2]]};
    if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) return true;  // shorter than the snap: nothing left

    // Boundary ring: corners with the points on each edge, in order along it.
    std::vector<std::uint32_t> ids;
    std::vector<std::uint8_t> edge_mask;  // which edges (bit k: edge k -> k+1) a ring point lies on
    std::size_t corner_at[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const int j = (k + 1) % 3;
        corner_at[k] = ids.size();
        ids.push_back(c[k]);
        // A corner lies on two edges: corner 0 gets bits 0 and 2, which is 5.
        edge_mask.push_back(static_cast<std::uint8_t>((1u << k) | (1u << ((k + 2) % 3))));
        const std::vector<std::uint32_t>* list = edge_list(orig[k], orig[j]);
        if (!list) continue;
        // The order is measured from the lower id and reversed when this triangle runs the edge
        // the other way. Both neighbours thus place the points in the same order, even where two
        // tie.
        const std::uint32_t lo = std::min(orig[k], orig[j]), hi = std::max(orig[k], orig[j]);
        const dv& plo = pos_[rep_[lo]];
        const dv e = pos_[rep_[hi]] - plo;
        std::vector<std::pair<double, std::uint32_t>> along;
        for (std::uint32_t p : *list) {
            if (p == c[k] || p == c[j]) continue;
            along.push_back({dot(pos_[p] - plo, e), p});
        }
        std::sort(along.begin(), along.end());
        if (orig[k] != lo) std::reverse(along.begin(), along.end());
        for (const auto& [u, p] : along) {
            // A point met twice would make the ring touch itself, and the face walk below needs a
            // simple ring.
            if (std::find(ids.begin(), ids.end(), p) != ids.end()) return false;
            ids.push_back(p);
            edge_mask.push_back(static_cast<std::uint8_t>(1u << k));
        }
    }
    const std::size_t ring = ids.size();
    // Turns a global id into an index local to this triangle. Points not on the ring get indices
    // from ring upwards, which later steps use to tell inner points from border points.
    auto local = [&](std::uint32_t p) {
        const auto it = std::find(ids.begin(), ids.end(), p);
        if (it != ids.end()) return static_cast<std::uint32_t>(it - ids.begin());
        ids.push_back(p);
        edge_mask.push_back(0);
        return static_cast<std::uint32_t>(ids.size() - 1);
    };
    // The first ring entries are the border edges and must stay in front: sorting, pruning and the
    // crossing test start at that offset to pick out the cuts.
    std::vector<std::array<std::uint32_t, 2>> edges;
    for (std::uint32_t i = 0; i < ring; ++i) edges.push_back({i, static_cast<std::uint32_t>((i + 1) % ring)});
    for (const auto& sg : s.segments[t]) {
        if (sg[0] == sg[1]) continue;
        const std::uint32_t p = local(sg[0]), q = local(sg[1]);
        if (edge_mask[p] & edge_mask[q]) continue;  // runs along the boundary
        edges.push_back({std::min(p, q), std::max(p, q)});
    }
    if (edges.size() == ring && ring == 3) {
        face_piece f;
        f.triangles.push_back({c[0], c[1], c[2]});
        f.sample = (pos_[c[0]] + pos_[c[1]] + pos_[c[2]]) * (1.0 / 3.0);
        faces.push_back(std::move(f));
        return true;
    }
    // Two neighbouring triangles of the other mesh can leave the same cut here, for example along
    // a shared edge lying in this plane. Ends were stored lower first, so equal cuts sort side by
    // side; a doubled cut would upset the face walk.
    std::sort(edges.begin() + static_cast<std::ptrdiff_t>(ring), edges.end());
    edges.erase(std::unique(edges.begin() + static_cast<std::ptrdiff_t>(ring), edges.end()), edges.end());

    // Plane coordinates, counter-clockwise for the triangle's own winding.
    const dv& n = s.normal[t];
    // Drops the axis along which the normal is longest, so the projection does not collapse to a
    // line. With normal (0, 0, -2), x and y remain, orient() gives -2, and u is mirrored below to
    // make it positive.
    const int axis = std::fabs(n.x) >= std::fabs(n.y) && std::fabs(n.x) >= std::fabs(n.z) ? 0
                     : std::fabs(n.y) >= std::fabs(n.z)                                   ? 1
                                                                                          : 2;
    const std::size_t count = ids.size();
    std::vector<p2> xy(count);
    for (std::size_t i = 0; i < count; ++i) {
        const dv& p = pos_[ids[i]];
        xy[i] = axis == 0 ? p2{p.y, p.z} : axis == 1 ? p2{p.z, p.x} : p2{p.x, p.y};
    }
    if (orient(xy[corner_at[0]], xy[corner_at[1]], xy[corner_at[2]]) < 0.0)
        for (p2& q : xy) q.u = -q.u;

    // Segments ending loose inside carry no cut.
    std::vector<std::vector<std::uint32_t>> around(count);
    // Removing one loose cut can bare the next, so this repeats until nothing goes. A chain from
    // the rim through inner points A, B, C loses B-C first, then A-B, then the cut at the rim.
    for (bool pruned = true; pruned;) {
        pruned = false;
        std::vector<int> degree(count, 0);
        for (const auto& e : edges) {
            ++degree[e[0]];
            ++degree[e[1]];
        }
        const std::size_t before = edges.size();
        edges.erase(std::remove_if(edges.begin() + static_cast<std::ptrdiff_t>(ring), edges.end(),
                                   [&](const std::array<std::uint32_t, 2>& e) {
                                       return (e[0] >= ring && degree[e[0]] == 1) ||
                                              (e[1] >= ring && degree[e[1]] == 1);
                                   }),
                    edges.end());
        pruned = edges.size() != before;
    }
    // Cuts that cross each other do not make a clean subdivision.
    for (std::size_t i = ring; i < edges.size(); ++i)
        for (std::size_t j = 0; j < edges.size(); ++j) {
            if (j == i) continue;
            const auto& e = edges[i];
            const auto& f = edges[j];
            if (e[0] == f[0] || e[0] == f[1] || e[1] == f[0] || e[1] == f[1]) continue;
            const double o1 = orient(xy[e[0]], xy[e[1]], xy[f[0]]), o2 = orient(xy[e[0]], xy[e[1]], xy[f[1]]);
            const double o3 = orient(xy[f[0]], xy[f[1]], xy[e[0]]), o4 = orient(xy[f[0]], xy[f[1]], xy[e[1]]);
            const bool cross_ef = (o1 > 0.0 && o2 < 0.0) || (o1 < 0.0 && o2 > 0.0);
            const bool cross_fe = (o3 > 0.0 && o4 < 0.0) || (o3 < 0.0 && o4 > 0.0);
            if (cross_ef && cross_fe) return false;
        }
    if (!bridge_loops(edges, xy, ring)) return false;
    for (const auto& e : edges) {
        around[e[0]].push_back(e[1]);
        around[e[1]].push_back(e[0]);
    }
    for (std::size_t v = 0; v < count; ++v) {
        // Counter-clockwise by angle, so the entry before u in the list is the next one clockwise.
        // The walk below depends on this order.
        std::sort(around[v].begin(), around[v].end(), [&](std::uint32_t p, std::uint32_t q) {
            return std::atan2(xy[p].v - xy[v].v, xy[p].u - xy[v].u) <
                   std::atan2(xy[q].v - xy[v].v, xy[q].u - xy[v].u);
        });
    }
    // Faces left of each half-edge: from u -> v, turn to the neighbour just clockwise of u around v.
    std::unordered_map<std::uint64_t, std::uint8_t> used;
    int outer = 0;
    for (std::uint32_t v0 = 0; v0 < count; ++v0)
        for (std::uint32_t w0 : around[v0]) {
            if (used.count(directed_key(v0, w0))) continue;
            std::vector<std::uint32_t> cycle;
            std::uint32_t u = v0, v = w0;
            for (std::size_t guard = 0;; ++guard) {
                // There are twice as many half-edges as edges, so a walk longer than this has
                // failed to return to its start.
                if (guard > 4 * edges.size() + 8) return false;
                used[directed_key(u, v)] = 1;
                cycle.push_back(u);
                const auto& nb = around[v];
                const auto at = std::find(nb.begin(), nb.end(), u);
                const std::size_t k = static_cast<std::size_t>(at - nb.begin());
                // Adding nb.size() first keeps the unsigned index from wrapping: at k = 0 with 3
                // neighbours this gives 2.
                const std::uint32_t w = nb[(k + nb.size() - 1) % nb.size()];
                u = v;
                v = w;
                if (u == v0 && v == w0) break;
            }
            // Twice the signed area by the shoelace sum. Inner faces run counter-clockwise and
            // come out positive; the walk round the outside runs clockwise and comes out negative.
            double area = 0.0;
            for (std::size_t i = 0; i < cycle.size(); ++i) {
                const p2& a = xy[cycle[i]];
                const p2& b = xy[cycle[(i + 1) % cycle.size()]];
                area += a.u * b.v - b.u * a.v;
            }
            if (!(area > 0.0)) {
                if (++outer > 1) return false;  // a loop of cuts not joined to the rim
                continue;
            }
            // Ear clipping; a diagonal may not pass through or touch another point.
            face_piece f;
            std::vector<std::uint32_t> poly = cycle;
            double largest = -1.0;
            std::vector<std::array<std::uint32_t, 3>> tris;
            auto emit = [&](std::uint32_t p, std::uint32_t q, std::uint32_t r) { tris.push_back({p, q, r}); };
            // Of the ears, the fattest goes first, so a point close to a diagonal does not leave a sliver.
            while (poly.size() > 3) {
                const std::size_t m = poly.size();
                std::size_t best = m;
                double best_quality = -1.0;
                for (std::size_t i = 0; i < m; ++i) {
                    const std::uint32_t p = poly[(i + m - 1) % m], q = poly[i], r = poly[(i + 1) % m];
                    const double a2 = orient(xy[p], xy[q], xy[r]);
                    if (!(a2 > 0.0)) continue;
                    bool blocked = false;
                    for (std::uint32_t w : poly) {
                        if (w == p || w == q || w == r) continue;
                        // Points on the triangle's border block it too, otherwise a neighbouring
                        // piece would have a corner in the middle of this one's side.
                        if (orient(xy[p], xy[q], xy[w]) >= 0.0 && orient(xy[q], xy[r], xy[w]) >= 0.0 &&
                            orient(xy[r], xy[p], xy[w]) >= 0.0) {
                            blocked = true;
                            break;
                        }
                    }
                    if (blocked) continue;
                    const double quality = shape(xy[p], xy[q], xy[r]);
                    if (quality > best_quality) {
                        best_quality = quality;
                        best = i;
                    }
                }
                // No ear can be cut from this face, so the whole operation gives up rather than
                // leave a hole.
                if (best == m) return false;
                emit(poly[(best + m - 1) % m], poly[best], poly[(best + 1) % m]);
                poly.erase(poly.begin() + static_cast<std::ptrdiff_t>(best));
            }
            if (poly.size() == 3) {
                if (!(orient(xy[poly[0]], xy[poly[1]], xy[poly[2]]) > 0.0)) return false;
                emit(poly[0], poly[1], poly[2]);
            }
            improve_by_flips(tris, xy);
            for (const auto& tr : tris) {
                f.triangles.push_back({ids[tr[0]], ids[tr[1]], ids[tr[2]]});
                const double a2 = orient(xy[tr[0]], xy[tr[1]], xy[tr[2]]);
                // The sample is the centre of the largest triangle, which tends to lie farther
                // from the cuts, where a ray gives a clear answer.
                if (a2 > largest) {
                    largest = a2;
                    f.sample = (pos_[ids[tr[0]]] + pos_[ids[tr[1]]] + pos_[ids[tr[2]]]) * (1.0 / 3.0);
                }
            }
            faces.push_back(std::move(f));
        }
    return true;
}

// Parity of ray hits in double precision; a ray grazing an edge or vertex is cast again another way.
classification classify_exact(const dv& p, const side& other, const arrangement& arr, const mesh_query& query) {
    // No component is zero, so no ray runs within an axis-aligned plane. A further direction is
    // tried only after the one before grazed something.
    static constexpr dv k_dirs[] = {
        {1.0, 0.137, 0.223}, {0.173, 1.0, 0.311}, {-0.29, 0.41, 1.0}, {0.83, -0.57, 0.36}};
    std::vector<std::uint32_t> all;
    for (std::size_t d = 0; d < std::size(k_dirs); ++d) {
        const dv dir = k_dirs[d];
        const std::vector<std::uint32_t>* list = nullptr;
        // The query's list serves the first direction alone; later ones go through every triangle
        // of the other side.
        if (d == 0) {
            list = &query.ray_candidates(narrow(p), 1e-5f);
        } else {
            if (all.empty())
                for (std::uint32_t t = 0; t < other.corner.size(); ++t) all.push_back(t);
            list = &all;
        }
        int hits = 0;
        bool grazing = false;
        for (std::uint32_t t : *list) {
            if (t >= other.corner.size() || !other.usable[t]) continue;
            const dv& k0 = arr.position(other.corner[t][0]);
            const dv e1 = arr.position(other.corner[t][1]) - k0;
            const dv e2 = arr.position(other.corner[t][2]) - k0;
            const dv h = cross(dir, e2);
            const double det = dot(e1, h);
            // The ray runs parallel to the triangle; the limit scales with the lengths involved,
            // so small triangles are not mistaken for parallel ones.
            if (std::fabs(det) <= 1e-14 * length(e1) * length(e2) * length(dir)) continue;
            const dv sv = p - k0;
            const double u = dot(sv, h) / det;
            const dv q = cross(sv, e1);
            const double v = dot(dir, q) / det;
            const double tt = dot(e2, q) / det;
            constexpr double margin = 1e-9;
            if (u < -margin || v < -margin || u + v > 1.0 + margin) continue;
            // u and v are barycentric, so the margin is a share of the triangle, not a distance.
            // Inside this narrow band a shared edge could be counted twice or not at all, so the
            // direction is dropped. The last term catches a sample lying on the surface itself.
            if (u < margin || v < margin || u + v > 1.0 - margin || std::fabs(tt) <= margin) {
                grazing = true;
                break;
            }
            if (tt > 0.0) ++hits;
        }
        if (!grazing) return (hits % 2) ? classification::inside : classification::outside;
    }
    return classification::ambiguous;
}

struct kept_face {
    std::uint32_t tri;
    const face_piece* face;
};

}  // namespace

// Returns false when the inputs or the cuts do not meet its conditions. In that case result is
// untouched, since the last check comes before the first write, and the caller can go on with the
// same object.
bool exact_boolean(const renderer::mesh& a, const renderer::mesh& b, boolean_kind kind, const mesh_query& query_a,
                   const mesh_query& query_b, operation_result& result) {
    arrangement arr(a, b);
    if (!arr.ok() || !arr.inputs_closed()) return false;
    if (!arr.intersect_all(query_b)) return false;
    arr.cluster();

    const bool subtract = kind == boolean_kind::subtract;
    // Faces of every triangle of both sides, classified against the other side.
    std::vector<std::vector<face_piece>> faces[2];
    std::unordered_map<std::uint64_t, int> kept_edges;
    for (int s = 0; s < 2; ++s) {
        const side& me = arr[s];
        const side& other = arr[1 - s];
        const mesh_query& other_query = s == 0 ? query_b : query_a;
        faces[s].resize(me.corner.size());
        for (std::uint32_t t = 0; t < me.corner.size(); ++t) {
            if (!me.usable[t]) continue;
            if (!arr.cut_triangle(me, t, faces[s][t])) return false;
            for (face_piece& f : faces[s][t]) {
                f.cls = classify_exact(f.sample, other, arr, other_query);
                if (f.cls == classification::ambiguous) return false;
                const bool inside = f.cls == classification::inside;
                // Union keeps what is outside on both sides, intersection what is inside. Subtract
                // keeps the primary's outside and the operand's inside, which forms the wall of
                // the hollow.
                f.keep = kind == boolean_kind::union_ ? !inside : subtract ? (s == 0 ? !inside : inside) : inside;
                if (!f.keep) continue;
                // The wall of the hollow must face the other way, so its edges are counted
                // reversed, as append_fragment() is told to flip the same triangles below. Without
                // this the cut border would have two edges running the same way and fail the
                // check.
                const bool flip = s == 1 && subtract;
                for (const auto& tri : f.triangles)
                    for (int k = 0; k < 3; ++k) {
                        const std::uint32_t p = tri[k], q = tri[(k + 1) % 3];
                        ++kept_edges[flip ? directed_key(q, p) : directed_key(p, q)];
                    }
            }
        }
    }
    // Each kept edge must meet its reverse exactly once. Having no kept faces passes as well, so
    // the intersection of two separate meshes adds no triangles and returns true.
    if (!closed_by_ids(kept_edges)) return false;

    diagnostics& diag = result.diagnostics;
    // A segment is stored on both sides, so the same line appears once per side, in that side's
    // colour.
    for (int s = 0; s < 2; ++s) {
        const std::uint32_t colour = s == 0 ? k_cut_colour_primary : k_cut_colour_operand;
        for (const auto& list : arr[s].segments)
            for (const auto& sg : list)
                if (sg[0] != sg[1])
                    diag.cut_segments.push_back({narrow(arr.position(sg[0])), narrow(arr.position(sg[1])), colour});
    }
    for (int s = 0; s < 2; ++s) {
        const side& me = arr[s];
        const bool primary = s == 0;
        const std::string_view side_name = primary ? "primary" : "operand";
        const std::string_view category = primary ? "kept_primary" : "kept_operand";
        const mesh_query& other_query = primary ? query_b : query_a;
        const renderer::mesh& m = *me.mesh;
        for (std::uint32_t t = 0; t < me.corner.size(); ++t) {
            const std::vector<face_piece>& fs = faces[s][t];
            if (fs.empty()) continue;
            const triangle& tri = m.triangles[t];
            fragment base;
            // The mesh's own indices can be used directly here, because ok() has already ruled out
            // any that are out of range.
            for (int k = 0; k < 3; ++k) base.source_vertices[k] = m.vertices[tri.indices[k]];
            base.source = tri;
            std::size_t pieces = 0;
            for (const face_piece& f : fs) pieces += f.triangles.size();
            if (pieces > 1) {
                // A triangle cut into 5 pieces counts as 4 splits.
                diag.splits += static_cast<std::int32_t>(pieces - 1);
                const triangle cut_source;
                for (const face_piece& f : fs)
                    for (const auto& corners : f.triangles)
                        record_debug_triangle(diag, narrow(arr.position(corners[0])), narrow(arr.position(corners[1])),
                                              narrow(arr.position(corners[2])), k_cut_piece_colour,
                                              static_cast<int>(debug_category::cut_fragment), std::string(), 0, 0,
                                              static_cast<int>(classification::ambiguous), cut_source);
            }
            for (const face_piece& f : fs) {
                for (const auto& corners : f.triangles) {
                    fragment g = base;
                    g.a = narrow(arr.position(corners[0]));
                    g.b = narrow(arr.position(corners[1]));
                    g.c = narrow(arr.position(corners[2]));
                    const int cls = static_cast<int>(f.cls);
                    // Pieces outside the other mesh get no classification record. The report
                    // samples the corners again in float, and those on the cut can be listed as
                    // boundary though the face itself is inside.
                    if (f.cls != classification::outside)
                        record_debug_triangle(
                            diag, g.a, g.b, g.c, f.cls == classification::inside ? k_colour_inside : k_colour_boundary,
                            static_cast<int>(debug_category::classification),
                            describe_debug_triangle("classification", side_name, static_cast<int>(kind), cls, g,
                                                    other_query),
                            primary ? 1 : 2, static_cast<int>(kind), cls, g.source);
                    if (!f.keep) continue;
                    record_debug_triangle(
                        diag, g.a, g.b, g.c, primary ? k_colour_kept_primary : k_colour_kept_operand,
                        static_cast<int>(primary ? debug_category::kept_primary : debug_category::kept_operand),
                        describe_debug_triangle(category, side_name, static_cast<int>(kind), cls, g, other_query),
                        primary ? 1 : 2, static_cast<int>(kind), cls, g.source);
                    append_fragment(result.mesh, g, !primary && subtract);
                    if (primary) {
                        ++diag.kept_primary;
                    } else {
                        ++diag.kept_operand;
                    }
                }
            }
        }
    }
    return true;
}

// Points are matched by equal coordinates, without joining close ones. Edges met once by their
// reverse are settled at once; the rest go to first_open_stretch(), which lets one long edge face
// several short ones. The list passed there holds the tested edge itself, as that function
// expects.
bool closed_with_t_junctions(const renderer::mesh& m, float tol) {
    const std::size_t vcount = m.vertices.size();
    std::unordered_map<point_key, std::uint32_t, point_key_hash> ids;
    std::vector<std::uint32_t> point(vcount);
    std::vector<core::vec3> where;
    for (std::size_t i = 0; i < vcount; ++i) {
        const core::vec3& p = m.vertices[i].position;
        const auto [it, fresh] = ids.try_emplace(point_key{{0u, bits(p.x), bits(p.y), bits(p.z)}},
                                                 static_cast<std::uint32_t>(where.size()));
        if (fresh) where.push_back(p);
        point[i] = it->second;
    }
    std::unordered_map<std::uint64_t, int> count;
    for (const triangle& t : m.triangles) {
        if (t.indices[0] >= vcount || t.indices[1] >= vcount || t.indices[2] >= vcount) return false;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t p = point[t.indices[k]], q = point[t.indices[(k + 1) % 3]];
            if (p != q) ++count[directed_key(p, q)];
        }
    }
    std::vector<directed_edge> loose;
    // Each loose edge is compared with the whole list, so the work grows with the square of its
    // length; a mesh with more loose edges than this is reported as not closed.
    constexpr std::size_t k_max_loose = 20000;
    for (const auto& [key, n] : count) {
        const auto back = count.find((key << 32) | (key >> 32));
        const int r = back == count.end() ? 0 : back->second;
        if (n == 1 && r == 1) continue;
        // If the reverse is the one that occurs more than once, its own entry in the map trips
        // this test, so checking one direction is enough.
        if (n > 1 && r > 0) return false;  // more than two faces on one edge
        for (int i = 0; i < n; ++i) loose.push_back({where[key >> 32], where[key & 0xFFFFFFFFu]});
        if (loose.size() > k_max_loose) return false;
    }
    // Each stretch of a loose edge is covered by exactly one loose edge running each way.
    for (const directed_edge& e : loose)
        if (first_open_stretch(e, loose, tol)) return false;
    return true;
}

}  // namespace velmar::gamedev::renderer::csg

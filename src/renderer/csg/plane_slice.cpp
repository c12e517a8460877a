/*
 * Cuts a mesh with a plane, keeps one side and closes the opening with a cap. After the cases that
 * need no cutting, slice_by_plane clips each triangle and gathers the cut edges as segments. These
 * are chained into contours, nested into outlines and holes, triangulated and added as new
 * triangles, and the whole result is then welded. Inversion comes last so that the cap is turned
 * along with the rest. Contour or cap problems add a warning, and the remaining geometry is still
 * returned.
 */
#include "renderer/csg/plane_slice.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/channel_byte.h"
#include "renderer/csg/boolean_operation.h"
#include "renderer/csg/slice_cap.h"
#include "renderer/csg/welding.h"

namespace velmar::gamedev::renderer::csg {

namespace {

// Works in float so that a falling channel does not wrap: 200 to 100 at t 0.25 gives 175.
std::uint8_t lerp_byte(std::uint8_t p, std::uint8_t q, float t) {
    return core::channel_byte(static_cast<float>(p) + (static_cast<float>(q) - static_cast<float>(p)) * t);
}

// The lowest byte comes first: 0x80402010 gives 0x10, 0x20, 0x40, 0x80 in member order.
color_u8 unpack_colour(std::uint32_t c) {
    return {static_cast<std::uint8_t>(c & 0xFFu), static_cast<std::uint8_t>((c >> 8) & 0xFFu),
            static_cast<std::uint8_t>((c >> 16) & 0xFFu), static_cast<std::uint8_t>((c >> 24) & 0xFFu)};
}

// Copies material state but no geometry, so slots on triangles copied from the source keep
// referring to matching lists.
void take_materials(renderer::mesh& out, const renderer::mesh& source) {
    out.texture = source.texture;
    out.texture_owner = source.texture_owner;
    out.material_textures = source.material_textures;
    out.material_texture_owners = source.material_texture_owners;
    out.material_texture_ids = source.material_texture_ids;
    out.shading_model = source.shading_model;
    out.fake_phong_intensity = source.fake_phong_intensity;
    out.fake_phong_per_pixel = source.fake_phong_per_pixel;
}

}  // namespace

// Blending unit normals shortens them, hence the normalize. The base fields are set from the
// blended result, not from the base fields of p and q.
vertex_pcu lerp_vertex(const vertex_pcu& p, const vertex_pcu& q, float t) {
    vertex_pcu v;
    v.position = p.position + (q.position - p.position) * t;
    v.normal = core::normalize(p.normal + (q.normal - p.normal) * t);
    v.uv.u = p.uv.u + (q.uv.u - p.uv.u) * t;
    v.uv.v = p.uv.v + (q.uv.v - p.uv.v) * t;
    v.color.r = lerp_byte(p.color.r, q.color.r, t);
    v.color.g = lerp_byte(p.color.g, q.color.g, t);
    v.color.b = lerp_byte(p.color.b, q.color.b, t);
    v.color.a = lerp_byte(p.color.a, q.color.a, t);
    v.base_position = v.position;
    v.base_normal = v.normal;
    return v;
}

// Swapping two indices reverses the winding, and the normals must be negated with it or lighting
// and facing would disagree. Looping over vertices negates a shared one just once.
void flip_mesh(renderer::mesh& m) {
    for (triangle& t : m.triangles) std::swap(t.indices[1], t.indices[2]);
    for (vertex_pcu& v : m.vertices) {
        v.normal = -v.normal;
        v.base_normal = -v.base_normal;
    }
}

operation_result slice_by_plane(const renderer::mesh& source, const core::vec3& point, const core::vec3& normal,
                                bool keep_positive, bool invert, std::uint16_t cap_slot, std::uint32_t cap_colour,
                                const tuning_parameters& tuning) {
    operation_result result;
    renderer::mesh& out = result.mesh;
    diagnostics& diag = result.diagnostics;
    // This comes before the normal is checked, so an empty mesh is returned without a warning even
    // for a bad plane.
    if (source.vertices.empty() || source.triangles.empty()) {
        out = source;
        return result;
    }
    const float len = core::length(normal);
    if (!std::isfinite(len) || len <= 1e-5f) {
        out = source;
        result.warnings.push_back("Slice plane normal must be finite and non-zero");
        return result;
    }
    // The floor comes first so that a NaN tolerance falls back to it instead of
    // making every comparison false (which would drop the whole mesh).
    const float tol = std::max(1e-5f, tuning.eps);
    const core::vec3 n = core::normalize(normal);
    auto dist = [&](const core::vec3& x) { return core::dot(n, x - point); };
    // The tolerance band around the plane belongs to the kept side whichever side that is, so
    // vertices lying on the plane are not cut away.
    auto kept_side = [&](float d) { return keep_positive ? d >= -tol : d <= tol; };

    float dmin = INFINITY, dmax = -INFINITY;
    for (const vertex_pcu& v : source.vertices) {
        const float d = dist(v.position);
        dmin = std::min(dmin, d);
        dmax = std::max(dmax, d);
    }
    // The order of these two tests matters: a mesh lying wholly within the tolerance band passes
    // both, and is kept because this one runs first.
    if ((keep_positive && dmin >= -tol) || (!keep_positive && dmax <= tol)) {
        out = source;
        if (invert) flip_mesh(out);
        return result;
    }
    // Nothing reaches beyond the tolerance on the kept side, so the result has materials but no
    // triangles.
    if ((keep_positive && dmax <= tol) || (!keep_positive && dmin >= -tol)) {
        take_materials(out, source);
        out.update_bounds();
        return result;
    }
    take_materials(out, source);
    normalize_material_lists(out);

    // Clip every triangle against the plane, collecting one cut segment per triangle.
    std::vector<segment3> segments;
    const std::size_t vcount = source.vertices.size();
    std::vector<vertex_pcu> poly;
    for (const triangle& t : source.triangles) {
        if (t.indices[0] >= vcount || t.indices[1] >= vcount || t.indices[2] >= vcount) continue;
        poly.clear();
        core::vec3 cuts[2];
        int cut_count = 0;
        // Walks the edges in order, emitting kept corners and crossing points, so the clipped
        // polygon keeps the winding of the triangle.
        for (int k = 0; k < 3; ++k) {
            const vertex_pcu& first = source.vertices[t.indices[k]];
            const vertex_pcu& second = source.vertices[t.indices[(k + 1) % 3]];
            const float f = dist(first.position);
            const float e = dist(second.position);
            const bool fin = kept_side(f), ein = kept_side(e);
            if (fin) poly.push_back(first);
            // Ends on different sides but nearly equally far from the plane get no crossing point,
            // which keeps the divisor below away from zero.
            if (fin != ein && std::fabs(f - e) > tol) {
                // Distances 3 and -1 give 0.75. A kept corner slightly behind the plane gives a
                // negative value: with tol 0.01, -0.005 and -1 give about -0.005, clamped to 0.
                const float tt = std::clamp(f / (f - e), 0.0f, 1.0f);
                vertex_pcu x = lerp_vertex(first, second, tt);
                // Rounding and the clamp can leave the point off the plane; moving it back keeps
                // the cap outline flat.
                x.position = x.position - n * dist(x.position);
                x.base_position = x.position;
                poly.push_back(x);
                if (cut_count < 2) cuts[cut_count] = x.position;
                ++cut_count;
            }
        }
        if (poly.size() > 2) {
            const auto base = static_cast<std::uint32_t>(out.vertices.size());
            out.vertices.insert(out.vertices.end(), poly.begin(), poly.end());
            // A clipped triangle has at most four corners and is convex, so a fan from the first
            // is enough. Copying t carries over its other attributes, and only the indices change.
            for (std::uint32_t j = 1; j + 1 < poly.size(); ++j) {
                triangle tri = t;
                tri.indices[0] = base;
                tri.indices[1] = base + j;
                tri.indices[2] = base + j + 1;
                out.triangles.push_back(tri);
            }
        }
        // A plane that just grazes a corner gives two cuts in nearly the same place; such a
        // segment has no useful direction for the contour.
        if (cut_count == 2 && (std::fabs(cuts[0].x - cuts[1].x) > tol || std::fabs(cuts[0].y - cuts[1].y) > tol ||
                               std::fabs(cuts[0].z - cuts[1].z) > tol)) {
            segments.push_back({cuts[0], cuts[1]});
            diag.cut_segments.push_back({cuts[0], cuts[1], k_cut_colour_slice});
        }
    }

    // tol is the first argument, so a NaN cut_eps falls back to it.
    const cap_contours chained = build_cap_contours(segments, std::max(tol, tuning.cut_eps));
    if (!chained.ok) result.warnings.push_back("Slice cap contour is open or non-manifold");

    // The cap faces away from the kept part, or towards it when the source is wound inward.
    core::vec3 nc = keep_positive ? -n : n;
    const core::vec3 c = (source.bounds.min + source.bounds.max) * 0.5f;
    float winding = 0.0f;
    for (const triangle& t : source.triangles) {
        if (t.indices[0] >= vcount || t.indices[1] >= vcount || t.indices[2] >= vcount) continue;
        const core::vec3 p0 = source.vertices[t.indices[0]].position - c;
        const core::vec3 p1 = source.vertices[t.indices[1]].position - c;
        const core::vec3 p2 = source.vertices[t.indices[2]].position - c;
        // Sums six times the signed volume, which is negative when faces point inward. For a
        // closed mesh the choice of c does not alter the exact sum; a central point keeps the
        // terms small and the rounding low.
        winding += core::dot(p0, core::cross(p1, p2));
    }
    const bool inward = winding < 0.0f;
    if (inward) nc = -nc;

    // Picks an axis well away from nc so that the cross product cannot vanish. For nc = (0,1,0)
    // this gives u = (0,0,1) and v = (1,0,0), and u cross v is nc again, so counter-clockwise in u
    // and v faces along nc.
    const core::vec3 r = std::fabs(nc.y) < 0.9f ? core::vec3{0.0f, 1.0f, 0.0f} : core::vec3{1.0f, 0.0f, 0.0f};
    const core::vec3 u = core::normalize(core::cross(r, nc));
    const core::vec3 v = core::normalize(core::cross(nc, u));
    const std::vector<cap_polygon> polygons = build_cap_polygons(chained.contours, u, v);
    const color_u8 cap_rgba = unpack_colour(cap_colour);
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        // Even depth is solid and odd depth is a hole. An island inside a hole has depth 2 and
        // gets its own cap; only direct children count as holes of an outline.
        if (polygons[i].depth % 2 != 0) continue;
        std::vector<std::size_t> holes;
        for (std::size_t k = 0; k < polygons.size(); ++k)
            if (polygons[k].parent == static_cast<std::int64_t>(i) && polygons[k].depth == polygons[i].depth + 1)
                holes.push_back(k);
        const merged_polygon merged = bridge_holes(polygons, i, holes);
        auto ears = ear_clip(merged.points2, !holes.empty());
        // A simple polygon with n corners splits into n - 2 triangles, so a merged loop of 10
        // points must give 8 ears. Any other count means the clipper stopped early.
        if (!holes.empty() && ears.size() + 2 != merged.points2.size()) {
            // The hole rule lets ears touch hole corners; when that stalls the
            // clipper, a stricter pass still gives the cap instead of none.
            auto strict = ear_clip_bridged(merged.points2);
            if (strict.size() + 2 == merged.points2.size()) ears = std::move(strict);
        }
        diag.log_lines.push_back(fmt::format("slice cap outer {} holes {} vertices {} triangles {}", i, holes.size(),
                                             merged.points2.size(), ears.size()));
        // Only this outline is left uncapped; the loop goes on with the others.
        if (ears.empty() || ears.size() + 2 != merged.points2.size()) {
            result.warnings.push_back("Slice cap triangulation failed");
            continue;
        }
        const auto base = static_cast<std::uint32_t>(out.vertices.size());
        // Ears index into points2, so points3 must hold the same points in the same order. The cap
        // gets its own vertices because its normal differs from that of the sides.
        for (const core::vec3& s : merged.points3) {
            vertex_pcu cv;
            cv.position = s;
            cv.normal = nc;
            cv.color = cap_rgba;
            // Texture coordinates are distances from the plane point along u and v, so they follow
            // mesh units and are not limited to 0..1.
            cv.uv = {core::dot(u, s - point), core::dot(v, s - point)};
            cv.base_position = s;
            cv.base_normal = nc;
            out.vertices.push_back(cv);
        }
        for (const auto& ear : ears) {
            triangle tri;
            tri.indices[0] = base + ear[0];
            tri.indices[1] = base + ear[1];
            tri.indices[2] = base + ear[2];
            tri.alpha = 255;
            tri.double_sided = 0;
            tri.material_slot = cap_slot;
            out.triangles.push_back(tri);
        }
    }

    weld_and_clean(out, diag, 1e-8f);
    if (invert) flip_mesh(out);
    diag.log_lines.push_back(fmt::format("slice contours: {}", chained.contours.size()));
    diag.log_lines.push_back(fmt::format("slice segments: {}", segments.size()));
    diag.log_lines.push_back(fmt::format("slice source winding: {}", inward ? "inward" : "outward"));
    return result;
}

}  // namespace velmar::gamedev::renderer::csg

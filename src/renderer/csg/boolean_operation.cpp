/*
 * Combines two meshes into their union, difference or intersection. Each triangle of one mesh is
 * split by the other, the fragments are classified as inside, outside or on the other mesh, and
 * those the operation keeps are appended to the result with vertices interpolated from the source
 * triangle. Fragments of mixed class may be refined into smaller pieces first. Two passes, primary
 * then operand, share one result and its diagnostics; seams are closed and vertices welded after
 * both have run. If the outcome is still open, a second method may replace it, and the log and
 * warnings are written last.
 */
#include "renderer/csg/boolean_operation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "renderer/csg/classification.h"
#include "renderer/csg/debug_report.h"
#include "renderer/csg/exact_boolean.h"
#include "renderer/csg/fragment_splitting.h"
#include "renderer/csg/mesh_query.h"
#include "renderer/csg/refinement.h"
#include "renderer/csg/seam_closing.h"
#include "renderer/csg/welding.h"

namespace velmar::gamedev::renderer::csg {

namespace {

// The weights can be negative or exceed 1 when the point lies off the source triangle, so the sum
// is clamped before the cast. The negated test also sends NaN to 0. Fractions are cut off, not
// rounded: 254.9 gives 254.
std::uint8_t colour_byte(float w0, float c0, float w1, float c1, float w2, float c2) {
    const float v = w0 * c0 + w1 * c1 + w2 * c2;
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(v);
}

// The three lists are parallel and indexed by material slot, so both meshes should have been
// through normalize_material_lists first, or entries of a short list would slide into the wrong
// slots.
void append_material_lists(renderer::mesh& to, const renderer::mesh& from) {
    to.material_textures.insert(to.material_textures.end(), from.material_textures.begin(),
                                from.material_textures.end());
    to.material_texture_owners.insert(to.material_texture_owners.end(), from.material_texture_owners.begin(),
                                      from.material_texture_owners.end());
    to.material_texture_ids.insert(to.material_texture_ids.end(), from.material_texture_ids.begin(),
                                   from.material_texture_ids.end());
}

// Largest tolerance the queries of one operation will see.
float query_eps(const tuning_parameters& t) {
    // Infinite and NaN settings are passed over, and the result is at least 1e-5. With eps 1e-4
    // and cut_eps 1e-3 it is 1e-3.
    float e = 1e-5f;
    for (float v : {t.eps, t.cut_eps})
        if (std::isfinite(v) && v > e) e = v;
    return e;
}

// One pass over the triangles of one side: split, classify, keep.
class boolean_pass {
public:
    // The pass holds references to the result and the tuning, so both must outlive it. diag_
    // points into the same result, which lets two passes add to one set of counters.
    boolean_pass(operation_result& result, boolean_kind kind, const tuning_parameters& tuning, bool primary)
        : result_(result), diag_(result.diagnostics), kind_(kind), tuning_(tuning), primary_(primary) {}

    int refined = 0;  // mixed fragments sent through refinement (for the log)

    void run(const renderer::mesh& self, const mesh_query& other) {
        const std::uint32_t cut_colour = primary_ ? k_cut_colour_primary : k_cut_colour_operand;
        for (const triangle& t : self.triangles) {
            for (const fragment& f : split_triangle_by_mesh(self, t, other, &diag_, cut_colour)) handle(f, other);
        }
    }

private:
    std::string_view side_name() const { return primary_ ? "primary" : "operand"; }
    int side_code() const { return primary_ ? 1 : 2; }
    bool subtract() const { return kind_ == boolean_kind::subtract; }

    // The order of the tests matters: ambiguous fragments are settled first, then faces lying flat
    // on the other mesh, and what is left goes to the rule for the operation and side. A fragment
    // that reaches the switch is therefore inside, outside, or on the boundary without a matching
    // face.
    void handle(const fragment& f, const mesh_query& other) {
        const classification cls = classify_fragment(f, other, tuning_.eps);
        if (cls != classification::outside) {
            const std::uint32_t colour = cls == classification::inside     ? k_colour_inside
                                         : cls == classification::boundary ? k_colour_boundary
                                                                           : k_colour_ambiguous;
            record_debug_triangle(
                diag_, f.a, f.b, f.c, colour, static_cast<int>(debug_category::classification),
                describe_debug_triangle("classification", side_name(), static_cast<int>(kind_),
                                        static_cast<int>(cls), f, other),
                side_code(), static_cast<int>(kind_), static_cast<int>(cls), f.source);
        }
        if (cls == classification::ambiguous && !subtract() && straddles(other)) {
            // Samples on both sides and none on the surface: the splitter missed a
            // crossing. Cut it down like any mixed fragment instead of losing it.
            resolve_mixed(f, other);
            return;
        }
        if (cls == classification::ambiguous) {
            // For union and intersect, ambiguity that gets this far comes with a bad triangle in
            // the other mesh. The fragment is dropped and counted, and the count becomes a warning
            // at the end of boolean_operation.
            if (!subtract()) {
                ++diag_.ambiguous_skipped;
                return;
            }
            // Subtract decides an ambiguous fragment by its centroid alone.
            const classification mid = classify_point(centroid(f.a, f.b, f.c), other, tuning_.eps);
            // A difference consists of the primary's surface outside the operand and the operand's
            // surface inside the primary, so the two sides keep opposite classes. A centroid that
            // is itself ambiguous keeps nothing.
            const bool keep = primary_ ? (mid == classification::outside || mid == classification::boundary)
                                       : (mid == classification::inside || mid == classification::boundary);
            if (keep) keep_fragment(f, mid, other);
            return;
        }
        if (cls == classification::boundary) {
            // A shared face can survive only as the primary's copy, so it does not appear twice.
            // Union and intersect keep it when both normals agree, subtract when they oppose. Two
            // boxes stacked face to face give -1, so their union drops both touching faces and the
            // inside stays open from one box to the other.
            const int flush = flush_orientation(f, other);
            if (flush != 0) {
                // A face lying on a face of the other mesh: which one survives depends
                // on whether the two face the same way, which samples cannot tell.
                const bool keep = primary_ && (subtract() ? flush < 0 : flush > 0);
                if (keep) keep_fragment(f, cls, other);
                return;
            }
        }
        switch (kind_) {
            case boolean_kind::union_: union_side(f, cls, other); return;
            case boolean_kind::subtract:
                if (primary_) {
                    subtract_primary(f, cls, other);
                } else {
                    subtract_operand(f, cls, other);
                }
                return;
            default: intersect(f, cls, other); return;
        }
    }

    // +1 when the fragment lies flat on a face of the other mesh facing the same
    // way, -1 when facing the opposite way, 0 when it does not lie on one.
    int flush_orientation(const fragment& f, const mesh_query& other) const {
        const sample_counts s = count_sample_classes(f, other, tuning_);
        // One sample off the surface is enough to rule out a flat contact; the fragment then goes
        // through the ordinary boundary rules.
        if (s.boundary != 7) return 0;
        const std::size_t t = holding_triangle(centroid(f.a, f.b, f.c), other, tuning_.eps);
        // An index at or past the triangle count means that no triangle holds the centroid.
        if (t >= other.triangle_count()) return 0;
        const core::vec3* k = other.corners(t);
        // Both normals come from the winding of the corners, not from the vertex normals, so
        // smooth shading does not affect the answer. The limit of 0.99 allows a tilt of about 8
        // degrees.
        const float d = core::dot(core::normalize(core::cross(f.b - f.a, f.c - f.a)),
                                  core::normalize(core::cross(k[1] - k[0], k[2] - k[0])));
        if (d > 0.99f) return 1;
        if (d < -0.99f) return -1;
        return 0;
    }

    // Ambiguity that is not a fault of the other mesh: its classifications are
    // never ambiguous themselves, so mixed samples mean the fragment crosses it.
    static bool straddles(const mesh_query& other) { return other.first_bad_triangle() == other.triangle_count(); }

    // Subtract keeps its centroid rule for these; union and intersect used to drop them.
    void resolve_mixed(const fragment& f, const mesh_query& other) {
        // Subtract does not come this way, as handle calls this for the other kinds only.
        // Intersect receives the ambiguous class, which stops its shortcut from keeping the
        // fragment whole.
        if (kind_ == boolean_kind::union_) return keep_outside_pieces(f, other);
        intersect(f, classification::ambiguous, other);
    }

    // Union keeps what lies outside the other mesh; a boundary fragment with
    // samples inside is cut down like a subtract's primary fragment.
    void union_side(const fragment& f, classification cls, const mesh_query& other) {
        if (cls == classification::outside) return keep_fragment(f, cls, other);
        // Inside fragments end here: they would be walls within the joined solid.
        if (cls != classification::boundary) return;
        const sample_counts s = count_sample_classes(f, other, tuning_);
        // The last term demands at least one counted sample, so a fragment without any is refined
        // rather than kept on no evidence.
        if (s.ambiguous == 0 && s.inside == 0 && s.outside + s.boundary > 0) return keep_fragment(f, cls, other);
        keep_outside_pieces(f, other);
    }

    // Union and the primary side of subtract both want the surface outside the other mesh, so the
    // subtract variant of the refinement serves here too. Each piece is classified again, because
    // refinement can return pieces of any class; those inside or ambiguous are dropped.
    void keep_outside_pieces(const fragment& f, const mesh_query& other) {
        const std::vector<fragment> pieces =
            refine_fragment(refine_variant::subtract_primary, f, other, tuning_, 0, 0);
        for (const fragment& piece : pieces) {
            const classification pc = classify_fragment(piece, other, tuning_.eps);
            if (pc == classification::outside || pc == classification::boundary) keep_fragment(piece, pc, other);
        }
    }

    // Follows the same keep rule as union_side, but counts the fragments it refines for the log.
    void subtract_primary(const fragment& f, classification cls, const mesh_query& other) {
        if (cls == classification::outside) return keep_fragment(f, cls, other);
        if (cls != classification::boundary) return;
        const sample_counts s = count_sample_classes(f, other, tuning_);
        if (s.ambiguous == 0 && s.inside == 0 && s.outside + s.boundary > 0) return keep_fragment(f, cls, other);
        const std::vector<fragment> pieces =
            refine_fragment(refine_variant::subtract_primary, f, other, tuning_, 0, 0);
        // Counted even when refinement returns no pieces, unlike in subtract_operand and
        // intersect, since the log line for this side reports rejected fragments.
        ++refined;
        for (const fragment& piece : pieces) {
            const classification pc = classify_fragment(piece, other, tuning_.eps);
            if (pc == classification::outside || pc == classification::boundary) keep_fragment(piece, pc, other);
        }
    }

    // The class alone does not decide here: samples are counted even for a fragment classified as
    // outside, and unless they are all inside or on the boundary it is refined.
    void subtract_operand(const fragment& f, classification cls, const mesh_query& other) {
        const sample_counts s = count_sample_classes(f, other, tuning_);
        if (s.ambiguous == 0 && s.outside == 0 && s.inside > 0) {
            // Boundary fragments are left out, whole or as pieces, because the primary side is the
            // one that supplies surface shared by both meshes.
            if (cls == classification::inside) keep_fragment(f, cls, other);
            return;
        }
        const std::vector<fragment> pieces =
            refine_fragment(refine_variant::subtract_operand, f, other, tuning_, 0, 0);
        if (!pieces.empty()) ++refined;
        for (const fragment& piece : pieces) {
            if (classify_fragment(piece, other, tuning_.eps) == classification::inside)
                keep_fragment(piece, classification::inside, other);
        }
    }

    // Both sides use this rule, as an intersection is bounded by the parts of each surface that
    // lie in or on the other solid. Any outside or ambiguous sample sends the fragment to
    // refinement.
    void intersect(const fragment& f, classification cls, const mesh_query& other) {
        const sample_counts s = count_sample_classes(f, other, tuning_);
        if (s.ambiguous == 0 && s.outside == 0 && s.inside + s.boundary > 0) {
            if (cls == classification::inside || cls == classification::boundary) keep_fragment(f, cls, other);
            return;
        }
        const std::vector<fragment> pieces = refine_fragment(refine_variant::intersect, f, other, tuning_, 0, 0);
        if (!pieces.empty()) ++refined;
        for (const fragment& piece : pieces) {
            const classification pc = classify_fragment(piece, other, tuning_.eps);
            if (pc == classification::inside || pc == classification::boundary) keep_fragment(piece, pc, other);
        }
    }

    // The single exit for surviving fragments of both passes: it records the debug triangle,
    // appends the geometry and raises the counter, so the logged totals match what was appended
    // before welding.
    void keep_fragment(const fragment& f, classification cls, const mesh_query& other) {
        const std::string_view category = primary_ ? "kept_primary" : "kept_operand";
        record_debug_triangle(
            diag_, f.a, f.b, f.c, primary_ ? k_colour_kept_primary : k_colour_kept_operand,
            static_cast<int>(primary_ ? debug_category::kept_primary : debug_category::kept_operand),
            describe_debug_triangle(category, side_name(), static_cast<int>(kind_), static_cast<int>(cls), f, other),
            side_code(), static_cast<int>(kind_), static_cast<int>(cls), f.source);
        // Operand pieces kept by a subtract face into the removed volume.
        append_fragment(result_.mesh, f, !primary_ && subtract());
        if (primary_) {
            ++diag_.kept_primary;
        } else {
            ++diag_.kept_operand;
        }
    }

    operation_result& result_;
    diagnostics& diag_;
    boolean_kind kind_;
    const tuning_parameters& tuning_;
    bool primary_;
};

}  // namespace

// Leaves at least one material slot, with the owner and id lists no shorter than the textures.
// Lists are padded, not cut. The textures must be filled first, because the later sizes are
// measured against them.
void normalize_material_lists(renderer::mesh& m) {
    if (m.material_textures.empty()) m.material_textures.push_back(m.texture);
    if (m.material_texture_owners.empty()) m.material_texture_owners.push_back(m.texture_owner);
    if (m.material_texture_owners.size() < m.material_textures.size())
        m.material_texture_owners.resize(m.material_textures.size());
    if (m.material_texture_ids.size() < m.material_textures.size())
        m.material_texture_ids.resize(m.material_textures.size());
}

// Finds the weights of p by projecting it onto the plane of the source triangle, then blends
// normal, colour and uv with them. They add up to 1. The weights come from the uncut triangle, so
// fragments of it that share a point get the same attributes there.
vertex_pcu interpolate_vertex(const fragment& f, const core::vec3& p, bool flip) {
    const vertex_pcu& q0 = f.source_vertices[0];
    const vertex_pcu& q1 = f.source_vertices[1];
    const vertex_pcu& q2 = f.source_vertices[2];
    const core::vec3 e1 = q1.position - q0.position;
    const core::vec3 e2 = q2.position - q0.position;
    const core::vec3 d = p - q0.position;
    const float a11 = core::dot(e1, e1);
    const float a22 = core::dot(e2, e2);
    const float a12 = core::dot(e1, e2);
    const float det = a11 * a22 - a12 * a12;
    float w0 = 1.0f / 3.0f, w1 = 1.0f / 3.0f, w2 = 1.0f / 3.0f;
    // det is the squared length of the cross product of the two edges. At or below the limit all
    // corners weigh a third: right-angled legs of 0.05 give 0.00000625 and take the average, legs
    // of 0.1 give 0.0001 and do not.
    if (std::fabs(det) > 1e-5f) {
        const float de1 = core::dot(d, e1);
        const float de2 = core::dot(d, e2);
        // For corners (0,0,0), (1,0,0), (0,1,0) and p = (0.25, 0.5, 0), de1 is 0.25 and de2 is
        // 0.5, so w2 = 0.5, w1 = 0.25 and w0 = 0.25.
        w2 = (de2 * a11 - de1 * a12) / det;
        w1 = (de1 * a22 - de2 * a12) / det;
        w0 = 1.0f - w1 - w2;
    }
    vertex_pcu v;
    v.position = p;
    v.base_position = p;
    core::vec3 n = q0.normal * w0 + q1.normal * w1 + q2.normal * w2;
    const float len = core::length(n);
    // Opposed corner normals can cancel out. The face normal from the winding then stands in, and
    // straight up if the triangle has almost no area, so the division never sees a length near
    // zero.
    if (len > 1e-5f) {
        n = n / len;
    } else {
        const core::vec3 face = core::cross(e1, e2);
        const float fl = core::length(face);
        n = fl > 1e-5f ? face / fl : core::vec3{0.0f, 1.0f, 0.0f};
    }
    // Done after the fallbacks, so a substituted normal is turned round as well.
    if (flip) n = -n;
    v.normal = n;
    v.base_normal = n;
    v.color.r = colour_byte(w0, q0.color.r, w1, q1.color.r, w2, q2.color.r);
    v.color.g = colour_byte(w0, q0.color.g, w1, q1.color.g, w2, q2.color.g);
    v.color.b = colour_byte(w0, q0.color.b, w1, q1.color.b, w2, q2.color.b);
    v.color.a = colour_byte(w0, q0.color.a, w1, q1.color.a, w2, q2.color.a);
    v.uv.u = w0 * q0.uv.u + w1 * q1.uv.u + w2 * q2.uv.u;
    v.uv.v = w0 * q0.uv.v + w1 * q1.uv.v + w2 * q2.uv.v;
    return v;
}

// Flipping swaps the last two corners to reverse the winding, in step with the normals that
// interpolate_vertex negates. Each fragment gets three vertices of its own; joining equal ones is
// left to the welding after both passes.
void append_fragment(renderer::mesh& out, const fragment& f, bool flip) {
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    out.vertices.push_back(interpolate_vertex(f, f.a, flip));
    if (flip) {
        out.vertices.push_back(interpolate_vertex(f, f.c, flip));
        out.vertices.push_back(interpolate_vertex(f, f.b, flip));
    } else {
        out.vertices.push_back(interpolate_vertex(f, f.b, flip));
        out.vertices.push_back(interpolate_vertex(f, f.c, flip));
    }
    triangle t;
    t.indices[0] = base;
    t.indices[1] = base + 1;
    t.indices[2] = base + 2;
    t.alpha = f.source.alpha;
    t.double_sided = f.source.double_sided;
    t.material_slot = f.source.material_slot;
    out.triangles.push_back(t);
}

operation_result boolean_operation(const renderer::mesh& primary, const renderer::mesh& operand, boolean_kind kind,
                                   const tuning_parameters& tuning) {
    operation_result result;
    // Works on copies, because the material lists are padded and the operand's slots renumbered
    // below.
    renderer::mesh a = primary;
    renderer::mesh b = operand;
    normalize_material_lists(a);
    normalize_material_lists(b);

    // Material merge: the operand's slots move behind the primary's.
    const auto shift = static_cast<std::uint16_t>(a.material_textures.size());
    // With two textures on the primary, the operand's slot 1 becomes slot 3, which is where
    // append_material_lists puts that texture. This must come before the queries and passes, since
    // fragments take their slot from the source triangle.
    if (shift != 0)
        for (triangle& t : b.triangles) t.material_slot = static_cast<std::uint16_t>(t.material_slot + shift);
    renderer::mesh& out = result.mesh;
    out.texture = a.texture;
    out.texture_owner = a.texture_owner;
    out.material_textures = a.material_textures;
    out.material_texture_owners = a.material_texture_owners;
    out.material_texture_ids = a.material_texture_ids;
    append_material_lists(out, b);
    out.shading_model = a.shading_model;
    out.fake_phong_intensity = a.fake_phong_intensity;
    out.fake_phong_per_pixel = a.fake_phong_per_pixel;

    // With one side empty there is nothing to split, so the answer follows directly and no log
    // lines are written. Union joins both meshes, subtract returns the primary, and intersect
    // leaves the result without triangles.
    if (a.triangles.empty() || b.triangles.empty()) {
        switch (kind) {
            case boolean_kind::union_: {
                out = a;
                // Assigning a replaced the lists merged above, so the operand's have to be added
                // again.
                append_material_lists(out, b);
                const auto base = static_cast<std::uint32_t>(out.vertices.size());
                out.vertices.insert(out.vertices.end(), b.vertices.begin(), b.vertices.end());
                for (triangle t : b.triangles) {
                    for (std::uint32_t& ix : t.indices) ix += base;
                    out.triangles.push_back(t);
                }
                out.update_bounds();
                break;
            }
            case boolean_kind::subtract: out = a; break;
            default: out.update_bounds(); break;
        }
        return result;
    }

    // Filled by the shared arrangement when the passes below leave a seam open.
    operation_result exact = result;
    const float qeps = query_eps(tuning);
    const mesh_query query_a(a, qeps);
    const mesh_query query_b(b, qeps);
    // Each pass tests one input against the other input, not against the output so far. The
    // primary's triangles come first in the result.
    boolean_pass primary_pass(result, kind, tuning, true);
    primary_pass.run(a, query_b);
    boolean_pass operand_pass(result, kind, tuning, false);
    operand_pass.run(b, query_a);

    diagnostics& diag = result.diagnostics;
    // Runs on the combined output, since a seam lies between fragments that came from different
    // passes.
    close_open_seams(out, seam_tolerance(out));
    weld_and_clean(out, diag, 1e-8f);
    // Closed results (the cube cases, disjoint, touching, coplanar operands) stay as they are. An open
    // one is replaced by the arrangement's answer when both inputs are closed; the refinement lines
    // below still count what the passes refined. The tolerance (a millionth of the diagonal) lets
    // rounding pass, not gaps.
    if (!closed_with_t_junctions(out, 0.02f * seam_tolerance(out)) &&
        exact_boolean(a, b, kind, query_a, query_b, exact)) {
        // exact was copied before the passes ran, so it started with the merged materials and
        // shading but none of their triangles or counts.
        weld_and_clean(exact.mesh, exact.diagnostics, 1e-8f);
        // out and diag refer to members of result, so they remain valid after the move and now
        // show the replacement's mesh and counters.
        result = std::move(exact);
    }

    std::vector<std::string>& log = diag.log_lines;
    log.push_back(fmt::format("primary kept: {}", diag.kept_primary));
    log.push_back(fmt::format("operand kept: {}", diag.kept_operand));
    log.push_back(fmt::format("splits: {}", diag.splits));
    log.push_back(fmt::format("tuning eps={:.6g} min_area={:.6g} max_depth={} cut_eps={:.6g}", tuning.eps,
                              tuning.min_area, tuning.max_depth, tuning.cut_eps));
    const bool sub = kind == boolean_kind::subtract;
    // Defined by exclusion to match the switch in handle, where any other kind is treated as
    // intersect.
    const bool inter = kind != boolean_kind::union_ && !sub;
    auto add_count = [&log](const char* text, int count) {
        if (count > 0) log.push_back(fmt::format("{}: {}", text, count));
    };
    // Zero counts produce no line, unlike the kept and split totals above, which are written even
    // at zero.
    add_count("mixed primary boundary fragments rejected", sub ? primary_pass.refined : 0);
    add_count("mixed operand fragments refined", sub ? operand_pass.refined : 0);
    add_count("intersect primary fragments refined", inter ? primary_pass.refined : 0);
    add_count("intersect operand fragments refined", inter ? operand_pass.refined : 0);
    add_count("vertices welded", diag.vertices_welded);
    add_count("duplicate faces removed", diag.duplicate_faces_removed);
    add_count("degenerate triangles removed", diag.degenerate_removed);
    // Reads the counters of the mesh being returned, so skips in a replaced result raise no
    // warning.
    if (diag.ambiguous_skipped > 0) {
        result.warnings.push_back("csg classification skipped ambiguous fragments");
        log.push_back(fmt::format("ambiguous fragments skipped: {}", diag.ambiguous_skipped));
    }
    return result;
}

}  // namespace velmar::gamedev::renderer::csg

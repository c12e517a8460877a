/*
 * Explains why a triangle of a CSG result mesh is there, by finding the stored debug triangles
 * that lie on it. match_csg_debug compares corners and centroids and sorts the candidates so that
 * the best one comes first. build_csg_pick_report prints the picked triangle's geometry, then the
 * best match with its keep reason, then a short candidate list. The label helpers turn the numeric
 * codes into the words of that report.
 */
#include "engine/gui/mesh_editor/csg_pick_report.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace velmar::gamedev::engine::gui {

namespace {

const char* side_label(int side) { return side == 1 ? "primary" : side == 2 ? "operand" : "none"; }

const char* operation_label(int op) {
    switch (op) {
        case 0: return "union";
        case 1: return "subtract";
        case 2: return "intersect";
        default: return "unknown";
    }
}

const char* classification_label(int c) {
    switch (c) {
        case 0: return "inside";
        case 1: return "outside";
        case 2: return "boundary";
        case 3: return "ambiguous";
        default: return "unknown";
    }
}

// Reduces a set of flag bits to one category, the strongest bit winning: flags 3 (1 and 2) give 0,
// kept_primary, not cut_fragment. The result indexes category_labels and serves as sort rank, so
// lower has to mean more telling.
int category_of(int flags) {
    if (flags & 2) return 0;
    if (flags & 4) return 1;
    if (flags & 8) return 2;
    if (flags & 1) return 3;
    return 4;
}

// The order must follow the numbers returned by category_of.
const char* const category_labels[5] = {"kept_primary", "kept_operand", "classification", "cut_fragment", "unknown"};

// The tolerance applies to each axis separately, so two corners may be slightly further apart than
// 1e-4 along a diagonal.
bool near_corner(const core::vec3& p, const core::vec3& q) {
    return std::fabs(p.x - q.x) <= 1e-4f && std::fabs(p.y - q.y) <= 1e-4f && std::fabs(p.z - q.z) <= 1e-4f;
}

// Checks the vertex indices as well as the triangle number, so that match_csg_debug can read the
// three positions without further tests.
bool triangle_exists(const renderer::mesh& m, int triangle) {
    if (triangle < 0 || static_cast<std::size_t>(triangle) >= m.triangles.size()) return false;
    for (std::uint32_t i : m.triangles[static_cast<std::size_t>(triangle)].indices)
        if (i >= m.vertices.size()) return false;
    return true;
}

}  // namespace

const char* csg_category_label(int flags) { return category_labels[category_of(flags)]; }

// The subtract cases come first because their rules differ for the two sides; the general kept
// cases below would otherwise take them. Flags without a known bit fall through to the last
// sentence.
std::string csg_keep_reason(const renderer::csg::debug_triangle& d) {
    const int category = category_of(d.category);
    const char* c = classification_label(d.classification);
    if (category == 0 && d.operation == 1)
        return fmt::format("Rendered because subtract keeps primary fragments classified as outside or boundary "
                           "against the operand. This fragment was classified as {}.",
                           c);
    if (category == 1 && d.operation == 1)
        return fmt::format("Rendered because subtract keeps operand fragments only when they are classified as inside "
                           "the primary mesh. This fragment was classified as {}.",
                           c);
    if (category == 0) return fmt::format("Rendered because the primary keep rule accepted classification {}.", c);
    if (category == 1) return fmt::format("Rendered because the operand keep rule accepted classification {}.", c);
    if (category == 2)
        return fmt::format("Nearest matched debug triangle is classification-only with classification {}. This usually "
                           "means the selected output triangle was not stored as a kept-fragment debug triangle.",
                           c);
    if (category == 3)
        return "Nearest matched debug triangle is only a split/cut fragment marker. It explains where clipping "
               "happened, not why the final output triangle survived.";
    return "No structured keep reason available.";
}

// The matches point into debug.debug_triangles, so that list must outlive them and stay unchanged
// while they are used. A triangle that does not exist gives an empty result.
std::vector<csg_match> match_csg_debug(const renderer::mesh& m, const object_asset_auxiliary_block& debug,
                                       int triangle) {
    std::vector<csg_match> out;
    if (!triangle_exists(m, triangle)) return out;
    const auto& idx = m.triangles[static_cast<std::size_t>(triangle)].indices;
    const core::vec3 p[3] = {m.vertices[idx[0]].position, m.vertices[idx[1]].position, m.vertices[idx[2]].position};
    const core::vec3 g = (p[0] + p[1] + p[2]) / 3.0f;
    for (const renderer::csg::debug_triangle& d : debug.debug_triangles) {
        const core::vec3 corners[3] = {d.a, d.b, d.c};
        const float distance = core::length(g - (d.a + d.b + d.c) / 3.0f);
        // Each debug corner can be used up only once. The corner order and winding therefore do
        // not matter, but a triangle with two equal corners matches only one that has them twice
        // as well.
        bool used[3] = {false, false, false};
        bool exact = true;
        for (const core::vec3& v : p) {
            bool found = false;
            for (int k = 0; k < 3 && !found; ++k)
                if (!used[k] && near_corner(v, corners[k])) used[k] = found = true;
            if (!found) exact = false;
        }
        // Without matching corners, a candidate still counts if its centroid is within 0.001,
        // which can catch a differently shaped triangle at the same spot; exact_geometry tells
        // them apart. A NaN distance is rejected.
        if (!exact && !(distance <= 0.001f)) continue;
        out.push_back({&d, distance, exact, category_of(d.category)});
    }
    // Exact geometry outranks category: an exact cut_fragment comes before an inexact
    // kept_primary. Then the category decides, then the distance, and full ties keep the stored
    // order.
    std::stable_sort(out.begin(), out.end(), [](const csg_match& a, const csg_match& b) {
        if (a.exact_geometry != b.exact_geometry) return a.exact_geometry;
        if (a.category != b.category) return a.category < b.category;
        return a.centroid_distance < b.centroid_distance;
    });
    return out;
}

// Always returns readable text. A null mesh or bad indices give one sentence; a null debug block
// still gives the geometry part, followed by the no-match message.
std::string build_csg_pick_report(const renderer::mesh* m, const object_asset_auxiliary_block* debug, int triangle) {
    if (!m || triangle < 0 || static_cast<std::size_t>(triangle) >= m->triangles.size())
        return "No triangle information available.";
    const auto& idx = m->triangles[static_cast<std::size_t>(triangle)].indices;
    for (std::uint32_t i : idx)
        if (i >= m->vertices.size()) return "No triangle information available.";
    const core::vec3 a = m->vertices[idx[0]].position, b = m->vertices[idx[1]].position, c = m->vertices[idx[2]].position;
    const core::vec3 g = (a + b + c) / 3.0f;
    const core::vec3 n = core::cross(b - a, c - a);
    // The cross product's length is twice the area: legs of 1 and 2 at a right angle give 2,
    // printed as area 1. A triangle without area gets a zero normal instead of a division by zero.
    const float len = core::length(n);
    const core::vec3 unit = len > 0.0f ? n / len : core::vec3{0.0f, 0.0f, 0.0f};
    std::string out = fmt::format(
        "selected_output_triangle\nindices: {}, {}, {}\na: ({:.6f}, {:.6f}, {:.6f})\nb: ({:.6f}, {:.6f}, {:.6f})\n"
        "c: ({:.6f}, {:.6f}, {:.6f})\ncentroid: ({:.6f}, {:.6f}, {:.6f})\nnormal: ({:.6f}, {:.6f}, {:.6f})\n"
        "area: {:.6f}\n",
        idx[0], idx[1], idx[2], a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, g.x, g.y, g.z, unit.x, unit.y, unit.z,
        len * 0.5f);
    const std::vector<csg_match> matches = debug ? match_csg_debug(*m, *debug, triangle) : std::vector<csg_match>{};
    if (matches.empty()) {
        out += "\nmatched_csg_debug\nNo matched debug triangle found. The selected output triangle was not associated "
               "with stored CSG reasoning.\n";
        return out;
    }
    const csg_match& best = matches.front();
    const renderer::csg::debug_triangle& d = *best.triangle;
    std::size_t exact = 0;
    std::string exact_categories;
    // Names each category once among the exact matches, in sorted order, while exact counts them
    // all.
    bool listed[5] = {false, false, false, false, false};
    for (const csg_match& mt : matches) {
        if (!mt.exact_geometry) continue;
        ++exact;
        if (listed[mt.category]) continue;
        listed[mt.category] = true;
        if (!exact_categories.empty()) exact_categories += ", ";
        exact_categories += category_labels[mt.category];
    }
    // Looking at the best match is enough. An exact match with a keep bit has category 0 or 1 and
    // so sorts before the exact matches without one.
    const bool complete = best.exact_geometry && (d.category & (2 | 4)) != 0;
    out += fmt::format(
        "\nanalysis\ncandidate_matches: {}\nexact_geometry_matches: {}\nexact_match_categories: {}\n"
        "provenance_status: {}\n\nmatched_csg_debug\ncategory: {}\nside: {}\noperation: {}\nclassification: {}\n"
        "source_indices: {}, {}, {}\nmatched_centroid_distance: {:.6f}\nmatched_exact_geometry: {}\nreason: {}\n",
        matches.size(), exact, exact_categories,
        complete ? "complete_keep_provenance" : "incomplete_only_split_or_classification_context",
        csg_category_label(d.category), side_label(d.side), operation_label(d.operation),
        classification_label(d.classification), d.source.indices[0], d.source.indices[1], d.source.indices[2],
        best.centroid_distance, best.exact_geometry ? "yes" : "no", csg_keep_reason(d));
    out += "\nall_candidate_matches\n";
    // At most 12 candidates are listed; candidate_matches above still gives the full number.
    for (std::size_t i = 0; i < std::min<std::size_t>(matches.size(), 12); ++i) {
        const renderer::csg::debug_triangle& e = *matches[i].triangle;
        out += fmt::format("[{}] category={} side={} op={} class={} exact={} dist={:.6f} source_indices=({}, {}, {})\n", i,
                           csg_category_label(e.category), side_label(e.side), operation_label(e.operation),
                           classification_label(e.classification), matches[i].exact_geometry ? "yes" : "no",
                           matches[i].centroid_distance, e.source.indices[0], e.source.indices[1], e.source.indices[2]);
    }
    out += "\nmatched_debug_math\n";
    out += d.text.empty() ? std::string("No matched debug text.\n") : d.text;
    return out;
}

// Wraps a report text in a debug triangle so it can be kept in the same form as the others. With
// no flag bits it falls into the category "unknown", which sorts behind the others of equal
// exactness; side 0 reads as "none" and classification 3 as "ambiguous". Its corners all lie at
// the origin, so they describe no real surface.
renderer::csg::debug_triangle csg_report_record(std::string text) {
    renderer::csg::debug_triangle r;
    r.a = r.b = r.c = {0.0f, 0.0f, 0.0f};
    r.color = 255u | (64u << 8) | (64u << 16) | (255u << 24);
    r.category = 0;
    r.side = 0;
    r.operation = 0;
    r.classification = 3;
    r.source = renderer::triangle{};
    r.source.alpha = 255;
    r.text = std::move(text);
    return r;
}

}  // namespace velmar::gamedev::engine::gui

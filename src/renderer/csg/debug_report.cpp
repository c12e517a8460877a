/*
 * Builds the debug records of a boolean: one function stores a coloured triangle with its tags in
 * the diagnostics, the other writes the report text for such a record. The report samples the
 * fragment's corners and centroid against the other mesh again, so each call costs four point
 * classifications, and its sample lines can differ from the classification passed in. The mesh
 * overload wraps the mesh in a temporary query.
 */
#include "renderer/csg/debug_report.h"

#include <fmt/format.h>

#include <utility>

#include "renderer/csg/classification.h"

namespace velmar::gamedev::renderer::csg {

void record_debug_triangle(diagnostics& diag, const core::vec3& a, const core::vec3& b, const core::vec3& c,
                           std::uint32_t colour, int category, std::string text, int side, int operation,
                           int classification, const triangle& source) {
    debug_triangle rec;
    rec.a = a;
    rec.b = b;
    rec.c = c;
    rec.color = colour;
    rec.category = category;
    rec.side = side;
    rec.operation = operation;
    rec.classification = classification;
    rec.source = source;
    // The text is taken by value and moved, so a long report is not copied into the list.
    rec.text = std::move(text);
    diag.debug_triangles.push_back(std::move(rec));
}

std::string describe_debug_triangle(std::string_view category, std::string_view side, int operation,
                                    int classification, const fragment& f, const mesh_query& other) {
    constexpr float sample_eps = 1e-5f;
    const core::vec3 m{(f.a.x + f.b.x + f.c.x) / 3.0f, (f.a.y + f.b.y + f.c.y) / 3.0f,
                       (f.a.z + f.b.z + f.c.z) / 3.0f};
    auto sample = [&](const core::vec3& p) {
        return classification_name(static_cast<int>(classify_point(p, other, sample_eps)));
    };
    // The rule line depends on the category text alone; any category other than the two kept ones
    // falls through to the debug-only wording.
    const char* rule = category == "kept_primary"   ? "kept because primary rule accepted this classification"
                       : category == "kept_operand" ? "kept because operand rule accepted this classification"
                                                    : "debug triangle only";
    return fmt::format(
        "category: {}\nside: {}\noperation: {}\nclassification: {}\n"
        "triangle_a: ({:.6f}, {:.6f}, {:.6f})\ntriangle_b: ({:.6f}, {:.6f}, {:.6f})\n"
        "triangle_c: ({:.6f}, {:.6f}, {:.6f})\ncentroid: ({:.6f}, {:.6f}, {:.6f})\n"
        "sample_a: {}\nsample_b: {}\nsample_c: {}\nsample_centroid: {}\n"
        "source_indices: {}, {}, {}\nrule: {}\n",
        category, side, boolean_kind_name(operation), classification_name(classification), f.a.x, f.a.y, f.a.z,
        f.b.x, f.b.y, f.b.z, f.c.x, f.c.y, f.c.z, m.x, m.y, m.z, sample(f.a), sample(f.b), sample(f.c), sample(m),
        f.source.indices[0], f.source.indices[1], f.source.indices[2], rule);
}

std::string describe_debug_triangle(std::string_view category, std::string_view side, int operation,
                                    int classification, const fragment& f, const renderer::mesh& other) {
    return describe_debug_triangle(category, side, operation, classification, f, mesh_query(other, 0.0f, false));
}

}  // namespace velmar::gamedev::renderer::csg

#pragma once

#include <string>
#include <vector>

#include "engine/project/object_asset.h"
#include "renderer/geometry/csg_records.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine::gui {

// A debug triangle of the object's CSG data that matches an output triangle.
struct csg_match {
    const renderer::csg::debug_triangle* triangle = nullptr;
    float centroid_distance = 0.0f;
    bool exact_geometry = false;
    int category = 4;  // 0 kept primary, 1 kept operand, 2 classification, 3 cut fragment, 4 none of these
};

// "kept_primary", "kept_operand", "classification", "cut_fragment" (the first flag present in that
// order) or "unknown".
const char* csg_category_label(int flags);
// Why the CSG kept a fragment, in words.
std::string csg_keep_reason(const renderer::csg::debug_triangle& d);
// The debug triangles that match output triangle `triangle` of the mesh: corner-exact ones and those
// whose centroid lies within 0.001; exact first, then by category, then by centroid distance.
std::vector<csg_match> match_csg_debug(const renderer::mesh& m, const object_asset_auxiliary_block& debug,
                                       int triangle);
// The plain-text diagnosis of one output triangle; `debug` may be null.
std::string build_csg_pick_report(const renderer::mesh* m, const object_asset_auxiliary_block* debug, int triangle);
// The record that carries a report to the triangle debug dialog: the text and fixed marker fields.
renderer::csg::debug_triangle csg_report_record(std::string text);

}  // namespace velmar::gamedev::engine::gui

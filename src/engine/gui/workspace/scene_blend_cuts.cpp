/*
 * Finds scene transitions that have no neighbouring scene to blend with and, after a scene edit,
 * either refuses the edit or turns the newly stranded ones into cuts. The list from
 * blends_without_endpoint, taken before the edit, comes back as `before`, and its difference from
 * a fresh scan decides what is changed. Blends are matched across the edit by scene id, while an
 * index is used only within the scan that produced it.
 */
#include "engine/gui/workspace/scene_blend_cuts.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/project_validation/scene_clip_checks.h"
#include "engine/project_validation/scene_display_name.h"

namespace velmar::gamedev::engine::gui {

namespace {

bool listed(const std::vector<scene_blend>& list, const scene_blend& b) {
    return std::find(list.begin(), list.end(), b) != list.end();
}

// A blend without endpoint and where its scene stands now; ids may repeat in a broken project.
struct found_blend {
    scene_blend blend;
    std::size_t index = 0;
};

// One scene can add two entries, its in transition first, so messages follow scene order.
std::vector<found_blend> find_blends_without_endpoint(const project& p) {
    std::vector<found_blend> out;
    for (std::size_t i = 0; i < p.scenes.size(); ++i) {
        if (project_validation::transition_in_lacks_endpoint(p, i)) out.push_back({{p.scenes[i].id, false}, i});
        if (project_validation::transition_out_lacks_endpoint(p, i)) out.push_back({{p.scenes[i].id, true}, i});
    }
    return out;
}

std::string blend_text(const scene_record& s, const scene_blend& b, const char* what) {
    return fmt::format("Scene '{}' transition {} {}: no {} scene", project_validation::scene_display_name(s),
                       b.out ? "out" : "in", what, b.out ? "next" : "previous");
}

}  // namespace

std::vector<scene_blend> blends_without_endpoint(const project& p) {
    std::vector<scene_blend> out;
    for (const found_blend& f : find_blends_without_endpoint(p)) out.push_back(f.blend);
    return out;
}

blend_cuts cut_blends_without_endpoint(project& p, const std::vector<scene_blend>& before,
                                       const std::vector<scene_blend>& set_by_user) {
    blend_cuts result;
    const std::vector<found_blend> now = find_blends_without_endpoint(p);
    // Refusal gets a pass of its own before anything is written, so a refused call has changed no
    // scene here.
    for (const found_blend& f : now) {
        if (!listed(set_by_user, f.blend)) continue;
        result.refused = true;
        result.message = blend_text(p.scenes[f.index], f.blend, "cannot blend");
        return result;
    }
    for (const found_blend& f : now) {
        if (listed(before, f.blend)) continue;
        // The scan's index picks the scene, since a repeated id could name the wrong one. It stays
        // valid because the loop only changes transition types.
        scene_record& s = p.scenes[f.index];
        (f.blend.out ? s.transition_out_type : s.transition_in_type) = scene_transition_type::cut;
        if (!result.message.empty()) result.message += "; ";
        result.message += blend_text(s, f.blend, "is now a cut");
    }
    return result;
}

}  // namespace velmar::gamedev::engine::gui

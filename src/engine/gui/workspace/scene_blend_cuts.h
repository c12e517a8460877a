#pragma once

#include <string>
#include <vector>

#include "engine/project/project.h"

namespace velmar::gamedev::engine::gui {

// One end of a scene's span that blends with a neighbour: the scene's stored id and which transition.
struct scene_blend {
    std::string scene_id;
    bool out = false;

    friend bool operator==(const scene_blend&, const scene_blend&) = default;
};

// Every blend that has no scene to blend with, by validation's rule.
std::vector<scene_blend> blends_without_endpoint(const project& p);

// What a scene edit did to the blends. `message` says why the edit is refused, or which blends became cuts.
struct blend_cuts {
    bool refused = false;
    std::string message;
};

// After a scene edit of `p`; `before` is blends_without_endpoint of the project before the edit. A blend
// in `set_by_user` without its endpoint refuses the edit (`p` is left for the caller to restore). Every
// other blend that lost its endpoint becomes a cut with its duration kept, so choosing the blend again
// gives it back as it was; blends that had no endpoint before are left alone.
blend_cuts cut_blends_without_endpoint(project& p, const std::vector<scene_blend>& before,
                                       const std::vector<scene_blend>& set_by_user);

}  // namespace velmar::gamedev::engine::gui

/*
 * Decides whether a new link would close a loop by following the one source each linked asset has,
 * starting from the proposed source.
 */
#include "engine/project/link_cycle.h"

#include <unordered_set>

namespace velmar::gamedev::engine::assets {

bool would_create_link_cycle(const std::vector<engine::object_asset>& assets, const std::string& asset_id,
                             const std::string& source_id) {
    if (asset_id.empty() || source_id.empty() || source_id == asset_id) return true;
    std::string current = source_id;
    std::unordered_set<std::string> visited;
    for (;;) {
        if (current == asset_id) return true;
        // Stops on a circle that never passes through asset_id: with B linked to C and C to B, the
        // walk from B meets B again and would otherwise never end.
        if (!visited.insert(current).second) return true;
        const engine::object_asset* found = nullptr;
        for (const engine::object_asset& a : assets) {
            if (a.id == current) {
                found = &a;
                break;
            }
        }
        if (found == nullptr || found->source_kind != object_source_kind::linked_object ||
            found->source_object_id.empty()) {
            return false;
        }
        current = found->source_object_id;
    }
}

}  // namespace velmar::gamedev::engine::assets

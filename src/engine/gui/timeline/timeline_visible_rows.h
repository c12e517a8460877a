#pragma once

#include <cstdint>
#include <vector>

#include "engine/gui/timeline/timeline_row_tree.h"

namespace velmar::gamedev::engine::gui {

enum class visible_row_type : std::int32_t { category_header = 0, scene_header = 1, bucket_header = 2, entry_row = 3 };

// One drawn line of the timeline: a header of the tree or a row (with its depth).
struct visible_row {
    visible_row_type type = visible_row_type::category_header;
    std::uint64_t group = 0;
    std::uint64_t scene = 0;
    std::uint64_t bucket = 0;
    std::uint64_t row = 0;
    std::int32_t depth = 0;
};

// The tree flattened as drawn: collapsed nodes hide what is under them; an expanded row is followed by its
// valid child rows, one level deeper (one level only). Reuses `out`'s storage.
void build_visible_rows(const timeline_groups& groups, const std::vector<timeline_entry>& rows,
                        std::vector<visible_row>& out);
// How many lines build_visible_rows makes.
std::uint64_t count_visible_rows(const timeline_groups& groups, const std::vector<timeline_entry>& rows);

}  // namespace velmar::gamedev::engine::gui

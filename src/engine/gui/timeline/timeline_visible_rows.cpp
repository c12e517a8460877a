/*
 * Flattens the grouped tree into the list of lines currently shown, top to bottom, skipping what
 * lies under collapsed nodes. One walk serves both counting and building, so the two agree for the
 * same groups and rows. Header lines carry the indices of their group, scene and bucket, and entry
 * lines also that of their row.
 */
#include "engine/gui/timeline/timeline_visible_rows.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Calls emit for one line and its shown child rows; the same walk counts and builds.
template <typename Emit>
void walk_visible(const timeline_groups& groups, const std::vector<timeline_entry>& rows, Emit&& emit) {
    const auto with_children = [&](const visible_row& r) {
        emit(r);
        // The bounds test must precede the lookup; the line itself has already been emitted.
        if (r.row >= rows.size() || !rows[r.row].expanded) return;
        for (std::uint64_t c : rows[r.row].child_rows) {
            if (c >= rows.size()) continue;
            // Copying the parent keeps its type and group indices. Children of children are not
            // followed, so the nesting ends here.
            visible_row child = r;
            child.row = c;
            child.depth = r.depth + 1;
            emit(child);
        }
    };
    for (std::uint64_t g = 0; g < groups.size(); ++g) {
        const category_group& group = groups[g];
        // Emitted before the expanded test, so a collapsed group still shows its header.
        emit({visible_row_type::category_header, g, 0, 0, 0, 0});
        if (!group.expanded) continue;
        if (group.name == "Scenes") {
            for (std::uint64_t s = 0; s < group.scenes.size(); ++s) {
                const scene_group& scene = group.scenes[s];
                emit({visible_row_type::scene_header, g, s, 0, 0, 1});
                if (!scene.expanded) continue;
                for (std::uint64_t b = 0; b < scene.buckets.size(); ++b) {
                    const kind_bucket& bucket = scene.buckets[b];
                    emit({visible_row_type::bucket_header, g, s, b, 0, 2});
                    if (!bucket.expanded) continue;
                    for (std::uint64_t p : bucket.rows) with_children({visible_row_type::entry_row, g, s, b, p, 3});
                }
            }
        } else {
            for (std::uint64_t p : group.rows) with_children({visible_row_type::entry_row, g, 0, 0, p, 1});
        }
    }
}

}  // namespace

std::uint64_t count_visible_rows(const timeline_groups& groups, const std::vector<timeline_entry>& rows) {
    std::uint64_t n = 0;
    walk_visible(groups, rows, [&n](const visible_row&) { ++n; });
    return n;
}

void build_visible_rows(const timeline_groups& groups, const std::vector<timeline_entry>& rows,
                        std::vector<visible_row>& out) {
    out.clear();
    // The extra counting walk gives the exact size, so filling does not reallocate.
    out.reserve(count_visible_rows(groups, rows));
    walk_visible(groups, rows, [&out](const visible_row& r) { out.push_back(r); });
}

}  // namespace velmar::gamedev::engine::gui

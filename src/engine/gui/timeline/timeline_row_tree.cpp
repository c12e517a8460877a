/*
 * Sorts timeline rows into a tree of categories, scenes and kind buckets, and derives the titles,
 * tags and column widths that show it. The tree holds indices into the row vector, so it fits that
 * vector only while the order of rows is unchanged. Grouping starts every node expanded; to keep
 * folding across a regroup, call save_expansion with the old tree and rows first, then
 * restore_expansion with the new ones. String keys, not positions, link the two.
 */
#include "engine/gui/timeline/timeline_row_tree.h"

#include <algorithm>

#include <fmt/format.h>

namespace velmar::gamedev::engine::gui {

namespace {

// Names other than these two share rank 2, and the stable sort leaves them in order of first
// appearance.
int category_priority(const std::string& name) {
    if (name == "Scenes") return 0;
    if (name == "Audio Tracks") return 1;
    return 2;
}

// The scene key is part of it because the same kind can occur in several scenes, each folding on
// its own.
std::string bucket_state_key(const scene_group& s, const kind_bucket& b) {
    return fmt::format("type-group:{}:{}", s.key, b.kind);
}

std::size_t bucket_total(const scene_group& s) {
    std::size_t n = 0;
    for (const kind_bucket& b : s.buckets) n += b.rows.size();
    return n;
}

// Visits every node's flag with its state key, then every parent row's, in the order both walks use.
template <typename Groups, typename Rows, typename Visit>
void walk_flags(Groups& groups, Rows& rows, Visit&& visit) {
    // auto& keeps the constness of the arguments, so saving can walk const data while restoring
    // gets flags it can write.
    for (auto& g : groups) {
        visit("category:" + g.name, g.expanded);
        for (auto& s : g.scenes) {
            visit("scene:" + s.key, s.expanded);
            for (auto& b : s.buckets) visit(bucket_state_key(s, b), b.expanded);
        }
    }
    for (auto& row : rows)
        if (!row.child_rows.empty()) visit(row_expansion_key(row), row.expanded);
}

}  // namespace

// The rank is the position in the list: kind 6 gives 3 and kind 3 gives 7. Kinds not listed, such
// as 4, share 9, which must stay equal to the list's length, as must the loop bound.
int kind_rank(std::int32_t kind) {
    static constexpr std::int32_t order[] = {1, 0, 2, 6, 7, 8, 9, 3, 10};
    for (int i = 0; i < 9; ++i)
        if (order[i] == kind) return i;
    return 9;
}

timeline_groups group_timeline_rows(const std::vector<timeline_entry>& rows) {
    timeline_groups groups;
    for (std::uint64_t i = 0; i < rows.size(); ++i) {
        const timeline_entry& row = rows[i];
        // Channel rows get no place in the tree; the visible-row walk reaches rows below an entry
        // through its child_rows.
        if (row.is_channel) continue;
        auto g = std::find_if(groups.begin(), groups.end(),
                              [&](const category_group& c) { return c.name == row.category; });
        if (g == groups.end()) {
            groups.push_back({row.category, {}, {}, true});
            // push_back may move the elements and invalidate g, so it is taken again from the end;
            // s and b below do the same.
            g = groups.end() - 1;
        }
        if (row.category != "Scenes") {
            g->rows.push_back(i);
            continue;
        }
        const std::string& key = timeline_scene_key(row);
        auto s = std::find_if(g->scenes.begin(), g->scenes.end(), [&](const scene_group& sg) { return sg.key == key; });
        if (s == g->scenes.end()) {
            // The group takes its name from the first row with this key; later rows with another
            // scene_name do not change it.
            g->scenes.push_back({key, row.scene_name, {}, true});
            s = g->scenes.end() - 1;
        }
        auto b = std::find_if(s->buckets.begin(), s->buckets.end(),
                              [&](const kind_bucket& kb) { return kb.kind == row.kind; });
        if (b == s->buckets.end()) {
            s->buckets.push_back({row.kind, {}, true});
            b = s->buckets.end() - 1;
        }
        b->rows.push_back(i);
    }
    // Runs after all rows are placed. Categories first seen as "Misc", "Audio Tracks", "Scenes"
    // come out as "Scenes", "Audio Tracks", "Misc".
    std::stable_sort(groups.begin(), groups.end(), [](const category_group& a, const category_group& b) {
        return category_priority(a.name) < category_priority(b.name);
    });
    for (category_group& g : groups) {
        if (g.name != "Scenes") continue;
        for (scene_group& s : g.scenes)
            std::stable_sort(s.buckets.begin(), s.buckets.end(),
                             [](const kind_bucket& a, const kind_bucket& b) { return kind_rank(a.kind) < kind_rank(b.kind); });
    }
    return groups;
}

// Rows that yield the same key share one stored flag, and the last one walked decides it on
// saving.
std::string row_expansion_key(const timeline_entry& row) {
    if (!row.id.empty()) return "entry:" + row.id;
    if (!row.item_id.empty()) return "entry:" + row.item_id;
    return "entry:" + row.scene_name + "::" + row.label;
}

// Writes over matching keys and leaves others in the map, so a node that disappears for a while
// can get its flag back later.
void save_expansion(const timeline_groups& groups, const std::vector<timeline_entry>& rows, expansion_map& state) {
    walk_flags(groups, rows, [&](const std::string& key, bool expanded) { state[key] = expanded; });
}

void restore_expansion(timeline_groups& groups, std::vector<timeline_entry>& rows, const expansion_map& state) {
    walk_flags(groups, rows, [&](const std::string& key, bool& expanded) {
        auto it = state.find(key);
        if (it != state.end()) expanded = it->second;
    });
}

// In "Scenes" the rows sit in buckets, so they are summed there. Channel rows are not counted,
// since grouping skipped them.
std::string category_tag(const category_group& g) {
    std::size_t n = g.rows.size();
    if (g.name == "Scenes") {
        n = 0;
        for (const scene_group& s : g.scenes) n += bucket_total(s);
    }
    return fmt::format("{} ({})", g.name, n);
}

std::string scene_group_tag(const scene_group& s) { return fmt::format("Scene ({})", bucket_total(s)); }

std::string bucket_tag(const kind_bucket& b) { return fmt::format("{} ({})", timeline_kind_tag(b.kind), b.rows.size()); }

std::string row_title(const timeline_entry& row) {
    if (!row.scene_name.empty() && row.category == "Scenes") return fmt::format("{} / {}", row.scene_name, row.label);
    return row.label;
}

// Collapsed nodes are measured too, so folding does not change the widths.
column_widths measure_columns(const timeline_groups& groups, const std::vector<timeline_entry>& rows,
                              const std::function<float(const std::string&)>& width, float margin, float indent) {
    float name = 120.0f, value = 48.0f;
    const float m2 = 2.0f * margin;
    const auto fit = [&](float& column, float w) { column = std::max(column, w); };
    for (const category_group& g : groups) {
        // In a grouped tree either the direct rows or the scenes are empty, so the sum matches the
        // count in category_tag.
        std::size_t n = g.rows.size();
        for (const scene_group& s : g.scenes) n += bucket_total(s);
        fit(name, width(g.name) + indent + m2);
        fit(value, width(fmt::format("{} ({})", g.name, n)) + m2);
        for (const scene_group& s : g.scenes) {
            fit(name, width(s.name) + 2.0f * indent + m2);
            fit(value, width(scene_group_tag(s)) + m2);
            for (const kind_bucket& b : s.buckets) {
                fit(name, width(timeline_kind_label(b.kind)) + 3.0f * indent + m2);
                fit(value, width(bucket_tag(b)) + m2);
            }
        }
    }
    for (const timeline_entry& row : rows) {
        // One indent more than the line's depth: a scene's entry at depth 3 takes 4. With indent
        // 12 and margin 4, a title 100 wide needs 100 + 48 + 8 = 156.
        const float levels = row.is_channel ? 5.0f : (row.category == "Scenes" ? 4.0f : 2.0f);
        fit(name, width(row_title(row)) + levels * indent + m2);
        fit(value, width(timeline_kind_tag(row.kind)) + m2);
    }
    return {name, value};
}

// Fits the name column first, against the value width as passed in, then the value column against
// the new name width. For a widget of 600 with name 500 and value 100, name becomes 600 - 8 - 100
// - 120 = 372 and value stays 100.
void clamp_column_widths(float widget_width, float& name_width, float& value_width) {
    // A NaN width or column (hostile sizes) counts as the smallest allowed.
    if (!(name_width == name_width)) name_width = 120.0f;
    if (!(value_width == value_width)) value_width = 60.0f;
    float limit = widget_width - 8.0f - value_width - 120.0f;
    // Below a widget width of 308 the minimums win, and less than 120 is left beside the two
    // columns.
    if (!(limit >= 120.0f)) limit = 120.0f;
    if (name_width > limit)
        name_width = limit;
    else if (name_width < 120.0f)
        name_width = 120.0f;
    float limit2 = widget_width - 8.0f - name_width - 120.0f;
    if (!(limit2 >= 60.0f)) limit2 = 60.0f;
    if (value_width > limit2)
        value_width = limit2;
    else if (value_width < 60.0f)
        value_width = 60.0f;
}

}  // namespace velmar::gamedev::engine::gui

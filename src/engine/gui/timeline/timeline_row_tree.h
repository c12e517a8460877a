#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/gui/timeline/timeline_entry.h"

namespace velmar::gamedev::engine::gui {

// Rows of one kind within a scene group.
struct kind_bucket {
    std::int32_t kind = static_cast<std::int32_t>(timeline_entry_kind::unset);
    std::vector<std::uint64_t> rows;
    bool expanded = true;
};

// The rows of one scene ("Scenes" category only), by kind.
struct scene_group {
    std::string key;  // scene_id, else scene_name
    std::string name;
    std::vector<kind_bucket> buckets;
    bool expanded = true;
};

// A top-level group: "Scenes" holds scene groups, every other category holds rows directly.
struct category_group {
    std::string name;
    std::vector<std::uint64_t> rows;
    std::vector<scene_group> scenes;
    bool expanded = true;
};

using timeline_groups = std::vector<category_group>;
using expansion_map = std::map<std::string, bool>;

// The tree of the rows (channel rows left out): categories "Scenes", "Audio Tracks", then others in order of
// first appearance; scenes in row order; buckets by kind rank. Every node starts expanded.
timeline_groups group_timeline_rows(const std::vector<timeline_entry>& rows);

// "category:", "scene:", "type-group:{scene}:{kind}" and "entry:" keys of every node and parent row.
void save_expansion(const timeline_groups& groups, const std::vector<timeline_entry>& rows, expansion_map& state);
// Gives each node and parent row the stored flag of its key; unknown keys keep their flag.
void restore_expansion(timeline_groups& groups, std::vector<timeline_entry>& rows, const expansion_map& state);
// "entry:" + (id, else item_id, else scene_name + "::" + label).
std::string row_expansion_key(const timeline_entry& row);

// Rank of a kind within a scene: camera, light, object, clips, layers, post, texture, unset; others after.
int kind_rank(std::int32_t kind);

// Titles and tags of the tree's nodes as the name and type columns show them.
std::string category_tag(const category_group& g);
std::string scene_group_tag(const scene_group& s);
std::string bucket_tag(const kind_bucket& b);
// "{scene_name} / {label}" in "Scenes" when the scene has a name, else the label.
std::string row_title(const timeline_entry& row);

struct column_widths {
    float name = 0.0f;
    float value = 0.0f;
};

// Widths that fit every title and tag of the tree and the rows (at least 120 and 48).
column_widths measure_columns(const timeline_groups& groups, const std::vector<timeline_entry>& rows,
                              const std::function<float(const std::string&)>& text_width, float margin, float indent);

// Keeps the name column within [120, W - 8 - value - 120] and then the value column within
// [60, W - 8 - name - 120], the upper limits never below the lower ones.
void clamp_column_widths(float widget_width, float& name_width, float& value_width);

}  // namespace velmar::gamedev::engine::gui

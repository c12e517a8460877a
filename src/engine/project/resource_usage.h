#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/project/object_asset.h"

namespace velmar::gamedev::engine {
struct project;
}

// Which object assets, textures and project audio entries nothing refers to,
// and their removal.
namespace velmar::gamedev::engine::project_validation {

namespace resource_kind {
enum : std::int32_t { model = 0, texture = 1, audio = 2 };
}

struct unused_resource {
    std::int32_t kind = resource_kind::model;
    std::string id;
    std::string name;
};

struct resource_removal_counts {
    std::uint64_t models = 0;
    std::uint64_t textures = 0;
    std::uint64_t audio = 0;
};

// One scan's sets, per kind: the ids that exist and those found referenced.
struct resource_scan {
    std::unordered_set<std::string> existing[3];
    std::unordered_set<std::string> referenced[3];
};

// A text counts as a reference for every kind whose ids it equals.
void mark_resource_reference(resource_scan& scan, const std::string& text);
// Secondary mesh ids and string parameters of the operators, to any depth.
void collect_recipe_references(resource_scan& scan, const std::vector<mesh_recipe_operator>& operators);

// Unreferenced assets, then textures, then audio entries, each in list order.
// Textures used by an editable mesh snapshot count as referenced.
std::vector<unused_resource> find_unused_resources(const project& document);

// "{kind}:{id}", the key of a resource across a scan and a removal.
std::string resource_key(std::int32_t kind, const std::string& id);

// Unused (its key is in `unused_keys`) and selected by kind and id.
bool should_remove_resource(const std::unordered_set<std::string>& unused_keys,
                            const std::vector<unused_resource>& selection, std::int32_t kind, const std::string& id);

// Removes the selected resources that a fresh scan still finds unused.
resource_removal_counts remove_unused_resources(project& document, const std::vector<unused_resource>& selection);

}  // namespace velmar::gamedev::engine::project_validation

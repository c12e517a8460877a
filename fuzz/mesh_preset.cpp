// Mesh and mesh-group preset files, read and imported beside a project's assets as the editor's "Load
// Mesh..." and "Load Mesh Group..." do: the added assets get fresh ids no other asset has, a group load
// files them under a new group of their own, and links and operands among them follow their new ids.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/project/mesh_library.h"
#include "engine/project/mesh_preset_import.h"
#include "engine/project/project.h"
#include "scratch_file.h"

using namespace velmar::gamedev;
using engine::mesh_recipe_operator;
using engine::object_asset;

namespace {

// Assets already in the project: numbered ids the fresh ones must pass, and the group a preset named
// "Props" must not take.
engine::project base_project() {
    engine::project p;
    p.name = "Base";
    for (const char* id : {"object_1", "object_3", "mesh_1"}) {
        object_asset a;
        a.id = id;
        a.name = id;
        a.group = "Props";
        p.resources.object_assets.push_back(a);
    }
    return p;
}

bool fresh_id(std::string_view id) {
    constexpr std::string_view prefix = "object_";
    if (id.substr(0, prefix.size()) != prefix || id.size() == prefix.size()) return false;
    for (char c : id.substr(prefix.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

// Every operand id of the tree, depth first.
void operand_ids(const std::vector<mesh_recipe_operator>& operators, std::vector<std::string>& out) {
    for (const mesh_recipe_operator& op : operators) {
        out.push_back(op.secondary_mesh_id);
        operand_ids(op.operand_operators, out);
    }
}

void check_import(const engine::project& base, const engine::mesh_library& library, bool group) {
    const std::vector<object_asset> added = engine::imported_mesh_preset(base.resources.object_assets, library, group);
    const std::size_t count = group ? library.objects.size() : 1;
    if (added.size() != count) std::abort();

    std::unordered_set<std::string> ids;
    for (const object_asset& a : base.resources.object_assets) ids.insert(a.id);
    std::unordered_map<std::string, std::string> renamed;  // a repeated old id: the later asset's
    for (std::size_t i = 0; i < count; ++i) {
        if (!fresh_id(added[i].id) || !ids.insert(added[i].id).second) std::abort();
        renamed[library.objects[i].id] = added[i].id;
    }

    const std::string target = added[0].group.substr(0, added[0].group.find('/'));
    if (group) {
        if (target.empty()) std::abort();
        for (const object_asset& a : base.resources.object_assets)
            if (a.group == target) std::abort();
    }
    for (std::size_t i = 0; i < count; ++i) {
        const object_asset& before = library.objects[i];
        const object_asset& after = added[i];
        if (!group ? !after.group.empty()
                   : after.group != target && after.group.compare(0, target.size() + 1, target + "/") != 0)
            std::abort();
        // An empty reference names no asset and stays empty, whatever asset came without an id.
        const auto follows = [&](const std::string& old_id, const std::string& new_id) {
            if (old_id.empty()) return new_id.empty();
            const auto it = renamed.find(old_id);
            return new_id == (it != renamed.end() ? it->second : old_id);
        };
        if (!follows(before.source_object_id, after.source_object_id)) std::abort();
        std::vector<std::string> old_operands, new_operands;
        operand_ids(before.recipe.operators, old_operands);
        operand_ids(after.recipe.operators, new_operands);
        if (old_operands.size() != new_operands.size()) std::abort();
        for (std::size_t k = 0; k < old_operands.size(); ++k)
            if (!follows(old_operands[k], new_operands[k])) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz_support::scratch_file file("mesh-preset");
    static const engine::project base = base_project();
    engine::mesh_library library;
    std::string error;
    if (!engine::load_mesh_library_file(file.write(data, size), &library, &error)) return 0;
    if (library.objects.empty()) std::abort();
    check_import(base, library, false);
    check_import(base, library, true);
    return 0;
}

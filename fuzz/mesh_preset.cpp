// Mesh and mesh-group preset files, read and imported beside a project's assets as the editor's "Load
// Mesh..." and "Load Mesh Group..." do: the added assets get fresh ids no other asset has, a group load
// files them under a new group of their own, links and operands among them follow their new ids, and a
// refusal comes only from a reference to an asset the file does not hold, and names the line.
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

// Whether a link or an operand of the library names an asset the library does not hold: the one ground
// on which an import may refuse.
bool names_outside(const engine::mesh_library& library, const std::unordered_set<std::string>& held) {
    for (const object_asset& a : library.objects) {
        std::vector<std::string> used;
        if (a.source_kind == engine::object_source_kind::linked_object) used.push_back(a.source_object_id);
        operand_ids(a.recipe.operators, used);
        for (const std::string& id : used)
            if (!id.empty() && held.count(id) == 0) return true;
    }
    return false;
}

void check_import(const engine::project& base, const engine::mesh_library& library, bool group) {
    std::string refusal;
    std::vector<std::size_t> origins;
    const std::vector<object_asset> added =
        engine::imported_mesh_preset(base.resources.object_assets, library, group, &refusal, &origins);
    std::unordered_set<std::string> held;
    for (const object_asset& a : library.objects) held.insert(a.id);
    if (added.empty()) {
        if (!names_outside(library, held)) std::abort();
        // Said with the line of the mesh at fault, and no byte that would end or split the message.
        if (refusal.rfind("line ", 0) != 0 || refusal.find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos)
            std::abort();
        return;
    }
    // Each added asset knows the file's mesh it came from.
    if (origins.size() != added.size()) std::abort();
    for (std::size_t k = 0; k < added.size(); ++k)
        if (origins[k] >= library.objects.size() || library.objects[origins[k]].name != added[k].name) std::abort();

    std::unordered_set<std::string> ids;
    for (const object_asset& a : base.resources.object_assets) ids.insert(a.id);
    for (const object_asset& a : added)
        if (!fresh_id(a.id) || !ids.insert(a.id).second) std::abort();

    if (!group) {
        // The first asset, and whatever else comes along ungrouped with only references among them or to
        // assets the library does not hold.
        if (added[0].name != library.objects[0].name) std::abort();
        for (const object_asset& a : added) {
            if (!a.group.empty()) std::abort();
            std::vector<std::string> used;
            if (a.source_kind == engine::object_source_kind::linked_object) used.push_back(a.source_object_id);
            operand_ids(a.recipe.operators, used);
            for (const std::string& id : used)
                if (!id.empty() && ids.count(id) == 0 && held.count(id) != 0) std::abort();
        }
        return;
    }

    if (added.size() != library.objects.size()) std::abort();
    std::unordered_map<std::string, std::string> renamed;  // a repeated old id: the later asset's
    for (std::size_t i = 0; i < added.size(); ++i)
        if (!library.objects[i].id.empty()) renamed[library.objects[i].id] = added[i].id;
    const std::string target = added[0].group.substr(0, added[0].group.find('/'));
    if (target.empty()) std::abort();
    for (const object_asset& a : base.resources.object_assets)
        if (a.group == target) std::abort();
    for (std::size_t i = 0; i < added.size(); ++i) {
        const object_asset& before = library.objects[i];
        const object_asset& after = added[i];
        if (after.group != target && after.group.compare(0, target.size() + 1, target + "/") != 0) std::abort();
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

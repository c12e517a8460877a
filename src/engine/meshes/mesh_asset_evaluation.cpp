/*
 * Computes an object asset's mesh by following links to other assets, copying a stored snapshot or
 * running a generator, then applying recipe operators where the path allows it. Control enters
 * through the two free functions at the end, which start a recursive run; a link runs its source
 * one level deeper and continues from that mesh. The runs of one build share a cache that holds
 * finished meshes by asset id and the ids still being evaluated, which is how repeated sources are
 * reused and cycles detected.
 */
#include "engine/meshes/mesh_asset_evaluation.h"

#include <fmt/format.h>

#include <memory>
#include <stdexcept>
#include <utility>

#include "engine/assets/mesh_registry.h"
#include "engine/meshes/recipe_operators.h"
#include "engine/meshes/template_parameters.h"
#include "engine/meshes/uv_mapping.h"

namespace velmar::gamedev::engine::assets {

namespace {

// Takes the asset off the chain however its evaluation ends.
class chain_entry {
public:
    // Only remembers the id; the caller must already have inserted it into in_progress.
    chain_entry(mesh_build_cache& cache, std::string id) : cache_(cache), id_(std::move(id)) {}
    ~chain_entry() { cache_.in_progress.erase(id_); }
    // A copy would erase the id when destroyed, while the asset was still being evaluated.
    chain_entry(const chain_entry&) = delete;
    chain_entry& operator=(const chain_entry&) = delete;

private:
    mesh_build_cache& cache_;
    std::string id_;
};

// Holds references to the caller's objects, so it must not outlive the call that builds it. Only
// sources may be null, and that matters only once a link is reached.
struct evaluation {
    const TemplateRegistry& registry;
    renderer::primitive_builder& builder;
    resource_manager& resources;
    const project_resources* sources;
    mesh_build_cache& cache;
    const operator_progress& progress;

    renderer::mesh run(object_asset& asset, int depth);
    void apply_operators(renderer::mesh& working, object_asset& asset, editable_mesh_topology* topology);
    void from_link(renderer::mesh& working, editable_mesh_topology& derived, object_asset& asset, int depth);
    void from_template(renderer::mesh& working, editable_mesh_topology& derived, object_asset& asset);
};

// Compares counts only, which is enough to index the id lists by vertex and face but does not show
// that the ids describe this mesh.
bool compatible(const editable_mesh_topology& topology, const renderer::mesh& mesh) {
    return topology.vertex_ids.size() == mesh.vertices.size() && topology.face_ids.size() == mesh.triangles.size();
}

std::shared_ptr<const core::pixel_data> look_up(resource_manager& resources, const std::string& name) {
    if (name.empty()) return nullptr;
    return resources.find_texture_with_revision(name).texture;
}

// Operators run in recipe order, each on the result of the one before. A null topology means there
// are no ids that fit the mesh.
void evaluation::apply_operators(renderer::mesh& working, object_asset& asset, editable_mesh_topology* topology) {
    for (const mesh_recipe_operator& op : asset.recipe.operators) {
        apply_recipe_operator_at_depth(working, op, registry, builder, resources, &asset.csg_diagnostics,
                                       &asset.csg_tuning, topology, progress, 1);
    }
}

void evaluation::from_link(renderer::mesh& working, editable_mesh_topology& derived, object_asset& asset, int depth) {
    if (sources == nullptr) {
        throw std::runtime_error(fmt::format("Linked object asset '{}' requires project object sources", asset.id));
    }
    const object_asset* stored = sources->find_object_asset(asset.source_object_id);
    if (stored == nullptr) {
        throw std::runtime_error(fmt::format("Linked object asset '{}' references missing source '{}'", asset.id,
                                             asset.source_object_id));
    }
    // run() writes its results into the asset it is given, so it works on a copy of the stored
    // source.
    object_asset source = *stored;
    working = run(source, depth + 1);

    // On a cache hit run() fills in only the copy's mesh, so this may be the topology stored with
    // the source. The count comparison below then decides whether it can be used.
    editable_mesh_topology candidate = source.evaluated_topology;
    if (candidate.vertex_ids.empty() && source.source_kind == object_source_kind::snapshot) {
        candidate = source.editable_topology;
    }
    // Decided before the operators run, as they may change the mesh and the candidate together.
    const bool usable = compatible(candidate, working);
    asset.csg_diagnostics = {};
    apply_operators(working, asset, usable ? &candidate : nullptr);
    derived = usable ? std::move(candidate) : editable_mesh_topology{};
}

void evaluation::from_template(renderer::mesh& working, editable_mesh_topology& derived, object_asset& asset) {
    const parameter_list effective = registry.resolve_mesh_parameters(collect_template_parameters(asset));
    asset.csg_diagnostics = {};
    const std::string texture_name = parameter_string(effective, "texture", "");
    std::shared_ptr<const core::pixel_data> image = look_up(resources, texture_name);

    const parameter* template_param = find_parameter(effective, "template_id");
    if (template_param == nullptr || !std::holds_alternative<std::string>(template_param->value)) {
        throw std::runtime_error("Missing required string param 'template_id'");
    }
    const std::string& template_id = std::get<std::string>(template_param->value);
    const asset_template* mesh_template = registry.find_mesh_template(template_id);
    if (mesh_template == nullptr) throw std::runtime_error(fmt::format("Unknown mesh template '{}'", template_id));
    const uv_mapping_mode uv_mode = parse_uv_mapping_mode(effective, "uv_mapping");

    if (mesh_template->kind == asset_template_kind_snapshot) {
        working = asset.editable_mesh;
        // The mesh carries a raw pointer for use and a shared owner that keeps the image alive, so
        // the two are set as a pair.
        working.texture = image.get();
        working.texture_owner = image;
        // A snapshot that names no material slots gets the template's texture as its first slot,
        // provided the image was found.
        if (working.material_texture_ids.empty() && image) working.material_texture_ids.push_back(texture_name);
        // Slots are resolved again from their names: a snapshot stores no images.
        working.material_textures.clear();
        working.material_texture_owners.clear();
        for (const std::string& id : working.material_texture_ids) {
            std::shared_ptr<const core::pixel_data> slot = look_up(resources, id);
            // The pointer must be taken before the owner is moved, because the move leaves slot
            // empty. An id with no image still adds a null entry, so slot numbers keep matching
            // the ids.
            working.material_textures.push_back(slot.get());
            working.material_texture_owners.push_back(std::move(slot));
        }
        // Operators work on a copy, leaving the asset's editable topology as the starting point
        // for the next evaluation.
        editable_mesh_topology topology = asset.editable_topology;
        apply_operators(working, asset, &topology);
        derived = std::move(topology);
        return;
    }

    MeshBuildContext context{&effective, &builder, image.get(), uv_mode};
    working = build_generated_mesh(mesh_template->generator_id, context);
    set_mesh_texture(working, image, texture_name);
    working.update_bounds();
    apply_uv_mapping(working, uv_mode, effective, 0);
    apply_base_color(working, effective);
    // Only recipe assets go on to the operators; other kinds reaching this point keep the
    // generated mesh and get an empty topology.
    if (asset.source_kind != object_source_kind::recipe) {
        derived = editable_mesh_topology{};
        return;
    }
    editable_mesh_topology topology;
    // Refreshed once so the operators have ids to refer to, and again afterwards to take in
    // whatever they did to the mesh.
    refresh_topology_ids(working, topology);
    apply_operators(working, asset, &topology);
    refresh_topology_ids(working, topology);
    derived = std::move(topology);
}

// Depth is 1 for the asset asked for and grows by one per link. An asset without an id is neither
// cached nor entered in the chain, so only the depth limit bounds it.
renderer::mesh evaluation::run(object_asset& asset, int depth) {
    std::unique_ptr<chain_entry> entry;
    if (!asset.id.empty()) {
        auto hit = cache.built.find(asset.id);
        if (hit != cache.built.end()) {
            ++cache.cache_hits;
            asset.evaluated_mesh = hit->second;
            return hit->second;
        }
        // With A linked to B and B linked back to A, the third run finds A already inserted and
        // throws. No chain_entry exists for that failed insert, so A's id stays until the first
        // run unwinds and removes it.
        if (!cache.in_progress.insert(asset.id).second) {
            throw std::runtime_error(fmt::format("Linked object asset cycle reaches '{}'", asset.id));
        }
        entry = std::make_unique<chain_entry>(cache, asset.id);
    }
    ++cache.evaluations;
    // The same bound as operand nesting: a chain the reader could never produce is refused, not recursed.
    if (depth > k_max_operator_depth) {
        throw std::runtime_error(fmt::format("Linked object asset '{}' is more than {} links from the asset evaluated",
                                             asset.id, k_max_operator_depth));
    }

    // Results are built in locals and stored only after the last step that can refuse the asset.
    // The CSG report is different: it is cleared before the operators run.
    renderer::mesh working;
    editable_mesh_topology derived;
    if (asset.source_kind == object_source_kind::linked_object) {
        from_link(working, derived, asset, depth);
    } else {
        from_template(working, derived, asset);
    }

    working.update_bounds();
    asset.evaluated_mesh = working;
    asset.evaluated_topology = std::move(derived);
    // Stored only on success, so a later request for an asset that failed evaluates it again.
    if (!asset.id.empty()) cache.built.insert_or_assign(asset.id, working);
    return working;
}

}  // namespace

renderer::mesh build_object_asset_mesh(const TemplateRegistry& registry, renderer::primitive_builder& builder,
                                       resource_manager& resources, object_asset& asset,
                                       const project_resources* sources, mesh_build_cache* cache,
                                       operator_progress progress) {
    if (cache == nullptr) {
        // Lives for this call alone: sources shared by the links of one asset are reused, but
        // nothing is kept for the next call.
        mesh_build_cache own;
        return evaluate_object_asset_mesh(registry, builder, resources, asset, sources, own, std::move(progress));
    }
    return evaluate_object_asset_mesh(registry, builder, resources, asset, sources, *cache, std::move(progress));
}

renderer::mesh evaluate_object_asset_mesh(const TemplateRegistry& registry, renderer::primitive_builder& builder,
                                          resource_manager& resources, object_asset& asset,
                                          const project_resources* sources, mesh_build_cache& cache,
                                          operator_progress progress) {
    // The struct keeps a reference to progress, which is this function's own parameter and so
    // lasts until run() returns.
    evaluation e{registry, builder, resources, sources, cache, progress};
    return e.run(asset, 1);
}

}  // namespace velmar::gamedev::engine::assets

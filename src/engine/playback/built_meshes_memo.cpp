#include "engine/playback/built_meshes_memo.h"

#include <bit>
#include <cstdint>
#include <utility>

#include "engine/assets/resource_manager.h"
#include "engine/project/stored_bits.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Run-time settings that steer the boolean operators, bit for bit.
bool same_tuning(const renderer::csg::tuning_parameters& a, const renderer::csg::tuning_parameters& b) {
    const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    return bits(a.eps) == bits(b.eps) && bits(a.min_area) == bits(b.min_area) && a.max_depth == b.max_depth &&
           bits(a.cut_eps) == bits(b.cut_eps);
}

bool same_image(const std::weak_ptr<core::pixel_data>& kept, const std::shared_ptr<core::pixel_data>& now) {
    // By owner: an image gone since, and another allocated where it was, is not the same.
    return !kept.owner_before(now) && !now.owner_before(kept);
}

}  // namespace

const std::vector<renderer::mesh>* built_meshes_memo::reuse(project_resources& resources,
                                                            const assets::resource_manager& textures) const {
    if (!valid_ || resources.object_assets.size() != assets_.size() ||
        resources.textures.size() != texture_records_.size())
        return nullptr;
    for (std::size_t i = 0; i < texture_records_.size(); ++i) {
        if (!same_stored_bits(resources.textures[i], texture_records_[i])) return nullptr;
        if (!same_image(images_[i], textures.find_texture_with_revision(texture_records_[i].id).texture))
            return nullptr;
    }
    for (std::size_t i = 0; i < assets_.size(); ++i) {
        const object_asset& now = resources.object_assets[i];
        // The editable mesh by its block too: a template may read it where a save does not write it.
        if (now.editable_mesh.block() != assets_[i].editable_mesh.block() ||
            now.editable_topology.block() != assets_[i].editable_topology.block() ||
            !same_tuning(now.csg_tuning, assets_[i].csg_tuning) || !same_stored_bits(now, assets_[i]))
            return nullptr;
    }
    // What the build wrote into each asset, as it wrote it then.
    for (std::size_t i = 0; i < assets_.size(); ++i) {
        object_asset& now = resources.object_assets[i];
        now.evaluated_mesh = assets_[i].evaluated_mesh;
        now.evaluated_topology = assets_[i].evaluated_topology;
        now.csg_diagnostics = assets_[i].csg_diagnostics;
    }
    return &meshes_;
}

void built_meshes_memo::keep(const project_resources& resources, const assets::resource_manager& textures,
                             std::vector<renderer::mesh> meshes, std::vector<std::string> failures) {
    assets_ = resources.object_assets;
    texture_records_ = resources.textures;
    images_.clear();
    for (const texture_asset& t : texture_records_) images_.push_back(textures.find_texture_with_revision(t.id).texture);
    meshes_ = std::move(meshes);
    failures_ = std::move(failures);
    valid_ = true;
}

void built_meshes_memo::clear() {
    valid_ = false;
    assets_.clear();
    texture_records_.clear();
    images_.clear();
    meshes_.clear();
    failures_.clear();
}

}  // namespace velmar::gamedev::engine::playback

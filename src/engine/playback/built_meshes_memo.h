#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/pixel_data.h"
#include "engine/project/project.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine::assets {
class resource_manager;
}

namespace velmar::gamedev::engine::playback {

// The meshes of the last whole build with what they were built from, so a rebuild after an edit that left
// every mesh asset, texture record and built texture alone (a layer's values, a key) builds no mesh again.
class built_meshes_memo {
public:
    // The meshes of the last build when the project's assets and textures still hold what they were built
    // from; each asset then gets that build's run-time results back. Null otherwise.
    const std::vector<renderer::mesh>* reuse(project_resources& resources,
                                             const assets::resource_manager& textures) const;
    // Taken after a whole build, with the assets as it left them and the meshes it could not build.
    void keep(const project_resources& resources, const assets::resource_manager& textures,
              std::vector<renderer::mesh> meshes, std::vector<std::string> failures);
    void clear();
    // The kept build's lines for the meshes it drew empty.
    const std::vector<std::string>& failures() const { return failures_; }

private:
    bool valid_ = false;
    std::vector<object_asset> assets_;
    std::vector<texture_asset> texture_records_;
    // The built images by texture record; weak, so an image replaced since never compares equal.
    std::vector<std::weak_ptr<core::pixel_data>> images_;
    std::vector<renderer::mesh> meshes_;
    std::vector<std::string> failures_;
};

}  // namespace velmar::gamedev::engine::playback

#pragma once

#include <vector>

#include "engine/project/texture_asset.h"
#include "engine/project/validation_issue.h"

namespace velmar::gamedev::engine::assets {
class TemplateRegistry;
}

namespace velmar::gamedev::engine::project_validation {

// A generated texture's "width" and "height" (its own, else its template's defaults) as the builder reads
// them: a side over the builder's limit is reported with the builder's own words, so a project whose
// texture cannot be built is never written. File textures take their size from the image and pass.
void check_texture_size(const texture_asset& texture, const assets::TemplateRegistry* templates,
                        std::vector<issue>& issues);

}  // namespace velmar::gamedev::engine::project_validation

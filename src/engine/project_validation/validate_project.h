#pragma once

#include <filesystem>
#include <vector>

#include "engine/project/validation_issue.h"

namespace velmar::gamedev::engine {
struct project;
namespace assets {
class TemplateRegistry;
}
}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_validation {

// What the checks may consult besides the document; both may be absent.
struct validation_context {
    // Unknown texture and mesh template ids are reported only with a registry.
    const assets::TemplateRegistry* registry = nullptr;
    // The icon and splash image paths resolve against it.
    std::filesystem::path project_path;
};

// Every finding in the document, in a fixed order (project values, ids,
// templates, object assets, then scene by scene); empty when it is valid.
// Reads the document only and never throws for any content.
std::vector<issue> validate_project(const project& document, const validation_context& context = {});

}  // namespace velmar::gamedev::engine::project_validation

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
    const assets::TemplateRegistry* registry = nullptr;
    std::filesystem::path project_path;
};

// Every finding in the document; empty when it is valid. The project reader
// fails a load on any finding.
std::vector<issue> validate_project(const project& document, const validation_context& context = {});

}  // namespace velmar::gamedev::engine::project_validation

/*
 * Bundles what a project loader needs: plain pointers to objects owned elsewhere and two sets of
 * callbacks held by value.
 */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/playback/project_load_callbacks.h"

namespace velmar::gamedev::engine {
struct project;
}
namespace velmar::gamedev::engine::assets {
class TemplateRegistry;
}
namespace velmar::gamedev::renderer {
struct primitive_builder;
}

namespace velmar::gamedev::engine::playback {

struct runtime_context;

// What the project loader is built from; copied whole.
struct project_load_context {
    // Copying the struct copies only these addresses, so the copies work on the same objects and
    // those must outlive every loader that uses them.
    runtime_context* runtime = nullptr;
    engine::project* project = nullptr;
    std::filesystem::path* project_path = nullptr;
    assets::TemplateRegistry* templates = nullptr;
    renderer::primitive_builder* primitive_builder = nullptr;
    float* fake_phong_intensity = nullptr;
    std::vector<std::string>* instance_labels = nullptr;
    std::vector<std::string>* light_names = nullptr;
    project_load_runtime_callbacks runtime_callbacks;
    project_load_callbacks callbacks;
};

}  // namespace velmar::gamedev::engine::playback

#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/export/demo_export_options.h"

namespace velmar::gamedev::engine::demo_export {

// Turns a project into a folder the runner plays by itself: the runner named
// after the project, "demo.dat" (runner configuration, asset templates, the
// exported project, its file textures, splash, icon and timeline audio mix)
// and an empty "Resources" folder. Runs on the export job's thread, on its own
// copies of the project.
class demo_exporter {
public:
    explicit demo_exporter(demo_export_callbacks callbacks);

    // True with resource_summary and bundle_path set; false with last_error set
    // and nothing left of the export folder (one that existed before is never
    // touched).
    bool export_demo(const std::filesystem::path& export_path, const options& o);

    void report_progress(float fraction, const std::string& text) const;
    // True, with "Export cancelled." in *error, when the caller asked to stop.
    bool check_cancelled(std::string* error) const;

    const std::filesystem::path& project_path() const;

    std::string last_error;
    std::string resource_summary;
    export_resource_counts resource_counts;  // of the last successful export
    std::filesystem::path bundle_path;

private:
    bool run(const std::filesystem::path& export_path, const options& o, std::string& error);

    demo_export_callbacks callbacks_;
};

// What copy_exported_asset works with.
struct asset_copy_context {
    export_resource_counts* counts = nullptr;
    const demo_exporter* exporter = nullptr;
    std::string* error = nullptr;
    const std::filesystem::path* resources_folder = nullptr;
    std::error_code* system_error = nullptr;
};

// "assets/<category>/<file name of source>", empty for an empty source.
std::filesystem::path exported_asset_path(const std::string& source, const std::string& category);

// Copies the file the project names (resolved against the project file) to
// resources folder / destination. An empty source only counts as skipped.
bool copy_exported_asset(const asset_copy_context& context, const std::string& source,
                         const std::filesystem::path& destination);

std::string format_resource_summary(const export_resource_counts& counts);

// The exported runner's file name: the project name with every byte outside
// A-Z a-z 0-9 . - _ made "_"; "RovoRozuda" for an empty name or one that would
// collide with the folder's own entries.
std::string exported_runner_name(const std::string& project_name);

// The export folder for an export path: trailing separators dropped, and a final
// ".exe" or ".app" (exactly so) too unless the path ended in a separator.
std::filesystem::path export_folder_for(const std::filesystem::path& export_path);

}  // namespace velmar::gamedev::engine::demo_export

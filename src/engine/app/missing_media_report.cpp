#include "engine/app/missing_media_report.h"

#include <fmt/format.h>

#include "engine/project/app_paths.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine {

missing_media_report scan_missing_media(const project& document, const std::filesystem::path& project_file) {
    missing_media_report report;
    const auto check = [&](const std::string& path, std::int32_t& count) {
        if (path.empty() || project_file_exists(project_file, path)) return;
        ++count;
        if (report.examples.size() < 3) report.examples.push_back(path);
    };
    check(document.settings.app_icon_path, report.presentation);
    check(document.settings.splash_image_path, report.presentation);
    for (const texture_asset& texture : document.resources.textures) {
        if (const std::string* path = file_texture_path(texture)) check(*path, report.textures);
    }
    for (const audio_track& track : document.resources.audio_tracks) check(track.path, report.audio);
    return report;
}

std::string missing_media_message(const missing_media_report& report, const std::filesystem::path& project_file) {
    std::string examples;
    for (const std::string& example : report.examples) examples += "\n  " + example;
    return fmt::format(
        "Loaded project:\n{}\n\n{} texture(s), {} audio file(s), and {} presentation asset(s) could not be resolved. "
        "Missing textures are displayed as magenta checkerboards.\n\nExamples:{}\n\nLoad the portable project file "
        "from the directory that contains its assets folder, or repair these paths before evaluating rendering "
        "quality.",
        project_file.string(), report.textures, report.audio,
        report.presentation, examples);
}

}  // namespace velmar::gamedev::engine

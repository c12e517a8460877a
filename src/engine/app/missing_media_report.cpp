#include "engine/app/missing_media_report.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include <fmt/format.h>

#include "core/pixel_data.h"
#include "engine/project/app_paths.h"
#include "engine/project/project.h"
#include "platform/audio_decoding.h"
#include "platform/image_decoding.h"

namespace velmar::gamedev::engine {

namespace {

std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool read_bytes(const std::string& utf8_path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(std::filesystem::path(reinterpret_cast<const char8_t*>(utf8_path.c_str())), std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Said beside the files that could not be resolved, only when some could not be decoded.
std::string undecoded_sentence(const missing_media_report& report) {
    if (report.undecoded_textures == 0 && report.undecoded_audio == 0) return {};
    return fmt::format("{} texture(s) and {} audio file(s) could not be decoded. ", report.undecoded_textures,
                       report.undecoded_audio);
}

}  // namespace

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

void scan_undecoded_media(const project& document, const std::filesystem::path& project_file,
                          missing_media_report& report) {
    const auto check = [&](const std::string& path, std::int32_t& count, auto&& decodes) {
        if (path.empty() || !project_file_exists(project_file, path)) return;
        const std::string resolved = utf8_of(core::resolve_project_resource_path(project_file, path));
        std::string reason;
        if (decodes(resolved, reason)) return;
        ++count;
        if (report.examples.size() < 3)
            report.examples.push_back(fmt::format("{} (could not be decoded: {})", path, reason));
    };
    const auto image_decodes = [](const std::string& file, std::string& reason) {
        std::vector<std::uint8_t> bytes;
        if (!read_bytes(file, bytes)) {
            reason = "cannot read the file";
            return false;
        }
        core::pixel_data image = runtime::decode_image_rgba(bytes.data(), bytes.size(), &reason);
        if (image.pixels == nullptr) return false;
        std::free(image.pixels);
        return true;
    };
    const auto audio_decodes = [](const std::string& file, std::string& reason) {
        return runtime::audio_file_decodes(file.c_str(), &reason);
    };
    for (const texture_asset& texture : document.resources.textures) {
        if (const std::string* path = file_texture_path(texture))
            check(*path, report.undecoded_textures, image_decodes);
    }
    for (const audio_track& track : document.resources.audio_tracks)
        check(track.path, report.undecoded_audio, audio_decodes);
}

std::string missing_media_message(const missing_media_report& report, const std::filesystem::path& project_file) {
    std::string examples;
    for (const std::string& example : report.examples) examples += "\n  " + example;
    return fmt::format(
        "Loaded project:\n{}\n\n{} texture(s), {} audio file(s), and {} presentation asset(s) could not be resolved. "
        "{}Missing textures are displayed as magenta checkerboards.\n\nExamples:{}\n\nLoad the portable project file "
        "from the directory that contains its assets folder, or repair these paths before evaluating rendering "
        "quality.",
        project_file.string(), report.textures, report.audio,
        report.presentation, undecoded_sentence(report), examples);
}

}  // namespace velmar::gamedev::engine

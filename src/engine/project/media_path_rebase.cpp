#include "engine/project/media_path_rebase.h"

#include <system_error>

#include <fmt/format.h>

#include "engine/project/app_paths.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine {

namespace fs = std::filesystem;

namespace {

// Calls visit(text, name) for every media path of the project, always in the same order; `name`
// makes the holder's description only when asked.
template <class Visit>
void for_each_media_path(project& document, Visit&& visit) {
    project_settings& s = document.settings;
    visit(s.app_icon_path, [] { return std::string("settings app_icon_path"); });
    visit(s.splash_image_path, [] { return std::string("settings splash_image_path"); });
    for (texture_asset& texture : document.resources.textures) {
        if (std::string* path = file_texture_path(texture))
            visit(*path, [&] { return fmt::format("texture {}", texture.id); });
    }
    for (audio_track& audio : document.resources.audio_tracks)
        visit(audio.path, [&] { return fmt::format("audio {}", audio.id); });
    for (scene_record& scene : document.scenes) {
        for (audio_track& clip : scene.audio_clips)
            visit(clip.path, [&] { return fmt::format("scene {} audio clip {}", scene.id, clip.id); });
    }
}

// The regular file a path reaches from a project file; empty when it reaches none.
fs::path reached_file(const fs::path& project_file, const std::string& text) {
    if (text.empty()) return {};
    fs::path file = core::resolve_project_resource_path(project_file, text);
    std::error_code ec;
    return fs::is_regular_file(file, ec) ? file : fs::path();
}

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

// The text that reaches `file` from `new_file`: relative below the new file's folder, else absolute.
std::string text_reaching(const fs::path& file, const fs::path& new_file) {
    std::error_code ec;
    fs::path absolute = fs::absolute(file, ec).lexically_normal();
    // A file reached through a linked folder and ".." is elsewhere than its textual form says.
    if (!same_file(absolute, file)) {
        const fs::path real = fs::canonical(file, ec);
        if (!ec) absolute = real;
    }
    const fs::path folder = fs::absolute(new_file, ec).parent_path().lexically_normal();
    const fs::path relative = absolute.lexically_relative(folder);
    if (!relative.empty() && *relative.begin() != "..") {
        std::string text = relative.generic_string();
        // A relative text is looked for beside the project first; make sure that is where it lands.
        if (same_file(reached_file(new_file, text), file)) return text;
    }
    return absolute.generic_string();
}

}  // namespace

std::vector<media_path_change> rebase_media_paths(project& document, const fs::path& old_file,
                                                  const fs::path& new_file) {
    // Path by path even when both names are one file: through a linked folder they need not reach the
    // same media, since paths are joined as text.
    std::vector<media_path_change> changes;
    std::size_t field = 0;
    for_each_media_path(document, [&](std::string& text, auto&& name) {
        const std::size_t at = field++;
        const fs::path file = reached_file(old_file, text);
        if (file.empty() || same_file(reached_file(new_file, text), file)) return;
        std::string moved = text_reaching(file, new_file);
        changes.push_back({at, name(), text, moved});
        text = std::move(moved);
    });
    return changes;
}

void restore_media_paths(project& document, const std::vector<media_path_change>& changes) {
    std::size_t field = 0;
    auto next = changes.begin();
    for_each_media_path(document, [&](std::string& text, auto&&) {
        const std::size_t at = field++;
        if (next == changes.end() || next->field != at) return;
        if (text == next->new_text) text = next->old_text;
        ++next;
    });
}

}  // namespace velmar::gamedev::engine

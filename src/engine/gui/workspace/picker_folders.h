#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace velmar::gamedev::engine::gui {

// The kinds of preset file; the pickers of each kind start in a folder of their own.
enum class preset_kind : std::size_t { texture, color, mesh };
inline constexpr std::size_t preset_kind_count = 3;

// "presets/textures", "presets/colors", "presets/meshes": the kind's folder in the user's resources.
const char* preset_subfolder(preset_kind kind);

// The folders the project pickers remember from one session to the next, kept in the editor's settings
// file in the user's data folder.
struct picker_folders {
    std::filesystem::path last_save;      // last saved to
    std::filesystem::path last_project;   // last loaded from or saved to
    std::filesystem::path last_use{};     // last chose a file for the project to use (audio, image, icon)
    std::filesystem::path last_export{};  // last exported to (demo, video)
    // Last saved or loaded a preset of each kind: texture, colour, mesh (and mesh group).
    std::filesystem::path last_texture_preset{};
    std::filesystem::path last_color_preset{};
    std::filesystem::path last_mesh{};

    bool operator==(const picker_folders&) const = default;
};

// "editor_settings.txt" in core::user_data_folder().
std::filesystem::path editor_settings_file();

// The folders the file holds; none where it holds none or cannot be read.
picker_folders read_picker_folders(const std::filesystem::path& file);

// Writes the folders into the file (its other settings kept, its folder made when missing; a folder never
// chosen is left out) through a temporary file and a rename; false with the reason in *error.
bool write_picker_folders(const std::filesystem::path& file, const picker_folders& folders, std::string* error);

}  // namespace velmar::gamedev::engine::gui

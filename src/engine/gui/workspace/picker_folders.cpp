/*
 * Loads and stores the folders the pickers start from, as key and value lines in the editor's
 * settings file. Reading picks out the known keys and leaves the other folders empty. Writing
 * first reads the existing file, merges the folders into its entries and then replaces the file as
 * a whole, which is how settings under other keys survive.
 */
#include "engine/gui/workspace/picker_folders.h"

#include <system_error>
#include <utility>
#include <vector>

#include "core/key_value_text.h"
#include "core/safe_file_write.h"
#include "core/text_file.h"
#include "core/user_paths.h"

namespace velmar::gamedev::engine::gui {

namespace fs = std::filesystem;

namespace {

// These names are the stored format: after renaming one, the folder saved under the old name is no
// longer found.
constexpr const char* save_key = "last_save_folder";
constexpr const char* project_key = "last_project_folder";
constexpr const char* use_key = "last_use_folder";
constexpr const char* export_key = "last_export_folder";
constexpr const char* texture_preset_key = "last_texture_preset_folder";
constexpr const char* color_preset_key = "last_color_preset_folder";
constexpr const char* mesh_key = "last_mesh_folder";

// 1 << 20 is 1,048,576 bytes, the most that read_text_file is asked to accept.
constexpr std::uint64_t max_settings_bytes = std::uint64_t{1} << 20;

using settings = std::vector<std::pair<std::string, std::string>>;

// Every key and value of the file in order, up to the first that does not read; none without a file.
settings read_settings(const fs::path& file) {
    settings out;
    std::string text;
    std::string reason;
    // The editor's own small file: one that is not there or not readable holds no folders.
    if (!core::read_text_file(file, max_settings_bytes, text, reason)) return out;
    core::key_value_reader reader(text);
    std::string key, value;
    while (reader.word(key) && reader.value(value)) out.emplace_back(key, value);
    return out;
}

// Changes an existing entry where it stands, so the file keeps its order. An empty folder adds no
// new key, but it does overwrite the value of a key already present.
void set(settings& s, const std::string& key, const fs::path& value) {
    for (auto& [k, v] : s)
        if (k == key) {
            v = value.string();
            return;
        }
    if (!value.empty()) s.emplace_back(key, value.string());
}

}  // namespace

const char* preset_subfolder(preset_kind kind) {
    switch (kind) {
        case preset_kind::texture: return "presets/textures";
        case preset_kind::color: return "presets/colors";
        // Mesh shares the return after the switch, which also gives every path a result. With no
        // default case, compilers that check enum switches can point out a newly added kind.
        case preset_kind::mesh: break;
    }
    return "presets/meshes";
}

fs::path editor_settings_file() { return core::user_data_folder() / "editor_settings.txt"; }

picker_folders read_picker_folders(const fs::path& file) {
    picker_folders out;
    // Keys that match none of the seven names are passed over here; they belong to other settings.
    for (const auto& [key, value] : read_settings(file)) {
        if (key == save_key) out.last_save = value;
        if (key == project_key) out.last_project = value;
        if (key == use_key) out.last_use = value;
        if (key == export_key) out.last_export = value;
        if (key == texture_preset_key) out.last_texture_preset = value;
        if (key == color_preset_key) out.last_color_preset = value;
        if (key == mesh_key) out.last_mesh = value;
    }
    return out;
}

bool write_picker_folders(const fs::path& file, const picker_folders& folders, std::string* error) {
    // Starts from what the file holds now rather than from an empty list, or the settings of
    // others would be lost.
    settings s = read_settings(file);
    set(s, save_key, folders.last_save);
    set(s, project_key, folders.last_project);
    set(s, use_key, folders.last_use);
    set(s, export_key, folders.last_export);
    set(s, texture_preset_key, folders.last_texture_preset);
    set(s, color_preset_key, folders.last_color_preset);
    set(s, mesh_key, folders.last_mesh);
    std::string text;
    // Values are written quoted, since a folder path may contain spaces.
    for (const auto& [key, value] : s) text += key + " " + core::quoted_value(value) + "\n";
    std::error_code ec;
    // A bare file name has no parent to create. A folder that already exists is no error, so ec is
    // set only when creation really fails.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    if (ec) {
        if (error) *error = "could not make " + file.parent_path().string() + ": " + ec.message();
        return false;
    }
    std::error_code why;
    if (core::write_file_replacing(file, text, &why) == core::safe_write_result::ok) return true;
    // The reason is optional: callers that need only the result may pass null.
    if (error) *error = "could not write " + file.string() + ": " + why.message();
    return false;
}

}  // namespace velmar::gamedev::engine::gui

#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gui/components/texture_template_catalog.h"
#include "engine/project/parameter.h"

namespace velmar::gamedev::engine::gui {

// A saved texture setup: template, file path, size, preview flags and every parameter value.
struct texture_preset {
    std::string template_id;
    std::string path;
    int width = 1024;
    int height = 1024;
    bool tile_preview = false;
    bool mirror_tiles = false;
    parameter_list params;
};

// One colour of a colour preset as read.
struct color_preset_entry {
    std::string label;
    std::string key;
    float hue = 0.0f;
    float saturation = 0.0f;
    float brightness = 1.0f;
};

// Largest preset file read; anything bigger is refused before parsing.
constexpr std::size_t max_preset_file_bytes = 1024 * 1024;

// The writers replace the file in one step (a failed save keeps the last good file) and create missing
// folders. The readers accept missing and unknown keys, unknown parameter types and CR LF; a value that
// does not read, an unterminated quoted string, a NUL byte, a last line the file cut short or an oversized
// file is an error naming the file and the line, and then nothing is changed. All return true on success
// and leave `error` alone; false with the message otherwise.
bool write_texture_preset(const std::filesystem::path& file, const texture_preset& preset, std::string& error);
bool read_texture_preset(const std::filesystem::path& file, texture_preset& preset, std::string& error);
// What the texture editor loads: a preset it can apply whole. Beyond the reader's checks, its template is
// one the editor offers, its sides lie within 1 to 16384 and every parameter is a number of the template's,
// given once; else an error naming the file and the line, and `preset` unchanged.
bool read_texture_preset_to_apply(const std::filesystem::path& file, texture_preset& preset, std::string& error);
// Writes the colour rows' colours (other rows are skipped).
bool write_color_preset(const std::filesystem::path& file, const std::vector<texture_parameter_row>& rows,
                        std::string& error);
// Updates the colours of the colour rows: by key first, else the entry at the same place among colours.
bool read_color_preset(const std::filesystem::path& file, std::vector<texture_parameter_row>& rows, std::string& error);

// One "param" entry after its key: a quoted name, a type word and the value.
enum class preset_parameter_status {
    read,     // `out` holds the parameter
    dropped,  // a type other than int, float and string: skipped
    failed,   // the name, the type or the value does not read; `error` says which
};
preset_parameter_status read_preset_parameter(std::string_view text, parameter& out, std::string& error);

}  // namespace velmar::gamedev::engine::gui

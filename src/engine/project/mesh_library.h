#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/project/object_asset.h"

namespace velmar::gamedev::engine {

// A named set of object assets saved and loaded by the mesh editor.
struct mesh_library {
    std::string name;
    std::vector<object_asset> objects;
    // As read from a file: the line each object's block starts on, beside `objects` (empty otherwise), so
    // that what refuses an object can name where the file holds it.
    std::vector<int> object_lines;
};

std::string write_mesh_library(const mesh_library& library);
// Only version 1 with at least one object; *out is untouched on failure. Errors name their line, and
// load_mesh_library_file's the file too.
bool parse_mesh_library(std::string_view text, mesh_library* out, std::string* error);

bool save_mesh_library_file(const mesh_library& library, const std::filesystem::path& file, std::string* error);
bool load_mesh_library_file(const std::filesystem::path& file, mesh_library* out, std::string* error);

}  // namespace velmar::gamedev::engine

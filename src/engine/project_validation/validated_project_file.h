#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/project/project.h"

namespace velmar::gamedev::engine {

// Reads, migrates, repairs ids and cross-fills audio, then validates the
// whole document: any issue fails the parse with the issue report as *error.
// On success moves the document into *out; on failure *out is untouched.
bool parse_project(std::string_view text, project* out, std::string* error);
// The file's text through parse_project, its file paths judged beside the file.
bool load_project_file(const std::filesystem::path& file, project* out, std::string* error);

}  // namespace velmar::gamedev::engine

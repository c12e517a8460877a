#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/project/project.h"

namespace velmar::gamedev::engine {

// Parses, migrates, repairs ids and cross-fills audio, without validating: on
// success moves the document into *out. On failure *out is untouched and
// *error (when given) holds the reason. Loading a project for use goes through
// the validating parse_project and load_project_file of the validation
// library; tests of reading alone call these.
bool read_project_text(std::string_view text, project* out, std::string* error);
// The complete text of the document; neither validates nor changes it.
std::string write_project(const project& document);

// Save through a temporary file renamed over the target, so a failed save
// keeps the last good file; parent folders are created.
bool save_project_file(const project& document, const std::filesystem::path& file, std::string* error);
bool read_project_file(const std::filesystem::path& file, project* out, std::string* error);

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

// Project audio entries and scene audio clips fill each other's missing paths and names.
void fill_project_audio_from_clips(project& document);

// Shared by project and mesh library files; messages name the file. A file over the bound is refused
// before it is read (and a text over it is not saved); a UTF-8 byte order mark at the start is skipped.
constexpr std::uint64_t max_text_file_bytes = std::uint64_t{4} << 30;
bool save_text_file(const std::filesystem::path& file, std::string_view text, std::string* error);
bool load_text_file(const std::filesystem::path& file, std::string& text, std::string* error);

}  // namespace velmar::gamedev::engine::project_format

#pragma once

#include <filesystem>
#include <string>

namespace velmar::gamedev::runtime {

// The folder resources are read from: the override while a resource archive is
// mounted, else the program's own "Resources" folder (searched once per process).
// Never empty; safe to call from any thread.
std::string resource_directory();

// The resource directory joined with a relative path (an absolute argument replaces the directory), in
// a malloc'd string the caller frees; null for a null argument or a failed allocation.
char* resolve_resource_path(const char* relative);

// Sets the override (a mounted archive's folder); null or empty clears it.
void set_resource_directory_override(const char* folder);

// The once-per-process search behind resource_directory().
std::filesystem::path default_resource_directory();

// The search itself: program folder / "Resources", its parent / "Resources",
// current directory / "Resources", then relative "Resources"; the first that is a
// directory, made absolute; when none is, program folder / "Resources" as is.
std::filesystem::path find_default_resource_directory(const std::filesystem::path& program_folder,
                                                      const std::filesystem::path& current_directory);

}  // namespace velmar::gamedev::runtime

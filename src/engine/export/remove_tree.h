#pragma once

#include <filesystem>

namespace velmar::gamedev::engine::resource_archive {

// Removes a folder with everything in it, never following a link (a link is
// removed, not what it names). Holds at most three descriptors however deep the
// tree, so the 4096-byte paths an archive may hold never run out of them.
// True when nothing remains at `root`.
bool remove_tree(const std::filesystem::path& root);

}  // namespace velmar::gamedev::engine::resource_archive

#pragma once

#include <cstddef>
#include <vector>

#include "engine/project/project.h"

namespace velmar::gamedev::engine {

// A block of memory that copies of a project share read-only (decoded sound, meshes).
struct shared_block {
    const void* address = nullptr;
    std::size_t bytes = 0;
};

// About how many bytes the project holds on the heap of its own: lists by capacity, long
// strings. Shared blocks (decoded sound, meshes and their topologies) are not counted; each is appended to
// `shared` when given, so a holder of many snapshots can count every block once. The record lists that
// copies share until written (tracks, keyframes, modifiers, clips) count as the project's own when
// `shared` is null, else each is such a block.
std::size_t project_memory_bytes(const project& p, std::vector<shared_block>* shared = nullptr);

}  // namespace velmar::gamedev::engine

// Mesh library files saved by the mesh editor: parse, and a library that loads must write and load again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/project/mesh_library.h"

using namespace velmar::gamedev;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::mesh_library library;
    std::string error;
    if (!engine::parse_mesh_library(text, &library, &error)) return 0;
    engine::mesh_library again;
    if (!engine::parse_mesh_library(engine::write_mesh_library(library), &again, &error)) std::abort();
    return 0;
}

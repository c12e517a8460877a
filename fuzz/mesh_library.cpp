// Mesh library files saved by the mesh editor: parse, and a library that loads must write and load again.
// A refusal is one line with no NUL byte from the file in it; a library read knows the line of each mesh.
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
    if (!engine::parse_mesh_library(text, &library, &error)) {
        if (error.empty() || error.find_first_of(std::string_view("\0\n", 2)) != std::string::npos) std::abort();
        return 0;
    }
    if (library.object_lines.size() != library.objects.size()) std::abort();
    for (std::size_t k = 0; k < library.object_lines.size(); ++k)
        if (library.object_lines[k] < 1 || (k > 0 && library.object_lines[k] < library.object_lines[k - 1])) std::abort();
    engine::mesh_library again;
    if (!engine::parse_mesh_library(engine::write_mesh_library(library), &again, &error)) std::abort();
    return 0;
}

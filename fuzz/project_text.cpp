// Project text as a ".qdy.txt" file holds it: parse, and a project that loads must write and load again.
// A refusal says why, with no NUL byte from the file in it (one would end the message where it passes
// through a C string).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/project/project_file.h"
#include "engine/project_validation/validated_project_file.h"

using namespace velmar::gamedev;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::project document;
    std::string error;
    if (!engine::parse_project(text, &document, &error)) {
        if (error.empty() || error.find('\0') != std::string::npos) std::abort();
        return 0;
    }
    engine::project again;
    if (!engine::parse_project(engine::write_project(document), &again, &error)) std::abort();
    return 0;
}

// Project text as a ".qdy.txt" file holds it, read from a file as the editor and the runner read it: a
// project that loads must write and load again. A refusal says why, with no NUL byte from the file in it
// (one would end the message where it passes through a C string).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/project/project_file.h"
#include "engine/project_validation/validated_project_file.h"
#include "scratch_file.h"

using namespace velmar::gamedev;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz_support::scratch_file file("project-text");
    engine::project document;
    std::string error;
    if (!engine::load_project_file(file.write(data, size), &document, &error)) {
        if (error.empty() || error.find('\0') != std::string::npos) std::abort();
        return 0;
    }
    engine::project again;
    if (!engine::parse_project(engine::write_project(document), &again, &error)) std::abort();
    return 0;
}

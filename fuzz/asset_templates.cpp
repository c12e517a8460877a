// The asset template file ("config/asset_templates.qdy.txt"), read from a file as the application reads it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/assets/template_registry.h"
#include "scratch_file.h"

using namespace velmar::gamedev;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz_support::scratch_file file("asset-templates");
    engine::assets::TemplateRegistry registry;
    std::string error;
    // A refusal says why and leaves no template behind.
    if (!registry.load_file(file.write(data, size), &error) &&
        (error.empty() || !registry.texture_templates().empty() || !registry.mesh_templates().empty()))
        std::abort();
    return 0;
}

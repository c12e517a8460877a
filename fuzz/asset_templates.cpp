// The asset template file ("config/asset_templates.qdy.txt").
#include <cstdint>
#include <string>

#include "engine/assets/template_registry.h"

using namespace velmar::gamedev;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::assets::TemplateRegistry registry;
    std::string error;
    registry.load_text(std::string(reinterpret_cast<const char*>(data), size), &error);
    return 0;
}

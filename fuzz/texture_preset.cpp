// Texture preset files, read as the texture editor loads them: a preset that reads saves and reads back
// to the same values, and its values fill its template's parameter rows and come back untouched. What
// the editor takes to apply is a template of the catalog, sides it can build and only numbers of the
// template's parameters, each once; a refusal of either reader says why and changes nothing.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "engine/gui/asset_editors/texture_parameter_component.h"
#include "engine/gui/asset_editors/texture_preset_file.h"
#include "engine/gui/components/texture_template_catalog.h"
#include "scratch_file.h"

using namespace velmar::gamedev;
namespace eg = engine::gui;

namespace {

bool same_value(const engine::parameter& a, const engine::parameter& b) {
    if (a.name != b.name || a.value.index() != b.value.index()) return false;
    if (const auto* f = std::get_if<float>(&a.value))
        return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b.value));
    return a.value == b.value;
}

bool same_preset(const eg::texture_preset& a, const eg::texture_preset& b) {
    if (a.template_id != b.template_id || a.path != b.path || a.width != b.width || a.height != b.height ||
        a.tile_preview != b.tile_preview || a.mirror_tiles != b.mirror_tiles || a.params.size() != b.params.size())
        return false;
    for (std::size_t i = 0; i < a.params.size(); ++i)
        if (!same_value(a.params[i], b.params[i])) return false;
    return true;
}

}  // namespace

// The checks of what the editor applies, made again from the outside.
void check_applicable(const std::filesystem::path& file, const eg::texture_preset& read) {
    const eg::texture_preset before;
    eg::texture_preset preset;
    std::string error;
    if (!eg::read_texture_preset_to_apply(file, preset, error)) {
        if (error.empty() || !same_preset(preset, before)) std::abort();
        return;
    }
    if (!same_preset(preset, read)) std::abort();  // the same reading, only checked
    const auto& catalog = eg::texture_template_catalog();
    if (std::none_of(catalog.begin(), catalog.end(), [&](const auto& e) { return e.id == preset.template_id; }))
        std::abort();
    if (preset.width < 1 || preset.width > 16384 || preset.height < 1 || preset.height > 16384) std::abort();
    eg::texture_parameter_component rows;
    rows.set_rows(eg::build_texture_parameter_rows(preset.template_id), {});
    engine::parameter_list names;
    rows.collect_parameters(names);
    for (std::size_t k = 0; k < preset.params.size(); ++k) {
        const engine::parameter& p = preset.params[k];
        if (std::holds_alternative<std::string>(p.value) || engine::find_parameter(names, p.name) == nullptr ||
            engine::find_parameter(preset.params, p.name) != &p)
            std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz_support::scratch_file input("texture-preset");
    static const fuzz_support::scratch_file saved("texture-preset-saved");
    const eg::texture_preset before;
    eg::texture_preset preset;
    std::string error;
    if (!eg::read_texture_preset(input.write(data, size), preset, error)) {
        if (error.empty() || !same_preset(preset, before)) std::abort();  // a refusal says why and changes nothing
        eg::texture_preset untouched;
        if (eg::read_texture_preset_to_apply(input.path(), untouched, error)) std::abort();
        return 0;
    }
    if (!error.empty()) std::abort();
    check_applicable(input.path(), preset);

    // A save either refuses (texts with line breaks) or writes what reads back the same.
    if (eg::write_texture_preset(saved.path(), preset, error)) {
        eg::texture_preset again;
        if (!eg::read_texture_preset(saved.path(), again, error) || !same_preset(again, preset)) std::abort();
    } else if (error.empty()) {
        std::abort();
    }

    // The editor's rows: a row filled from a number gives that number back, bit for bit, until edited.
    eg::texture_parameter_component rows;
    rows.set_rows(eg::build_texture_parameter_rows(preset.template_id), preset.params);
    engine::parameter_list collected;
    if (!rows.collect_parameters(collected)) std::abort();
    for (const engine::parameter& p : collected) {
        const engine::parameter* source = engine::find_parameter(preset.params, p.name);
        if (source != nullptr && !std::holds_alternative<std::string>(source->value) && !same_value(*source, p))
            std::abort();
    }
    return 0;
}

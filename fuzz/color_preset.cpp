// Colour preset files, read into the colour rows of every texture template as the texture editor loads
// them: a refusal changes nothing, a read leaves every colour in 0..1 and every other row as it was, and
// the colours save and read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gui/asset_editors/texture_preset_file.h"
#include "engine/gui/components/texture_template_catalog.h"
#include "scratch_file.h"

using namespace velmar::gamedev;
namespace eg = engine::gui;

namespace {

bool in_unit(float v) { return v >= 0.0f && v <= 1.0f; }

bool same_rows(const std::vector<eg::texture_parameter_row>& a, const std::vector<eg::texture_parameter_row>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const eg::texture_parameter_row& x = a[i];
        const eg::texture_parameter_row& y = b[i];
        if (x.name != y.name || x.value != y.value || x.is_color != y.is_color || x.color_key != y.color_key ||
            x.hue != y.hue || x.saturation != y.saturation || x.brightness != y.brightness)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz_support::scratch_file input("color-preset");
    static const fuzz_support::scratch_file saved("color-preset-saved");
    input.write(data, size);
    // The save and reread, the slow part, for one template an input picks.
    const auto& catalog = eg::texture_template_catalog();
    const std::size_t round_trip = size % catalog.size();
    for (std::size_t t = 0; t < catalog.size(); ++t) {
        const eg::texture_template_entry& entry = catalog[t];
        const std::vector<eg::texture_parameter_row> before = eg::build_texture_parameter_rows(entry.id);
        std::vector<eg::texture_parameter_row> rows = before;
        std::string error;
        if (!eg::read_color_preset(input.path(), rows, error)) {
            if (error.empty() || !same_rows(rows, before)) std::abort();
            return 0;  // the same file fails for every template
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const eg::texture_parameter_row& row = rows[i];
            if (!row.is_color) {
                if (!same_rows({row}, {before[i]})) std::abort();
            } else if (!in_unit(row.hue) || !in_unit(row.saturation) || !in_unit(row.brightness)) {
                std::abort();
            }
        }
        if (t != round_trip) continue;
        if (!eg::write_color_preset(saved.path(), rows, error)) std::abort();
        std::vector<eg::texture_parameter_row> again = before;
        if (!eg::read_color_preset(saved.path(), again, error) || !same_rows(again, rows)) std::abort();
    }
    return 0;
}

/*
 * Holds one texture record as plain data and declares the reader and writer that move it between
 * the project text and memory.
 */
#pragma once

#include "engine/project/parameter.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace velmar::gamedev::engine {

namespace texture_format {
// The values double as indices into the name table in texture_audio_text.cpp, so they stay dense
// and in step with it.
enum : std::int32_t { unknown = 0, rgb8 = 1, rgba8 = 2, r16f = 3, rg16f = 4, rgba16f = 5 };
}

// One project texture: its template ("template_id") and values as parameters.
struct texture_asset {
    std::string id;
    std::string name;
    parameter_list params;
    std::int32_t format = texture_format::unknown;

    friend bool operator==(const texture_asset&, const texture_asset&) = default;
};

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

class tokenizer;

texture_asset read_texture(tokenizer& tok);
std::ostream& write_texture(std::ostream& out, const texture_asset& texture, int level = 1);

}  // namespace velmar::gamedev::engine::project_format

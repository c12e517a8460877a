#pragma once

#include "engine/project/texture_asset.h"

namespace velmar::gamedev::engine {

// Whether two texture records build the same pixels: the same id (what the pixels are stored under) and the
// same parameters bit for bit, in order (template, size, source path, generator values and post layers alike).
// The name and the format are read by no build.
bool same_pixel_inputs(const texture_asset& a, const texture_asset& b);

}  // namespace velmar::gamedev::engine

#pragma once

#include "core/vec3.h"

namespace velmar::gamedev::renderer {

// Unit vector of v, or `fallback` when v is 1e-5 long or shorter (or not a number).
inline core::vec3 normalize_or(const core::vec3& v, const core::vec3& fallback) {
    const float len = core::length(v);
    if (!(len > 1e-5f)) return fallback;
    return v / len;
}

}  // namespace velmar::gamedev::renderer

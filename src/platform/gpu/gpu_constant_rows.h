#pragma once

// Writes one four-float row of a std140 constant block.

#include "core/vec3.h"

namespace velmar::gamedev::runtime {

inline void set_gpu_row(float* row, float x, float y, float z, float w) {
    row[0] = x;
    row[1] = y;
    row[2] = z;
    row[3] = w;
}

inline void set_gpu_row(float* row, const core::vec3& v, float w) { set_gpu_row(row, v.x, v.y, v.z, w); }

}  // namespace velmar::gamedev::runtime

#pragma once
// Turning the triangle soup of an operation into an indexed, clean mesh.

#include <cstdint>

#include "renderer/csg/csg_result.h"

namespace velmar::gamedev::renderer::csg {

struct weld_key {
    std::int64_t v[8];  // position x y z, uv u v, normal x y z, each quantised
    bool operator==(const weld_key&) const = default;
};

struct weld_key_hash {
    std::size_t operator()(const weld_key& k) const;
};

void weld_and_clean(renderer::mesh& m, diagnostics& diag, float tol);
void repair_normals(renderer::mesh& m);

}  // namespace velmar::gamedev::renderer::csg

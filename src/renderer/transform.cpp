#include "renderer/transform.h"

#include <cmath>

namespace velmar::gamedev::renderer {

core::vec3 transform_point(const core::vec3& p, const transform& t) {
    const float sx = t.scale.x * p.x;
    const float sy = t.scale.y * p.y;
    const float sz = t.scale.z * p.z;
    const float ca = std::cos(t.rotation.x), sa = std::sin(t.rotation.x);
    const float y1 = sy * ca - sz * sa;
    const float z1 = sz * ca + sy * sa;
    const float cb = std::cos(t.rotation.y), sb = std::sin(t.rotation.y);
    const float x2 = sx * cb - z1 * sb;
    const float z2 = z1 * cb + sx * sb;
    const float cc = std::cos(t.rotation.z), sc = std::sin(t.rotation.z);
    const float x3 = x2 * cc - y1 * sc;
    const float y3 = x2 * sc + y1 * cc;
    return {x3 + t.position.x, y3 + t.position.y, z2 + t.position.z};
}

}  // namespace velmar::gamedev::renderer

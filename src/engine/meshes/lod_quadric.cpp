/*
 * Builds and evaluates the error matrices used to place a vertex when a mesh is simplified. A
 * plane's matrix gives the squared distance of a point from that plane, so matrices added together
 * give the sum of squared distances, and the solver looks for the point where that sum is least.
 */
#include "engine/meshes/lod_quadric.h"

#include <cmath>

namespace velmar::gamedev::engine::assets {

quadric plane_quadric(const core::vec3& p0, const core::vec3& p1, const core::vec3& p2) {
    quadric q{};
    const core::vec3 e1 = p1 - p0;
    const core::vec3 e2 = p2 - p0;
    core::vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(len > 1e-8f)) return q;
    n = n / len;
    // The plane as (nx, ny, nz, d) with d = -n.p0. For a face in z = 1 with normal (0, 0, 1) this
    // is (0, 0, 1, -1), and a point at z = 3 then costs (3 - 1)^2 = 4.
    const double p[4] = {n.x, n.y, n.z, -(double(n.x) * p0.x + double(n.y) * p0.y + double(n.z) * p0.z)};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) q[r * 4 + c] = p[r] * p[c];
    return q;
}

double quadric_cost(const quadric& q, const core::vec3& v) {
    const double x[4] = {v.x, v.y, v.z, 1.0};
    double sum = 0.0;
    for (int r = 0; r < 4; ++r) {
        double row = 0.0;
        for (int c = 0; c < 4; ++c) row += q[r * 4 + c] * x[c];
        sum += x[r] * row;
    }
    return sum;
}

quadric_position solve_quadric_position(const quadric& q) {
    auto m = [&q](int r, int c) { return q[r * 4 + c]; };
    // At the minimum the gradient is zero, which leaves the upper 3x3 block times the position
    // equal to the negated last column.
    const double b[3] = {-m(0, 3), -m(1, 3), -m(2, 3)};
    auto det3 = [](double a, double b_, double c, double d, double e, double f, double g, double h, double i) {
        return a * (e * i - f * h) - b_ * (d * i - f * g) + c * (d * h - e * g);
    };
    const double det = det3(m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2), m(2, 0), m(2, 1), m(2, 2));
    quadric_position out;
    // One plane, or several with parallel normals, leaves the determinant at about zero, as the
    // point can slide without cost. The negated test also refuses NaN.
    if (!(std::fabs(det) > 1e-10)) return out;
    const double x = det3(b[0], m(0, 1), m(0, 2), b[1], m(1, 1), m(1, 2), b[2], m(2, 1), m(2, 2)) / det;
    const double y = det3(m(0, 0), b[0], m(0, 2), m(1, 0), b[1], m(1, 2), m(2, 0), b[2], m(2, 2)) / det;
    const double z = det3(m(0, 0), m(0, 1), b[0], m(1, 0), m(1, 1), b[1], m(2, 0), m(2, 1), b[2]) / det;
    // Out of float range (or NaN) is no position; the check comes before the conversion.
    constexpr double limit = 3.4028234663852886e38;
    if (!(std::fabs(x) <= limit && std::fabs(y) <= limit && std::fabs(z) <= limit)) return out;
    const core::vec3 p{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return out;
    out.position = p;
    out.valid = true;
    return out;
}

}  // namespace velmar::gamedev::engine::assets

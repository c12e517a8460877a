/*
 * Holds the GLSL functions the effect shaders have in common and joins them with a shader's own
 * body. The helpers go ahead of the body because GLSL needs a function declared before its first
 * call.
 */
#include "engine/gpu/gpu_effect_shader_common.h"

namespace velmar::gamedev::runtime {

const char* gpu_effect_glsl_helpers() {
    // For sin_c(3), k = floor(1.91 + 0.5) = 2 and r is about -0.1416, so quadrant 2 returns
    // -sin(r), about 0.1411. In wrap_index a tiny negative t can round f up to 1.0; the modulo
    // then turns size into 0.
    return R"(
bool finite(float v) { return !isnan(v) && !isinf(v); }
float clamp_to(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }
float fmax_c(float a, float b) { return isnan(a) ? b : (isnan(b) ? a : max(a, b)); }
float fmod_c(float x, float y) {
    precise float q = trunc(x / y);
    precise float r = x - y * q;
    return r;
}

// sin of quadrant + reduced argument: x = k pi/2 + r with |r| <= pi/4, r from the argument's
// exact value with pi/2 in three double parts (good while k fits 2^50).
float quadrant_sin(float x, int extra_quadrants) {
    if (!finite(x)) return x - x;
    double xd = double(x);
    double k = floor(xd * 0.63661977236758134lf + 0.5lf);
    precise double r = fma(-k, 1.5707963267948966lf, xd);
    r = fma(-k, 6.123233995736766e-17lf, r);
    double quadrant = k - 4.0lf * floor(k * 0.25lf);
    int q = (int(quadrant) + extra_quadrants) & 3;
    float rf = float(r);
    if (q == 0) return sin(rf);
    if (q == 1) return cos(rf);
    if (q == 2) return -sin(rf);
    return -cos(rf);
}
float sin_c(float x) { return quadrant_sin(x, 0); }
float cos_c(float x) { return quadrant_sin(x, 1); }

float channel_byte(float v) {
    if (!(v > 0.0)) return 0.0;
    if (v >= 255.0) return 255.0;
    return floor(v);
}

uint lowbias32(uint x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

int wrap_index(float t, int size) {
    if (!finite(t)) return 0;
    precise float f = t - floor(t);
    if (f < 0.0) f += 1.0;
    int i = int(floor(float(size) * f)) % size;
    return i < 0 ? 0 : i;
}
)";
}

// GLSL allows only comments and white space before #version, so body must not bring its own. Each
// call builds a new string, which has to outlive any use of its c_str().
std::string with_effect_glsl_helpers(const char* body) {
    return std::string("#version 450 core\n") + gpu_effect_glsl_helpers() + body;
}

}  // namespace velmar::gamedev::runtime

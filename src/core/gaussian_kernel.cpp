#include "core/gaussian_kernel.h"

#include <cmath>
#include <mutex>

namespace velmar::gamedev::core {

float gaussian_kernel_5x5[25] = {};

void fill_gaussian_kernel_5x5() {
    static std::once_flag filled;
    std::call_once(filled, [] {
        // exp in double of a single-precision argument, each entry stored as a float; the sum is
        // taken over the stored floats in row-major order.
        constexpr double two_pi = 6.283185307179586;
        float sum = 0.0f;
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 5; ++j) {
                const float arg = -static_cast<float>((i - 2) * (i - 2) + (j - 2) * (j - 2)) / 2.0f;
                const float w = static_cast<float>(std::exp(static_cast<double>(arg)) / two_pi);
                gaussian_kernel_5x5[i * 5 + j] = w;
                sum += w;
            }
        }
        for (float& w : gaussian_kernel_5x5) w /= sum;
    });
}

}  // namespace velmar::gamedev::core

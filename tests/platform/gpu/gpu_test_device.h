#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/gpu/dx11_device.h"

namespace velmar::gamedev::runtime::testing {

// True when EGL itself is missing: the one case in which GPU tests skip.
inline bool egl_missing(const std::string& reason) {
    return reason.rfind("EGL surfaceless platform unavailable", 0) == 0 || reason.rfind("eglInitialize failed", 0) == 0 ||
           reason.rfind("eglGetPlatformDisplayEXT unavailable", 0) == 0;
}

}  // namespace velmar::gamedev::runtime::testing

// Creates `device` (a dx11_device) or skips when no EGL is installed; any other failure fails.
#define TINDREL_CREATE_GPU_DEVICE(device)                                                       \
    do {                                                                                         \
        std::string gpu_reason_;                                                                 \
        if (!(device).create(&gpu_reason_)) {                                                    \
            if (::velmar::gamedev::runtime::testing::egl_missing(gpu_reason_))                   \
                GTEST_SKIP() << "no EGL installed: " << gpu_reason_;                             \
            FAIL() << "no GPU device: " << gpu_reason_;                                          \
        }                                                                                        \
    } while (false)

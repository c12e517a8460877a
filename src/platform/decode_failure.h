#pragma once

#include <string>
#include <utility>

#include "core/pixel_data.h"

namespace velmar::gamedev::runtime {

// The empty result of a refused decode, with its reason for the caller (when it asked).
inline core::pixel_data decode_failure(std::string* reason, std::string text) {
    if (reason != nullptr) *reason = std::move(text);
    return {};
}

}  // namespace velmar::gamedev::runtime

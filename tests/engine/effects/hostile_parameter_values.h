#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace velmar::gamedev::engine::playback::test {

// Values a project file may give any parameter, which no render may crash on or convert unchecked: not a
// number, both infinities, both float extremes, a negative, both int extremes and text.
inline std::vector<std::variant<std::int32_t, float, std::string>> hostile_parameter_values() {
    return {std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(),
            3.0e38f,
            -3.0e38f,
            -7.0f,
            std::numeric_limits<std::int32_t>::max(),
            std::numeric_limits<std::int32_t>::min(),
            std::string("text")};
}

}  // namespace velmar::gamedev::engine::playback::test

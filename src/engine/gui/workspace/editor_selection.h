#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velmar::gamedev::engine::gui {

// What the editor has selected: a record kind, its position and id, and four words of detail the
// selecting view keeps with it. The default value is "nothing selected".
struct editor_selection {
    std::int32_t kind = 0;
    std::uint64_t index = 0;
    std::string id;
    std::array<std::uint32_t, 4> words{};

    bool operator==(const editor_selection&) const = default;
};

}  // namespace velmar::gamedev::engine::gui

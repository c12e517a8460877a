#pragma once

#include <functional>
#include <string>

#include "platform/font.h"

namespace velmar::gamedev::engine::gui {

// What every block gets in build: the font it gives its controls and an optional log sink. The two
// further hooks are carried with the context; no block calls them.
struct editor_component_context {
    const core::font* font = nullptr;
    std::function<void(const std::string& line)> log;
    std::function<void()> reserved_a;
    std::function<void()> reserved_b;
};

}  // namespace velmar::gamedev::engine::gui

#pragma once

#include "engine/gui/components/editor_component_context.h"
#include "engine/gui/components/editor_rect.h"
#include "engine/gui/components/toolkit.h"

namespace velmar::gamedev::gui {
class gui_panel;
}

namespace velmar::gamedev::engine::gui {

// A group of toolkit controls made inside a panel it is handed. It keeps raw pointers to them and owns
// none (the panel does); every operation skips controls that are missing (before build, after detach).
class editor_component {
public:
    editor_component() = default;
    virtual ~editor_component() = default;
    editor_component(const editor_component&) = delete;
    editor_component& operator=(const editor_component&) = delete;

    virtual void build(toolkit::gui_panel& parent, const editor_component_context& context) = 0;
    virtual void layout(const editor_rect& rect) = 0;
    virtual void set_visible(bool visible) = 0;
    // Per-frame hook; empty unless a component says otherwise.
    virtual void update() {}
    // Forgets the parent and every control without destroying anything.
    virtual void detach() = 0;

    toolkit::gui_panel* parent = nullptr;
};

}  // namespace velmar::gamedev::engine::gui

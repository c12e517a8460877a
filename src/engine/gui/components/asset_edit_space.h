#pragma once

#include "engine/gui/components/toolkit.h"

namespace velmar::gamedev::engine::gui {

// The editor-specific block an asset editor shell shows right of its list while an asset is open.
class asset_edit_space {
public:
    asset_edit_space() = default;
    virtual ~asset_edit_space() = default;
    asset_edit_space(const asset_edit_space&) = delete;
    asset_edit_space& operator=(const asset_edit_space&) = delete;

    virtual void set_visible(bool visible) = 0;
    virtual void layout(float x, float y, float w, float h) = 0;
    // The same as set_visible(false), through the concrete class.
    virtual void hide() { set_visible(false); }
    virtual void update() {}
};

}  // namespace velmar::gamedev::engine::gui

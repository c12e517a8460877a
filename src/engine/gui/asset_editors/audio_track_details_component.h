#pragma once

#include <string>

#include "engine/gui/components/editor_component.h"

namespace velmar::gamedev::gui {
class gui_label;
}

namespace velmar::gamedev::engine::gui {

// The open track's id, name, path, status and playback time in a framed panel.
class audio_track_details_component : public editor_component {
public:
    void build(toolkit::gui_panel& parent, const editor_component_context& context) override;
    void layout(const editor_rect& rect) override;
    void set_visible(bool visible) override;
    void detach() override;
    void set_font(const core::font* font);

    void set_details(const std::string& id, const std::string& name, const std::string& path,
                     const std::string& status);
    void set_status(const std::string& status);
    // "Current: mm:ss / mm:ss   Remaining: mm:ss"; the position is kept within the duration.
    void set_playback_time(float position, float duration);

    toolkit::gui_panel* panel = nullptr;
    toolkit::gui_label* id_label = nullptr;
    toolkit::gui_label* name_label = nullptr;
    toolkit::gui_label* path_label = nullptr;
    toolkit::gui_label* status_label = nullptr;
    toolkit::gui_label* time_label = nullptr;
    // Always empty.
    toolkit::gui_label* trailing_label = nullptr;
    bool visible = true;
};

// Seconds as "{:02d}:{:02d}" of whole minutes and seconds, rounded; a value that is negative, infinite or
// not a number reads 00:00.
std::string format_minutes_seconds(float seconds);

}  // namespace velmar::gamedev::engine::gui

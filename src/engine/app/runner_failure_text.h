#pragma once

#include <memory>
#include <string>

#include "core/pixel_data.h"
#include "gui/gui_label.h"
#include "platform/font.h"

namespace velmar::gamedev::engine {

// Where the failure text goes on a frame: a box below the status screen's bar, centred, at most twice
// the bar's width and 24 pixels in from the frame's sides, down to 12 pixels above its bottom.
struct runner_failure_area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

runner_failure_area runner_failure_area_for(int frame_width, int frame_height);

// Why the runner cannot play, written on its status screen under the bar: light centred lines,
// wrapped at spaces to the area's width (a long path breaks between characters); lines that no
// longer fit above the area's bottom are left out. Main thread only.
class runner_failure_text {
public:
    // Pixel size of the text.
    static constexpr float text_size = 18.0f;

    // Draws with `font` when one is given (it must outlive this), else with the system's sans face,
    // made on the first drawing that has text.
    explicit runner_failure_text(const core::font* font = nullptr);

    // Nothing happens to a frame without pixels or for an empty text.
    void draw(core::pixel_data* frame, const std::string& text);

private:
    const core::font* font_ = nullptr;
    std::unique_ptr<core::font> own_font_;
    gui::gui_label label_;
};

}  // namespace velmar::gamedev::engine

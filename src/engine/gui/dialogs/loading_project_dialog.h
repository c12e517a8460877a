#pragma once

#include <functional>
#include <string>

#include "engine/gui/dialogs/modal_dialog.h"

namespace velmar::gamedev::engine::gui {

// The modal progress dialog of project loads, exports and background mesh builds: a status that wraps
// (the dialog grows with it), a percentage and a bar it draws over its panel. No buttons: when cancelling
// is allowed, the header close button cancels. Whoever runs the work sets the title (through the panel),
// status and progress.
class LoadingProjectDialog : public modal_dialog {
public:
    LoadingProjectDialog();

    void set_status(const std::string& text);
    // Clamped to 0..1 (NaN as 0); the percentage reads round(progress * 100) half away from zero.
    void set_progress(float value);
    void set_cancellable(bool value) { cancellable = value; }
    void set_on_cancel(std::function<void()> callback) { on_cancel = std::move(callback); }
    void open() { open_frame(); }
    void close() { close_frame(); }
    // The header close button: closes and calls on_cancel only while cancellable; after a failure it
    // closes without calling anything, so the report can always be dismissed.
    void cancel();
    // Escape does what the header close button does, and is taken only where that acts: a running export's
    // Escape cancels it and never reaches the editor's quit question.
    bool handle_keys(const toolkit::frame_context& ctx) override;

    toolkit::gui_label* status_label = nullptr;
    toolkit::gui_label* percent_label = nullptr;
    float progress = 0.0f;
    bool cancellable = false;
    // Set when the work it follows failed: the dialog then shows the error until the user closes it.
    bool failed = false;
    std::function<void()> on_cancel;
    // How much taller than one line the wrapped status is, as laid out in the last frame.
    float grow = 0.0f;

protected:
    void layout(float surface_w, float surface_h) override;
    void draw_over_panel(const toolkit::frame_context& ctx) override;
};

}  // namespace velmar::gamedev::engine::gui

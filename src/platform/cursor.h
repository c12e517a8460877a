#pragma once

#include <string>

namespace velmar::gamedev::runtime {

// The pointer's cursor. The editor names the image it wants each frame (a pressed hand while the left
// button is down); this platform shows the system's arrow cursor for every image and reads none. While
// cursor_visible is cleared no cursor shows. Nothing happens before the window loop has opened SDL's
// video, nor where the video driver has no cursors (the dummy driver). Main thread only.
void set_cursor_image(const std::string& image_path);

// Shows the arrow cursor or hides it, and keeps cursor_visible in step.
void show_cursor(bool shown);

// The image set_cursor_image was given last ("" before the first call).
const std::string& cursor_image();

}  // namespace velmar::gamedev::runtime

#pragma once

namespace velmar::gamedev::runtime {

// The editor's full-screen title button over the loop's one window (main thread only).

// Switches `fullscreen`: a full-screen window becomes a normal, bordered, resizable window at
// `windowed_rect`; a normal window remembers its rectangle there and then covers its own display without
// a border. Nothing happens without a window.
void toggle_fullscreen();

}  // namespace velmar::gamedev::runtime

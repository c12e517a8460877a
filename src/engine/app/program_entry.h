#pragma once

#include <filesystem>
#include <functional>
#include <memory>

namespace velmar::gamedev::runtime {
struct window_host;
}
namespace velmar::gamedev::engine {
class ZudaDedudoApp;
class editor_services;
}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::app {

// The window host whose hooks the window loop drives; set only while the loop runs.
extern runtime::window_host* current_window_host;

// Hooks handed to the window loop: forward to the current host's hooks when they are set.
void window_init_hook();
void window_frame_hook();
// The close request goes to the current host; true (close) without one.
bool window_close_hook();

// The folder "demo.dat" is mounted from: `base` when it holds one, else its parent when that does,
// else `base`.
std::filesystem::path archive_base(const std::filesystem::path& base);

// The runner: mounts the exported demo's archive when there is one, plays it in a window and tears
// everything down. Exit code 0; 1 when no window or presenter could be made (SDL's reason is
// logged); 2 when the archive cannot be mounted (the reason on the error stream and, under a display,
// on the status screen until Escape); 3 when it could not play (the reason on the error stream; where
// nothing is shown it ends at once) or an exception escapes (printed).
int run(int argc, const char** argv);

// Makes the editor's GUI for the application (installed before the window opens).
using editor_factory = std::function<std::unique_ptr<engine::editor_services>(engine::ZudaDedudoApp&)>;

// The editor: the application in editor mode with the GUI the factory makes, in a window until the
// user quits (or SIGINT). No archive is mounted. Exit codes as the runner's, but 3 only for an escaped
// error.
int run_editor(int argc, const char** argv, const editor_factory& make_editor);

}  // namespace velmar::gamedev::app

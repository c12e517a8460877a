#include "engine/gui/workspace/editor_workspace.h"

namespace velmar::gamedev::engine::gui {

void editor_workspace::delete_audio_track(std::uint64_t /*index*/) {}
void editor_workspace::move_audio_track(std::uint64_t /*index*/, std::int32_t /*direction*/) {}
void editor_workspace::preview_audio_track(std::uint64_t /*index*/) {}
void editor_workspace::pause_audio_track_preview() {}
void editor_workspace::stop_audio_track_preview() {}
void editor_workspace::seek_audio_track_preview(float /*seconds*/) {}

}  // namespace velmar::gamedev::engine::gui

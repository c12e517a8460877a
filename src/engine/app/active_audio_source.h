#pragma once

namespace velmar::gamedev::runtime {
class audio_player;
}
namespace velmar::gamedev::engine::playback {
struct runtime_context;
}

namespace velmar::gamedev::engine {

// The player whose sound the editor shows, with where it stands and how long it is (seconds).
struct active_audio_source {
    runtime::audio_player* player = nullptr;
    float position = 0.0f;
    float duration = 0.0f;
};

// The main audio player when there is one; else the timeline clip player of the runtime's
// current clip, else the clip player that starts first; else none at 0.
active_audio_source find_active_audio_source(const playback::runtime_context& ctx);

}  // namespace velmar::gamedev::engine

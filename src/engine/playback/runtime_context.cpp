#include "engine/playback/runtime_context.h"

namespace velmar::gamedev::engine::playback {

runtime_context::runtime_context() = default;

runtime_context::~runtime_context() {
    frame_controller.reset();
    loader.reset();
    transport.reset();
    host.reset();
}

void runtime_context::stop_clip_players() {
    for (auto& [key, entry] : clip_players) {
        if (runtime::audio_player* player = entry.player.get()) {
            player->device.close();
            player->device.start_frame = 0;
            player->playing = false;
            player->paused = false;
            player->position_base = 0.0;
            player->finished = true;
        }
        entry.used = false;
    }
}

void runtime_context::reset_audio_stats() { audio_stats = timeline_audio_stats{}; }

}  // namespace velmar::gamedev::engine::playback

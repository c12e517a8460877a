#include "engine/playback/runtime_context.h"

#include "engine/playback/audio_player_backend.h"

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
        if (entry.player) audio_backend().stop(entry.player.get());
        entry.used = false;
    }
}

audio_player_backend& runtime_context::audio_backend() const {
    return audio_output != nullptr ? *audio_output : platform_audio_backend();
}

void runtime_context::reset_audio_stats() { audio_stats = timeline_audio_stats{}; }

}  // namespace velmar::gamedev::engine::playback

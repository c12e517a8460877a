/*
 * Connects the playback runtime's audio interface to the platform player. Most calls go straight
 * to the matching static player function, while stopping and the open check work on the player's
 * fields. The backend holds no state of its own; it lives in the players and the shared mixer.
 */
#include "engine/playback/audio_player_backend.h"

#include "platform/audio_decoding.h"
#include "platform/audio_output.h"

namespace velmar::gamedev::engine::playback {

namespace {

class platform_backend final : public audio_player_backend {
public:
    int decode(const std::string& utf8_path, runtime::decoded_audio& target, std::string& reason) override {
        return runtime::decode_audio_file(&target, utf8_path.c_str(), &reason);
    }
    std::unique_ptr<runtime::audio_player> create(const runtime::decoded_audio& audio) override {
        return runtime::audio_player::create(&audio);
    }
    int play(runtime::audio_player* p) override { return runtime::audio_player::play(p); }
    int seek(runtime::audio_player* p, double seconds) override { return runtime::audio_player::seek(p, seconds); }
    double position(runtime::audio_player* p) override { return runtime::audio_player::position(p); }
    int pause(runtime::audio_player* p) override { return runtime::audio_player::pause(p); }
    int resume(runtime::audio_player* p) override { return runtime::audio_player::resume(p); }
    void set_volume(runtime::audio_player* p, float volume) override { runtime::audio_player::set_volume(p, volume); }
    void set_pan(runtime::audio_player* p, float pan) override { runtime::audio_player::set_pan(p, pan); }
    // Reads a field directly, so a null player has to be answered here as not open.
    bool output_open(const runtime::audio_player* p) override { return p != nullptr && p->device.is_open(); }
    // Resets the player in place without destroying it. Setting finished makes a stopped player
    // look like one that reached its end.
    void stop(runtime::audio_player* p) override {
        if (p == nullptr) return;
        p->device.close();
        p->device.start_frame = 0;
        p->playing = false;
        p->paused = false;
        p->position_base = 0.0;
        p->finished = true;
    }
    // The mixer stays held for as long as the caller keeps the returned lock alive.
    std::unique_lock<std::recursive_mutex> hold() override { return runtime::audio_output_mixer().hold(); }
};

}  // namespace

audio_player_backend& platform_audio_backend() {
    // Built on the first call and shared by all later ones.
    static platform_backend backend;
    return backend;
}

}  // namespace velmar::gamedev::engine::playback

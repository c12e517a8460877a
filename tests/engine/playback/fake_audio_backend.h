#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/playback/audio_player_backend.h"

namespace velmar::gamedev::engine::playback::testing {

// A four-frame clip that claims the given duration: the fake's players never read their PCM.
inline runtime::decoded_audio tiny_audio(double duration) {
    runtime::decoded_audio audio;
    auto pcm = std::make_shared<runtime::pcm_clip>();
    pcm->format.channels = 2;
    pcm->format.samples_per_second = 44100;
    pcm->format.block_align = 4;
    pcm->data.assign(16, 0);
    pcm->frame_count = 4;
    audio.clip = pcm;
    audio.duration = duration;
    return audio;
}

// Players whose position the test sets, and a record of every call made on them. Files decode
// when their path is listed in `files` (with a duration); players are named p1, p2, ... in order
// of creation. The fake never opens the real output.
class fake_audio_backend final : public audio_player_backend {
public:
    struct player_state {
        std::string name;
        double position = 0.0;
        double duration = 0.0;
        bool open = false;
        float volume = 1.0f;
        float pan = 0.0f;
    };

    std::map<std::string, double> files;  // decodable paths and their durations
    bool refuse_players = false;
    bool refuse_play = false;
    std::vector<std::string> calls;

    int decode(const std::string& path, runtime::decoded_audio& target, std::string& reason) override {
        calls.push_back("decode " + path);
        if (held_elsewhere()) calls.push_back("decode while the output is held");
        auto it = files.find(path);
        if (it == files.end()) {
            reason = "cannot decode";
            return -1;
        }
        target = tiny_audio(it->second);
        return 0;
    }
    std::unique_ptr<runtime::audio_player> create(const runtime::decoded_audio& audio) override {
        if (refuse_players) {
            calls.push_back("create refused");
            return nullptr;
        }
        auto player = runtime::audio_player::create(&audio);
        if (!player) return nullptr;
        player_state& s = states[player.get()];
        s = player_state{};
        s.name = "p" + std::to_string(++created);
        s.duration = audio.duration;
        calls.push_back("create " + s.name);
        return player;
    }
    int play(runtime::audio_player* p) override {
        if (p == nullptr) return -1;
        player_state& s = state(p);
        calls.push_back("play " + s.name);
        if (refuse_play) return -1;
        s.open = true;
        p->playing = true;
        p->paused = false;
        p->finished = false;
        return 0;
    }
    int seek(runtime::audio_player* p, double seconds) override {
        if (p == nullptr) return -1;
        player_state& s = state(p);
        calls.push_back(fmt::format("seek {} {:g}", s.name, seconds));
        s.position = std::clamp(seconds, 0.0, std::max(s.duration, 0.0));
        p->finished = s.duration > 0.0 && s.position >= s.duration;
        if (p->finished) p->playing = false;
        return 0;
    }
    double position(runtime::audio_player* p) override {
        if (p == nullptr) return -1.0;
        player_state& s = state(p);
        if (p->playing && !p->paused && s.duration > 0.0 && s.position >= s.duration) {
            p->finished = true;
            p->playing = false;
        }
        return p->finished ? s.duration : s.position;
    }
    int pause(runtime::audio_player* p) override {
        if (p == nullptr || !state(p).open || !p->playing || p->paused) return -1;
        calls.push_back("pause " + state(p).name);
        p->paused = true;
        return 0;
    }
    int resume(runtime::audio_player* p) override {
        if (p == nullptr || !state(p).open || !p->playing || !p->paused) return -1;
        calls.push_back("resume " + state(p).name);
        p->paused = false;
        return 0;
    }
    void set_volume(runtime::audio_player* p, float volume) override {
        if (p != nullptr) state(p).volume = volume;
    }
    void set_pan(runtime::audio_player* p, float pan) override {
        if (p != nullptr) state(p).pan = pan;
    }
    bool output_open(const runtime::audio_player* p) override {
        auto it = states.find(p);
        return it != states.end() && it->second.open;
    }
    void stop(runtime::audio_player* p) override {
        if (p == nullptr) return;
        player_state& s = state(p);
        calls.push_back("stop " + s.name);
        s.open = false;
        s.position = 0.0;
        p->playing = false;
        p->paused = false;
        p->finished = true;
    }
    std::unique_lock<std::recursive_mutex> hold() override {
        ++holds;
        return std::unique_lock<std::recursive_mutex>(mutex);
    }

    player_state& state(const runtime::audio_player* p) { return states[p]; }
    // Moves a playing player's clock, as the output consuming samples would.
    void set_position(const runtime::audio_player* p, double seconds) { states[p].position = seconds; }
    // The calls recorded since the last take.
    std::vector<std::string> take_calls() { return std::exchange(calls, {}); }

    int holds = 0;

private:
    // Whether another thread (the output's) would have to wait for the hold.
    bool held_elsewhere() {
        bool free = false;
        std::thread([&] {
            free = mutex.try_lock();
            if (free) mutex.unlock();
        }).join();
        return !free;
    }

    std::unordered_map<const runtime::audio_player*, player_state> states;
    int created = 0;
    std::recursive_mutex mutex;
};

}  // namespace velmar::gamedev::engine::playback::testing

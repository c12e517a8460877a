/*
 * Moves the context between playing, paused and stopped and keeps its audio players in step with
 * the position. set_state stores the new state, notifies, then acts on the main player and the
 * clip players; advance adds the wall time passed since the last step and calls set_state itself
 * on reaching the end. The flags audio_running and players_paused and the time
 * previous_wall_seconds live in the context and are shared by all three methods, so a change in
 * one must keep the others' expectations.
 */
#include "engine/playback/playback_transport.h"

#include <algorithm>
#include <utility>

#include "engine/playback/audio_player_backend.h"
#include "engine/playback/runtime_context.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Pauses a sounding player; the player remembers the position it reached.
void pause_player(audio_player_backend& audio, runtime::audio_player* player) {
    if (player != nullptr && audio.output_open(player) && player->playing && !player->paused) audio.pause(player);
}

// Resumes a paused player; a player that cannot resume is started again instead.
void resume_player(audio_player_backend& audio, runtime::audio_player* player) {
    // A result of 0 from resume counts as success; otherwise control falls through to play.
    if (audio.output_open(player) && player->playing && player->paused && audio.resume(player) == 0) return;
    audio.play(player);
}

}  // namespace

playback_transport::playback_transport(runtime_context* context, std::function<void(playback_state)> on_state_changed,
                                       bool rewind_on_stop)
    : context_(context), on_state_changed_(std::move(on_state_changed)), rewind_on_stop_(rewind_on_stop) {}

void playback_transport::set_state(playback_state state, bool rewind) {
    runtime_context& c = *context_;
    audio_player_backend& audio = c.audio_backend();
    // Read before it is overwritten, since the playing branch uses it to tell a resume from a
    // fresh start.
    const playback_state old = c.playback_state;
    c.playback_state = state;
    // Runs with the new state already stored but before any player is touched.
    if (on_state_changed_) on_state_changed_(state);

    // Made on the first state change that finds a main sound with a length; reset() rewinds this
    // player but keeps it.
    if (!c.main_player && c.main_audio.duration > 0.0) c.main_player = audio.create(c.main_audio);

    if (state == playback_state::playing) {
        // Leaves previous_wall_seconds alone, so the time since the last step still counts in the
        // next advance().
        if (old == playback_state::playing) return;
        bool handled = false;
        // Players started together start on the same output sample.
        auto hold = audio.hold();
        if (runtime::audio_player* main = c.main_player.get()) {
            if (old == playback_state::paused) {
                resume_player(audio, main);
            } else {
                // A stop without rewind leaves the position where it was, so a fresh start seeks
                // there and not to 0.
                audio.seek(main, c.position);
                audio.play(main);
            }
            handled = true;
        }
        for (auto& [key, entry] : c.clip_players) {
            runtime::audio_player* player = entry.player.get();
            if (player == nullptr) continue;
            if (old == playback_state::paused || c.players_paused) {
                resume_player(audio, player);
            } else if (!(player->playing && !player->paused && audio.output_open(player))) {
                // Still sounding after a stop without rewind: it already stands where it plays.
                audio.play(player);
            }
            handled = true;
        }
        c.audio_running = handled;
        c.players_paused = false;
    } else if (state == playback_state::paused) {
        pause_player(audio, c.main_player.get());
        bool any_clip = false;
        for (auto& [key, entry] : c.clip_players) {
            if (!entry.player) continue;
            any_clip = true;
            pause_player(audio, entry.player.get());
        }
        c.audio_running = false;
        // Tells whether there are players to resume, not whether one was sounding.
        c.players_paused = c.main_player != nullptr || any_clip;
    } else {
        if (rewind) {
            // Returns before the last line of this method, so previous_wall_seconds stays at the 0
            // that reset() gave it.
            reset();
            return;
        }
        c.audio_running = false;
        c.players_paused = false;
        return;
    }
    // The next advance() measures from here, so time spent paused or stopped does not move the
    // position.
    c.previous_wall_seconds = c.wall_seconds;
}

void playback_transport::advance(float end_time) {
    runtime_context& c = *context_;
    switch (c.playback_state) {
        case playback_state::playing: {
            // A previous time of 0 means no step to measure from and adds nothing. With previous
            // 10.0, now 10.5 and position 2.0, the position becomes 2.5.
            const float dt = c.previous_wall_seconds > 0.0f ? c.wall_seconds - c.previous_wall_seconds : 0.0f;
            c.previous_wall_seconds = c.wall_seconds;
            // A clock going back (or a NaN step) adds nothing.
            c.position = std::max(c.position + (dt > 0.0f ? dt : 0.0f), 0.0f);
            c.audio_running = c.main_player != nullptr || !c.clip_players.empty();
            c.players_paused = false;
            if (end_time > 0.0f && c.position >= end_time) {
                // With an end of 10, a step to 10.02 is cut back to 10; set_state then keeps that,
                // or takes it to 0 when rewinding.
                c.position = end_time;
                c.audio_running = false;
                c.players_paused = false;
                set_state(playback_state::stopped, rewind_on_stop_);
            }
            break;
        }
        case playback_state::paused:
            c.previous_wall_seconds = c.wall_seconds;
            if (c.main_player && c.audio_running && !c.players_paused)
                pause_player(c.audio_backend(), c.main_player.get());
            c.players_paused = c.main_player != nullptr;
            break;
        default:
            c.audio_running = false;
            c.players_paused = false;
            c.previous_wall_seconds = c.wall_seconds;
            break;
    }
}

void playback_transport::reset() {
    runtime_context& c = *context_;
    audio_player_backend& audio = c.audio_backend();
    if (runtime::audio_player* main = c.main_player.get()) {
        audio.stop(main);
        audio.seek(main, 0.0);
    }
    // Unlike the main player, clip players are given up: each is stopped, then released, then its
    // audio is dropped, before the map is emptied.
    for (auto& [key, entry] : c.clip_players) {
        if (entry.player) {
            audio.stop(entry.player.get());
            entry.player.reset();
        }
        entry.audio.reset();
    }
    c.clip_players.clear();
    c.audio_running = false;
    c.players_paused = false;
    c.position = 0.0f;
    c.previous_wall_seconds = 0.0f;
    c.last_frame_time = 0.0f;
}

}  // namespace velmar::gamedev::engine::playback

/*
 * Picks one audio player out of the runtime context and reports its position and length in
 * seconds. A main player wins outright; otherwise one pass over the clip players looks for the
 * current clip and keeps the earliest starter as a fallback. Negative readings from the chosen
 * player are replaced by values held in the context or clip.
 */
#include "engine/app/active_audio_source.h"

#include <string>

#include "engine/playback/runtime_context.h"
#include "platform/audio_player.h"

namespace velmar::gamedev::engine {

namespace {

bool is_current_clip(const playback::timeline_clip_player& clip, const playback::runtime_context& ctx) {
    // An empty current clip id matches nothing, so clips without an id are not taken for the
    // current one.
    if (ctx.now_playing_clip.empty() || clip.clip_id != ctx.now_playing_clip) return false;
    return ctx.now_playing_file.empty() || clip.file == ctx.now_playing_file;
}

// Ties on the start time go to the smaller key, so the choice does not hang on the map's order.
bool starts_before(const playback::timeline_clip_player& a, const std::string& a_key,
                   const playback::timeline_clip_player& b, const std::string& b_key) {
    if (a.clip_start != b.clip_start) return a.clip_start < b.clip_start;
    return a_key < b_key;
}

}  // namespace

active_audio_source find_active_audio_source(const playback::runtime_context& ctx) {
    active_audio_source source;
    if (ctx.main_player) {
        runtime::audio_player* player = ctx.main_player.get();
        const double position = runtime::audio_player::position(player);
        const double duration = runtime::audio_player::duration(player);
        source.player = player;
        // The context has a position to fall back on but no length is taken from it, so a negative
        // duration becomes 0.
        source.position = position < 0.0 ? ctx.position : static_cast<float>(position);
        source.duration = duration < 0.0 ? 0.0f : static_cast<float>(duration);
        return source;
    }

    const playback::timeline_clip_player* chosen = nullptr;
    const std::string* chosen_key = nullptr;
    for (const auto& [key, clip] : ctx.clip_players) {
        // Skipping entries without a player guarantees that the chosen clip has one to read below.
        if (!clip.player) continue;
        // The current clip ends the search even if an earlier-starting clip was already chosen.
        if (is_current_clip(clip, ctx)) {
            chosen = &clip;
            break;
        }
        if (chosen == nullptr || starts_before(clip, key, *chosen, *chosen_key)) {
            chosen = &clip;
            chosen_key = &key;
        }
    }
    if (chosen == nullptr) return source;
    const double position = runtime::audio_player::position(chosen->player.get());
    const double duration = runtime::audio_player::duration(chosen->player.get());
    source.player = chosen->player.get();
    source.position = static_cast<float>(position < 0.0 ? chosen->source_position : position);
    source.duration = static_cast<float>(duration < 0.0 ? chosen->duration : duration);
    return source;
}

}  // namespace velmar::gamedev::engine

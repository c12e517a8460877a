/*
 * Keeps one audio player per timeline clip in step with the playback clock. Each update matches
 * the evaluated clips to entries in the context's clip_players map by key, decodes and creates
 * players where needed, seeks those that are off, and then starts the due ones together. The used
 * flag ties the passes: the first sets it on the entries it touches, the last erases entries
 * without it and clears it on the rest. That last pass also gathers the statistics and picks the
 * clip reported as now playing. Positions stored in each entry let the next update tell steady
 * playback from a jump.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "core/logger.h"
#include "engine/playback/audio_player_backend.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_host.h"
#include "engine/project/app_paths.h"
#include "engine/project/project.h"
#include "engine/timeline/evaluated_scene_state.h"
#include "platform/audio_output.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Slack for comparing seconds, and also the limit below which a playback speed counts as zero.
constexpr double time_tolerance = 1e-6;
constexpr double infinite_time = std::numeric_limits<double>::infinity();

// The index keeps two clips of one source apart, but it also means that a clip without an id
// changes its key when the list shifts: "music_1" becomes "music_0" once the clip before it goes.
// find_carry_over() then finds the old entry.
std::string clip_key(const evaluated_audio_clip& c, std::size_t index) {
    if (!c.id.empty()) return c.id;
    if (!c.source_id.empty()) return fmt::format("{}_{}", c.source_id, index);
    if (!c.path.empty()) return fmt::format("{}_{}", c.path, index);
    return fmt::format("timeline_clip_{}", index);
}

// u8string() yields char8_t text, which does not convert to std::string, so the bytes are copied
// as they are.
std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Building from char8_t tells the path that the bytes are UTF-8, whatever the platform's narrow
// encoding is.
std::filesystem::path path_of_utf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

bool any_scene_has_audio_clips(const project& p) {
    return std::any_of(p.scenes.begin(), p.scenes.end(), [](const auto& scene) { return !scene.audio_clips.empty(); });
}

// The clip moved on from the last update as the clock did (speed applied), within half a second.
bool continuous(double dp, double ds, double speed) {
    // At speed 2 a clock step of 0.1 s expects 0.2 s of source, so anything up to about 0.7 s
    // passes. A step back of more than a millisecond in either value fails.
    return dp >= -0.001 && ds >= -0.001 && std::fabs(ds - std::max(dp, 0.0) * speed) <= 0.5;
}

void log_error(const std::string& message) { core::logger::instance().log(core::log_level::error, message, false); }

// Where the clip's audio runs out or the clip ends, whichever comes first.
struct clip_timing {
    double start_position = 0.0;
    double effective_end = infinite_time;
};

clip_timing timing_of(const evaluated_audio_clip& c) {
    const double t = c.scene_time;
    // The direction is dropped and a speed of about zero counts as 1, which keeps the division
    // below from dividing by zero.
    const double s = std::fabs(c.playback_speed) > time_tolerance ? std::fabs(c.playback_speed) : 1.0;
    clip_timing out;
    // Walks back from the current source position: at 5 s of source, speed 2 and 1.5 s into the
    // clip, the clip began at 5 - 3 = 2 s.
    out.start_position = std::max(c.position - s * std::max(t - c.clip_start, 0.0), 0.0);
    double source_end = infinite_time;
    // The source left at the start, turned into scene time: 10 s of audio entered at 2 s with
    // speed 2 runs out 4 s after clip_start. A duration of 0 leaves the end infinite.
    if (c.duration > 0.0)
        source_end = c.duration > out.start_position ? c.clip_start + (c.duration - out.start_position) / s : c.clip_start;
    // A clip_end that is not past clip_start counts as no end, so only the source limits the clip.
    out.effective_end = c.clip_end > c.clip_start + time_tolerance ? std::min(c.clip_end, source_end) : source_end;
    return out;
}

// The clip's gain, faded in over its first quarter second and out over its last when several
// clips sound at once, as the device volume 0..1.
float clip_volume(const timeline_clip_player& e, double t, std::size_t clip_count) {
    // The gain may exceed 1 until the final clamp, so with a gain of 2 the clip is at full volume
    // halfway through its fade.
    double v = std::clamp(static_cast<double>(e.gain), 0.0, 4.0);
    if (clip_count > 1) {
        const bool open_end = std::isinf(e.clip_end);
        // A clip shorter than a quarter second fades over its whole length both ways: a 0.1 s clip
        // at 0.05 s gets 0.5 * 0.5 = 0.25 of its gain. An open end has no fade out.
        const double fade = open_end ? 0.25 : std::min(std::max(e.clip_end - e.clip_start, 0.0), 0.25);
        if (fade > time_tolerance) {
            v *= std::min(std::max(t - e.clip_start, 0.0), fade) / fade;
            if (!open_end) v *= std::min(std::max(e.clip_end - t, 0.0) / fade, 1.0);
        }
    }
    if (!(v == v)) v = 0.0;  // a NaN gain is silence
    return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

// An entry for a clip that continues under a new key: same file and settings, and it moved on as
// the clock did. Null when there is none.
std::unordered_map<std::string, timeline_clip_player>::iterator find_carry_over(
    std::unordered_map<std::string, timeline_clip_player>& players, const evaluated_audio_clip& c,
    const std::string& file, double clock) {
    // The first entry that fits wins, in the map's unspecified order.
    for (auto it = players.begin(); it != players.end(); ++it) {
        const timeline_clip_player& e = it->second;
        // A used entry already belongs to another clip of this update and must not be taken from
        // it.
        if (e.used || !e.player || e.file != file || e.loop != c.loop) continue;
        if (std::fabs(e.speed - c.playback_speed) > time_tolerance) continue;
        if (!c.source_id.empty() && e.source_id != c.source_id) continue;
        if (!e.has_history) continue;
        if (!continuous(clock - e.last_position, c.position - e.last_source_position, c.playback_speed)) continue;
        return it;
    }
    return players.end();
}

// Lets the output mix while a file decodes and its PCM is copied: mix() waits while the hold is kept.
class released_hold {
public:
    // The mutex is recursive, so this gives up one level only: an outer hold on the same thread
    // would still keep mix() waiting.
    explicit released_hold(std::unique_lock<std::recursive_mutex>& hold) : hold_(hold), held_(hold.owns_lock()) {
        if (held_) hold_.unlock();
    }
    // Runs on every way out of the scope, exceptions included, and relocks only what the
    // constructor released.
    ~released_hold() {
        if (held_) hold_.lock();
    }
    released_hold(const released_hold&) = delete;
    released_hold& operator=(const released_hold&) = delete;

private:
    std::unique_lock<std::recursive_mutex>& hold_;
    bool held_;
};

}  // namespace

// With force_seek each clip that has a player is sought to its evaluated position, and a stopped
// state still prepares players instead of clearing them.
void RuntimeHost::update_timeline_audio(const evaluated_scene_state& state, bool force_seek) {
    runtime_context& ctx = *deps.context;
    if (deps.project == nullptr || !any_scene_has_audio_clips(*deps.project)) {
        clip_audio_memo.clear();
        return;
    }
    audio_player_backend& audio = ctx.audio_backend();
    const engine::playback_state p = ctx.playback_state;
    const bool playing = p == engine::playback_state::playing;

    // The players are stopped before clear() destroys them. The entries' history goes too, so the
    // next start builds everything anew.
    if ((p == engine::playback_state::stopped && !force_seek) || state.audio_clips.empty()) {
        ctx.stop_clip_players();
        ctx.clip_players.clear();
        ctx.audio_running = false;
        ctx.players_paused = false;
        ctx.now_playing_clip.clear();
        ctx.now_playing_file.clear();
        ctx.now_playing_path.clear();
        ctx.now_playing_offset = 0.0;
        ctx.reset_audio_stats();
        return;
    }

    const std::size_t n = state.audio_clips.size();
    const double clock = ctx.position;
    // Seeks and starts of this update land on the same output sample; the hold is let go only
    // while a file decodes.
    auto hold = audio.hold();
    // Nothing is erased from the map until these have been played, so the pointers hold.
    std::vector<timeline_clip_player*> starting;
    for (std::size_t i = 0; i < n; ++i) {
        const evaluated_audio_clip& c = state.audio_clips[i];
        const double t = c.scene_time;
        const std::string key = clip_key(c, i);
        const clip_timing timing = timing_of(c);
        const double end = timing.effective_end;
        // A loop sounds at any time; other clips need scene time before their end and source left
        // to play. A duration of 0 passes the second test, so such a clip still reaches the
        // decoding step that finds its length.
        const bool sounds = c.loop || ((std::isinf(end) || t <= end + time_tolerance) &&
                                       (c.duration <= time_tolerance || c.position < c.duration - time_tolerance));
        // An entry skipped here stays unused, and the last pass stops and removes it.
        if (!sounds) continue;
        auto it = ctx.clip_players.find(key);
        std::string looked_up;
        // Points at the entry's own text when the path is unchanged, which saves a disk lookup and
        // a copy.
        const std::string* resolved_text = &looked_up;
        // A clip whose file failed is looked up again: the file may turn up elsewhere.
        if (it != ctx.clip_players.end() && !it->second.load_failed && !c.path.empty() &&
            it->second.resolved_from_path == c.path && it->second.resolved_from_project == ctx.project_path) {
            resolved_text = &it->second.file;  // entries keep their address when re-keyed
        } else {
            const std::filesystem::path resolved_path =
                core::resolve_project_resource_path(path_of_utf8(ctx.project_path), c.path);
            if (resolved_path.empty()) continue;
            looked_up = utf8_of(resolved_path);
        }
        const std::string& resolved = *resolved_text;

        if (it == ctx.clip_players.end()) {
            auto carried = find_carry_over(ctx.clip_players, c, resolved, clock);
            if (carried != ctx.clip_players.end()) {
                // Re-keying the node moves neither the entry nor its player, so the sound goes on
                // without a new decode. The insert cannot collide, because the key was just found
                // missing.
                auto node = ctx.clip_players.extract(carried);
                node.key() = key;
                it = ctx.clip_players.insert(std::move(node)).position;
            } else {
                it = ctx.clip_players.emplace(key, timeline_clip_player{}).first;
            }
        }
        timeline_clip_player& e = it->second;
        const bool file_changed = e.file != resolved;
        if (file_changed) {
            // A failure belongs to the old file; the new one gets its own try.
            e.load_failed = false;
            e.file = resolved;
        }
        e.key = key;
        e.clip_id = c.id;
        e.source_id = c.source_id;
        if (e.resolved_from_path != c.path) e.resolved_from_path = c.path;
        if (e.resolved_from_project != ctx.project_path) e.resolved_from_project = ctx.project_path;
        e.scene_time = t;
        e.clip_start = c.clip_start;
        e.clip_end = end;
        e.clip_index = i;
        e.source_position = c.position;
        e.duration = c.duration;
        e.start_position = timing.start_position;
        e.speed = c.playback_speed;
        e.loop = c.loop;
        e.gain = c.gain;
        e.pan = c.pan;
        e.eq_low = c.eq_low_gain;
        e.eq_mid = c.eq_mid_gain;
        e.eq_high = c.eq_high_gain;
        // Set before loading, so that a clip that fails keeps its entry and with it the
        // load_failed mark.
        e.used = true;

        bool is_new = false;
        // A failed entry is not decoded again while its file stays the same; otherwise each update
        // would repeat the attempt and the error. A changed file reloads even when a player
        // exists.
        if ((!e.player && !e.load_failed) || file_changed) {
            // The old player is stopped and destroyed before the audio it was created from is
            // released.
            if (e.player) audio.stop(e.player.get());
            e.player.reset();
            e.audio.reset();
            bool decoded = false;
            std::string reason;
            {
                released_hold unheld(hold);
                decoded = clip_audio_memo.take(resolved, e.audio, e.decoded_from);
                if (!decoded) {
                    // Taken before the decode, so that a file rewritten meanwhile is not recorded
                    // under its newer identity with the older sound.
                    e.decoded_from = core::file_identity::of(resolved);
                    decoded = audio.decode(resolved, e.audio, reason) == 0;
                    if (decoded) ctx.audio_file_loaded(resolved);
                }
                if (decoded) e.player = audio.create(e.audio);
            }
            if (!decoded) {
                e.load_failed = true;
                log_error(fmt::format("[audio] failed to load timeline clip '{}' from '{}': {}", key, resolved, reason));
                // Silence where the user expects sound: the editor says so on screen.
                ctx.report_audio_load_failure(resolved, e.decoded_from, reason);
                continue;
            }
            // The decoded length replaces the evaluated one and also goes to the project's entry,
            // where it sits in run-time data that is neither saved nor compared.
            e.duration = e.audio.duration;
            if (audio_track* track = deps.project->resources.find_audio_track(c.source_id))
                track->decoded.duration = e.audio.duration;
            if (!e.player) {
                e.load_failed = true;
                log_error(fmt::format("[audio] failed to create timeline player for '{}'", key));
                continue;
            }
            e.load_failed = false;
            is_new = true;
        }
        runtime::audio_player* player = e.player.get();
        // Reached when an earlier load failed and the file is still the same: the clip stays
        // silent but keeps its entry.
        if (player == nullptr) continue;

        audio.set_volume(player, clip_volume(e, t, n));
        // Only NaN differs from itself, so a NaN pan becomes 0 below.
        const float pan = std::clamp(e.pan, -1.0f, 1.0f);
        audio.set_pan(player, pan == pan ? pan : 0.0f);

        const double s = std::fabs(c.playback_speed) > time_tolerance ? std::fabs(c.playback_speed) : 1.0;
        // Asked before finished is read, since position() is what marks a player that ran out.
        const double pp = audio.position(player);
        const bool finished_before_seek = player->finished;
        const double dp = clock - e.last_position;
        const double ds = c.position - e.last_source_position;
        // The limits of continuous() turned round, with the speed made positive. At speed 1, a
        // clock step of 0.02 s with a source step of 3 s is a jump.
        const bool jumped =
            e.has_history && (dp < -0.001 || ds < -0.001 || std::fabs(ds - std::max(dp, 0.0) * s) > 0.5);
        const double drift = std::fabs(pp - c.position);
        // When not playing, 1 ms off is enough to seek, so scrubbing lands where it should. While
        // playing, an existing player is moved only after a jump that leaves it more than 0.2 s
        // off; a steady drift of 0.05 s is left alone, as seeking on each small lag would be
        // heard.
        const bool seeked = force_seek || is_new || (!playing && drift > 0.001) || (jumped && drift > 0.2);
        if (seeked) audio.seek(player, c.position);

        if (playing) {
            audio.position(player);  // marks a player that reached its clip's end finished
            // A loop that wraps reads as a jump, and the seek it causes clears the finished mark of
            // a player that ran out just before: it still has to start again.
            const bool finished = player->finished || (e.loop && finished_before_seek);
            if (finished && e.loop && !seeked) audio.seek(player, c.position);
            // Starts a new player, a loop that ran out, or, when no audio was running after the
            // last update, each player that has not finished. A clip that played to its end is
            // thus not started again on resume.
            if (is_new || (e.loop && finished) || (!ctx.audio_running && !finished)) starting.push_back(&e);
        } else if (audio.output_open(player) && player->playing && !player->paused) {
            audio.pause(player);
        }

        // The next update measures its steps from these values, both for jumps and for carrying an
        // entry over to a new key.
        e.last_source_position = c.position;
        e.last_position = clock;
        e.last_player_position = audio.position(player);
        e.has_history = true;
    }
    // Every start of this update on one output sample (entries keep their address in the map).
    for (timeline_clip_player* e : starting) {
        // Without a device the output has said so once: playing silently is no error per clip.
        if (audio.play(e->player.get()) != 0 && !runtime::audio_output_missing())
            log_error(fmt::format("[audio] output device failed to start timeline clip '{}'", e->key));
        e->last_player_position = audio.position(e->player.get());
    }
    // All starts are made, so the output may mix again while stale entries are removed.
    if (hold.owns_lock()) hold.unlock();
    // What the clips still sounding did not take back is let go.
    clip_audio_memo.clear();

    timeline_audio_stats stats;
    bool counted = false;
    const timeline_clip_player* primary = nullptr;
    ctx.audio_running = false;
    // No increment here: erase() already returns the next entry, and kept ones are stepped past at
    // the end of the body.
    for (auto it = ctx.clip_players.begin(); it != ctx.clip_players.end();) {
        timeline_clip_player& e = it->second;
        if (!e.used) {
            if (e.player) audio.stop(e.player.get());
            e.player.reset();
            e.audio.reset();
            it = ctx.clip_players.erase(it);
            continue;
        }
        e.used = false;
        ctx.audio_running = true;
        stats.active_clips += 1;
        stats.gain_sum += e.gain;
        // The first entry sets both bounds. If the zero defaults took part, gains of 0.5 and 0.8
        // would report a minimum of 0. The captured flag is the one from before this entry, so all
        // five ranges see the same value.
        const auto widen = [counted](float value, float& lo, float& hi) {
            lo = counted ? std::min(lo, value) : value;
            hi = counted ? std::max(hi, value) : value;
        };
        widen(e.gain, stats.gain_min, stats.gain_max);
        widen(e.pan, stats.pan_min, stats.pan_max);
        widen(e.eq_low, stats.eq_low_min, stats.eq_low_max);
        widen(e.eq_mid, stats.eq_mid_min, stats.eq_mid_max);
        widen(e.eq_high, stats.eq_high_min, stats.eq_high_max);
        counted = true;
        // The earliest scene time wins, then the lower index: clips 2 and 0 both at 4 s give clip
        // 0, whichever the map lists first.
        if (primary == nullptr || e.scene_time < primary->scene_time - time_tolerance ||
            (std::fabs(e.scene_time - primary->scene_time) <= time_tolerance && e.clip_index < primary->clip_index))
            primary = &e;
        ++it;
    }

    if (primary != nullptr) {
        ctx.now_playing_clip = primary->clip_id;
        ctx.now_playing_file = primary->file;
        ctx.now_playing_path = primary->file;
        ctx.now_playing_offset = primary->source_position;
        stats.primary_key = primary->key;
        stats.primary_id = primary->clip_id;
    } else {
        ctx.now_playing_clip.clear();
    }
    // Three active clips give 2; none gives 0 rather than -1.
    stats.overlaps = std::max(stats.active_clips - 1, 0);
    ctx.audio_stats = std::move(stats);
    // With no entry left both flags are off, otherwise exactly one is on. The next update reads
    // audio_running to decide whether waiting players must be started.
    ctx.audio_running = counted && playing;
    ctx.players_paused = counted && !playing;
}

}  // namespace velmar::gamedev::engine::playback

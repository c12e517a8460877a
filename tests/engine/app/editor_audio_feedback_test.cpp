/*
 * Checks the editor's audio logic: when a playlist moves on, which status a track shows, how
 * samples become a waveform and spectrum bands, and which player is the active one. Several tests
 * run a table of rows through one function and trace the row's name, so a failure tells which case
 * broke. The playlist rows and the spectrum takes build on the state left by earlier ones, so
 * their order matters.
 */
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/active_audio_source.h"
#include "engine/app/audio_playlist.h"
#include "engine/app/audio_visual_feedback.h"
#include "engine/playback/runtime_context.h"
#include "platform/audio_player.h"

namespace velmar::gamedev::engine {
namespace {

// The clip is given a format and a length but no samples; a block of 4 bytes is 2 channels of 2
// bytes. The length is set on its own, not worked out from the clip.
runtime::decoded_audio clip_of(double seconds) {
    runtime::decoded_audio audio;
    auto pcm = std::make_shared<runtime::pcm_clip>();
    pcm->format.channels = 2;
    pcm->format.samples_per_second = 44100;
    pcm->format.block_align = 4;
    audio.clip = pcm;
    audio.duration = seconds;
    return audio;
}

audio_playback_view view_at(playback_state state, float position, float end) {
    audio_playback_view v;
    v.state = state;
    v.position = position;
    v.end = end;
    return v;
}

// Three tracks: frame after frame, the timeline stands at its end, plays the next track and
// comes back to the end.
TEST(AudioPlaylist, TheEndOfTheTimelineStartsTheNextTrackOnce) {
    // started is the track index step should return, or nullopt when no track starts.
    struct frame {
        const char* what;
        audio_playback_view view;
        std::optional<std::uint64_t> started;
        bool latched_after;
    };
    // Stopped at the end by its state, but with clips still sounding, which must hold the next
    // track back.
    audio_playback_view sounding = view_at(playback_state::stopped, 10.0f, 10.0f);
    sounding.clips_playing = true;
    const std::vector<frame> frames = {
        {"playing, far from the end", view_at(playback_state::playing, 3.0f, 10.0f), std::nullopt, false},
        {"stopped at the end", view_at(playback_state::stopped, 9.8f, 10.0f), 1, true},
        {"still stopped at the end", view_at(playback_state::stopped, 10.0f, 10.0f), std::nullopt, true},
        {"the next track plays", view_at(playback_state::playing, 0.5f, 10.0f), std::nullopt, false},
        {"its clips still sound at the end", sounding, std::nullopt, false},
        {"the end once more", view_at(playback_state::stopped, 10.0f, 10.0f), 2, true},
        {"the latch clears away from the end", view_at(playback_state::stopped, 2.0f, 10.0f), std::nullopt, false},
        {"the last track has no next", view_at(playback_state::stopped, 10.0f, 10.0f), std::nullopt, false},
        {"no end time", view_at(playback_state::stopped, 0.0f, 0.0f), std::nullopt, false},
    };
    // One playlist goes through all rows. The second row starts track 1 and sets the latch; the
    // third is still at the end, but the latch keeps it from starting track 2. Playing clears the
    // latch, so the sixth row can start track 2, the last of three.
    audio_playlist playlist;
    for (const frame& f : frames) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(playlist.step(f.view, 3), f.started);
        EXPECT_EQ(playlist.latched, f.latched_after);
    }
    EXPECT_EQ(playlist.index, 2u);
}

TEST(AudioPlaylist, TheAudioEditorStatusFollowsThePlaylist) {
    struct row {
        const char* what;
        audio_playback_view view;
        std::uint64_t shown;
        double duration;
        const char* text;
        float progress;
        float shown_duration;
    };
    audio_playback_view named = view_at(playback_state::stopped, 0.0f, 12.0f);
    named.main_audio = "theme.wav";
    // The current track is 1 in all rows. It is judged by its own duration: 29.8 of 30 is
    // Completed though the timeline runs to 40, and the progress is then the full 30. With no
    // duration the view's end is used, so 11.9 of 12 gives 12.
    const std::vector<row> rows = {
        {"a track already played", view_at(playback_state::stopped, 0.0f, 12.0f), 0, 30.0, "Completed", 30.0f, 30.0f},
        {"a later track, idle", view_at(playback_state::stopped, 0.0f, 12.0f), 2, 30.0, "Ready", 0.0f, 30.0f},
        {"a later track, while playing", view_at(playback_state::playing, 4.0f, 12.0f), 2, 30.0, "Queued", 0.0f, 30.0f},
        {"the current track playing", view_at(playback_state::playing, 4.0f, 12.0f), 1, 30.0, "Playing", 4.0f, 30.0f},
        {"the current track paused", view_at(playback_state::paused, 4.0f, 12.0f), 1, 30.0, "Paused", 4.0f, 30.0f},
        {"the current track ended", view_at(playback_state::stopped, 29.8f, 40.0f), 1, 30.0, "Completed", 30.0f, 30.0f},
        {"no duration: the end time stands in", view_at(playback_state::stopped, 11.9f, 12.0f), 1, 0.0, "Completed",
         12.0f, 12.0f},
        {"stopped at 0 with a main audio", named, 1, 30.0, "Queued", 0.0f, 30.0f},
        {"stopped at 0, nothing loaded", view_at(playback_state::stopped, 0.0f, 12.0f), 1, 30.0, "Ready", 0.0f, 30.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const audio_track_status s = playlist_track_status(r.view, 1, r.shown, r.duration);
        EXPECT_EQ(s.text, r.text);
        EXPECT_FLOAT_EQ(s.progress, r.progress);
        EXPECT_FLOAT_EQ(s.duration, r.shown_duration);
    }
}

TEST(AudioPlaylist, TheComposerStatusFollowsThePreview) {
    struct row {
        const char* what;
        audio_preview_view preview;
        std::uint64_t shown;
        double duration;
        const char* text;
        float progress;
        std::int32_t kind;
    };
    const runtime::decoded_audio audio = clip_of(8.0);
    const std::unique_ptr<runtime::audio_player> player = runtime::audio_player::create(&audio);
    // State 1 is playing, 2 paused and 0 stopped. The player is lent as a raw pointer; the test
    // keeps owning it.
    const auto preview = [&](std::int32_t state, bool completed, const char* status) {
        audio_preview_view p;
        p.loaded = true;
        p.track = 1;
        p.state = state;
        p.player = player.get();
        p.completed = completed;
        p.position = 2.0f;
        p.duration = 8.0f;
        p.status = status;
        return p;
    };
    audio_preview_view without_player = preview(0, false, "");
    without_player.player = nullptr;
    // The last column goes with the outcome: 1 ready, 2 previewing, 3 paused, 4 completed, 5 a
    // message. A message wins over completed, which is set in that row too. A completed preview
    // reports the track's duration, 5, or its own 8 when that is 0.
    const std::vector<row> rows = {
        {"another track", preview(1, false, ""), 0, 5.0, "Ready", 0.0f, 1},
        {"nothing loaded", audio_preview_view{}, 1, 5.0, "Ready", 0.0f, 1},
        {"previewing", preview(1, false, ""), 1, 5.0, "Previewing", 2.0f, 2},
        {"paused", preview(2, false, ""), 1, 5.0, "Paused", 2.0f, 3},
        {"a message", preview(0, true, "Preview unavailable"), 1, 5.0, "Preview unavailable", 0.0f, 5},
        {"completed: the track's duration", preview(0, true, ""), 1, 5.0, "Completed", 5.0f, 4},
        {"completed: the preview's duration", preview(0, true, ""), 1, 0.0, "Completed", 8.0f, 4},
        {"stopped with a player", preview(0, false, ""), 1, 5.0, "Ready to preview", 2.0f, 1},
        {"stopped without one", without_player, 1, 5.0, "Ready", 2.0f, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const audio_preview_status s = preview_track_status(r.preview, r.shown, r.duration);
        EXPECT_EQ(s.text, r.text);
        EXPECT_FLOAT_EQ(s.progress, r.progress);
        EXPECT_EQ(s.display_kind, r.kind);
    }
    audio_preview_view p = preview(1, false, "");
    // 0.04 left counts as the end and 0.1 left does not, so the tolerance lies between them.
    p.position = 7.96f;
    EXPECT_TRUE(preview_reached_end(p));
    p.position = 7.9f;
    EXPECT_FALSE(preview_reached_end(p));
    p.position = 8.0f;
    p.state = 2;
    EXPECT_FALSE(preview_reached_end(p)) << "only a playing preview ends";
}

TEST(AudioVisualFeedback, TheSpectrumWindowIsAPowerOfTwoUpTo1024) {
    // The largest power of two not above the sample count, capped at 1024: 1000 gives 512, 2048
    // gives 1024, and 0 stays 0.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> rows = {
        {0, 0}, {1, 1}, {63, 32}, {64, 64}, {1000, 512}, {1024, 1024}, {2048, 1024}};
    for (const auto& [n, m] : rows) EXPECT_EQ(spectrum_window_size(n), m) << n;
}

TEST(AudioVisualFeedback, TheTransformMatchesTheDefinition) {
    constexpr std::uint32_t m = 64;
    std::vector<double> re(m), im(m);
    for (std::uint32_t k = 0; k < m; ++k) {
        re[k] = std::sin(0.37 * k) + 0.25 * std::cos(1.9 * k);
        im[k] = 0.1 * k;
    }
    // The plain sum, worked out first because fft_in_place overwrites re and im. It fixes the
    // exponent's sign as negative and the result as unscaled, not divided by m.
    std::vector<std::complex<double>> expected(m);
    for (std::uint32_t f = 0; f < m; ++f) {
        for (std::uint32_t k = 0; k < m; ++k) {
            expected[f] += std::complex<double>(re[k], im[k]) * std::polar(1.0, -2.0 * M_PI * f * k / m);
        }
    }
    fft_in_place(re.data(), im.data(), m);
    for (std::uint32_t f = 0; f < m; ++f) {
        EXPECT_NEAR(re[f], expected[f].real(), 1e-9) << f;
        EXPECT_NEAR(im[f], expected[f].imag(), 1e-9) << f;
    }
}

std::vector<float> constant(std::uint32_t n, float value) { return std::vector<float>(n, value); }

// The pitch is per 1024 samples whatever n is, so 100 cycles falls on bin 100 of a 1024 window,
// while 2048 samples hold 200 cycles.
std::vector<float> tone(std::uint32_t n, double cycles_per_1024, float amplitude) {
    std::vector<float> s(n);
    for (std::uint32_t i = 0; i < n; ++i) s[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * cycles_per_1024 * i / 1024.0));
    return s;
}

TEST(AudioVisualFeedback, TheWaveformGainFollowsTheLoudness) {
    struct row {
        const char* what;
        std::vector<float> samples;
        float gain_before;
        float gain_after;
    };
    // A take keeps 60 % of the old gain and adds 40 % of a target, 1 over the level, limited to 8.
    // At level 0.01 the target would be 100, so 8 is used and 1 becomes 0.6 + 3.2 = 3.8; at full
    // scale 3 becomes 1.8 + 0.4 = 2.2.
    const std::vector<row> rows = {
        {"silence keeps the gain", constant(512, 0.0f), 3.0f, 3.0f},
        {"all but silent keeps it too", constant(512, 0.00005f), 3.0f, 3.0f},
        {"full scale drives it to 1", constant(512, 1.0f), 3.0f, 0.6f * 3.0f + 0.4f},
        {"full scale at 1 stays 1", constant(512, -1.0f), 1.0f, 1.0f},
        {"a quiet signal at most 8", constant(512, 0.01f), 1.0f, 0.6f + 0.4f * 8.0f},
        {"a loud one at least 0.4", constant(512, 1.0f), 0.0f, 0.4f},
        {"no samples", {}, 2.0f, 2.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        audio_visual_feedback f;
        f.waveform_gain = r.gain_before;
        f.take(r.samples.data(), static_cast<std::uint32_t>(r.samples.size()));
        EXPECT_FLOAT_EQ(f.waveform_gain, r.gain_after);
        for (float v : f.waveform) EXPECT_LE(std::fabs(v), 1.0f);
    }
}

TEST(AudioVisualFeedback, TheWaveformAveragesOrRepeatsSamples) {
    audio_visual_feedback f;
    std::vector<float> ramp(512);
    for (std::uint32_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.001f * i;
    f.waveform_gain = 1.0f;
    f.take(ramp.data(), 512);
    const float gain = f.waveform_gain;
    // 512 samples over 256 values give two each: value 10 averages samples 20 and 21, which is
    // 0.001 * 20.5. It is scaled by the gain after this take, not by the 1 set before it.
    EXPECT_FLOAT_EQ(f.waveform[10], std::min(gain * 0.001f * 20.5f, 1.0f)) << "two samples averaged";

    // 100 samples over 256 values: an empty range shows the sample where it starts.
    audio_visual_feedback few;
    std::vector<float> short_ramp(100);
    for (std::uint32_t i = 0; i < short_ramp.size(); ++i) short_ramp[i] = 0.001f * i;
    few.take(short_ramp.data(), 100);
    const float g = few.waveform_gain;
    EXPECT_FLOAT_EQ(few.waveform[1], 0.0f);
    // Value i starts at sample i * 100 / 256, rounded down: 3 gives 300 / 256 = 1, and 255 gives
    // 25500 / 256 = 99.
    EXPECT_FLOAT_EQ(few.waveform[3], g * 0.001f);
    EXPECT_FLOAT_EQ(few.waveform[255], g * 0.099f);
}

TEST(AudioVisualFeedback, SpectrumBandsFindTheToneAndSmooth) {
    audio_visual_feedback f;
    // 100 cycles per 1024 samples: magnitude bin 100, inside band 7 (bins 97 to 126).
    const std::vector<float> s = tone(2048, 100.0, 0.5f);
    f.take(s.data(), 2048);
    std::uint32_t loudest = 0;
    for (std::uint32_t b = 0; b < audio_visual_feedback::band_count; ++b) {
        if (f.bands[b] > f.bands[loudest]) loudest = b;
    }
    EXPECT_EQ(loudest, 7u);
    // Peak about 0.25 (a Hann window halves the tone): the gain moves towards 1.6 / 0.25.
    EXPECT_GT(f.spectrum_gain, 3.0f);
    EXPECT_LT(f.spectrum_gain, 5.0f);
    // A band becomes 0.12 of its old value plus 0.88 of the shaped new one. The old value is 0
    // here and the new one at most 1, hence the limit; 1e-6 leaves room for float rounding.
    for (float b : f.bands) {
        EXPECT_GE(b, 0.0f);
        EXPECT_LE(b, 0.88f + 1e-6f) << "a first frame holds 88 % of the shaped value";
    }

    // Fewer than 64 samples in the window: the bands and the gain stay.
    const auto bands = f.bands;
    const float gain = f.spectrum_gain;
    const std::vector<float> few = tone(63, 100.0, 0.5f);
    // By the table of window sizes, 63 samples give a window of only 32.
    f.take(few.data(), 63);
    EXPECT_EQ(f.bands, bands);
    EXPECT_EQ(f.spectrum_gain, gain);

    // Silence: each band keeps 12 % of what it had.
    const std::vector<float> quiet = constant(1024, 0.0f);
    // 1024 samples fill a window, so unlike the short take this one does update the bands, with 0
    // as the new value.
    f.take(quiet.data(), 1024);
    for (std::uint32_t b = 0; b < audio_visual_feedback::band_count; ++b) EXPECT_FLOAT_EQ(f.bands[b], 0.12f * bands[b]);
    EXPECT_EQ(f.spectrum_gain, gain) << "no peak, no gain change";
}

TEST(ActiveAudioSource, TheMainPlayerElseTheCurrentOrFirstClip) {
    playback::runtime_context ctx;
    EXPECT_EQ(find_active_audio_source(ctx).player, nullptr);
    EXPECT_EQ(find_active_audio_source(ctx).duration, 0.0f);

    const runtime::decoded_audio audio = clip_of(20.0);
    // Both clips share one 20 second audio while their own durations are 3 and 4, so the two
    // lengths can be told apart below.
    const auto clip_player = [&](const char* id, double start, double duration) {
        playback::timeline_clip_player c;
        c.clip_id = id;
        c.file = std::string(id) + ".wav";
        c.clip_start = start;
        c.duration = duration;
        c.player = runtime::audio_player::create(&audio);
        return c;
    };
    // late goes in first although it starts second, so the order of insertion cannot be what picks
    // early.
    ctx.clip_players["late"] = clip_player("late", 5.0, 3.0);
    ctx.clip_players["early"] = clip_player("early", 2.0, 4.0);
    // It starts at 0, before early at 2, so start time alone would choose it.
    playback::timeline_clip_player silent;
    silent.clip_start = 0.0;
    ctx.clip_players["silent"] = std::move(silent);  // no player: never chosen

    EXPECT_EQ(find_active_audio_source(ctx).player, ctx.clip_players["early"].player.get()) << "the first to start";
    ctx.now_playing_clip = "late";
    EXPECT_EQ(find_active_audio_source(ctx).player, ctx.clip_players["late"].player.get()) << "the current clip";
    // The id still says late, but that clip's file is late.wav, so the choice falls back on the
    // earliest start.
    ctx.now_playing_file = "other.wav";
    EXPECT_EQ(find_active_audio_source(ctx).player, ctx.clip_players["early"].player.get())
        << "the current clip names another file";
    ctx.now_playing_file = "late.wav";
    // 20 is the length of the decoded audio, not the 3 stored with the clip.
    EXPECT_FLOAT_EQ(find_active_audio_source(ctx).duration, 20.0f);

    const runtime::decoded_audio main = clip_of(90.0);
    // now_playing_clip and now_playing_file still name late, yet the main player goes before the
    // clips.
    ctx.main_player = runtime::audio_player::create(&main);
    const active_audio_source source = find_active_audio_source(ctx);
    EXPECT_EQ(source.player, ctx.main_player.get());
    EXPECT_FLOAT_EQ(source.duration, 90.0f);
    EXPECT_FLOAT_EQ(source.position, 0.0f);
}

}  // namespace
}  // namespace velmar::gamedev::engine

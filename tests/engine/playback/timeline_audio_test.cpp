/*
 * Drives the host's timeline audio update with hand-made evaluated clips and checks what it asks
 * of a fake audio backend. The fake logs decodes, creations, seeks, starts, pauses and stops as
 * text, naming players p1, p2 and so on in order of creation, and taking the log empties it. An
 * update compares the evaluated clips with the players kept in the context, so a test's updates
 * build on one another, and an empty update clears the players between table rows. Tests move the
 * fake players' clocks by hand, as no sound runs, and read the published state (what is playing,
 * statistics, load failures) from the context.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/copy_keeping_times.h"
#include "engine/playback/fake_audio_backend.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_host.h"
#include "engine/project/project.h"
#include "engine/timeline/evaluated_scene_state.h"

namespace velmar::gamedev::engine::playback {
namespace {

using calls = std::vector<std::string>;

constexpr const char* music = "/clips/music.wav";

// A clip placed at start..end in scene time, evaluated at scene time t: its source position is
// offset plus the time since its start at the given speed.
evaluated_audio_clip clip_at(std::string id, double start, double end, double t, double offset = 0.0,
                             double speed = 1.0) {
    // For example, start 5, t 5.02 and offset 8 give a source position of 8 + 0.02 = 8.02. The
    // position is neither wrapped nor cut at the clip's end, so tests of looping set it
    // themselves.
    evaluated_audio_clip c;
    c.id = std::move(id);
    c.path = music;
    c.clip_start = start;
    c.clip_end = end;
    c.scene_time = t;
    c.playback_speed = speed;
    c.position = offset + (t - start) * speed;
    c.duration = 30.0;
    return c;
}

// The host works through pointers into the project and context here, and is declared last so that
// it is destroyed before them.
class TimelineAudio : public ::testing::Test {
protected:
    void SetUp() override {
        proj.scenes.emplace_back();
        proj.scenes[0].audio_clips.emplace_back();  // the update only runs for projects with clips
        ctx.audio_output = &fake;
        ctx.project_path = "/clips/demo.qdy.txt";
        ctx.playback_state = playback_state::playing;
        runtime_host_dependencies deps;
        deps.context = &ctx;
        deps.project = &proj;
        deps.templates = &ctx.templates;
        deps.primitive_builder = &ctx.primitive_builder;
        deps.fake_phong_intensity = &ctx.fake_phong_intensity;
        deps.instance_labels = &ctx.instance_labels;
        deps.light_names = &ctx.light_names;
        host = std::make_unique<RuntimeHost>(deps, runtime_host_callbacks{});
        // The fake decodes a path if it is listed here, with this duration in seconds; a path not
        // listed fails to decode.
        fake.files[music] = 30.0;
    }

    // The clock is the transport position and is passed apart from the clips' own scene times, so
    // a test can let the two differ.
    void update(std::vector<evaluated_audio_clip> clips, double clock, bool force_seek = false) {
        evaluated_scene_state state;
        state.audio_clips = std::move(clips);
        ctx.position = static_cast<float>(clock);
        host->update_timeline_audio(state, force_seek);
    }
    // Looks up with find, as indexing the map would insert an empty entry and spoil later checks
    // on which clips have players.
    runtime::audio_player* player(const std::string& key) {
        auto it = ctx.clip_players.find(key);
        return it == ctx.clip_players.end() ? nullptr : it->second.player.get();
    }
    // Needs a key that has a player; for any other key the fake would be asked about a null
    // pointer.
    testing::fake_audio_backend::player_state& voice(const std::string& key) { return fake.state(player(key)); }

    project proj;
    runtime_context ctx;
    testing::fake_audio_backend fake;
    std::unique_ptr<RuntimeHost> host;
};

TEST_F(TimelineAudio, NewClipDecodesOncePlaysFromItsPositionAndPublishesWhatIsPlaying) {
    // The clip started at 0, so at 4.5 its source stands at 4.5, and the player has to be moved
    // there before it starts.
    update({clip_at("a", 0, 10, 4.5)}, 4.5);
    EXPECT_EQ(fake.take_calls(), (calls{"decode /clips/music.wav", "create p1", "seek p1 4.5", "play p1"}));
    ASSERT_NE(player("a"), nullptr);
    EXPECT_FLOAT_EQ(voice("a").volume, 1.0f);
    EXPECT_TRUE(ctx.audio_running);
    EXPECT_FALSE(ctx.players_paused);
    EXPECT_EQ(ctx.now_playing_clip, "a");
    EXPECT_EQ(ctx.now_playing_file, music);
    EXPECT_EQ(ctx.now_playing_path, music);
    EXPECT_DOUBLE_EQ(ctx.now_playing_offset, 4.5);
    EXPECT_EQ(ctx.audio_stats.active_clips, 1);
    EXPECT_EQ(ctx.audio_stats.primary_key, "a");

    // The next frame moves on with the clock: nothing to decode, seek or start.
    fake.set_position(player("a"), 4.52);
    update({clip_at("a", 0, 10, 4.52)}, 4.52);
    EXPECT_EQ(fake.take_calls(), calls{});
}

// The id alone is used unchanged; a key made from the source or the path gets the clip's place in
// the list added, which keeps two unnamed clips of one source apart.
TEST_F(TimelineAudio, ClipKeysFallBackFromIdToSourceToPathToIndex) {
    struct row {
        std::string id, source_id, path, key;
    };
    for (const row& r : {row{"clip", "src", music, "clip"}, row{"", "src", music, "src_1"},
                         row{"", "", music, std::string(music) + "_1"}}) {
        evaluated_audio_clip c = clip_at(r.id, 0, 10, 1);
        c.source_id = r.source_id;
        c.path = r.path;
        evaluated_audio_clip other = clip_at("other", 0, 10, 1);
        // The other clip goes first so that the clip under test has index 1, the "_1" in the
        // expected keys.
        update({other, c}, 1);
        EXPECT_NE(player(r.key), nullptr) << r.key;
        // Drops the players, or the next row's clip, at the same place in the same file, could
        // take over the one left here.
        update({}, 1);
    }
    // A clip without any name or file has nothing to play.
    evaluated_audio_clip bare = clip_at("", 0, 10, 1);
    bare.path.clear();
    update({bare}, 1);
    EXPECT_TRUE(ctx.clip_players.empty());
}

// The fade runs over 0.25 s at either edge: 0.2 s before the end gives 0.2 / 0.25 = 0.8, and 0.1 s
// after the start gives 0.4. A second clip in the list turns it on even before that clip has
// begun, as b at 9.8 shows. The clamp comes after the fade: gain 3 at a factor of 0.25 is 0.75,
// where clamping first would give 0.25. In the middle of a 0.1 s clip both edges count half, so
// 0.5 * 0.5 = 0.25.
TEST_F(TimelineAudio, VolumeIsTheClampedGainFadedOnlyWhenSeveralClipsSound) {
    struct row {
        const char* name;
        std::vector<evaluated_audio_clip> clips;
        float gain;
        std::size_t measured;  // which clip's volume is checked
        float volume;
    };
    const std::vector<row> rows = {
        {"single clip, no fade at its start", {clip_at("a", 0, 10, 0.05)}, 1.0f, 0, 1.0f},
        {"single clip, gain above one", {clip_at("a", 0, 10, 4.5)}, 3.0f, 0, 1.0f},
        {"single clip, half gain", {clip_at("a", 0, 10, 4.5)}, 0.5f, 0, 0.5f},
        {"ending clip at 9.8 of 10", {clip_at("a", 0, 10, 9.8), clip_at("b", 10, 20, 9.8)}, 1.0f, 0, 0.8f},
        {"starting clip at 10.1", {clip_at("a", 0, 10, 10.1), clip_at("b", 10, 20, 10.1)}, 1.0f, 1, 0.4f},
        {"gain 3 at a fade factor of 0.25", {clip_at("a", 0, 10, 9.9375), clip_at("b", 0, 20, 9.9375)}, 3.0f, 0,
         0.75f},
        {"0.1 s clip fades over its own length", {clip_at("a", 5, 5.1, 5.05), clip_at("b", 0, 20, 5.05)}, 1.0f, 0,
         0.25f},
        {"negative gain is silence", {clip_at("a", 0, 10, 4.5)}, -2.0f, 0, 0.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<evaluated_audio_clip> clips = r.clips;
        // The row's gain goes to the measured clip alone; the others keep their default.
        clips[r.measured].gain = r.gain;
        update({}, 0);
        // The clips of a row share one scene time, so the first one's serves as the clock.
        update(clips, clips[0].scene_time);
        ASSERT_NE(player(clips[r.measured].id), nullptr);
        EXPECT_NEAR(voice(clips[r.measured].id).volume, r.volume, 1e-5f);
    }
}

// Pan is limited to the range up to 1, so 7 arrives as 1. The second update changes the voice of a
// player that already exists, with the clip's position unchanged.
TEST_F(TimelineAudio, PanIsAppliedToTheVoice) {
    evaluated_audio_clip c = clip_at("a", 0, 10, 1);
    c.pan = -0.5f;
    update({c}, 1);
    EXPECT_FLOAT_EQ(voice("a").pan, -0.5f);
    c.pan = 7.0f;
    update({c}, 1);
    EXPECT_FLOAT_EQ(voice("a").pan, 1.0f);
}

TEST_F(TimelineAudio, PlayersSeekOnJumpsAndWhilePausedButNotOnDrift) {
    update({clip_at("a", 0, 20, 5)}, 5);
    // Forgets the calls of the first start, so that the steps see just their own.
    fake.take_calls();
    // The steps run in order on one player, and each is judged against the clock the previous one
    // left behind. Reordering them changes which moves count as jumps.
    struct step {
        const char* name;
        playback_state state;
        double clock;       // transport position, also the scene time
        double player_at;   // where the player's clock stands
        bool force;
        calls expected;
    };
    // While playing, a player 0.1 s off is left alone, because a seek would be heard. That holds
    // even when the clock leaps from 3.05 to 8.0, as the player stands at 7.9. Once paused nothing
    // is heard, so 5 ms is already corrected while 0.5 ms is not. Force seeks even at no distance.
    // The pause is sent once, on the first paused step.
    const std::vector<step> steps = {
        {"drift of 0.1 s without a jump", playback_state::playing, 5.05, 5.15, false, {}},
        {"scrub back 2 s", playback_state::playing, 3.05, 5.2, false, {"seek p1 3.05"}},
        {"clock and source move on together", playback_state::playing, 8.0, 7.9, false, {}},
        {"paused, player 5 ms away", playback_state::paused, 8.0, 8.005, false, {"seek p1 8", "pause p1"}},
        {"paused, within 1 ms", playback_state::paused, 8.0, 8.0005, false, {}},
        {"forced", playback_state::paused, 8.0, 8.0, true, {"seek p1 8"}},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.name);
        ctx.playback_state = s.state;
        fake.set_position(player("a"), s.player_at);
        update({clip_at("a", 0, 20, s.clock)}, s.clock, s.force);
        EXPECT_EQ(fake.take_calls(), s.expected);
    }
    EXPECT_TRUE(ctx.players_paused);
    EXPECT_FALSE(ctx.audio_running);
}

TEST_F(TimelineAudio, FinishedLoopingClipRestartsFromItsWrappedPosition) {
    // The file is as long as the clip's duration, so a player at 2.0 has reached its end.
    fake.files[music] = 2.0;
    evaluated_audio_clip c = clip_at("loop", 0, 10, 1.5);
    c.loop = true;
    c.duration = 2.0;
    update({c}, 1.5);
    fake.take_calls();

    // The output ran out just before the evaluation wraps.
    fake.set_position(player("loop"), 2.0);
    // Position and scene time are moved on by hand to 1.98, just short of the wrap, while the
    // player has already run out. A seek alone would leave it silent, so a start must follow.
    c.scene_time = 1.98;
    c.position = 1.98;
    update({c}, 1.98);
    EXPECT_EQ(fake.take_calls(), (calls{"seek p1 1.98", "play p1"}));

    // The output ran out on the frame the evaluation wraps: the wrap reads as a jump and seeks
    // the finished player, which must still start again.
    fake.set_position(player("loop"), 2.0);
    c.scene_time = 2.1;
    // Scene time 2.1 less one pass of 2.0 s leaves 0.1.
    c.position = 0.1;
    update({c}, 2.1);
    EXPECT_EQ(fake.take_calls(), (calls{"seek p1 0.1", "play p1"}));
}

// The two rows fail at different steps: the first at the decode, the second at the creation of a
// player after a decode that worked. Either way later frames must not try again, or a broken file
// would be decoded and logged on every frame.
TEST_F(TimelineAudio, UnloadableFilesAreReportedOnceAndNotRetried) {
    struct row {
        const char* name;
        bool decodes;
        std::string message;
    };
    for (const row& r : {row{"undecodable", false, "[ERROR] [audio] failed to load timeline clip 'a' from '/clips/"
                                                   "music.wav': cannot decode\n"},
                         row{"no player", true, "[ERROR] [audio] failed to create timeline player for 'a'\n"}}) {
        SCOPED_TRACE(r.name);
        update({}, 0);
        // Emptying the file list makes the decode fail; when the row decodes, refusing players
        // fails the step after it.
        if (!r.decodes) fake.files.clear();
        fake.refuse_players = r.decodes;
        fake.take_calls();
        ::testing::internal::CaptureStdout();
        for (double t : {1.0, 1.02, 1.04}) update({clip_at("a", 0, 10, t)}, t);
        const std::string log = ::testing::internal::GetCapturedStdout();
        // The first and last match coincide when the message appears once, but also when it is
        // missing, which the next check rules out.
        EXPECT_EQ(log.find(r.message), log.rfind(r.message)) << log;
        EXPECT_NE(log.find(r.message), std::string::npos) << log;
        // One call for the decode, and one more for the refused player where the decode worked.
        EXPECT_EQ(fake.take_calls().size(), 1u + (r.decodes ? 1u : 0u)) << "tried once";
        EXPECT_EQ(ctx.audio_stats.active_clips, 1) << "the silent clip still counts";
        // Another file is tried again.
        fake.files["/clips/other.wav"] = 5.0;
        fake.refuse_players = false;
        evaluated_audio_clip moved = clip_at("a", 0, 10, 1.06);
        moved.path = "/clips/other.wav";
        update({moved}, 1.06);
        EXPECT_NE(player("a"), nullptr);
        // Puts back the entry that the undecodable row cleared, as the next row needs the decode
        // to work.
        fake.files[music] = 30.0;
    }
}

// A sound that cannot be loaded plays as silence: it is listed for the editor to show, with its file and the
// reason, once while the file stays as it was (a rebuild tries it again and lists nothing new), and anew once the
// file has changed on disk, or after it loaded in between.
TEST_F(TimelineAudio, ASoundThatCannotBeLoadedIsListedOnceWhileItsFileStaysAsItWas) {
    // A real file is needed because the listing depends on whether it changed on disk. The
    // fixture's address in the name keeps it apart from files of other tests.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("tindrel_unloadable_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) +
                                        ".wav");
    const std::string path = file.string();
    // The bytes matter for the file's size and time alone: the fake decodes by its list of paths,
    // whatever the file holds.
    const auto write = [&](const char* bytes) { std::ofstream(file, std::ios::binary) << bytes; };
    // The transport is set to playing again after the rebuild, and the forced update then meets
    // the clip without a player and has to load it anew.
    const auto rebuild_and_play = [&](const evaluated_audio_clip& c) {
        ASSERT_TRUE(host->rebuild("/clips/demo.qdy.txt", nullptr, false, true));
        ctx.playback_state = playback_state::playing;
        update({c}, 1.0, true);
    };
    evaluated_audio_clip c = clip_at("a", 0, 10, 1.0);
    c.path = path;
    write("a text, not a sound");
    update({c}, 1.0);
    EXPECT_EQ(ctx.audio_load_failures, calls{path + ": cannot decode"});
    // Failures add up in this list until someone empties it, so it is cleared before each stage to
    // show just what is new.
    ctx.audio_load_failures.clear();
    rebuild_and_play(c);
    EXPECT_EQ(player("a"), nullptr);
    EXPECT_TRUE(ctx.audio_load_failures.empty()) << "told already: the file is as it was";
    // The text differs in length, so the change shows even if both writes get the same time stamp.
    write("another text, longer than the first");
    rebuild_and_play(c);
    EXPECT_EQ(ctx.audio_load_failures, calls{path + ": cannot decode"}) << "the file changed";
    ctx.audio_load_failures.clear();
    // A file that is not there is listed once too; once it has loaded in between, it is listed again when it
    // goes missing again.
    std::filesystem::remove(file);
    // Two rebuilds with the file missing must leave a single entry.
    rebuild_and_play(c);
    rebuild_and_play(c);
    EXPECT_EQ(ctx.audio_load_failures, calls{path + ": cannot decode"});
    ctx.audio_load_failures.clear();
    write("a sound at last");
    // From here the fake can decode the path. A successful load ends the earlier failure, so the
    // next one counts as new.
    fake.files[path] = 5.0;
    rebuild_and_play(c);
    ASSERT_NE(player("a"), nullptr);
    EXPECT_TRUE(ctx.audio_load_failures.empty());
    std::filesystem::remove(file);
    fake.files.erase(path);
    rebuild_and_play(c);
    EXPECT_EQ(ctx.audio_load_failures, calls{path + ": cannot decode"});
    std::filesystem::remove(file);
}

// The clip claims 30 s and the file decodes to 12.5 s, so finding 12.5 shows that the value comes
// from the decode. The track is matched through the clip's source id, "song".
TEST_F(TimelineAudio, DecodedDurationReachesTheProjectAudioTrack) {
    audio_track track;
    track.id = "song";
    proj.resources.audio_tracks.push_back(track);
    fake.files[music] = 12.5;
    evaluated_audio_clip c = clip_at("a", 0, 10, 1);
    c.source_id = "song";
    update({c}, 1);
    EXPECT_DOUBLE_EQ(proj.resources.audio_tracks[0].decoded.duration, 12.5);
    EXPECT_DOUBLE_EQ(ctx.clip_players["a"].duration, 12.5);
}

// Players let go by a rebuild or an audio edit: the next update plays the sound decoded before while the file
// is the one decoded, and decodes it again once the file changed on disk.
TEST_F(TimelineAudio, PlayersLetGoByARebuildTakeBackTheirSoundWhileTheFileIsUnchanged) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("tindrel_clip_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".wav");
    const auto write = [&](const char* bytes) { std::ofstream(file, std::ios::binary) << bytes; };
    struct letting_go {
        const char* how;
        std::function<void(RuntimeHost&)> go;
    };
    // Both ways must leave the clip without a player but keep its decoded sound for the next
    // update.
    const std::vector<letting_go> ways = {
        {"a rebuild", [](RuntimeHost& h) { ASSERT_TRUE(h.rebuild("/clips/demo.qdy.txt", nullptr, false, true)); }},
        {"an audio edit", [](RuntimeHost& h) { h.fast_sync(timeline_change_kind::audio); }},
    };
    for (const letting_go& way : ways) {
        SCOPED_TRACE(way.how);
        write("RIFF one");
        const std::string path = file.string();
        fake.files[path] = 30.0;
        evaluated_audio_clip c = clip_at("a", 0, 10, 4.5);
        c.path = path;
        update({c}, 4.5);
        ASSERT_NE(player("a"), nullptr);
        // Holding the sound keeps its address from being reused, so equal pointers below mean the
        // very same sound and not a new one at the same place.
        const std::shared_ptr<const runtime::pcm_clip> decoded = ctx.clip_players["a"].audio.clip;

        way.go(*host);
        ASSERT_EQ(player("a"), nullptr);
        fake.take_calls();
        ctx.playback_state = playback_state::playing;
        update({c}, 4.5, true);
        ASSERT_NE(player("a"), nullptr);
        EXPECT_EQ(ctx.clip_players["a"].audio.clip, decoded);
        // A reverse search from position 0 can match at the very start alone, so this checks that
        // no call begins with "decode".
        for (const std::string& call : fake.take_calls()) EXPECT_NE(call.rfind("decode", 0), 0u) << call;

        // The file replaced: written anew with another size, or by one of the same size and time of last write
        // (as cp -p or rsync -t leave it), renamed over it or written in place: decoded again.
        struct replacement {
            const char* how;
            std::function<bool()> make;
        };
        // The order matters: the first replacement writes 16 bytes, and the two after it are 16
        // bytes as well, so that size and write time stay the same and something else must give
        // the change away.
        const std::vector<replacement> replacements = {
            {"another size", [&] { write("RIFF two, longer"); return true; }},
            {"renamed over, same size and time", [&] { return copy_keeping_times::replace(file, "RIFF 333, longer"); }},
            {"in place, same size and time", [&] { return copy_keeping_times::rewrite(file, "RIFF 444, longer"); }},
        };
        for (const replacement& change : replacements) {
            SCOPED_TRACE(change.how);
            const std::shared_ptr<const runtime::pcm_clip> before = ctx.clip_players["a"].audio.clip;
            // The players go first and the file changes after, so the update meets a kept sound
            // that no longer fits its file.
            way.go(*host);
            ASSERT_TRUE(change.make());
            fake.take_calls();
            ctx.playback_state = playback_state::playing;
            update({c}, 4.5, true);
            const calls made = fake.take_calls();
            ASSERT_FALSE(made.empty());
            EXPECT_EQ(made.front(), "decode " + path);
            EXPECT_NE(ctx.clip_players["a"].audio.clip, before);
        }
        // Lets the next way start from a clip without a player.
        ctx.clip_players.clear();
    }

    // A rebuild that drops the main audio (a project replaced) keeps no decoded sound.
    fake.files[file.string()] = 30.0;
    evaluated_audio_clip c = clip_at("a", 0, 10, 4.5);
    c.path = file.string();
    ctx.playback_state = playback_state::playing;
    update({c}, 4.5);
    // The third argument is what differs from the rebuilds above: true drops the main audio, and
    // the kept sounds with it. The file is unchanged here, so the decode below can come from
    // nothing else.
    ASSERT_TRUE(host->rebuild("/clips/demo.qdy.txt", nullptr, true, true));
    fake.take_calls();
    ctx.playback_state = playback_state::playing;
    update({c}, 4.5, true);
    EXPECT_EQ(fake.take_calls().front(), "decode " + file.string());
    std::filesystem::remove(file);
}

// A new clip takes over a player when it uses the same file and its source position is where that
// player stands. This keeps a cut between two halves of one recording from being heard as a
// restart.
TEST_F(TimelineAudio, ContinuingClipKeepsItsPlayerUnderTheNewKey) {
    update({clip_at("first", 0, 5, 4.98)}, 4.98);
    runtime::audio_player* kept = player("first");
    fake.take_calls();
    fake.set_position(kept, 5.0);
    // The second half of a split clip: same file, the source continues at 5.
    update({clip_at("second", 5, 10, 5.0, 5.0)}, 5.0);
    EXPECT_EQ(player("second"), kept);
    EXPECT_EQ(ctx.clip_players.count("first"), 0u);
    EXPECT_EQ(ctx.clip_players["second"].key, "second");
    EXPECT_EQ(fake.take_calls(), calls{}) << "no restart is heard";

    // A clip that does not continue (its source jumps by 3 s) gets a player of its own.
    fake.set_position(kept, 5.02);
    // The source position is 8 + (5.02 - 5) = 8.02 while the old player stands at 5.02, too far
    // off to carry on.
    update({clip_at("third", 5, 10, 5.02, 8.0)}, 5.02);
    EXPECT_NE(player("third"), kept);
    EXPECT_EQ(fake.take_calls(), (calls{"decode /clips/music.wav", "create p2", "seek p2 8.02", "play p2", "stop p1"}))
        << "the old player retires after the new one started";
}

// Clip c ended at 2, before the scene time of 3, so it gets no player and counts in no statistic.
// The other three give 2 overlaps, one less than the number active, and a gain sum of 0.5 + 2 + 1
// = 3.5, taken before the volume clamp.
TEST_F(TimelineAudio, SilentClipsRetireAndStatisticsCoverTheActiveOnes) {
    evaluated_audio_clip a = clip_at("a", 2, 10, 3);
    a.gain = 0.5f;
    a.pan = -1.0f;
    a.eq_low_gain = 3.0f;
    evaluated_audio_clip b = clip_at("b", 1, 10, 3);
    // Setting the scene time afterwards leaves the source position at 3 - 1 = 2, which is the
    // offset published below.
    b.scene_time = 2.5;  // the earliest scene time: the primary
    b.gain = 2.0f;
    b.pan = 0.5f;
    b.eq_mid_gain = -6.0f;
    evaluated_audio_clip c = clip_at("c", 0, 2, 3);  // already over
    evaluated_audio_clip d = clip_at("d", 1, 10, 3);
    d.scene_time = 2.5;  // ties with b, later in the list
    d.gain = 1.0f;
    d.eq_high_gain = 2.0f;
    update({a, b, c, d}, 3);
    EXPECT_EQ(ctx.clip_players.count("c"), 0u);
    const timeline_audio_stats& s = ctx.audio_stats;
    EXPECT_EQ(s.active_clips, 3);
    EXPECT_EQ(s.overlaps, 2);
    EXPECT_FLOAT_EQ(s.gain_sum, 3.5f);
    EXPECT_FLOAT_EQ(s.gain_min, 0.5f);
    EXPECT_FLOAT_EQ(s.gain_max, 2.0f);
    EXPECT_FLOAT_EQ(s.pan_min, -1.0f);
    EXPECT_FLOAT_EQ(s.pan_max, 0.5f);
    EXPECT_FLOAT_EQ(s.eq_low_max, 3.0f);
    EXPECT_FLOAT_EQ(s.eq_mid_min, -6.0f);
    EXPECT_FLOAT_EQ(s.eq_high_max, 2.0f);
    EXPECT_EQ(s.primary_key, "b");
    EXPECT_EQ(ctx.now_playing_clip, "b");
    EXPECT_DOUBLE_EQ(ctx.now_playing_offset, 2.0);

    fake.take_calls();
    // The clips missing from this update lose their players, and the statistics are made anew from
    // b alone.
    update({b}, 3.02);
    EXPECT_EQ(ctx.clip_players.size(), 1u);
    const calls stopped = fake.take_calls();
    EXPECT_EQ(stopped.size(), 2u);  // a and d, in map order
    EXPECT_EQ(ctx.audio_stats.active_clips, 1);
    EXPECT_EQ(ctx.audio_stats.overlaps, 0);
}

// Both ways into silence must also clear what is published, or the editor would go on naming a
// clip that no longer sounds.
TEST_F(TimelineAudio, StoppedTransportOrNoClipsSilencesEverything) {
    for (const bool stop_transport : {true, false}) {
        SCOPED_TRACE(stop_transport ? "stopped" : "no clips evaluated");
        ctx.playback_state = playback_state::playing;
        update({clip_at("a", 0, 10, 1)}, 1);
        fake.take_calls();
        ctx.playback_state = stop_transport ? playback_state::stopped : playback_state::playing;
        update(stop_transport ? std::vector{clip_at("a", 0, 10, 1.02)} : std::vector<evaluated_audio_clip>{}, 1.02);
        // Player numbers run on through the test: p1 in the first pass, p2 in the second and p3
        // after the loop.
        EXPECT_EQ(fake.take_calls(), calls{"stop p" + std::to_string(stop_transport ? 1 : 2)});
        EXPECT_TRUE(ctx.clip_players.empty());
        EXPECT_FALSE(ctx.audio_running);
        EXPECT_FALSE(ctx.players_paused);
        EXPECT_EQ(ctx.now_playing_clip, "");
        EXPECT_EQ(ctx.now_playing_file, "");
        EXPECT_DOUBLE_EQ(ctx.now_playing_offset, 0.0);
        EXPECT_EQ(ctx.audio_stats.active_clips, 0);
        EXPECT_EQ(ctx.audio_stats.primary_key, "");
    }
    // A stopped transport with a forced seek still places (but does not start) the players.
    ctx.playback_state = playback_state::stopped;
    update({clip_at("a", 0, 10, 2)}, 2, true);
    EXPECT_EQ(fake.take_calls(), (calls{"decode /clips/music.wav", "create p3", "seek p3 2"}));
}

// With no clips in the project the update returns before touching anything, so even a stopped
// transport leaves the player and the published clip as they were.
TEST_F(TimelineAudio, ProjectWithoutAudioClipsIsLeftAlone) {
    update({clip_at("a", 0, 10, 1)}, 1);
    proj.scenes[0].audio_clips.clear();
    fake.take_calls();
    ctx.playback_state = playback_state::stopped;
    update({}, 1);
    EXPECT_EQ(fake.take_calls(), calls{});
    EXPECT_EQ(ctx.clip_players.size(), 1u);
    EXPECT_EQ(ctx.now_playing_clip, "a");
}

// Unlike a file that cannot be loaded, a refused start is tried and reported again, since the
// output device may come back.
TEST_F(TimelineAudio, FailedStartsAreReportedOnEveryAttempt) {
    fake.refuse_play = true;
    ::testing::internal::CaptureStdout();
    update({clip_at("a", 0, 10, 1)}, 1);
    ctx.audio_running = false;  // not marked running: the next update tries to start it again
    update({clip_at("a", 0, 10, 1.02)}, 1.02);
    const std::string log = ::testing::internal::GetCapturedStdout();
    const std::string line = "[ERROR] [audio] output device failed to start timeline clip 'a'";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // Differing first and last matches prove that the line was logged at least twice.
    EXPECT_NE(log.find(line), log.rfind(line)) << log;
}

// Here the clips come from the project's own scene through the host's evaluation, not from
// hand-made ones. With both flags false no player is made; with both true the clip is decoded,
// placed at 2 and started. Its id becomes the player's key.
TEST_F(TimelineAudio, EvaluationAtATimeBringsTheClipsInStepWhenAsked) {
    scene_record& scene = proj.scenes[0];
    scene.id = "s";
    scene.end_time = 20.0;
    audio_track& clip = scene.audio_clips[0];
    clip.id = "music";
    clip.path = music;
    clip.clip_end_time = 20.0;
    ctx.position = 2.0f;
    host->evaluate_at(2.0, false, false);
    EXPECT_TRUE(ctx.clip_players.empty());
    host->evaluate_at(2.0, true, true);
    EXPECT_EQ(fake.take_calls(), (calls{"decode /clips/music.wav", "create p1", "seek p1 2", "play p1"}));
    EXPECT_EQ(ctx.now_playing_clip, "music");
}

// Starting both players inside one hold keeps the mixer from running between the two starts, which
// would leave one clip ahead of the other.
TEST_F(TimelineAudio, ClipsStartedTogetherStartUnderOneHold) {
    update({clip_at("a", 0, 10, 1), clip_at("b", 0, 10, 1)}, 1);
    EXPECT_EQ(fake.holds, 1);
    // Files decode with the output free to mix; the starts come last, together.
    EXPECT_EQ(fake.take_calls(), (calls{"decode /clips/music.wav", "create p1", "seek p1 1", "decode /clips/music.wav",
                                        "create p2", "seek p2 1", "play p1", "play p2"}));
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback

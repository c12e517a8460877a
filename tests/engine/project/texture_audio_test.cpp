/*
 * Checks the project text of textures and audio tracks, and who owns decoded sound. The text tests
 * pass lambdas around the readers and writers to shared helpers, which compare exact output, round
 * trips and error messages. Decoded sound is tested in memory instead: copying a track shares its
 * PCM clip through a shared pointer, moving hands the clip over, and a reset drops it.
 */
#include "engine/project/audio_track.h"
#include "engine/project/texture_asset.h"

#include "engine/project/project_test_util.h"

#include <gtest/gtest.h>

namespace engine = velmar::gamedev::engine;
namespace pf = velmar::gamedev::engine::project_format;
namespace runtime = velmar::gamedev::runtime;
using project_test::read_from;
using project_test::write_to;

namespace {

const auto read_tex = [](pf::tokenizer& t) { return pf::read_texture(t); };
const auto write_tex = [](std::ostream& o, const engine::texture_asset& t) { pf::write_texture(o, t); };
const auto read_audio = [](pf::tokenizer& t) { return pf::read_audio_track(t); };
// The last argument is the nesting depth, at two spaces per level: 1 starts the block with two
// spaces, 2 with four.
const auto write_project_audio = [](std::ostream& o, const engine::audio_track& a) { pf::write_audio_track(o, a, 1); };
const auto write_clip = [](std::ostream& o, const engine::audio_track& a) { pf::write_audio_track(o, a, 2); };

engine::audio_track decoded_track() {
    engine::audio_track a;
    a.id = "audio_1";
    auto pcm = std::make_shared<runtime::pcm_clip>();
    pcm->data.assign(8, 1);
    a.decoded.clip = pcm;
    a.decoded.duration = 2.5;
    a.decoded.title = "song";
    a.decoded.samples = {0.5f};
    return a;
}

}  // namespace

TEST(Texture, TextAndFormats) {
    EXPECT_EQ(write_to(write_tex, engine::texture_asset{}),
              "  texture {\n    id \"\"\n    name \"\"\n    format unknown\n  }\n");
    engine::texture_asset t;
    t.id = "tex_1";
    t.name = "Checker";
    t.format = 5;
    // The C++ type of each value picks the type word in the text: std::string gives string, 256
    // gives int and 1.5f gives float.
    t.params = {{"template_id", std::string("texture.procedural.checkerboard")}, {"width", 256}, {"scale", 1.5f}};
    EXPECT_EQ(write_to(write_tex, t),
              "  texture {\n"
              "    id \"tex_1\"\n"
              "    name \"Checker\"\n"
              "    format rgba16f\n"
              "    param \"template_id\" string \"texture.procedural.checkerboard\"\n"
              "    param \"width\" int 256\n"
              "    param \"scale\" float 1.5\n"
              "  }\n");
    project_test::expect_round_trip(read_tex, write_tex, t, "texture");
    for (int f = 0; f <= 5; ++f) {
        t.format = f;
        project_test::expect_round_trip(read_tex, write_tex, t, "texture");
    }
    // 7 lies outside the 0 to 5 that round-trip above. Its saved text reads back as 0, so the
    // number does not survive a save.
    t.format = 7;
    EXPECT_EQ(project_test::read_written(read_tex, write_to(write_tex, t), "texture").format, 0);
    EXPECT_EQ(read_from(read_tex, "{ format RGBA8 }").format, 0);
    // When a key is repeated the last one wins: r16f, which is 3, replaces rgb8.
    EXPECT_EQ(read_from(read_tex, "{ format rgb8 format r16f }").format, 3);
}

TEST(AudioTrack, DefaultTextAndOptionalSource) {
    // A track read from this text equals a default one, and its saved text has no source_audio_id
    // line. The clip in the next test does write that line, right after id.
    const engine::audio_track a = read_from(read_audio, "{ source_audio_id \"\" }");
    EXPECT_EQ(a, engine::audio_track{});
    EXPECT_EQ(write_to(write_project_audio, a),
              "  audio_track {\n"
              "    id \"\"\n"
              "    name \"\"\n"
              "    path \"\"\n"
              "    clip_start_time 0\n"
              "    clip_end_time 0\n"
              "    source_offset 0\n"
              "    playback_speed 1\n"
              "    gain 1\n"
              "    pan 0\n"
              "    eq_low_gain 0\n"
              "    eq_mid_gain 0\n"
              "    eq_high_gain 0\n"
              "    loop false\n"
              "    enabled true\n"
              "  }\n");
}

TEST(AudioTrack, ClipWithControlKeysRoundTrips) {
    engine::audio_track a;
    a.id = "audio_clip_1";
    a.source_audio_id = "audio_1";
    a.name = "Beat";
    a.path = "C:\\music\\beat.wav";
    a.clip_start_time = 1.25;
    a.clip_end_time = 9.75;
    a.source_offset = 0.001;
    a.playback_speed = 0.5;
    a.gain = 0.8f;
    a.pan = -1.0f;
    a.eq_low_gain = 3.0f;
    a.eq_high_gain = -6.5f;
    a.loop = true;
    a.enabled = false;
    engine::audio_control_keyframe k;
    k.time = 2.0;
    k.source_offset = 0.5;
    k.gain = 0.0f;
    k.pan = 0.25f;
    k.active = false;
    // The keys stand at times 2 and 1 on purpose: they are saved in list order, not sorted by
    // time, as the last check confirms.
    a.control_keyframes = {k, engine::audio_control_keyframe{}};
    a.control_keyframes[1].time = 1.0;
    project_test::expect_round_trip(read_audio, write_clip, a, "audio_track");
    const std::string text = write_to(write_clip, a);
    EXPECT_NE(text.find("    audio_track {\n      id \"audio_clip_1\"\n      source_audio_id \"audio_1\"\n"),
              std::string::npos);
    EXPECT_NE(text.find("      control_keyframe {\n        time 2\n        source_offset 0.5\n        gain 0\n"
                        "        pan 0.25\n        eq_low_gain 0\n        eq_mid_gain 0\n        eq_high_gain 0\n"
                        "        active false\n      }\n"),
              std::string::npos);
    EXPECT_LT(text.find("        time 2\n"), text.find("        time 1\n"));
}

TEST(AudioTrack, CopiesShareThePcmClipReadOnlyAndMovesTakeIt) {
    const engine::audio_track original = decoded_track();
    engine::audio_track copy = original;
    EXPECT_EQ(copy.id, "audio_1");
    EXPECT_EQ(copy.decoded.duration, 2.5);
    EXPECT_EQ(copy.decoded.title, "song");
    EXPECT_EQ(copy.decoded.samples, std::vector<float>{0.5f});
    ASSERT_NE(copy.decoded.clip, nullptr) << "a copy (an undo snapshot) keeps the decoded sound";
    EXPECT_EQ(copy.decoded.clip, original.decoded.clip) << "shared, not duplicated";

    engine::audio_track source = decoded_track();
    // The address is noted before the move, so the check below can tell that the very same clip
    // changed hands and was not copied.
    const runtime::pcm_clip* pcm = source.decoded.clip.get();
    engine::audio_track moved = std::move(source);
    EXPECT_EQ(moved.decoded.clip.get(), pcm);
    EXPECT_EQ(source.decoded.clip, nullptr);
    EXPECT_EQ(moved.decoded.duration, 2.5);
    EXPECT_EQ(moved.decoded.title, "song");

    engine::audio_track target = decoded_track();
    // The target already holds a clip of its own, so assignment has to replace it with the shared
    // one.
    target = original;
    EXPECT_EQ(target.decoded.clip, original.decoded.clip);
    target = target;  // self-assignment keeps everything
    EXPECT_EQ(target.id, "audio_1");
    EXPECT_EQ(target.decoded.clip, original.decoded.clip);

    engine::audio_track r = decoded_track();
    r.decoded.reset();
    EXPECT_EQ(r.decoded.clip, nullptr);
    EXPECT_EQ(r.decoded.duration, 0.0);
    EXPECT_TRUE(r.decoded.title.empty());
    // Reset clears the clip, duration and title but leaves samples alone, so the single 0.5 from
    // decoded_track remains.
    EXPECT_EQ(r.decoded.samples.size(), 1u);
    // No expectation follows: the call just has to return when given a null pointer.
    runtime::decoded_audio::reset(nullptr);
}

TEST(TextureAudio, Errors) {
    // An unclosed control_keyframe is reported by its own name, not as an unclosed audio_track,
    // because the inner block meets the end of the text first. Bad values are reported with their
    // line and key, while unexpected tokens and a missing end name only the block.
    project_test::expect_read_errors(read_audio, {
        {"{ param x int 1 }", "Unexpected audio_track token 'param'"},
        {"{ control_keyframe { param x int 1 } }", "Unexpected control_keyframe token 'param'"},
        {"{ control_keyframe { time 1", "Unexpected EOF inside control_keyframe"},
        {"{ gain 1", "Unexpected EOF inside audio_track"},
        {"{ loop yes }", "line 1: loop expects true or false, found 'yes'"},
    });
    // A param without its value fails in two ways: with a closing brace next, the brace is
    // reported as the thing found, and at the end of the text the message says nothing was found.
    project_test::expect_read_errors(read_tex, {
        {"{ id x", "Unexpected EOF inside texture"},
        {"{ path x }", "Unexpected texture token 'path'"},
        {"{ param w int }", "line 1: param expects a whole number, found '}'"},
        {"{ param w int", "line 1: param expects a whole number, found nothing"},
    });
}

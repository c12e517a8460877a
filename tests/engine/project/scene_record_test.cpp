/*
 * Checks how a scene is read from and written to project text. Reading accepts keys and nested
 * blocks in mixed order, while writing uses one fixed order, so the tests compare both the record
 * and the exact lines. Most cases go from text to record, or from record to text and back again.
 * Because the writer begins with the scene keyword and the reader starts at the brace, the round
 * trip consumes that keyword in between.
 */
#include "engine/project/scene_record.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/project/project_format.h"
#include "project_test_util.h"

namespace velmar::gamedev::engine {
namespace {

using project_test::error_of;

// The block must begin with its opening brace; a leading scene keyword is rejected, as the error
// cases show.
scene_record read(const std::string& block) {
    project_format::tokenizer tok(block);
    return project_format::read_scene(tok);
}

std::string written(const scene_record& s) {
    std::ostringstream out;
    project_format::write_scene(out, s);
    return out.str();
}

// The tokenizer is built over a named string, and the keyword check also moves it on to the
// opening brace that read_scene needs.
scene_record round_trip(const scene_record& s) {
    const std::string text = written(s);
    project_format::tokenizer tok(text);
    EXPECT_EQ(tok.next_token(), "scene");
    return project_format::read_scene(tok);
}

int count_lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(SceneWrite, AllDefaultSceneLayout) {
    const std::string text = written(scene_record{});
    // rfind with start position 0 can match just at the beginning, so this requires the text to
    // start with these lines.
    EXPECT_EQ(text.rfind("  scene {\n    id \"\"\n    name \"\"\n    start_time 0\n    end_time 0\n    enabled true\n"
                         "    transition_in_type cut\n    transition_in_duration 0\n    transition_out_type cut\n"
                         "    transition_out_duration 0\n",
                         0),
              0u);
    // scene line, id, name, 7 span/transition lines, 10 settings lines, closing brace.
    EXPECT_EQ(count_lines(text), 1 + 2 + 7 + 10 + 1);
    EXPECT_EQ(text.find("texture_ref"), std::string::npos);
    const scene_record back = round_trip(scene_record{});
    EXPECT_EQ(back.settings, scene_settings{});
    EXPECT_TRUE(back.enabled);
}

TEST(SceneRead, TransitionTextsAndUnknownTypeWrites) {
    EXPECT_EQ(read("{ transition_in_type crossfade }").transition_in_type, 1);
    // Transition names are case-sensitive, and an unknown one such as fade reads as 0, a cut,
    // without an error.
    EXPECT_EQ(read("{ transition_in_type Crossfade }").transition_in_type, 0);
    EXPECT_EQ(read("{ transition_out_type fade }").transition_out_type, 0);
    scene_record s;
    // 2 is no known transition, so it is written as cut, whereas 1 is written as crossfade.
    s.transition_in_type = 2;
    s.transition_out_type = 1;
    const std::string text = written(s);
    EXPECT_NE(text.find("    transition_in_type cut\n"), std::string::npos);
    EXPECT_NE(text.find("    transition_out_type crossfade\n"), std::string::npos);
}

TEST(SceneRead, AudioRefsComeAfterBlockClipsAndAreWrittenAsBlocks) {
    const scene_record s = read(R"({ audio_ref "a" audio_track { id "b" } texture_ref "" texture_ref "t" })");
    ASSERT_EQ(s.audio_clips.size(), 2u);
    // The audio_ref stands first in the text, yet its clip comes after the one from the block.
    // Code that relies on clip positions has to expect this.
    EXPECT_EQ(s.audio_clips[0].id, "b");
    EXPECT_EQ(s.audio_clips[1].id, "a");
    EXPECT_EQ(s.texture_refs, (std::vector<std::string>{"", "t"}));
    const std::string text = written(s);
    EXPECT_EQ(text.find("audio_ref"), std::string::npos);
    // An empty texture_ref is kept as an entry and written again, so the positions of later
    // entries do not change.
    EXPECT_NE(text.find("    texture_ref \"\"\n    texture_ref \"t\"\n"), std::string::npos);
    const scene_record back = round_trip(s);
    ASSERT_EQ(back.audio_clips.size(), 2u);
    EXPECT_EQ(back.audio_clips[1].id, "a");
}

TEST(SceneRead, SettingsKeysAndKeyframesInAnyOrder) {
    const scene_record s = read(R"({
      scene_settings_keyframe { time 1 fog_enabled true }
      fog_enabled false
      camera_track { id "c" } light_track { id "l" } object_track { id "o" }
      framebuffer_layer { id "f" } postprocess_track { id "p" }
      animation_clip { id "a" } material_clip { id "m" }
      start_time 2.5 end_time 10 enabled false
    })");
    // The keyframe's fog_enabled goes into its own values and the outer one into the scene
    // settings. Neither overwrites the other, although the same key is used for both.
    EXPECT_FALSE(s.settings.fog_enabled);
    ASSERT_EQ(s.settings_keyframes.size(), 1u);
    EXPECT_TRUE(s.settings_keyframes[0].values.fog_enabled);
    EXPECT_EQ(s.start_time, 2.5);
    EXPECT_FALSE(s.enabled);
    const scene_record back = round_trip(s);
    EXPECT_EQ(back.camera_tracks.size(), 1u);
    EXPECT_EQ(back.light_tracks.size(), 1u);
    EXPECT_EQ(back.object_tracks.size(), 1u);
    EXPECT_EQ(back.framebuffer_layers.size(), 1u);
    EXPECT_EQ(back.postprocess_tracks.size(), 1u);
    EXPECT_EQ(back.animation_clips[0].id, "a");
    EXPECT_EQ(back.material_clips[0].id, "m");
    // Comparing the two texts covers the fields not checked one by one above.
    EXPECT_EQ(written(back), written(s));
}

TEST(SceneWrite, LineGroupsAndNestedBlocksInTheirOrder) {
    scene_record s;
    s.id = "s";
    s.settings.sky_haze = 0.75f;  // any non-default sky field brings the sky lines
    s.texture_refs = {"t"};
    // Stored in the reverse of the written order, so the writer's order shows.
    s.object_tracks.resize(1);
    s.light_tracks.resize(1);
    s.camera_tracks.resize(1);
    s.settings_keyframes.resize(1);
    s.postprocess_tracks.resize(1);
    s.framebuffer_layers.resize(1);
    s.material_clips.resize(1);
    s.animation_clips.resize(1);
    s.audio_clips.resize(1);
    const std::string text = written(s);
    // Each entry starts with a line break and four spaces, so it matches at scene level and not on
    // the more deeply indented keys inside a nested block. The first six are plain lines, followed
    // by the nested blocks.
    const char* const in_order[] = {
        "\n    transition_out_duration ", "\n    shading_model ",        "\n    fog_end ",
        "\n    sky_enabled ",             "\n    sky_haze 0.75\n",       "\n    texture_ref \"t\"\n",
        "\n    audio_track {\n",         "\n    animation_clip {\n",    "\n    material_clip {\n",
        "\n    framebuffer_layer {\n",   "\n    postprocess_track {\n", "\n    scene_settings_keyframe {\n",
        "\n    camera_track {\n",        "\n    light_track {\n",       "\n    object_track {\n",
    };
    // Each position has to be greater than the one before, so the loop checks the relative order
    // and leaves room for other lines in between.
    std::size_t previous = 0;
    for (const char* line : in_order) {
        const std::size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << text;
        EXPECT_GT(at, previous) << line << " out of order in\n" << text;
        previous = at;
    }
    // The last four characters must be the closing brace at two spaces and its line break, so
    // nothing follows the block.
    EXPECT_EQ(text.substr(text.size() - 4), "  }\n");
    EXPECT_EQ(written(round_trip(s)), text);
}

TEST(SceneRead, Errors) {
    // Covers a block cut off after its brace, an unknown key, two values of the wrong type and a
    // missing opening brace. Value errors carry the line number and the offending text.
    project_test::expect_read_errors(project_format::read_scene,
                                     {
                                         {"{", "Unexpected EOF inside scene"},
                                         {"{ sky_colour 1 }", "Unexpected scene token 'sky_colour'"},
                                         {"{ enabled yes }", "line 1: enabled expects true or false, found 'yes'"},
                                         {"{ start_time soon }", "line 1: start_time expects a number, found 'soon'"},
                                         {"scene", "Expected '{' at line 1, got 'scene'"},
                                     });
    // When the text ends inside a nested block, the message names that inner block and not the
    // scene around it.
    EXPECT_EQ(error_of([] { read("{ camera_track {"); }), "Unexpected EOF inside camera_track");
}

}  // namespace
}  // namespace velmar::gamedev::engine

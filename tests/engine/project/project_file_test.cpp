/*
 * Pins down how project text is read, repaired and written. The reading tests go through parsed()
 * or parse_error(), which hand a text to read_project_text and check success or failure before the
 * test looks at the result or the message. The CrossFill and NormalizeIds tests build a project in
 * memory and call one step directly, so a failure there points at that step and not at the
 * parsing. The writing tests check the text itself and then read it back. Messages are compared
 * whole, so rewording one in the reader means changing its row here.
 */
#include "engine/project/project_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace velmar::gamedev::engine {
namespace {

// EXPECT_TRUE and not ASSERT_TRUE, because gtest's ASSERT macros return void and cannot stand in a
// function with a result. After a failed read the caller therefore goes on with whatever is in
// out, and the reader's message is already in the test log.
project parsed(const std::string& text) {
    project out;
    std::string error;
    EXPECT_TRUE(read_project_text(text, &out, &error)) << error;
    return out;
}

std::string parse_error(const std::string& text) {
    project out;
    // A marker value: a failed read must leave the caller's project as it was, so the name has to
    // come back unchanged whatever the text had set before the error.
    out.name = "untouched";
    std::string error;
    EXPECT_FALSE(read_project_text(text, &out, &error));
    EXPECT_EQ(out.name, "untouched");
    return error;
}

// Every reading error names the line it stopped on (the line where the offending token ends).
TEST(ReadProjectText, StructuralErrorsWordForWordWithTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "Expected 'project' at line 1, got ''"},
        {"  \n\n ", "Expected 'project' at line 3, got ''"},
        {"scene {}", "Expected 'project' at line 1, got 'scene'"},
        {"project\n[", "Expected '{' at line 2, got '['"},
        {"project {\n\n", "Unexpected EOF inside project at line 3"},
        {"project {\n  name \"A\"\n  colour 3\n}", "Unexpected project token 'colour' at line 3"},
        {"project { }\n\nextra", "Unexpected trailing token 'extra' at line 3"},
        {"project {\n version x }", "line 2: version expects a whole number, found 'x'"},
        {"project { settings {\n fog 1 } }", "Unexpected project settings token 'fog' at line 2"},
        {"project { scene { sky_colour 1 } }", "Unexpected scene token 'sky_colour' at line 1"},
        {"project { scene {", "Unexpected EOF inside scene at line 1"},
        {"project {\n scene { start_time soon } }", "line 2: start_time expects a number, found 'soon'"},
        {"project { name \"open\n\n", "Unterminated string literal at line 3"},
        // A string left open swallows the lines up to the next quote; the token after it is named.
        {"project {\n  name \"Demo\n  texture { id \"texture_1\" }\n}", "Unexpected project token 'texture_1\"' at line 3"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(parse_error(text), message) << text;
}

// A value that does not read names its line, its key and what was expected and found, in words: never
// the C++ library's function names ("stod", "stoull").
TEST(ReadProjectText, BadValuesSayTheLineTheKeyAndWhatWasExpected) {
    // Out of range is told apart from unreadable. 1e999 is well formed but lies above the largest
    // double, about 1.8e308, and 4294967296 is 2^32, one more than 32 unsigned bits can hold.
    // 1.5.5 has to be refused as a whole, although a conversion that stops at the first bad
    // character would accept 1.5.
    const std::pair<const char*, const char*> cases[] = {
        {"project {\n  name \"A\"\n  settings {\n    bloom_intensity = = {\n  }\n}",
         "line 4: bloom_intensity expects a number, found '='"},
        {"project {\n settings { bloom_intensity 1e999 } }", "line 2: bloom_intensity expects a number in range, found '1e999'"},
        {"project {\n scene {\n end_time 1.5.5 } }", "line 3: end_time expects a number, found '1.5.5'"},
        {"project {\n version 99999999999 }", "line 2: version expects a whole number in range, found '99999999999'"},
        {"project { scene {\n\n enabled maybe } }", "line 3: enabled expects true or false, found 'maybe'"},
        {"project { scene { start_time", "line 1: start_time expects a number, found nothing"},
        {"project { object_asset { editable_mesh { vertex {\n id x } } } }",
         "line 2: id expects a whole number, found 'x'"},
        {"project { object_asset { editable_mesh { face {\n indices 4294967296 0 0 } } } }",
         "line 2: indices expects a whole number in range, found '4294967296'"},
    };
    for (const auto& [text, message] : cases) {
        const std::string error = parse_error(text);
        EXPECT_EQ(error, message) << text;
        // "stoul" also matches inside "stoull", so one word covers both. The equality above checks
        // the present rows; this loop also fails for a row whose expected text itself contains
        // such a name.
        for (const char* word : {"stod", "stoul", "stoi", "argument"})
            EXPECT_EQ(error.find(word), std::string::npos) << error;
    }
}

TEST(ReadProjectText, NullOutputAndNullErrorPointer) {
    std::string error;
    // The text is valid on purpose, so the missing output is the only possible cause of the
    // failure.
    EXPECT_FALSE(read_project_text("project { }", nullptr, &error));
    EXPECT_EQ(error, "Null project output");
    project out;
    // The error pointer is optional on both paths: a failure without it still returns false, and a
    // success does not need it.
    EXPECT_FALSE(read_project_text("garbage", &out, nullptr));
    EXPECT_TRUE(read_project_text("project { }\n\n", &out, nullptr));
    EXPECT_TRUE(read_project_text("project { } \"\"", &out, nullptr));  // a trailing quoted "" reads as the end
}

TEST(ReadProjectText, VersionsAreBroughtToThree) {
    // 3 is the version in memory after every successful read here, whether the text gives none or
    // a higher one such as 7.
    EXPECT_EQ(parsed("project { }").version, 3);
    EXPECT_EQ(parsed("project { version 7 }").version, 3);
    // No version line: version 1, so layer positions are pixels of the default size.
    const project v1 = parsed(R"(project {
      scene { framebuffer_layer { id "l" source_type procedural_effect position 640 360 } }
    })");
    // 640 / 1280 and not 640: with no settings block the default width is 1280. The quotient is
    // exact in binary, so comparing floats with EXPECT_EQ is sound.
    EXPECT_EQ(v1.scenes[0].framebuffer_layers[0].position[0], 0.5f);
    const project v7 = parsed(R"(project { version 7
      scene { framebuffer_layer { id "l" source_type procedural_effect position 640 360 } }
    })");
    // A version above 3 is set to 3 without running the migrations, so 640 stays as written and no
    // layout parameters are added to the layer. Dividing here would shrink positions that were
    // never meant as version 1 pixels.
    EXPECT_EQ(v7.scenes[0].framebuffer_layers[0].position[0], 640.0f);
    EXPECT_TRUE(v7.scenes[0].framebuffer_layers[0].params.empty());
}

TEST(ReadProjectText, SettingsBlockReplacesAndSizeRepair) {
    // A second settings block starts again from the defaults instead of adding to the first. Width
    // 800 and threshold 7 are lost and fall back to 1280 and 120; only the height 600 of the last
    // block remains.
    const project twice = parsed(R"(project { version 3
      settings { default_render_width 800 bloom_threshold 7 }
      settings { default_render_height 600 }
    })");
    EXPECT_EQ(twice.settings.default_render_width, 1280);
    EXPECT_EQ(twice.settings.default_render_height, 600);
    EXPECT_EQ(twice.settings.bloom_threshold, 120);

    // The repair matches the exact pair 640 by 350. It sets the height to 360 and also replaces
    // the aspect ratio, so the 2 given here becomes 640 / 360 = 1.7777778.
    const project repaired = parsed(R"(project { version 3
      settings { default_render_width 640 default_render_height 350 default_output_aspect_ratio 2 } })");
    EXPECT_EQ(repaired.settings.default_render_height, 360);
    EXPECT_EQ(repaired.settings.default_output_aspect_ratio, 1.7777778f);
    // One pixel off the pair, 351 instead of 350, and the size is left alone.
    const project kept = parsed(R"(project { version 3
      settings { default_render_width 640 default_render_height 351 } })");
    EXPECT_EQ(kept.settings.default_render_height, 351);
}

TEST(ReadProjectText, IdsRepairedAudioRefsAndCrossFill) {
    // One text runs three steps that depend on each other: repeated ids get new ones, audio_ref
    // becomes a clip, and paths and names are passed between clips and resource entries.
    const project p = parsed(R"(project { version 3
      name "Demo"
      audio_track { id "music" }
      audio_track { id "music" }
      scene {
        id "intro"
        audio_ref "music"
        audio_track { id "voice_clip" source_audio_id "music" path "audio/theme.wav" name "Theme Clip" }
        camera_track { id "a" } camera_track { id "a" } camera_track { id " " } camera_track { id "cam_4" }
      }
      scene { id "intro" }
    })");
    // The first holder of an id keeps it and the later one is renamed, so "music" in audio_ref and
    // source_audio_id still means the first entry.
    EXPECT_EQ(p.resources.audio_tracks[1].id, "audio_1");
    EXPECT_EQ(p.scenes[1].id, "scene_1");
    const auto& cams = p.scenes[0].camera_tracks;
    // New numbers start past cam_4 although that track comes last, so the whole list has to be
    // looked at before the first id is given out. Counting up from the start of the list would
    // risk handing out an id that a later track already has. The id of one blank counts as missing
    // and gets cam_6.
    EXPECT_EQ(cams[1].id, "cam_5");
    EXPECT_EQ(cams[2].id, "cam_6");
    EXPECT_EQ(cams[3].id, "cam_4");
    // The entry takes the clip's path and its name without " Clip".
    EXPECT_EQ(p.resources.audio_tracks[0].path, "audio/theme.wav");
    // Entries are filled from clips before clips are filled from entries. Only that order lets the
    // audio_ref clip below end up with a path, since the text gives the path on the other clip
    // alone.
    EXPECT_EQ(p.resources.audio_tracks[0].name, "Theme");
    // The audio_ref clip comes after the block clip and is filled from the entry.
    const auto& clips = p.scenes[0].audio_clips;
    // ASSERT, because the lines below index both clips and would read past the end if one were
    // missing.
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].id, "voice_clip");
    EXPECT_EQ(clips[1].id, "music");
    EXPECT_EQ(clips[1].source_audio_id, "music");
    EXPECT_EQ(clips[1].path, "audio/theme.wav");
    EXPECT_EQ(clips[1].name, "Theme");
}

TEST(CrossFill, ClipKeepsItsTimingMixAndKeys) {
    project p;
    // The entry's gain, loop and playback speed differ from the clip's values, so a copy that
    // takes too much shows up in the checks below.
    audio_track entry;
    entry.id = "song";
    entry.name = "Song";
    entry.path = "song.ogg";
    entry.gain = 0.25f;
    entry.loop = true;
    entry.playback_speed = 2.0;
    p.resources.audio_tracks.push_back(entry);
    audio_track clip;
    clip.source_audio_id = "song";
    clip.clip_start_time = 3.0;
    clip.gain = 0.75f;
    clip.pan = -0.5f;
    clip.enabled = false;
    // Only the number of keyframes is checked later, so default ones will do.
    clip.control_keyframes.resize(2);
    // No entry is called "other", so this clip has nothing to be filled from and its path must
    // stay empty.
    audio_track unmatched;
    unmatched.id = "other";
    p.scenes.resize(1);
    p.scenes[0].audio_clips = {clip, unmatched};

    project_format::fill_project_audio_from_clips(p);
    const audio_track& filled = p.scenes[0].audio_clips[0];
    EXPECT_EQ(filled.id, "song");  // no id of its own: the entry's
    EXPECT_EQ(filled.name, "Song");
    EXPECT_EQ(filled.path, "song.ogg");
    EXPECT_EQ(filled.source_audio_id, "song");
    EXPECT_EQ(filled.clip_start_time, 3.0);
    EXPECT_EQ(filled.gain, 0.75f);
    EXPECT_EQ(filled.pan, -0.5f);
    // The entry loops and plays at 2.0, yet the clip keeps its own false and 1.0 even though it
    // never set them. Only the id, name, path and source id are filled in; how the clip plays
    // belongs to the clip.
    EXPECT_FALSE(filled.loop);
    EXPECT_FALSE(filled.enabled);
    EXPECT_EQ(filled.playback_speed, 1.0);
    EXPECT_EQ(filled.control_keyframes.size(), 2u);
    EXPECT_EQ(p.scenes[0].audio_clips[1].path, "");
}

TEST(CrossFill, EntriesTakeTheFirstClipWithAPath) {
    auto track = [](std::string id, std::string source, std::string name, std::string path) {
        audio_track t;
        t.id = std::move(id);
        t.source_audio_id = std::move(source);
        t.name = std::move(name);
        t.path = std::move(path);
        return t;
    };
    project p;
    p.resources.audio_tracks = {
        track("song", "", "", ""),       // first matching clip has no path: the next one fills it
        track("keep", "", "Mine", ""),   // a name of its own stays
        track("named", "", "", "p.ogg"), // a path of its own stays
        track("byid", "", "", ""),       // the clip named byid plays another entry
        track("bare", "", "", ""),       // "Clip" without the blank is not the suffix
        track("lone", "", "", ""),       // no clip at all
    };
    p.scenes.resize(2);
    // Clips are searched scene by scene and in list order within a scene. A clip without a source
    // id is matched by its own id, as "song" is here. A source id that is given takes precedence,
    // so "byid" does not serve the entry of that name.
    p.scenes[0].audio_clips = {track("song", "", "Empty Clip", ""), track("byid", "elsewhere", "Y", "y.ogg")};
    // c1 and c2 both play "song" and both have a path; c1 comes first, so b.ogg is taken and
    // late.ogg is not.
    p.scenes[1].audio_clips = {track("c1", "song", "B Clip", "b.ogg"), track("c2", "song", "Late", "late.ogg"),
                               track("c3", "keep", "Other Clip", "k.ogg"), track("c4", "named", "Q", "q.ogg"),
                               track("c5", "bare", "Clip", "bare.ogg")};
    project_format::fill_project_audio_from_clips(p);
    struct expected {
        const char* name;
        const char* path;
    };
    // Rows are in the order of the entries above. Name and path are filled separately: "keep"
    // holds on to "Mine" but takes k.ogg, while "named" holds on to p.ogg but takes the name "Q".
    // "B Clip" loses its suffix, whereas plain "Clip" stays whole.
    const expected entries[] = {{"B", "b.ogg"}, {"Mine", "k.ogg"}, {"Q", "p.ogg"},
                                {"", ""},       {"Clip", "bare.ogg"}, {"", ""}};
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        // Puts the entry's id into a failure message, as the loop index alone says little.
        SCOPED_TRACE(p.resources.audio_tracks[i].id);
        EXPECT_EQ(p.resources.audio_tracks[i].name, entries[i].name);
        EXPECT_EQ(p.resources.audio_tracks[i].path, entries[i].path);
    }
    // Then the pathless clip plays the now-filled entry under its own id.
    const audio_track& clip = p.scenes[0].audio_clips[0];
    EXPECT_EQ(clip.id, "song");
    EXPECT_EQ(clip.source_audio_id, "song");
    EXPECT_EQ(clip.path, "b.ogg");
    // "Empty Clip", the clip's former name, gives way to the name of the entry it is matched with.
    EXPECT_EQ(clip.name, "B");
}

TEST(NormalizeIds, OwnersBeforeModifiersBeforeEffects) {
    project p;
    p.scenes.resize(1);
    p.scenes[0].camera_tracks.resize(1);
    // This reference is used up to the end of the test, so the scene and camera track lists must
    // not grow after this point.
    camera_track& cam = p.scenes[0].camera_tracks[0];
    cam.modifiers.resize(2);
    cam.modifiers[0].effects.resize(2);
    p.scenes[0].framebuffer_layers.resize(1);
    p.scenes[0].framebuffer_layers[0].modifiers.resize(1);
    p.resources.textures.resize(1);
    // The texture and the scene share an id on purpose, to show that lists are not compared with
    // each other.
    p.resources.textures[0].id = "intro";
    p.scenes[0].id = "intro";
    object_asset asset;
    asset.id = "m";
    asset.recipe.operators.resize(2);
    asset.recipe.operators[1].operand_operators.resize(2);
    p.resources.object_assets.push_back(asset);

    // The result tells whether any id changed: true while the blanks are filled, then false at the
    // end of the test, since a second run has nothing left to do.
    EXPECT_TRUE(p.normalize_ids());
    EXPECT_EQ(cam.id, "cam_1");
    // A modifier's id is built from its owner's id and an effect's from its modifier's, which is
    // why owners are named first. In the opposite order the effect below would be built on an id
    // that is still empty.
    EXPECT_EQ(cam.modifiers[0].id, "cam_1_modifier_1");
    EXPECT_EQ(cam.modifiers[1].id, "cam_1_modifier_2");
    EXPECT_EQ(cam.modifiers[0].effects[1].id, "cam_1_modifier_1_effect_2");
    EXPECT_EQ(p.scenes[0].framebuffer_layers[0].modifiers[0].id, "fb_layer_1_modifier_1");
    EXPECT_EQ(p.scenes[0].id, "intro");  // only repeats within one list change
    // push_back stored a copy of asset, so the new ids must be read from the project and not from
    // the local variable.
    const auto& ops = p.resources.object_assets[0].recipe.operators;
    EXPECT_EQ(ops[1].id, "op_2");
    // Unlike modifier ids, operand ids do not contain the id of the operator that holds them.
    EXPECT_EQ(ops[1].operand_operators[1].id, "operand_op_2");
    EXPECT_FALSE(p.normalize_ids());
}

TEST(ProjectResources, FindTakesTheFirstExactIdAndEmplaceAppends) {
    project p;
    texture_asset t;
    t.id = "wood";
    t.name = "first";
    p.emplace_texture(t);
    t.name = "second";
    // The returned pointer leads to the stored element and is compared at once, because a further
    // texture may move the list. Appending a second "wood" is allowed; emplace does not look for
    // duplicates.
    texture_asset* second = p.emplace_texture(t);
    EXPECT_EQ(second, &p.resources.textures.back());
    // With two textures of the same id the earlier one wins. The next two lookups show that case
    // matters and that a leading part of an id is no match.
    EXPECT_EQ(p.resources.find_texture("wood")->name, "first");
    EXPECT_EQ(p.resources.find_texture("Wood"), nullptr);
    EXPECT_EQ(p.resources.find_texture("woo"), nullptr);
    object_asset a;
    a.id = "m";
    // Renames through the returned pointer; finding the new name afterwards proves that it points
    // into the project and not at a copy.
    p.emplace_object_asset(a)->name = "renamed";
    // as_const picks the const lookup, which the other calls in this test do not reach.
    EXPECT_EQ(std::as_const(p).resources.find_object_asset("m")->name, "renamed");
    audio_track audio;
    audio.id = "song";
    p.emplace_audio_track(audio);
    EXPECT_NE(p.resources.find_audio_track("song"), nullptr);
    const scene_record* scene = p.emplace_scene(scene_record{});
    EXPECT_EQ(scene, &p.scenes.back());
}

TEST(WriteProject, DefaultDocumentAndRoundTrip) {
    const std::string text = write_project(project{});
    // rfind with position 0 can only match at the very start, so a result of 0 means "begins
    // with".
    EXPECT_EQ(text.rfind("project {\n  version 3\n  settings {\n", 0), 0u);
    // An empty name is still written, while an empty generator is left out altogether.
    EXPECT_NE(text.find("  }\n  name \"\"\n}\n"), std::string::npos);
    EXPECT_EQ(text.find("generator"), std::string::npos);

    project p;
    p.generator = "zuda_dedudo";
    p.created_with = "ZudaDedudo";
    p.name = "Untitled Demo";
    const project back = parsed(write_project(p));
    EXPECT_EQ(back.generator, "zuda_dedudo");
    EXPECT_EQ(back.created_with, "ZudaDedudo");
    // Comparing the two texts covers every value the writer puts out without naming each field:
    // whatever got lost in reading would be absent from the second text.
    EXPECT_EQ(write_project(back), write_project(p));
}

TEST(WriteProject, DocumentLinesAndBlocksInTheirOrder) {
    // Each list is given in the order the writer must not follow by accident.
    project p;
    p.generator = "gen";
    p.created_with = "made";
    p.name = "Ordered";
    p.scenes.resize(1);
    p.scenes[0].id = "scene_a";
    p.resources.audio_tracks.resize(1);
    p.resources.audio_tracks[0].id = "audio_a";
    p.resources.object_assets.resize(1);
    p.resources.object_assets[0].id = "mesh_a";
    p.resources.textures.resize(2);
    // tex_b before tex_a shows that textures keep their list order and are not sorted by id.
    p.resources.textures[0].id = "tex_b";
    p.resources.textures[1].id = "tex_a";
    const std::string text = write_project(p);
    const char* const in_order[] = {
        "project {\n  version 3\n  generator \"gen\"\n  created_with \"made\"\n  settings {\n",
        "\n  }\n  name \"Ordered\"\n  texture {\n    id \"tex_b\"\n",
        "\n  texture {\n    id \"tex_a\"\n",
        "\n  object_asset {\n    id \"mesh_a\"\n",
        "\n  audio_track {\n    id \"audio_a\"\n",
        "\n  scene {\n    id \"scene_a\"\n",
    };
    std::size_t previous = 0;
    for (const char* part : in_order) {
        // Searches from the start each time, not from the previous hit, so a misplaced part is
        // reported as out of order and not as absent.
        const std::size_t at = text.find(part);
        ASSERT_NE(at, std::string::npos) << part << "\n" << text;
        EXPECT_GE(at, previous) << part << " out of order in\n" << text;
        // Moving on by one character, not by the length of the part, demands a later start but
        // lets neighbouring parts share characters such as a newline.
        previous = at + 1;
    }
    // The last six characters close the scene and then the document, so nothing follows the
    // scenes. The asserts above ensure that the text is long enough for the subtraction.
    EXPECT_EQ(text.substr(text.size() - 6), "  }\n}\n");
}

TEST(WriteProject, FloatsSurviveSaveAndLoadExactly) {
    // Two keyframe times that %g with 6 digits would merge.
    project p;
    p.name = "Times";
    p.scenes.resize(1);
    p.scenes[0].id = "s";
    // With six significant digits both times would be written as 12.3457. They come back equal to
    // the originals only if the writer gives enough digits; 17 are enough for any double.
    p.scenes[0].start_time = 12.3456789;
    p.scenes[0].end_time = 12.3456781;
    const project back = parsed(write_project(p));
    EXPECT_EQ(back.scenes[0].start_time, 12.3456789);
    EXPECT_EQ(back.scenes[0].end_time, 12.3456781);
}

}  // namespace
}  // namespace velmar::gamedev::engine

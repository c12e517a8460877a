/*
 * Follows a validation issue from its location to what the user reads or clicks. Locations are
 * built from a scene and an item, attached to messages directly or through issue_reporter, and
 * then turned into report lines, timeline row paths, menu labels and property keys. The tests give
 * these functions hand-made locations, many of them partly empty, because the choice of what to
 * show depends on which fields are filled.
 */
#include "engine/project/scene_record.h"
#include "engine/project_validation/issue_navigation.h"
#include "engine/project_validation/issue_reporter.h"
#include "engine/project_validation/item_label.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace engine = velmar::gamedev::engine;
namespace validation = velmar::gamedev::engine::project_validation;
using validation::issue_location;

namespace {

// Fills the fields directly instead of calling an issue_location constructor, so the constructor
// test compares against something built independently.
issue_location at(std::string scene_id, std::string scene_name, std::string kind, std::string item_id,
                  std::string item_name, std::string channel, std::optional<double> time = std::nullopt) {
    issue_location l;
    l.scene_id = std::move(scene_id);
    l.scene_name = std::move(scene_name);
    l.kind = std::move(kind);
    l.item_id = std::move(item_id);
    l.item_name = std::move(item_name);
    l.channel = std::move(channel);
    // has_time is set only when a time is passed, since 0 is a valid time and cannot stand for
    // 'none'.
    if (time) {
        l.time = *time;
        l.has_time = true;
    }
    return l;
}

engine::scene_record scene(std::string id, std::string name) {
    engine::scene_record s;
    s.id = std::move(id);
    s.name = std::move(name);
    return s;
}

}  // namespace

TEST(IssueLocation, ConstructorsCopySceneAndItem) {
    const engine::scene_record intro = scene("s1", "Intro");
    EXPECT_EQ(issue_location(intro), at("s1", "Intro", "", "", "", ""));
    EXPECT_EQ(issue_location(intro, "object", "o1", "Cube"), at("s1", "Intro", "object", "o1", "Cube", ""));
    EXPECT_EQ(issue_location(intro, "framebuffer_layer", "L", "Layer", 2.5),
              at("s1", "Intro", "framebuffer_layer", "L", "Layer", "", 2.5));
    // A time of 0 set through the constructor still counts as a time.
    EXPECT_TRUE(issue_location(intro, "", "", "", 0.0).has_time);
}

TEST(FormatIssues, OneLinePerIssueWithBracketOnlyForSceneItemOrChannel) {
    struct row {
        issue_location location;
        std::string line;
    };
    // The bracket appears only if the scene id, the item id or the channel is set; a scene name or
    // an item name alone gives the bare message. Once it appears, a name fills in for a missing
    // id, as Intro and Beat do, and an id wins over its name. Time is rounded to three decimals,
    // 1.23456 to 1.235, and a time of 0 is printed because has_time decides.
    const row rows[] = {
        {{}, "m"},
        {at("", "Intro", "", "", "", ""), "m"},
        {at("", "Intro", "", "L1", "", ""), "m [scene: Intro; item: L1]"},
        {at("", "", "object", "", "Cube", "", 1.5), "m"},
        {at("", "", "object", "", "", "gain", 1.5), "m [kind: object; channel: gain; time: 1.500s]"},
        {at("s1", "Intro", "audio_track", "a1", "Beat", "gain"),
         "m [scene: s1; item: a1; kind: audio_track; channel: gain]"},
        {at("s1", "", "audio_track", "", "Beat", ""), "m [scene: s1; item: Beat; kind: audio_track]"},
        {at("", "", "", "", "", "c", 1.23456), "m [channel: c; time: 1.235s]"},
        {at("s1", "", "", "", "", "", 0.0), "m [scene: s1; time: 0.000s]"},
    };
    for (const row& r : rows) {
        std::vector<validation::issue> issues;
        validation::add_issue(issues, "m", r.location);
        EXPECT_EQ(validation::format_issues(issues), r.line) << r.line;
    }
}

TEST(FormatIssues, JoinsLinesWithoutTrailingNewline) {
    // No issues give an empty string, so a caller can tell an empty report by its text.
    EXPECT_EQ(validation::format_issues({}), "");
    std::vector<validation::issue> issues;
    validation::add_issue(issues, "Project name is required", {});
    EXPECT_EQ(validation::format_issues(issues), "Project name is required");
    validation::add_issue(issues, "second", at("s", "", "", "", "", ""));
    validation::add_issue(issues, "third", {});
    // Only the issue with a scene id gets a bracket; the others stand as plain lines.
    EXPECT_EQ(validation::format_issues(issues), "Project name is required\nsecond [scene: s]\nthird");
}

// Ids and names come from the file: a NUL among them would end the report wherever it passes through a C
// string, and a line break would look like another issue.
TEST(FormatIssues, ShowsTheFilesControlBytesEscaped) {
    using namespace std::string_literals;
    std::vector<validation::issue> issues;
    // The s suffix matters: it builds the string with its full length, where a plain literal
    // converted to std::string would end at the first NUL and the test would lose the rest of the
    // message.
    validation::add_issue(issues, "Object asset 'a\0b' references missing linked source 'c\nd'"s,
                          at("s\0"s, "", "object", "i\x01", "", ""));
    // The message and the location fields are both escaped. NUL and newline have short forms, and
    // the byte 1 is written in hex as \x01.
    EXPECT_EQ(validation::format_issues(issues),
              "Object asset 'a\\0b' references missing linked source 'c\\nd' [scene: s\\0; item: i\\x01; kind: object]");
}

TEST(IssueReporter, PrefixesEachDetailAndSetsItsChannelOnACopy) {
    std::vector<validation::issue> issues;
    const std::string prefix = "Scene 'Intro' audio clip 'Beat'";
    const issue_location base = at("s1", "Intro", "audio_track", "a1", "Beat", "");
    // The reporter holds pointers to the list, the prefix and the base location, so all three must
    // outlive it.
    const validation::issue_reporter reporter{&issues, &prefix, &base};
    reporter.report("gain", "gain must be finite and non-negative");
    reporter.report("pan", "pan must be finite and between -1 and 1");
    // Stops before issues[1] is read if a report went missing.
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].message, "Scene 'Intro' audio clip 'Beat' gain must be finite and non-negative");
    EXPECT_EQ(issues[0].location, at("s1", "Intro", "audio_track", "a1", "Beat", "gain"));
    EXPECT_EQ(issues[1].location.channel, "pan");
    // The channel goes into a copy of the base. If report() wrote to base itself, a channel would
    // stay behind for whatever uses that location next.
    EXPECT_EQ(base.channel, "");
}

TEST(IssueNavigation, TimelineRowPath) {
    struct row {
        issue_location location;
        std::optional<std::string> path;
    };
    // A path needs the scene id; the scene name does not replace it. Without an item the row is
    // the scene's own scene_range. Animation and material clips put their kind before the id, but
    // not when the channel is clip_range, which becomes the last part instead. Kinds are matched
    // by exact case, so 'Animation_clip' is treated like any other item.
    const row rows[] = {
        {at("", "Intro", "object", "o1", "", "gain"), std::nullopt},
        {at("S", "", "", "", "", "", 2.0), "S/scene_range"},
        {at("S", "", "animation_clip", "C", "", ""), "S/animation_clip/C"},
        {at("S", "", "material_clip", "C", "", ""), "S/material_clip/C"},
        {at("S", "", "animation_clip", "C", "", "clip_range"), "S/C/clip_range"},
        {at("S", "", "framebuffer_layer", "L", "", ""), "S/L"},
        {at("S", "", "Animation_clip", "C", "", ""), "S/C"},
    };
    for (const row& r : rows) EXPECT_EQ(validation::issue_timeline_row_path(r.location), r.path);
}

TEST(IssueNavigation, MenuLabel) {
    // The index counts from 0 and the label from 1. With an empty location nothing follows the
    // number, not even the colon.
    EXPECT_EQ(validation::issue_menu_label(0, {}), "Go to issue 1");
    // The label uses the ids and leaves out the names Intro and Beat.
    EXPECT_EQ(validation::issue_menu_label(4, at("s1", "Intro", "audio_track", "a1", "Beat", "gain", 1.5)),
              "Go to issue 5: s1 / audio_track a1 / gain @ 1.50s");
    // The colon belongs to the scene part, so without a scene id the item follows after a space.
    // 0.125 is exact in binary and halfway between two decimals; it rounds to the even digit,
    // 0.12.
    EXPECT_EQ(validation::issue_menu_label(1, at("", "", "", "L", "", "", 0.125)), "Go to issue 2 L @ 0.12s");
    // The largest index whose number, one higher, still fits in 64 bits.
    EXPECT_EQ(validation::issue_menu_label(std::numeric_limits<std::uint64_t>::max() - 1, {}),
              "Go to issue 18446744073709551615");
}

TEST(IssueNavigation, MenuLabelIsCutToNinetyTwoBytes) {
    const std::string head = "Go to issue 1: ";  // 15 bytes
    auto label_with_scene = [](std::string scene_id) {
        return validation::issue_menu_label(0, at(std::move(scene_id), "", "", "", "", ""));
    };
    // 77 bytes after the 15-byte head make exactly 92, the longest label that is left whole.
    const std::string exact(92 - head.size(), 'x');
    EXPECT_EQ(label_with_scene(exact), head + exact);
    // A longer label keeps its first 89 bytes and gets '...', which makes 92 again. Here the head
    // and 74 a's fill those 89 bytes, so all of bcdef goes.
    const std::string longer = std::string(89 - head.size(), 'a') + "bcdef";  // 94 bytes in all
    EXPECT_EQ(label_with_scene(longer), head + std::string(89 - head.size(), 'a') + "...");
    EXPECT_EQ(label_with_scene(std::string(93 - head.size(), 'y')).size(), 92u);

    // "é" (2 bytes) over bytes 88..89 is dropped whole; one ending at 88 is kept.
    const std::string straddling = std::string(88 - head.size(), 'a') + "\xC3\xA9" + "zzzz";
    // A cut at 89 would keep only the first byte of the character. Dropping it leaves 88 bytes
    // plus the dots, so a cut label can be shorter than 92.
    EXPECT_EQ(label_with_scene(straddling), head + std::string(88 - head.size(), 'a') + "...");
    const std::string fitting = std::string(87 - head.size(), 'a') + "\xC3\xA9" + "zzzz";
    // The character ends exactly at the cut, so backing up without checking whether it is complete
    // would lose it for nothing.
    EXPECT_EQ(label_with_scene(fitting), head + std::string(87 - head.size(), 'a') + "\xC3\xA9...");
    // A 4-byte character over bytes 86..89.
    const std::string wide = std::string(86 - head.size(), 'a') + "\xF0\x9F\x99\x82" + "zzzz";
    // Three bytes of the character lie before the cut, so the cut has to move back by three, to
    // 86.
    EXPECT_EQ(label_with_scene(wide), head + std::string(86 - head.size(), 'a') + "...");
    // Stray continuation bytes are not valid UTF-8: the plain byte cut stands.
    const std::string broken = std::string(85 - head.size(), 'a') + std::string(8, '\x80');
    // 85 bytes and 8 stray ones make 93, one over the limit. Four of the stray bytes stay in front
    // of the dots.
    EXPECT_EQ(label_with_scene(broken), (head + broken).substr(0, 89) + "...");
}

TEST(IssueNavigation, PropertyKey) {
    struct row {
        const char* channel;
        std::optional<std::string> key;
    };
    // The part before the first dot selects the rule. Audio keys are just the remainder, and
    // 'audio.' gives an empty key, which is not the same as none. For post.fade_color the r and b
    // channels lead to the one colour property, but '.a' is kept as it is. The fog colour maps to
    // a key per channel, so the bare colour has none. A material channel such as shininess gives
    // no key, and case counts throughout.
    const row rows[] = {
        {"", std::nullopt},
        {"audio.gain", "gain"},
        {"audio.", ""},
        {"post.fade_color", "fade_color"},
        {"post.fade_color.r", "fade_color"},
        {"post.fade_color.b", "fade_color"},
        {"post.fade_color.a", "fade_color.a"},
        {"post.bloom_intensity", "bloom_intensity"},
        {"scene.fog_color.r", "fog_r"},
        {"scene.fog_color.g", "fog_g"},
        {"scene.fog_color.b", "fog_b"},
        {"scene.fog_color", std::nullopt},
        {"scene.sky_exposure", "sky_exposure"},
        {"material.alpha", "alpha"},
        {"material.per_pixel_shading", "per_pixel_shading"},
        {"material.shininess", std::nullopt},
        {"material.Alpha", std::nullopt},
        {"bloom_intensity", std::nullopt},
        {"Audio.gain", std::nullopt},
        {"clip_range", std::nullopt},
    };
    for (const row& r : rows) {
        EXPECT_EQ(validation::issue_property_key(at("s", "", "", "", "", r.channel)), r.key) << r.channel;
    }
}

TEST(IssueNavigation, StripPrefix) {
    // The optional separates a full match with nothing left, an empty string, from a prefix that
    // does not match.
    EXPECT_EQ(validation::strip_prefix("post.", "post."), std::optional<std::string>(""));
    EXPECT_EQ(validation::strip_prefix("post.bloom", "post."), std::optional<std::string>("bloom"));
    // Text shorter than the prefix must fail without reading past its end.
    EXPECT_EQ(validation::strip_prefix("pos", "post."), std::nullopt);
    EXPECT_EQ(validation::strip_prefix("Post.bloom", "post."), std::nullopt);
    EXPECT_EQ(validation::strip_prefix("anything", ""), std::optional<std::string>("anything"));
}

TEST(ItemLabel, NameThenIdThenUnnamed) {
    // A local type with just id and name is enough, since item_label works on any record that has
    // these two members.
    struct record {
        std::string id;
        std::string name;
    };
    EXPECT_EQ(validation::item_label(record{"L1", "Title"}), "Title");
    EXPECT_EQ(validation::item_label(record{"L1", ""}), "L1");
    EXPECT_EQ(validation::item_label(record{"", ""}), "<unnamed>");
    // Only an empty name falls through to the id; a single blank counts as a name and is returned
    // as it is.
    EXPECT_EQ(validation::item_label(record{"L1", " "}), " ");
}

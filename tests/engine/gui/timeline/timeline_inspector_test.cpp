// The inspector strip: status and facts lines, buttons and their layout, key steps and range nudges, and
// clicks on the strip.

#include "engine/gui/timeline/timeline_inspector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/timeline/timeline_rig.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
using timeline_test::rig;
using timeline_test::small_rows;
using strings = std::vector<std::string>;

// Keeps only the labels, in button order, so the expectations below check both which buttons exist
// and their sequence.
std::vector<std::string> labels(const eg::timeline_entry* row) {
    std::vector<std::string> out;
    for (const eg::inspector_action_item& a : eg::inspector_actions(row)) out.push_back(a.label);
    return out;
}

TEST(timeline_strip, status_and_facts_lines) {
    EXPECT_EQ(eg::timeline_status_text(nullptr, 1.25f),
              "No timeline row selected | time 1.250s | shortcuts: A keyframe, P procedural, R remove, Enter edit, Del "
              "delete");
    // Without a row the facts shrink to the playhead time alone.
    EXPECT_EQ(eg::join_inspector_facts(eg::timeline_inspector_facts(nullptr, 1.25f)), "time 1.250s");

    const std::vector<eg::timeline_entry> rows = small_rows();
    EXPECT_EQ(eg::timeline_status_text(&rows[1], 2.0f),
              "Selected: Scenes / Cam [CAM] | scene One | keys 3 (proc 1, remove 1) | nearest 1.000s | range "
              "1.000-6.000s");
    // The nearest key is reported at any distance: 3.000 shows for a playhead at 0, unlike key
    // actions, which need the key within a tolerance.
    EXPECT_EQ(eg::timeline_status_text(&rows[4], 0.0f),
              "Selected: Audio Tracks / Automation [AUD] | scene One | keys 2 (proc 0, remove 0) | nearest 3.000s | "
              "child row | clip music | channel automation");
    EXPECT_EQ(eg::timeline_status_text(&rows[3], 0.0f),
              "Selected: Audio Tracks / Music [AUD] | scene One | keys 0 (proc 0, remove 0) | nearest none | range "
              "2.500-10.000s");
    // With clip, channel and range removed, the optional parts must vanish from the line instead
    // of showing up empty. The last 12 characters are exactly " | child row", which proves that
    // nothing follows it.
    eg::timeline_entry bare = rows[4];
    bare.clip_id.clear();
    bare.channel.clear();
    bare.has_range = false;
    EXPECT_EQ(eg::timeline_status_text(&bare, 0.0f).substr(eg::timeline_status_text(&bare, 0.0f).size() - 12),
              " | child row");

    // The facts line is the shorter form: it leaves out the row's group and name and the
    // procedural and remove counts.
    EXPECT_EQ(eg::join_inspector_facts(eg::timeline_inspector_facts(&rows[1], 2.0f)),
              "scene One | type CAM | keys 3 | nearest 1.000s | range 1.000-6.000s");
    // A copy of the light row with an empty scene name, which prints as a dash. The control fact
    // depends on the channel name and comes last, so back() below reads it.
    eg::timeline_entry alpha = rows[2];
    alpha.channel = "material.alpha";
    alpha.scene_name.clear();
    EXPECT_EQ(eg::join_inspector_facts(eg::timeline_inspector_facts(&alpha, 0.0f)),
              "scene - | type LIGHT | keys 1 | nearest 4.000s | channel material.alpha | control slider 0.000-1.000");
    alpha.channel = "material.unlit";
    EXPECT_EQ(eg::timeline_inspector_facts(&alpha, 0.0f).back(), (std::pair<std::string, std::string>{"control", "toggle"}));
    alpha.channel = "material";  // the builder's channels have no control
    EXPECT_EQ(eg::timeline_inspector_facts(&alpha, 0.0f).back().first, "channel");

    // Indexed by kind. Kinds 6 and 7, whose ranges a drag can edit as animation and material
    // clips, have no badge of their own, and neither does 10.
    const char* badges[] = {"LIGHT", "CAM", "OBJ", "TEX", "SCN", "AUD", "?", "?", "FB", "POST", "?"};
    for (int k = 0; k <= 10; ++k) EXPECT_STREQ(eg::timeline_kind_badge(k), badges[k]) << k;
}

TEST(timeline_strip, buttons_by_row_and_their_layout) {
    std::vector<eg::timeline_entry> rows = small_rows();
    // With a key the scene range row shows the key buttons as well as the range ones, which gives
    // the full set of nine.
    rows[0].add_key(3.0f, "k", false, false);
    EXPECT_EQ(labels(&rows[0]), (strings{"A", "Ed", "Del", "K-", "K+", "S-", "S+", "E-", "E+"}));
    EXPECT_EQ(labels(&rows[3]), (strings{"S-", "S+", "E-", "E+"}));  // audio clip, no keys
    EXPECT_EQ(labels(&rows[4]), (strings{"A", "Ed", "Del", "K-", "K+"}));  // automation: no range buttons
    // A range alone brings no buttons; the kind has to support them, and neither 3 nor 6 does.
    eg::timeline_entry texture("s", "S", "wood", "wood", 3, "Scenes");
    texture.has_range = true;
    EXPECT_TRUE(labels(&texture).empty());
    texture.kind = 6;
    EXPECT_TRUE(labels(&texture).empty());
    EXPECT_TRUE(labels(nullptr).empty());

    const std::vector<eg::inspector_button> b =
        eg::layout_inspector_buttons(eg::inspector_actions(&rows[4]), 10.0f, 100.0f, 600.0f, 4.0f);
    ASSERT_EQ(b.size(), 5u);
    // The group is aligned to the right: five buttons of 30 pixels and four gaps of 4 take 166, so
    // the first starts at 10 + 600 - 4 - 166 = 440 and the next at 474.
    EXPECT_EQ(b[0].x, 10.0f + 600.0f - 4.0f - (150.0f + 16.0f));
    EXPECT_EQ(b[1].x, b[0].x + 34.0f);
    EXPECT_EQ(b[4].y, 104.0f);
    EXPECT_EQ(b[4].width, 30.0f);
    EXPECT_EQ(b[4].height, 16.0f);
    // A strip without width gets no buttons at all.
    EXPECT_TRUE(eg::layout_inspector_buttons(eg::inspector_actions(&rows[4]), 0.0f, 0.0f, 0.0f, 4.0f).empty());
}

TEST(timeline_strip, key_steps_and_range_nudges) {
    struct step {
        float t, duration, s;
        int direction;
        float out;
    };
    // The result is held within 0 and the duration: 0.05 - 0.1 stops at 0 and 10 + 0.1 at 10. A
    // zero step still moves by 0.001 s, and a negative duration counts as 0.
    for (const step& c : {step{0.05f, 10.0f, 0.1f, -1, 0.0f}, step{10.0f, 10.0f, 0.1f, 1, 10.0f},
                          step{1.0f, 10.0f, 0.0f, 1, 1.001f}, step{1.0f, -5.0f, 0.1f, 1, 0.0f}})
        EXPECT_FLOAT_EQ(eg::step_key_time(c.t, c.duration, c.s, c.direction), c.out);
    struct nudge {
        float start, end;
        int mode;
        float s, e;
    };
    // Modes 0 and 1 move the start back and forward, 2 and 3 the end. A range never gets shorter
    // than 0.01 s: 2.0 to 2.005 comes back as 2.0 to 2.01. Values outside 0 to 30 are pulled in,
    // so -4 to 50 becomes 0 to 30.
    for (const nudge& c : {nudge{2.0f, 2.005f, 1, 2.0f, 2.01f}, nudge{2.0f, 12.0f, 0, 1.9f, 12.0f},
                           nudge{2.0f, 12.0f, 2, 2.0f, 11.9f}, nudge{2.0f, 29.95f, 3, 2.0f, 30.0f},
                           nudge{-4.0f, 50.0f, 0, 0.0f, 30.0f}, nudge{0.0f, 0.005f, 2, 0.0f, 0.01f}}) {
        // The duration is 30 s and the step 0.1 s in all cases.
        const eg::time_range r = eg::nudge_time_range(c.start, c.end, 30.0f, 0.1f, c.mode);
        EXPECT_FLOAT_EQ(r.start, c.s) << c.start << " " << c.mode;
        EXPECT_FLOAT_EQ(r.end, c.e) << c.start << " " << c.mode;
    }
}

// Strip of the rig: top at 284; five buttons from x 430 (A or the first of five), each 34 apart, y 288 to 304.
TEST(timeline_strip, clicks_act_on_buttons_and_always_belong_to_the_strip) {
    rig r;
    r.click(445.0f, 296.0f);  // no row selected: nothing, and no panning
    EXPECT_TRUE(r.take_log().empty());
    ASSERT_TRUE(r.t.select_entry("s1/scene_range"));
    // Drops what the selection itself logged, so that only the button clicks are compared.
    r.take_log();
    r.click(445.0f, 296.0f);  // A
    r.click(513.0f, 296.0f);  // S+
    r.click(581.0f, 296.0f);  // E+
    r.click(479.0f, 284.0f);  // S- at the strip's top edge... outside the button: nothing
    // The callbacks only log and leave the row alone, so E+ starts again from 2.000 to 12.000 and
    // not from the start that S+ reported. The click at y 284 adds no line because the buttons
    // begin at 288.
    EXPECT_EQ(r.take_log(), (strings{"add s1/scene_range 0.000", "scene range s1/scene_range 2.100 12.000",
                                     "scene range s1/scene_range 2.000 12.100"}));
    r.click(479.0f, 283.0f);  // one pixel above the strip: a row press
    EXPECT_TRUE(r.take_log().empty());
    EXPECT_FALSE(r.t.panning);

    ASSERT_TRUE(r.t.select_entry("s1/cam"));
    // The playhead is 0.1 s before the key at 3.0. Edit, delete and the K buttons act on that
    // key's time and not on the playhead, so K- reports a move from 3.000 to 2.900.
    r.t.current_time = 2.9f;
    r.take_log();
    r.click(479.0f, 296.0f);  // Ed
    r.click(513.0f, 296.0f);  // Del
    r.click(547.0f, 296.0f);  // K-
    r.click(581.0f, 296.0f);  // K+
    EXPECT_EQ(r.take_log(), (strings{"edit s1/cam 3.000", "delete s1/cam 3.000", "move s1/cam 3.000 2.900",
                                     "move s1/cam 3.000 3.100"}));
    r.t.on_keyframe_edit = nullptr;  // an unset callback leaves its button inert
    r.click(479.0f, 296.0f);
    EXPECT_TRUE(r.take_log().empty());
}

}  // namespace

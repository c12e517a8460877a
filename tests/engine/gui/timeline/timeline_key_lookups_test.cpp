/*
 * Checks the row queries behind timeline keys: whether a row counts as a material channel, whether
 * a key is procedural by index or by time, and what text labels a key. Each test builds its rows
 * in memory, so no widget or frame is involved.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/gui/timeline/timeline_entry.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;

eg::timeline_entry row_of(std::int32_t kind, const std::string& channel, bool is_channel) {
    eg::timeline_entry row("s", "S", "item", "Item", kind, "Scenes");
    row.channel = channel;
    row.is_channel = is_channel;
    return row;
}

// Kind 2, the channel flag and a channel that is "material" or starts with "material." must all
// hold. "materials" shares the prefix but lacks the dot, so it is refused.
TEST(timeline_row_lookups, material_channel_rows) {
    struct material_case {
        std::int32_t kind;
        const char* channel;
        bool is_channel;
        bool expected;
    } cases[] = {
        {2, "material", true, true},        {2, "material.alpha", true, true}, {2, "material.", true, true},
        {2, "materials", true, false},      {2, "material", false, false},     {5, "material", true, false},
        {2, "automation", true, false},
    };
    for (const material_case& c : cases) {
        EXPECT_EQ(row_of(c.kind, c.channel, c.is_channel).is_material_channel(), c.expected) << c.channel;
    }
}

TEST(timeline_row_lookups, procedural_keys_and_labels) {
    eg::timeline_entry row = row_of(1, "", false);
    row.add_key(1.25f, "cam/keyframe_0", false, false);
    row.add_key(3.0f, "modifier:m", true, false);
    row.add_key(6.0f, "cam/keyframe_1", false, true);
    EXPECT_FALSE(row.is_procedural_key(0));
    EXPECT_TRUE(row.is_procedural_key(1));
    // Index 9 is past the three keys and must give false.
    EXPECT_FALSE(row.is_procedural_key(9));
    // Lookup by time has a tolerance: 0.0005 s off the key at 3.0 still matches, 0.002 s off does
    // not.
    EXPECT_TRUE(row.is_procedural_key_at(3.0005f));
    EXPECT_FALSE(row.is_procedural_key_at(3.002f));
    EXPECT_FALSE(row.is_procedural_key_at(1.25f));

    // Without the flag list, a "modifier:" id makes a key procedural.
    eg::timeline_entry bare = row;
    bare.key_procedural.clear();
    EXPECT_TRUE(bare.is_procedural_key(1));
    EXPECT_FALSE(bare.is_procedural_key(0));

    EXPECT_EQ(eg::timeline_key_label(row, 0), "Linear Keyframe @ 1.250s");
    EXPECT_EQ(eg::timeline_key_label(row, 1), "Procedural Keyframe @ 3.000s");
    EXPECT_EQ(eg::timeline_key_label(row, 2), "Remove Keyframe @ 6.000s");
    // An index past the end falls back to the linear label at zero seconds.
    EXPECT_EQ(eg::timeline_key_label(row, 7), "Linear Keyframe @ 0.000s");
    // The same remove flag reads "Stop Layer" on a row of kind 8.
    eg::timeline_entry layer = row_of(8, "", false);
    layer.add_key(2.0f, "layer/keyframe_0", false, true);
    EXPECT_EQ(eg::timeline_key_label(layer, 0), "Stop Layer Keyframe @ 2.000s");
}

}  // namespace

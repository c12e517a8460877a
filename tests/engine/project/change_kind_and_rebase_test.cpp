/*
 * Covers three small pieces of project code: the names of timeline change kinds, the fallback ids
 * for items and scenes without one, and the shift of layer keyframes after the layer's base
 * transform has been edited. The tests share no state.
 */
#include "engine/project/framebuffer_layer.h"
#include "engine/project/record_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

namespace e = velmar::gamedev::engine;

TEST(TimelineChangeKind, EveryKindHasItsNameAndUnknownValuesReadNone) {
    // The position in this array is the numeric value of the kind, so reordering either side
    // breaks the match.
    const char* names[] = {"none",      "selection", "scene_structure", "track_structure", "transform", "material",
                           "audio",     "framebuffer", "postprocess",   "marker",          "value"};
    for (std::int32_t i = 0; i <= 10; ++i) {
        EXPECT_EQ(e::timeline_change_kind_name(static_cast<e::timeline_change_kind>(i)), names[i]) << i;
    }
    EXPECT_EQ(e::timeline_change_kind_name(e::timeline_change_kind::framebuffer), "framebuffer");
    EXPECT_EQ(e::timeline_change_kind_name(static_cast<e::timeline_change_kind>(11)), "none");
    EXPECT_EQ(e::timeline_change_kind_name(static_cast<e::timeline_change_kind>(-1)), "none");
}

TEST(EffectiveIds, AnEmptyIdBecomesPrefixAndIndex) {
    EXPECT_EQ(e::effective_item_id("intro", "scene", 3), "intro");
    EXPECT_EQ(e::effective_item_id("", "layer", 0), "layer_0");
    EXPECT_EQ(e::effective_item_id(" ", "layer", 2), " ");  // only an empty id is replaced
    EXPECT_EQ(e::effective_scene_id("", 7), "scene_7");
    // The largest index must print as unsigned and in full; a signed conversion would give
    // scene_-1.
    EXPECT_EQ(e::effective_scene_id("", std::numeric_limits<std::uint64_t>::max()), "scene_18446744073709551615");
    EXPECT_EQ(e::effective_scene_id("outro", 1), "outro");
}

TEST(RebaseKeyframes, KeysFollowAChangedBaseTransform) {
    e::framebuffer_layer layer;
    // Taken before the edits below, so fields not set on either side are equal in the old and new
    // base.
    e::framebuffer_layer_state old_base = layer;
    old_base.position[0] = 0.1f;
    old_base.position[1] = 0.2f;
    old_base.scale[0] = 2.0f;
    old_base.scale[1] = 0.0f;  // too small for a ratio: the change is added
    old_base.rotation_degrees = 10.0f;
    old_base.anchor[0] = 0.5f;
    old_base.anchor[1] = 0.5f;

    layer.position[0] = 0.3f;
    layer.position[1] = 0.2f;
    layer.scale[0] = 4.0f;
    layer.scale[1] = 0.5f;
    layer.rotation_degrees = 25.0f;
    layer.anchor[0] = 0.25f;
    layer.anchor[1] = 0.75f;
    layer.opacity = 0.3f;

    e::framebuffer_layer_keyframe key;
    key.state.position[0] = 1.0f;
    key.state.position[1] = -1.0f;
    key.state.scale[0] = 1.5f;
    key.state.scale[1] = 2.0f;
    key.state.rotation_degrees = 90.0f;
    key.state.opacity = 0.8f;
    // Two equal keys show that the shift reaches both, not just the first.
    layer.keyframes = {key, key};

    layer.rebase_keyframes(old_base);
    for (const e::framebuffer_layer_keyframe& k : layer.keyframes) {
        // Position moves by the change of the base: 1.0 + (0.3 - 0.1) = 1.2, while y stays put
        // because its base did not change. Rotation works alike: 90 + (25 - 10) = 105.
        EXPECT_FLOAT_EQ(k.state.position[0], 1.2f);
        EXPECT_FLOAT_EQ(k.state.position[1], -1.0f);
        EXPECT_FLOAT_EQ(k.state.scale[0], 3.0f);   // 1.5 * 4 / 2
        EXPECT_FLOAT_EQ(k.state.scale[1], 2.5f);   // 2 + 0.5 - 0
        EXPECT_FLOAT_EQ(k.state.rotation_degrees, 105.0f);
        EXPECT_FLOAT_EQ(k.state.anchor[0], 0.25f);
        EXPECT_FLOAT_EQ(k.state.anchor[1], 0.75f);
        EXPECT_FLOAT_EQ(k.state.opacity, 0.8f);  // not part of the base transform
    }
}

}  // namespace

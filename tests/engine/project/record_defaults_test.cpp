/*
 * Pins the values that newly constructed project records start with and the numbering of new ids.
 * The defaults are compared field by field, so changing an initialiser in a record shows up here.
 * The id tests run next_unique_id over small lists and check which existing ids count towards the
 * next number.
 */
#include <gtest/gtest.h>

#include "engine/project/project.h"
#include "engine/project/record_ids.h"

namespace velmar::gamedev::engine {
namespace {

TEST(RecordDefaults, NewRecordsStartFromTheirFixedValues) {
    const scene_record s;
    EXPECT_EQ(s.start_time, 0.0);
    EXPECT_EQ(s.end_time, 0.0);
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.transition_in_type, scene_transition_type::cut);
    EXPECT_EQ(s.transition_out_duration, 0.0);
    EXPECT_EQ(s.settings.shading_model, 3);
    EXPECT_EQ(s.settings.shadow_type, 1);
    EXPECT_EQ(s.settings.shadow_map_resolution, 1024);
    EXPECT_EQ(s.settings.fog_start, 5.0f);
    EXPECT_EQ(s.settings.fog_end, 15.0f);
    EXPECT_EQ(s.settings.sky_source, "procedural");
    EXPECT_EQ(s.settings.sky_render_mode, "procedural_live");
    EXPECT_EQ(s.settings.sky_time_of_day, 12.0f);
    EXPECT_EQ(s.settings.sky_star_density, 0.35f);
    EXPECT_EQ(s.settings.sky_cloud_variance, 0.65f);
    EXPECT_EQ(s.settings.sky_cloud_dome_radius, 100.0f);

    const audio_track a;
    EXPECT_EQ(a.playback_speed, 1.0);
    EXPECT_EQ(a.gain, 1.0f);
    EXPECT_TRUE(a.enabled);
    EXPECT_FALSE(a.loop);
    EXPECT_EQ(a.decoded.clip, nullptr);
    EXPECT_EQ(a.decoded.duration, 0.0);

    const framebuffer_layer l;
    EXPECT_EQ(l.source_type, framebuffer_layer_source_type::image);
    EXPECT_EQ(l.blend_mode, 0);
    EXPECT_EQ(l.filter_mode, 1);
    EXPECT_EQ(l.interpolation, interpolation_mode::linear);
    EXPECT_EQ(l.anchor[0], 0.5f);
    EXPECT_EQ(l.scale[1], 1.0f);

    const object_track o;
    EXPECT_EQ(o.alpha, 255);
    EXPECT_EQ(o.caustics_projection, "uv");
    EXPECT_EQ(o.caustics_speed, 0.0f);
    EXPECT_EQ(o.glow_strength, 1.0f);

    const object_asset m;
    EXPECT_EQ(m.source_kind, object_source_kind::legacy_template);
    // Both editable parts are dereferenced without a check, so a default object_asset has to hold
    // them from construction. Component ids start at 1.
    EXPECT_EQ(m.editable_topology->next_component_id, 1u);
    EXPECT_TRUE(m.editable_mesh->fake_phong_per_pixel);
    EXPECT_EQ(m.csg_tuning.max_depth, 4);

    const light_keyframe lk;
    EXPECT_EQ(lk.direction[1], -1.0f);
    EXPECT_EQ(lk.color, 0xFFFFFFFFu);
    EXPECT_EQ(lk.shininess, 32.0f);
    EXPECT_EQ(lk.outer_angle, 0.7f);
    const camera_keyframe ck;
    EXPECT_EQ(ck.fov, 60.0f);
    EXPECT_EQ(ck.near_z, 0.1f);
    EXPECT_EQ(camera_track{}.interpolation, interpolation_mode::linear);
    EXPECT_EQ(texture_asset{}.format, 0);
}

// The smallest record next_unique_id can work on here: the id member is what it reads.
struct with_id {
    std::string id;
};

TEST(NextUniqueId, OneMoreThanTheLargestNumberForThePrefix) {
    // Takes the ids by value so that the strings can be moved into the list.
    const auto next = [](std::vector<std::string> ids, std::string_view prefix) {
        std::vector<with_id> list;
        for (std::string& id : ids) list.push_back({std::move(id)});
        return next_unique_id(list, prefix);
    };
    EXPECT_EQ(next({}, "scene"), "scene_1");
    EXPECT_EQ(next({"scene_7", "intro"}, "scene"), "scene_8");
    // Numbers are compared as numbers: 10 beats 3, giving 11. Compared as text, scene_3 would come
    // last and give 4.
    EXPECT_EQ(next({"scene_3", "scene_10"}, "scene"), "scene_11");
    // The largest usable number is 0, so the result is 1; the non-numeric suffix x is passed over
    // without an error.
    EXPECT_EQ(next({"scene_0", "scene_-1", "scene_x"}, "scene"), "scene_1");
    EXPECT_EQ(next({"texture_5"}, "postprocess"), "postprocess_1");
    // The prefix may itself contain a number. The part after the whole prefix is 2, so the next is
    // 3.
    EXPECT_EQ(next({"cam_1_modifier_2"}, "cam_1_modifier"), "cam_1_modifier_3");
}

}  // namespace
}  // namespace velmar::gamedev::engine

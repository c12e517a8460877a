/*
 * Checks how values shown in a property inspector are written back to a framebuffer layer. The
 * tests build a layer or a bare state, derive the inspector values from it with shown_values,
 * change some of them and pass them to apply_framebuffer_layer_values or
 * apply_framebuffer_layer_state_values. The values must be derived before the edit, because a
 * field whose shown form is unchanged is expected to keep its stored value as long as that is in
 * range. Edited fields are converted from their display units and limited, and unusable input is
 * ignored.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/editing/framebuffer_layer_values.h"
#include "engine/project/framebuffer_layer.h"

namespace velmar::gamedev::engine {
namespace {

using values = gui::property_editor_values;

// NaN compares unequal even to itself, so the tests only feed it in and expect an ordinary number
// or an absent entry as the outcome.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

// Values that do not survive a round trip through percent: 0.337 × 100 / 100
// and 0.3 × 100 / 100 are not the stored floats.
framebuffer_layer layer_fixture() {
    framebuffer_layer l;
    l.id = "layer_a";
    l.name = "Overlay";
    l.source_type = framebuffer_layer_source_type::procedural_effect;
    l.source_asset_id = "tex_1";
    l.effect_id = "effect.tunnel";
    // Differs from blend_mode (3 against 5). The inspector's interpolation value carries the blend
    // mode, so writing it to this field by mistake would be noticed.
    l.interpolation = 3;
    l.enabled = true;
    l.postprocess_enabled = false;
    l.z_order = 7;
    l.blend_mode = 5;
    l.filter_mode = 1;
    // Shown as 34, since 33.7 rounds up. Writing that back would give 0.34, so an untouched layer
    // has to keep the stored number.
    l.opacity = 0.337f;
    l.position[0] = 12.25f;
    l.position[1] = -3.5f;
    l.scale[0] = 0.3f;
    l.scale[1] = 1.7f;
    l.rotation_degrees = 33.3f;
    l.anchor[0] = 0.25f;
    l.anchor[1] = 0.75f;
    // The value types are mixed: crop_w is an int while crop_u is a float, and framebuffer_width
    // is a fractional float that is shown as an int. Entries missing here, such as crop_v and
    // framebuffer_height, are shown with defaults, and applying those untouched must not add them
    // to the record.
    l.params = {{"fit", std::string("stretch")},
                {"framebuffer_width", 511.6f},
                {"crop_u", 0.123f},
                {"crop_w", 1},
                {"crop_h", 0.7f},
                {"alpha_key_r", 12},
                {"alpha_key_tolerance", 3.4f},
                {"alpha_source_texture_id", std::string("tex_mask")},
                {"warp_twirl_degrees", 45.1f},
                {"effect_speed", 1.3f},
                {"effect_count", 4},
                {"note", std::string("kept")}};
    // Gives the list one entry, so that the comparison of keyframes after an edit is not between
    // two empty lists.
    framebuffer_layer_keyframe k;
    k.time = 1.5;
    l.keyframes.push_back(k);
    return l;
}

// What the inspector fills in for a layer, and hands back when nothing is touched.
values shown_values(const framebuffer_layer_state& l) {
    values v;
    v.target.kind = 11;
    v.interpolation = l.blend_mode;  // the registry's index is the mode
    v.filter = l.filter_mode != 0 ? 1 : 0;
    // NaN needs its own branch: std::clamp would hand it through, and std::lround has no specified
    // result for it.
    const float opacity = std::isnan(l.opacity) ? 0.0f : std::clamp(l.opacity, 0.0f, 1.0f);
    v.alpha = static_cast<std::int32_t>(std::lround(opacity * 100.0f));
    // A float holds every integer only up to 16777216, so a larger z order may be shown as a
    // neighbouring number.
    v.glow = static_cast<float>(l.z_order);
    // The loop transform is shown twice, here and as a parameter below. The case that turns it on
    // changes only the parameter and still expects 1 to be stored.
    v.flags = {l.enabled, l.postprocess_enabled, parameter_int(l.params, "loop_transform", 0) != 0};
    const parameter_list& p = l.params;
    // Used for the four crop fractions only. Scale is multiplied by 100 without a limit, so 2.5 is
    // shown as 250.
    const auto percent = [](float f) { return std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 100.0f); };
    std::string fit = parameter_string(p, "fit", "original");
    // A stored "stretch" comes back from the inspector as "fill", and an untouched layer must
    // still hold "stretch" afterwards.
    if (fit == "stretch") fit = "fill";
    // The fallbacks decide how an absent entry looks: crop_w and crop_h show 100, a full source,
    // while crop_u and crop_v show 0. A new parameter needs a fallback that the apply functions
    // also treat as unchanged, or untouched layers could gain an entry.
    v.params = {{"framebuffer_width", parameter_int(p, "framebuffer_width", 0)},
                {"framebuffer_height", parameter_int(p, "framebuffer_height", 0)},
                {"position_x", l.position[0]},
                {"crop_u", percent(parameter_float(p, "crop_u", 0.0f) * 100.0f)},
                {"position_y", l.position[1]},
                {"crop_v", percent(parameter_float(p, "crop_v", 0.0f) * 100.0f)},
                {"scale_x", l.scale[0] * 100.0f},
                {"crop_w", percent(parameter_float(p, "crop_w", 1.0f) * 100.0f)},
                {"scale_y", l.scale[1] * 100.0f},
                {"crop_h", percent(parameter_float(p, "crop_h", 1.0f) * 100.0f)},
                {"rotation_degrees", l.rotation_degrees},
                {"warp_twirl_degrees", parameter_float(p, "warp_twirl_degrees", 0.0f)},
                {"warp_pinch_strength", parameter_float(p, "warp_pinch_strength", 0.0f)},
                {"alpha_key_tolerance", parameter_int(p, "alpha_key_tolerance", 0)},
                {"fit", fit},
                {"alpha_source_texture_id", parameter_string(p, "alpha_source_texture_id", "")},
                {"alpha_key_r", parameter_int(p, "alpha_key_r", 0)},
                {"alpha_key_g", parameter_int(p, "alpha_key_g", 0)},
                {"alpha_key_b", parameter_int(p, "alpha_key_b", 0)},
                {"alpha_key_enabled", parameter_int(p, "alpha_key_enabled", 0)},
                {"loop_transform", parameter_int(p, "loop_transform", 0)},
                {"effect_speed", parameter_float(p, "effect_speed", 1.0f)},
                {"effect_count", parameter_int(p, "effect_count", 0)}};
    return v;
}

// The type of the argument matters: 50 arrives as an int and 50.0f as a float, and the cases use
// both for numeric fields.
void set_shown(values& v, const std::string& name, decltype(parameter::value) value) {
    set_parameter(v.params, name, std::move(value));
}

// Equality of the whole layer also proves that no default shown for an absent parameter was added
// to the record.
TEST(framebuffer_layer_values, untouched_values_keep_the_stored_bits) {
    const framebuffer_layer before = layer_fixture();
    framebuffer_layer layer = before;
    apply_framebuffer_layer_values(layer, shown_values(before));
    EXPECT_EQ(layer, before);
    // Comparing bits keeps this check independent of how the layer's own operator== treats floats.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(layer.opacity), std::bit_cast<std::uint32_t>(0.337f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(layer.scale[0]), std::bit_cast<std::uint32_t>(0.3f));

    // The same holds for a keyframe's values.
    framebuffer_layer_state state = before;
    // This is 2^24 + 1, which is shown as 16777216. Storing the shown number would lower the z
    // order by one.
    state.z_order = 16777217;  // not a float: the shown z order is the nearest float
    apply_framebuffer_layer_state_values(state, shown_values(state));
    framebuffer_layer_state expected = before;
    expected.z_order = 16777217;
    EXPECT_EQ(state, expected);
}

struct edit_case {
    const char* what;
    std::function<void(values&)> edit;
    // Takes the state, the base part of a layer, so a check can reach the editable values but not
    // the id, name or source.
    std::function<void(const framebuffer_layer_state&)> check;
};

// Percentages are divided by 100 and then limited, so 35 gives an opacity of 0.35 and 250 gives 1.
// A z order is rounded with halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3. NaN and
// infinity leave the field as it was, while finite numbers that are too large are limited instead.
TEST(framebuffer_layer_values, edited_values_are_converted_and_clamped) {
    // Each expectation is relative to layer_fixture: a rejected z order stays 7, a rejected scale
    // stays 0.3, and a rejected value for an absent parameter leaves it absent.
    const std::vector<edit_case> cases = {
        {"opacity percent 35", [](values& v) { v.alpha = 35; }, [](const auto& s) { EXPECT_EQ(s.opacity, 0.35f); }},
        {"opacity percent equal to the stored one rounded", [](values& v) { v.alpha = 34; },
         [](const auto& s) { EXPECT_EQ(s.opacity, 0.337f); }},
        {"opacity percent 250", [](values& v) { v.alpha = 250; }, [](const auto& s) { EXPECT_EQ(s.opacity, 1.0f); }},
        {"opacity percent -5", [](values& v) { v.alpha = -5; }, [](const auto& s) { EXPECT_EQ(s.opacity, 0.0f); }},
        {"opacity percent max", [](values& v) { v.alpha = std::numeric_limits<std::int32_t>::min(); },
         [](const auto& s) { EXPECT_EQ(s.opacity, 0.0f); }},
        {"z order 2.5", [](values& v) { v.glow = 2.5f; }, [](const auto& s) { EXPECT_EQ(s.z_order, 3); }},
        {"z order -2.5", [](values& v) { v.glow = -2.5f; }, [](const auto& s) { EXPECT_EQ(s.z_order, -3); }},
        {"z order NaN", [](values& v) { v.glow = nan_f; }, [](const auto& s) { EXPECT_EQ(s.z_order, 7); }},
        {"z order huge", [](values& v) { v.glow = 1e20f; },
         [](const auto& s) { EXPECT_EQ(s.z_order, std::numeric_limits<std::int32_t>::max()); }},
        {"blend index 2", [](values& v) { v.interpolation = 2; }, [](const auto& s) { EXPECT_EQ(s.blend_mode, 2); }},
        {"blend index out of range", [](values& v) { v.interpolation = 99; },
         [](const auto& s) { EXPECT_EQ(s.blend_mode, 0); }},
        {"filter nearest", [](values& v) { v.filter = 0; }, [](const auto& s) { EXPECT_EQ(s.filter_mode, 0); }},
        {"filter other index", [](values& v) { v.filter = 7; }, [](const auto& s) { EXPECT_EQ(s.filter_mode, 1); }},
        {"flags", [](values& v) { v.flags = {false, true, false}; },
         [](const auto& s) {
             // Both are the reverse of the fixture, which is enabled and has no postprocessing.
             EXPECT_FALSE(s.enabled);
             EXPECT_TRUE(s.postprocess_enabled);
         }},
        {"position as integer", [](values& v) { set_shown(v, "position_x", 12); },
         [](const auto& s) { EXPECT_EQ(s.position[0], 12.0f); }},
        {"position infinite", [](values& v) { set_shown(v, "position_y", -inf_f); },
         [](const auto& s) { EXPECT_EQ(s.position[1], -3.5f); }},
        {"scale 250 percent", [](values& v) { set_shown(v, "scale_y", 250.0f); },
         [](const auto& s) { EXPECT_EQ(s.scale[1], 2.5f); }},
        {"scale 0", [](values& v) { set_shown(v, "scale_x", 0.0f); },
         [](const auto& s) { EXPECT_EQ(s.scale[0], 0.001f); }},
        {"scale NaN", [](values& v) { set_shown(v, "scale_x", nan_f); },
         [](const auto& s) { EXPECT_EQ(s.scale[0], 0.3f); }},
        {"scale huge", [](values& v) { set_shown(v, "scale_x", std::numeric_limits<float>::max()); },
         [](const auto& s) { EXPECT_TRUE(std::isfinite(s.scale[0])); }},
        {"rotation", [](values& v) { set_shown(v, "rotation_degrees", -90.0f); },
         [](const auto& s) { EXPECT_EQ(s.rotation_degrees, -90.0f); }},
        {"anchor kept", [](values& v) { set_shown(v, "scale_x", 50.0f); },
         [](const auto& s) {
             // The shown values have no anchor at all, so an edit of the scale must not reset it.
             EXPECT_EQ(s.anchor[0], 0.25f);
             EXPECT_EQ(s.anchor[1], 0.75f);
         }},
        {"crop u 150", [](values& v) { set_shown(v, "crop_u", 150.0f); },
         [](const auto& s) { EXPECT_EQ(parameter_float(s.params, "crop_u", -1.0f), 1.0f); }},
        {"crop w 0", [](values& v) { set_shown(v, "crop_w", 0.0f); },
         [](const auto& s) { EXPECT_EQ(parameter_float(s.params, "crop_w", -1.0f), 0.001f); }},
        {"crop h 50", [](values& v) { set_shown(v, "crop_h", 50); },
         [](const auto& s) { EXPECT_EQ(parameter_float(s.params, "crop_h", -1.0f), 0.5f); }},
        {"crop v NaN", [](values& v) { set_shown(v, "crop_v", nan_f); },
         [](const auto& s) { EXPECT_EQ(find_parameter(s.params, "crop_v"), nullptr); }},
        {"framebuffer width float truncated", [](values& v) { set_shown(v, "framebuffer_width", 300.9f); },
         [](const auto& s) {
             // Compares the stored value itself instead of reading it through parameter_int, so
             // the entry has to hold the int 300 and not a float.
             EXPECT_EQ(find_parameter(s.params, "framebuffer_width")->value, decltype(parameter::value)(300));
         }},
        {"framebuffer height negative", [](values& v) { set_shown(v, "framebuffer_height", -4); },
         [](const auto& s) { EXPECT_EQ(find_parameter(s.params, "framebuffer_height"), nullptr); }},
        {"framebuffer height huge float", [](values& v) { set_shown(v, "framebuffer_height", 1e30f); },
         [](const auto& s) {
             // 1e30 does not fit an int32, and converting such a float directly is undefined in
             // C++, so the limit has to be applied before the conversion.
             EXPECT_EQ(parameter_int(s.params, "framebuffer_height", 0), std::numeric_limits<std::int32_t>::max());
         }},
        {"alpha key colour 300", [](values& v) { set_shown(v, "alpha_key_g", 300); },
         [](const auto& s) { EXPECT_EQ(parameter_int(s.params, "alpha_key_g", 0), 255); }},
        {"alpha key enabled 5", [](values& v) { set_shown(v, "alpha_key_enabled", 5); },
         [](const auto& s) { EXPECT_EQ(parameter_int(s.params, "alpha_key_enabled", 0), 1); }},
        {"alpha key colour NaN", [](values& v) { set_shown(v, "alpha_key_r", nan_f); },
         [](const auto& s) { EXPECT_EQ(parameter_int(s.params, "alpha_key_r", 0), 12); }},
        {"alpha key tolerance -1", [](values& v) { set_shown(v, "alpha_key_tolerance", -1); },
         [](const auto& s) { EXPECT_EQ(parameter_int(s.params, "alpha_key_tolerance", 9), 0); }},
        {"loop transform on", [](values& v) { set_shown(v, "loop_transform", 1); },
         [](const auto& s) { EXPECT_EQ(parameter_int(s.params, "loop_transform", 0), 1); }},
        {"alpha source", [](values& v) { set_shown(v, "alpha_source_texture_id", std::string("tex_2")); },
         [](const auto& s) { EXPECT_EQ(parameter_string(s.params, "alpha_source_texture_id", ""), "tex_2"); }},
        {"alpha source not a string", [](values& v) { set_shown(v, "alpha_source_texture_id", 3); },
         [](const auto& s) { EXPECT_EQ(parameter_string(s.params, "alpha_source_texture_id", ""), "tex_mask"); }},
        {"twirl 1000", [](values& v) { set_shown(v, "warp_twirl_degrees", 1000.0f); },
         [](const auto& s) { EXPECT_EQ(parameter_float(s.params, "warp_twirl_degrees", 0.0f), 720.0f); }},
        {"pinch -5", [](values& v) { set_shown(v, "warp_pinch_strength", -5.0f); },
         [](const auto& s) { EXPECT_EQ(parameter_float(s.params, "warp_pinch_strength", 0.0f), -0.9f); }},
        {"pinch infinite", [](values& v) { set_shown(v, "warp_pinch_strength", inf_f); },
         [](const auto& s) { EXPECT_EQ(find_parameter(s.params, "warp_pinch_strength"), nullptr); }},
        {"fit tile", [](values& v) { set_shown(v, "fit", std::string("tile")); },
         [](const auto& s) { EXPECT_EQ(parameter_string(s.params, "fit", ""), "tile"); }},
        {"fit original", [](values& v) { set_shown(v, "fit", std::string("original")); },
         [](const auto& s) { EXPECT_EQ(parameter_string(s.params, "fit", ""), "original"); }},
        {"no fit keeps the record's", [](values& v) { erase_parameter(v.params, "fit"); },
         [](const auto& s) { EXPECT_EQ(parameter_string(s.params, "fit", ""), "stretch"); }},
        {"effect parameters with their own type",
         [](values& v) {
             // The record already has effect_speed, which is replaced. It has no effect_mode,
             // which is added as a string.
             set_shown(v, "effect_speed", 2.5f);
             set_shown(v, "effect_mode", std::string("rings"));
             // Not taken over, although its name starts with effect_ like the two above.
             set_shown(v, "effect_texture_id", std::string("tex_other"));
             // NaN must not create an entry either when the record has none.
             set_shown(v, "effect_depth", nan_f);
             // Neither an effect_ name nor one that shown_values lists, so it must not reach the
             // record.
             set_shown(v, "unrelated", 5);
         },
         [](const auto& s) {
             EXPECT_EQ(parameter_float(s.params, "effect_speed", 0.0f), 2.5f);
             EXPECT_EQ(parameter_string(s.params, "effect_mode", ""), "rings");
             EXPECT_EQ(find_parameter(s.params, "effect_texture_id"), nullptr);
             EXPECT_EQ(find_parameter(s.params, "effect_depth"), nullptr);
             EXPECT_EQ(find_parameter(s.params, "unrelated"), nullptr);
             // The reverse direction: a stored parameter that the inspector does not show survives
             // the write.
             EXPECT_EQ(parameter_string(s.params, "note", ""), "kept");
         }},
        {"effect integer shown as the same float", [](values& v) { set_shown(v, "effect_count", 4.0f); },
         [](const auto& s) {
             // The shown 4.0f equals the stored 4, so this counts as unchanged and the entry stays
             // an int.
             EXPECT_EQ(find_parameter(s.params, "effect_count")->value, decltype(parameter::value)(4));
         }},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case keeps one edit from affecting the next.
        const framebuffer_layer before = layer_fixture();
        values v = shown_values(before);
        c.edit(v);

        framebuffer_layer layer = before;
        apply_framebuffer_layer_values(layer, v);
        c.check(layer);
        // The record's identity, source, interpolation and keyframes are not part of the edit,
        // whichever value was changed.
        EXPECT_EQ(layer.id, before.id);
        EXPECT_EQ(layer.name, before.name);
        EXPECT_EQ(layer.source_asset_id, before.source_asset_id);
        EXPECT_EQ(layer.effect_id, before.effect_id);
        EXPECT_EQ(layer.interpolation, before.interpolation);
        EXPECT_EQ(layer.keyframes, before.keyframes);

        // Copying into the base type drops the id, name and other layer-only fields. The same
        // values applied to this bare state must give what the layer got, so the two entry points
        // cannot drift apart.
        framebuffer_layer_state state = before;
        apply_framebuffer_layer_state_values(state, v);
        EXPECT_EQ(state, static_cast<const framebuffer_layer_state&>(layer));
    }
}

TEST(framebuffer_layer_values, a_pixel_crop_gives_way_to_the_shown_fractions) {
    framebuffer_layer_state state;
    // crop_x is there twice, so removing only the first match would leave the 3 behind. No crop_y
    // is stored, which must cause no trouble.
    state.params = {{"crop_x", 10}, {"crop_width", 50}, {"crop_x", 3}, {"crop_height", 64.0f}};
    values v = shown_values(state);
    // The inspector shows a pixel crop as percent of the source (here 100 x 128 px).
    set_shown(v, "crop_u", 10.0f);
    // 50 of 100 px gives 50 percent, and the height of 64 of 128 px gives the same.
    set_shown(v, "crop_w", 50.0f);
    set_shown(v, "crop_h", 50.0f);
    apply_framebuffer_layer_state_values(state, v);
    // Old pixel entries must not remain beside the new fractions, or the record would describe two
    // different crops.
    for (const char* gone : {"crop_x", "crop_y", "crop_width", "crop_height"})
        EXPECT_EQ(find_parameter(state.params, gone), nullptr) << gone;
    EXPECT_EQ(parameter_float(state.params, "crop_u", -1.0f), 0.1f);
    EXPECT_EQ(parameter_float(state.params, "crop_w", -1.0f), 0.5f);
    EXPECT_EQ(parameter_float(state.params, "crop_h", -1.0f), 0.5f);
}

// An absent or zero size means that the layer follows the output. The inspector then shows the
// output's size, and handing that back must not turn it into a fixed size.
TEST(framebuffer_layer_values, a_layer_following_the_output_size_keeps_following_it) {
    struct size_case {
        const char* what;
        parameter_list record;
        std::int32_t shown_width;
        std::int32_t shown_height;
        parameter_list expected;
    };
    const layer_default_size shown_default{1280, 720};
    // Width and height are judged separately: typing 640 stores a width, while the height of 720
    // still matches the default and stays absent. With an own width of 512, a shown 1280 is a real
    // edit and is stored.
    const std::vector<size_case> cases = {
        {"untouched default", {}, 1280, 720, {}},
        {"untouched default over a zero entry", {{"framebuffer_width", 0}}, 1280, 720, {{"framebuffer_width", 0}}},
        {"width typed", {}, 640, 720, {{"framebuffer_width", 640}}},
        {"default typed over an own size", {{"framebuffer_width", 512}}, 1280, 720, {{"framebuffer_width", 1280}}},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(c.what);
        framebuffer_layer_state state;
        state.params = c.record;
        // shown_values gives 0 for an absent size, so the two calls below put in what the
        // inspector would display.
        values v = shown_values(state);
        set_shown(v, "framebuffer_width", c.shown_width);
        set_shown(v, "framebuffer_height", c.shown_height);
        apply_framebuffer_layer_state_values(state, v, shown_default);
        // Collecting the size entries in record order lets one comparison catch a missing, added
        // or changed entry.
        parameter_list sizes;
        for (const parameter& p : state.params)
            if (p.name.starts_with("framebuffer_")) sizes.push_back(p);
        EXPECT_EQ(sizes, c.expected);
    }
    // Without the default size the shown one is taken as typed.
    framebuffer_layer_state state;
    // The same 1280 that was ignored above is stored here, because no default is passed to compare
    // it with.
    values v = shown_values(state);
    set_shown(v, "framebuffer_width", 1280);
    apply_framebuffer_layer_state_values(state, v);
    EXPECT_EQ(parameter_int(state.params, "framebuffer_width", 0), 1280);
}

// Keeping untouched values applies only to those within their range. Here nearly everything is
// handed back as shown, and the bad stored numbers are still replaced.
TEST(framebuffer_layer_values, stored_values_outside_their_range_are_clamped_when_written) {
    framebuffer_layer_state state;
    state.opacity = nan_f;
    state.scale[0] = 0.0f;
    state.scale[1] = inf_f;
    state.position[0] = nan_f;
    // crop_w 5 is shown as 100 percent and crop_u NaN as 0, while 900 and -1e9 are shown as they
    // are, so those two have to be limited on writing.
    state.params = {{"crop_w", 5.0f}, {"crop_u", nan_f}, {"alpha_key_b", 900}, {"warp_twirl_degrees", -1e9f}};
    values v = shown_values(state);
    erase_parameter(v.params, "position_x");  // a caller that sends no position
    apply_framebuffer_layer_state_values(state, v);
    EXPECT_EQ(state.opacity, 0.0f);
    EXPECT_EQ(state.scale[0], 0.001f);
    // An infinite scale falls back to 1, whereas the finite 0 above is raised to the minimum of
    // 0.001.
    EXPECT_EQ(state.scale[1], 1.0f);
    // The position is repaired although the caller sent no position_x, so the stored number is
    // checked even without a shown one.
    EXPECT_EQ(state.position[0], 0.0f);
    EXPECT_EQ(parameter_float(state.params, "crop_w", -1.0f), 1.0f);
    EXPECT_EQ(parameter_float(state.params, "crop_u", -1.0f), 0.0f);
    EXPECT_EQ(parameter_int(state.params, "alpha_key_b", 0), 255);
    // The lower end of the twirl range; the case table covers the upper end with 1000 becoming
    // 720.
    EXPECT_EQ(parameter_float(state.params, "warp_twirl_degrees", 0.0f), -720.0f);
}

}  // namespace
}  // namespace velmar::gamedev::engine

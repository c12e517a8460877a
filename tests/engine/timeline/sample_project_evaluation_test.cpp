// The sample project and damaged copies of it, evaluated over the whole
// timeline: every state is consistent and nothing crashes or trips the
// sanitizers, whatever values the file holds.
#include "engine/assets/resource_manager.h"
#include "engine/project/project_file.h"
#include "engine/timeline/image_layer_layout.h"
#include "engine/timeline/layer_ordering.h"
#include "engine/timeline/timeline_evaluation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>

namespace {

namespace e = velmar::gamedev::engine;
namespace pb = velmar::gamedev::engine::playback;

// An unopenable file gives an empty string, because the stream iterator is at its end from the
// start. Binary mode keeps the bytes as stored, so the seeded edits further down hit the same
// places on every platform.
std::string read_sample() {
    const char* root = std::getenv("TINDREL_SOURCE_DIR");
    // Without the environment variable the path is taken from the working directory, so the test
    // then has to be started in the source root.
    const auto path = std::filesystem::path(root ? root : ".") / "Resources/projects/sample_demo.qdy.txt";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives the latest start or end time of the scenes, and 0 for a project without scenes or with
// negative times only. Start times count too, since a damaged scene may end before it starts.
double timeline_end(const e::project& p) {
    double end = 0.0;
    // The order in the list matters: a NaN compares false with everything, and with end in first
    // place it is passed over instead of becoming the result. An infinite time does get through,
    // which is why the damaged copies clamp the value.
    for (const e::scene_record& s : p.scenes) end = std::max({end, s.start_time, s.end_time});
    return end;
}

// Holds for a state with or without a scene, so it can run at every time and on damaged projects.
// It compares the counts in the timeline info with the lists they describe and reports t on a
// mismatch. The checks are EXPECTs, so one call shows all the broken rules together.
void check_state(const e::project& p, const pb::evaluated_scene_state& s, double t) {
    EXPECT_EQ(s.lights.size(), s.light_names.size()) << t;
    EXPECT_EQ(s.timeline.object_count, static_cast<int>(s.objects.size())) << t;
    EXPECT_EQ(s.timeline.light_count, static_cast<int>(s.lights.size())) << t;
    EXPECT_EQ(s.timeline.audio_clip_count, static_cast<int>(s.audio_clips.size())) << t;
    EXPECT_EQ(s.timeline.animation_clip_count, static_cast<int>(s.animation_clips.size())) << t;
    EXPECT_EQ(s.timeline.material_clip_count, static_cast<int>(s.material_clips.size())) << t;
    // Every active animation or material clip leaves one blend result, also when it could not be
    // applied; two animation clips and one material clip give three results.
    EXPECT_EQ(s.clip_blends.size(), s.animation_clips.size() + s.material_clips.size()) << t;
    EXPECT_EQ(s.has_scene, s.timeline.scene_evaluated) << t;
    // The scene index means something only when a scene was evaluated. Otherwise at least one
    // message has to say why there is none.
    if (s.has_scene) {
        EXPECT_LT(s.scene_index, p.scenes.size());
    } else {
        EXPECT_FALSE(s.timeline.messages.empty()) << t;
    }
}

// Evaluates the timeline and every scene's layers at t.
void evaluate_everything(const e::project& p, double t, e::assets::resource_manager* resources) {
    // The defaults are left as they are apart from the resource manager, which makes the
    // evaluation resolve texture bindings too.
    pb::scene_evaluation_defaults d;
    d.resources = resources;
    const pb::evaluated_scene_state s = pb::evaluate_timeline(p, t, d);
    check_state(p, s, t);
    for (const e::scene_record& scene : p.scenes) {
        const pb::ordered_framebuffer_layers o = pb::order_framebuffer_layers(scene, t);
        // The two lists hold indices into o.layers, not layers. ASSERT returns from this void
        // function only, so callers have to ask HasFatalFailure themselves before they go on.
        for (std::uint64_t i : o.below_scene) ASSERT_LT(i, o.layers.size());
        for (std::uint64_t i : o.above_scene) ASSERT_LT(i, o.layers.size());
        for (const e::framebuffer_layer& layer : o.layers) {
            // A 16 by 9 image laid out in a 64 by 48 target: whatever position or size the layer
            // holds, the clip range must stay within these limits. A NaN turned into a coordinate,
            // or an overflowing size, would show up here.
            const pb::image_layer_layout l = pb::compute_image_layer_layout(64, 48, 16, 9, layer);
            EXPECT_GE(l.clip_x0, 0);
            EXPECT_LE(l.clip_x1, 64);
            EXPECT_LE(l.clip_y1, 48);
        }
    }
}

// Steps through the undamaged sample from two seconds before zero to two seconds past its end,
// then tries times no player would reach. The counters make sure the sample really exercises
// objects and layers.
TEST(SampleProjectEvaluation, EveryTimeGivesAConsistentState) {
    e::project p;
    std::string error;
    ASSERT_TRUE(e::read_project_text(read_sample(), &p, &error)) << error;
    ASSERT_FALSE(p.scenes.empty());
    e::assets::resource_manager resources;
    const double end = timeline_end(p);
    int with_objects = 0;
    int with_layers = 0;
    for (double t = -2.0; t <= end + 2.0; t += 0.05) {
        evaluate_everything(p, t, &resources);
        // A failed ASSERT in the helper ends just the helper. Without this return the loop would
        // repeat the same failure for each remaining step.
        if (::testing::Test::HasFatalFailure()) return;
        // A second evaluation with plain defaults, so the sample also has to work without a
        // resource manager.
        pb::scene_evaluation_defaults d;
        const auto s = pb::evaluate_timeline(p, t, d);
        // Times before the first scene and after the last one must still select a scene; an empty
        // state is not accepted anywhere in the stepped range.
        EXPECT_TRUE(s.has_scene) << t;
        with_objects += s.objects.empty() ? 0 : 1;
        with_layers += pb::order_framebuffer_layers(p.scenes[s.scene_index], t).layers.empty() ? 0 : 1;
    }
    // Guards against an empty pass: if the sample lost its objects or layers, all the checks above
    // would hold trivially.
    EXPECT_GT(with_objects, 0);
    EXPECT_GT(with_layers, 0);
    // For these times only consistency is required, not that a scene is found. They stand in a
    // list of their own because adding 0.05 to 1e300 changes nothing, so a stepping loop could not
    // get past such a value.
    for (double t : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
        evaluate_everything(p, t, &resources);
    }
}

// Compares bits instead of values: two identical NaNs are equal here, while 0 and -0 differ.
// Padding bytes would be compared as well, so use it only for plain data without padding, and pass
// the size of the whole array or struct, not of a pointer to it.
bool same_bytes(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

// Every field of two states, so one evaluated over an older state shows any value left over.
void expect_same_state(const pb::evaluated_scene_state& a, const pb::evaluated_scene_state& b, double t) {
    // The comparisons from here on are written out field by field. A field added to one of the
    // state types has to be added here too, or a stale value in it goes unnoticed.
    EXPECT_EQ(a.has_scene, b.has_scene) << t;
    EXPECT_EQ(a.scene_index, b.scene_index) << t;
    const pb::scene_transition_state& ta = a.transition;
    const pb::scene_transition_state& tb = b.transition;
    // Exact equality is intended, since both states come from the same calculation on the same
    // input. A NaN in one of these numbers would count as a difference, so callers pass finite
    // times.
    EXPECT_TRUE(ta.active == tb.active && ta.type == tb.type && ta.from_scene_index == tb.from_scene_index &&
                ta.to_scene_index == tb.to_scene_index && ta.progress == tb.progress &&
                ta.from_weight == tb.from_weight && ta.to_weight == tb.to_weight && ta.duration == tb.duration &&
                ta.message == tb.message)
        << t;
    EXPECT_TRUE(same_bytes(&a.camera, &b.camera, sizeof a.camera)) << t;
    EXPECT_EQ(a.settings, b.settings) << t;
    EXPECT_EQ(a.post, b.post) << t;
    EXPECT_EQ(a.lights, b.lights) << t;
    EXPECT_EQ(a.light_names, b.light_names) << t;
    // The sizes have to match before the loop, which indexes b with a's range. The same goes for
    // the other lists below.
    ASSERT_EQ(a.objects.size(), b.objects.size()) << t;
    for (std::size_t i = 0; i < a.objects.size(); ++i) {
        const pb::evaluated_object& x = a.objects[i];
        const pb::evaluated_object& y = b.objects[i];
        // Callbacks are not compared but required to be unset on both sides, so this helper does
        // not suit states whose objects carry one.
        EXPECT_TRUE(x.material() == y.material() && x.id == y.id && x.mesh_asset_id == y.mesh_asset_id &&
                    x.mesh_asset_index == y.mesh_asset_index && same_bytes(x.position, y.position, sizeof x.position) &&
                    same_bytes(x.rotation, y.rotation, sizeof x.rotation) &&
                    same_bytes(x.scale, y.scale, sizeof x.scale) && !x.callback && !y.callback && x.time == y.time &&
                    x.name == y.name)
            << t << " object " << i;
    }
    ASSERT_EQ(a.audio_clips.size(), b.audio_clips.size()) << t;
    for (std::size_t i = 0; i < a.audio_clips.size(); ++i) {
        const pb::evaluated_audio_clip& x = a.audio_clips[i];
        const pb::evaluated_audio_clip& y = b.audio_clips[i];
        EXPECT_TRUE(x.id == y.id && x.source_id == y.source_id && x.name == y.name && x.path == y.path &&
                    x.scene_time == y.scene_time && x.position == y.position && x.duration == y.duration &&
                    x.clip_start == y.clip_start && x.clip_end == y.clip_end && x.playback_speed == y.playback_speed &&
                    x.gain == y.gain && x.pan == y.pan && x.eq_low_gain == y.eq_low_gain &&
                    x.eq_mid_gain == y.eq_mid_gain && x.eq_high_gain == y.eq_high_gain && x.loop == y.loop)
            << t << " audio clip " << i;
    }
    // Shared by the animation and the material clips. The ASSERT inside leaves the lambda only, so
    // after a size mismatch the remaining lists are still compared.
    const auto same_clips = [t](const std::vector<pb::evaluated_clip>& xs, const std::vector<pb::evaluated_clip>& ys) {
        ASSERT_EQ(xs.size(), ys.size()) << t;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const pb::evaluated_clip& x = xs[i];
            const pb::evaluated_clip& y = ys[i];
            EXPECT_TRUE(x.id == y.id && x.source_id == y.source_id && x.target_id == y.target_id && x.name == y.name &&
                        x.scene_time == y.scene_time && x.clip_time == y.clip_time && x.clip_start == y.clip_start &&
                        x.clip_end == y.clip_end && x.playback_speed == y.playback_speed &&
                        x.blend_weight == y.blend_weight && x.blend_mode == y.blend_mode && x.loop == y.loop &&
                        x.enabled == y.enabled)
                << t << " clip " << i;
        }
    };
    same_clips(a.animation_clips, b.animation_clips);
    same_clips(a.material_clips, b.material_clips);
    ASSERT_EQ(a.clip_blends.size(), b.clip_blends.size()) << t;
    for (std::size_t i = 0; i < a.clip_blends.size(); ++i) {
        const pb::clip_blend_result& x = a.clip_blends[i];
        const pb::clip_blend_result& y = b.clip_blends[i];
        EXPECT_TRUE(x.kind == y.kind && x.clip_id == y.clip_id && x.source_id == y.source_id &&
                    x.target_id == y.target_id && x.blend_mode == y.blend_mode && x.blend_weight == y.blend_weight &&
                    x.applied == y.applied && x.status == y.status)
            << t << " clip blend " << i;
    }
    const pb::evaluated_timeline_info& ia = a.timeline;
    const pb::evaluated_timeline_info& ib = b.timeline;
    EXPECT_TRUE(ia.scene_evaluated == ib.scene_evaluated && ia.scene_id == ib.scene_id &&
                ia.scene_name == ib.scene_name && ia.time == ib.time && ia.clamped_time == ib.clamped_time &&
                ia.local_time == ib.local_time && ia.object_count == ib.object_count &&
                ia.light_count == ib.light_count && ia.audio_clip_count == ib.audio_clip_count &&
                ia.animation_clip_count == ib.animation_clip_count &&
                ia.material_clip_count == ib.material_clip_count && ia.transition_active == ib.transition_active &&
                ia.transition_type == ib.transition_type &&
                ia.transition_from_scene_id == ib.transition_from_scene_id &&
                ia.transition_to_scene_id == ib.transition_to_scene_id &&
                ia.transition_progress == ib.transition_progress &&
                ia.transition_from_weight == ib.transition_from_weight &&
                ia.transition_to_weight == ib.transition_to_weight &&
                ia.transition_duration == ib.transition_duration && ia.transition_message == ib.transition_message &&
                ia.messages == ib.messages)
        << t;
    EXPECT_EQ(a.binding_stats, b.binding_stats) << t;
    // Diagnostics are matched by position, so their order belongs to the expected result, not just
    // their content.
    ASSERT_EQ(a.binding_diagnostics.size(), b.binding_diagnostics.size()) << t;
    for (std::size_t i = 0; i < a.binding_diagnostics.size(); ++i) {
        EXPECT_TRUE(a.binding_diagnostics[i].object_id == b.binding_diagnostics[i].object_id &&
                    a.binding_diagnostics[i].binding == b.binding_diagnostics[i].binding &&
                    a.binding_diagnostics[i].texture_id == b.binding_diagnostics[i].texture_id &&
                    a.binding_diagnostics[i].message == b.binding_diagnostics[i].message)
            << t;
    }
}

// The runner evaluates each frame over the last frame's state: forwards, backwards and across
// scenes with more and fewer objects, clips and layers, it matches a fresh evaluation.
TEST(SampleProjectEvaluation, EvaluatingOverAnEarlierStateGivesTheFreshState) {
    e::project p;
    std::string error;
    ASSERT_TRUE(e::read_project_text(read_sample(), &p, &error)) << error;
    e::assets::resource_manager resources;
    pb::scene_evaluation_defaults d;
    d.resources = &resources;  // no textures: every binding is described as missing
    const double end = timeline_end(p);
    pb::evaluated_scene_state reused;
    // The standard fixes the output of mt19937 for a given seed, and taking the remainder avoids
    // the distributions, whose results differ between libraries. A failure therefore repeats with
    // the same times everywhere.
    std::mt19937 rng(4848u);
    for (int i = 0; i < 300; ++i) {
        // The first 100 rounds move forwards from 0 to 99 percent of the end. The others jump
        // about between -1 and just under end + 1: with an end of 10 the largest value is -1 + 12
        // * 0.999 = 10.988.
        const double t = i < 100 ? end * i / 100.0 : -1.0 + (end + 2.0) * (rng() % 1000) / 1000.0;
        // The overload with a fourth argument writes into the given state, the one with three
        // returns a new one. The reused state is never reset here, as clearing it is what the
        // overload has to do itself.
        pb::evaluate_timeline(p, t, d, reused);
        expect_same_state(reused, pb::evaluate_timeline(p, t, d), t);
        if (::testing::Test::HasFatalFailure()) return;
    }
    // A project without scenes, then the sample again.
    const e::project empty;
    // The hardest change for a reused state: all lists have to shrink to nothing and the scene
    // flag has to drop, and then everything has to be filled again.
    pb::evaluate_timeline(empty, 1.0, d, reused);
    expect_same_state(reused, pb::evaluate_timeline(empty, 1.0, d), 1.0);
    pb::evaluate_timeline(p, 6.0, d, reused);
    expect_same_state(reused, pb::evaluate_timeline(p, 6.0, d), 6.0);
}

// Makes one to four random edits of the text: overwrite a character, erase up to four, or insert
// one. The alphabet holds syntax characters and the letters of numbers, nan and inf, so that an
// edit often hits the structure or a value.
std::string mutate(const std::string& text, std::mt19937& rng) {
    static const std::string alphabet = "{}\" \n-+.e0123456789naif";
    std::string out = text;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < edits; ++i) {
        // The remainder needs a text that is not empty. Three edits can erase 12 characters before
        // the fourth one runs, so the input must have at least 13.
        const std::size_t at = rng() % out.size();
        switch (rng() % 3) {
            case 0: out[at] = alphabet[rng() % alphabet.size()]; break;
            // An erase near the end is cut short by the string itself, so at + 4 may lie past the
            // last character.
            case 1: out.erase(at, 1 + rng() % 4); break;
            default: out.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
        }
    }
    return out;
}

// Numbers that reach evaluation in a project that still loads.
std::string with_hostile_numbers(const std::string& text, std::mt19937& rng) {
    static const char* numbers[] = {"nan", "inf", "-inf", "1e308", "-1e308", "1e-300", "2147483647",
                                    "-2147483648", "4294967295", "0", "-0"};
    std::string out = text;
    for (int i = 0; i < 6; ++i) {
        // The search starts anywhere and runs on to the next digit. It may land inside a number:
        // starting at the 2 of 12.5 replaces just 2.5 and leaves 1nan, for example.
        std::size_t at = rng() % out.size();
        while (at < out.size() && !(out[at] >= '0' && out[at] <= '9')) ++at;
        // There is no digit between the starting point and the end, so this round changes nothing;
        // a copy can have fewer than six replacements.
        if (at >= out.size()) continue;
        std::size_t len = 0;
        // Takes digits and points only. A minus sign or an exponent around them stays, so -3 can
        // become -nan or --1e308. The cast is needed because isdigit is undefined for negative
        // char values.
        while (at + len < out.size() && (std::isdigit(static_cast<unsigned char>(out[at + len])) || out[at + len] == '.'))
            ++len;
        out.replace(at, len, numbers[rng() % std::size(numbers)]);
    }
    return out;
}

TEST(SampleProjectEvaluation, DamagedCopiesThatLoadAlsoEvaluate) {
    const std::string sample = read_sample();
    e::assets::resource_manager resources;
    int loaded = 0;
    std::mt19937 rng(1212u);
    for (int i = 0; i < 400; ++i) {
        // Even rounds damage the syntax, odd rounds the values. Both draw from the same generator,
        // so changing one kind of edit also changes all later copies of the other.
        const std::string text = i % 2 == 0 ? mutate(sample, rng) : with_hostile_numbers(sample, rng);
        e::project p;
        std::string error;
        // Refusing a damaged file is a correct outcome. Only copies that load are evaluated.
        if (!e::read_project_text(text, &p, &error)) continue;
        ++loaded;
        // A damaged end time can be 1e308 or infinite. Multiplying it by 24 would overflow, so the
        // range is cut to 100 seconds and the times below stay finite.
        const double end = std::clamp(timeline_end(p), 0.0, 100.0);
        // Covers the range from a tenth before zero to a fifth past the end: with an end of 100
        // the times run from -10 to 120 in steps of 5. With an end of 0 all of them are 0.
        for (int k = -2; k <= 24; ++k) {
            evaluate_everything(p, end * k / 20.0, &resources);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    // Keeps the test meaningful: if stricter loading or other edits made nearly all copies fail to
    // load, evaluation would hardly be tested.
    EXPECT_GT(loaded, 50);
}

}  // namespace

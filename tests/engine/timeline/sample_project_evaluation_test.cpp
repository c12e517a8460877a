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
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>

namespace {

namespace e = velmar::gamedev::engine;
namespace pb = velmar::gamedev::engine::playback;

std::string read_sample() {
    const char* root = std::getenv("TINDREL_SOURCE_DIR");
    const auto path = std::filesystem::path(root ? root : ".") / "Resources/projects/sample_demo.qdy.txt";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

double timeline_end(const e::project& p) {
    double end = 0.0;
    for (const e::scene_record& s : p.scenes) end = std::max({end, s.start_time, s.end_time});
    return end;
}

void check_state(const e::project& p, const pb::evaluated_scene_state& s, double t) {
    EXPECT_EQ(s.lights.size(), s.light_names.size()) << t;
    EXPECT_EQ(s.timeline.object_count, static_cast<int>(s.objects.size())) << t;
    EXPECT_EQ(s.timeline.light_count, static_cast<int>(s.lights.size())) << t;
    EXPECT_EQ(s.timeline.audio_clip_count, static_cast<int>(s.audio_clips.size())) << t;
    EXPECT_EQ(s.timeline.animation_clip_count, static_cast<int>(s.animation_clips.size())) << t;
    EXPECT_EQ(s.timeline.material_clip_count, static_cast<int>(s.material_clips.size())) << t;
    EXPECT_EQ(s.clip_blends.size(), s.animation_clips.size() + s.material_clips.size()) << t;
    EXPECT_EQ(s.has_scene, s.timeline.scene_evaluated) << t;
    if (s.has_scene) {
        EXPECT_LT(s.scene_index, p.scenes.size());
    } else {
        EXPECT_FALSE(s.timeline.messages.empty()) << t;
    }
}

// Evaluates the timeline and every scene's layers at t.
void evaluate_everything(const e::project& p, double t, e::assets::resource_manager* resources) {
    pb::scene_evaluation_defaults d;
    d.resources = resources;
    const pb::evaluated_scene_state s = pb::evaluate_timeline(p, t, d);
    check_state(p, s, t);
    for (const e::scene_record& scene : p.scenes) {
        const pb::ordered_framebuffer_layers o = pb::order_framebuffer_layers(scene, t);
        for (std::uint64_t i : o.below_scene) ASSERT_LT(i, o.layers.size());
        for (std::uint64_t i : o.above_scene) ASSERT_LT(i, o.layers.size());
        for (const e::framebuffer_layer& layer : o.layers) {
            const pb::image_layer_layout l = pb::compute_image_layer_layout(64, 48, 16, 9, layer);
            EXPECT_GE(l.clip_x0, 0);
            EXPECT_LE(l.clip_x1, 64);
            EXPECT_LE(l.clip_y1, 48);
        }
    }
}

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
        if (::testing::Test::HasFatalFailure()) return;
        pb::scene_evaluation_defaults d;
        const auto s = pb::evaluate_timeline(p, t, d);
        EXPECT_TRUE(s.has_scene) << t;
        with_objects += s.objects.empty() ? 0 : 1;
        with_layers += pb::order_framebuffer_layers(p.scenes[s.scene_index], t).layers.empty() ? 0 : 1;
    }
    EXPECT_GT(with_objects, 0);
    EXPECT_GT(with_layers, 0);
    for (double t : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
        evaluate_everything(p, t, &resources);
    }
}

std::string mutate(const std::string& text, std::mt19937& rng) {
    static const std::string alphabet = "{}\" \n-+.e0123456789naif";
    std::string out = text;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < edits; ++i) {
        const std::size_t at = rng() % out.size();
        switch (rng() % 3) {
            case 0: out[at] = alphabet[rng() % alphabet.size()]; break;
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
        std::size_t at = rng() % out.size();
        while (at < out.size() && !(out[at] >= '0' && out[at] <= '9')) ++at;
        if (at >= out.size()) continue;
        std::size_t len = 0;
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
        const std::string text = i % 2 == 0 ? mutate(sample, rng) : with_hostile_numbers(sample, rng);
        e::project p;
        std::string error;
        if (!e::read_project_text(text, &p, &error)) continue;
        ++loaded;
        const double end = std::clamp(timeline_end(p), 0.0, 100.0);
        for (int k = -2; k <= 24; ++k) {
            evaluate_everything(p, end * k / 20.0, &resources);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    EXPECT_GT(loaded, 50);
}

}  // namespace

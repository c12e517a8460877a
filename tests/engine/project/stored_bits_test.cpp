// Whether two projects hold the same stored bits: exactly when a save writes the same text, also where the
// comparison skips a snapshot mesh both sides share.

#include "engine/project/stored_bits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/project/project_file.h"
#include "every_record_project.h"

namespace {

using namespace velmar::gamedev::engine;

project with_snapshot() {
    project p = project_test::every_record_project();
    object_asset& asset = p.resources.object_assets.front();
    asset.source_kind = object_source_kind::snapshot;
    asset.editable_mesh.write().vertices.resize(3);
    asset.refresh_editable_mesh_ids();
    camera_keyframe key;
    key.time = 1.0;
    p.scenes.back().camera_tracks.front().keyframes.push_back(key);
    // A long list beside it, past the runs of keys told apart by their bytes.
    auto& many = p.scenes.back().camera_tracks.back().keyframes;
    for (int k = 0; k < 700; ++k) {
        camera_keyframe more;
        more.time = 2.0 + 0.01 * k;
        many.push_back(more);
    }
    return p;
}

TEST(StoredBits, SameExactlyWhenASaveWritesTheSameText) {
    struct change {
        const char* what;
        std::function<void(project&)> edit;
    };
    const change changes[] = {
        {"nothing", [](project&) {}},
        {"a mesh copy written with the same vertices", [](project& p) { p.resources.object_assets.front().editable_mesh.write(); }},
        {"the asset's name beside its shared mesh", [](project& p) { p.resources.object_assets.front().name = "Other"; }},
        {"a vertex of the mesh", [](project& p) { p.resources.object_assets.front().editable_mesh.write().vertices[1].position.y = 2.0f; }},
        {"-0 over a stored 0", [](project& p) { p.resources.object_assets.front().editable_mesh.write().vertices[0].position.x = -0.0f; }},
        {"-0 over a key's 0", [](project& p) { p.scenes.back().camera_tracks.front().keyframes.front().position[0] = -0.0f; }},
        {"a key's time", [](project& p) { p.scenes.back().camera_tracks.front().keyframes.front().time += 0.5; }},
        {"a key's identity alone", [](project& p) { p.scenes.back().camera_tracks.front().keyframes.front().identity = {}; }},
        {"-0 over a 0 deep in a long list", [](project& p) { p.scenes.back().camera_tracks.back().keyframes[600].target[1] = -0.0f; }},
        {"the last key of a long list", [](project& p) { p.scenes.back().camera_tracks.back().keyframes.write().back().fov = 61.0f; }},
        {"every key of a long list made anew with the same values",
         [](project& p) {
             for (camera_keyframe& k : p.scenes.back().camera_tracks.back().keyframes.write()) k.identity = {};
         }},
        {"the project's name", [](project& p) { p.name += " 2"; }},
        {"a setting", [](project& p) { p.settings.default_render_width = 640; }},
        {"a texture more", [](project& p) { p.resources.textures.push_back(p.resources.textures.front()); }},
        {"a scene less", [](project& p) { p.scenes.pop_back(); }},
    };
    const project base = with_snapshot();
    for (const change& c : changes) {
        SCOPED_TRACE(c.what);
        project edited = base;
        c.edit(edited);
        const bool same_text = write_project(base) == write_project(edited);
        EXPECT_EQ(same_stored_bits(base, edited), same_text);
        EXPECT_EQ(same_stored_bits(edited, base), same_text);
    }
}

// Every record with at least one key of every kind, and the lines a save leaves out at their defaults
// (caustics, sky, optional ids and parameters) written, so that every field a save writes stands in the text.
project with_every_key() {
    project p = project_test::every_record_project();
    scene_record& s = p.scenes.back();
    for (camera_track& t : s.camera_tracks) {
        camera_keyframe k;
        k.time = 1.0;
        k.position[1] = 0.5f;
        t.keyframes.push_back(k);
    }
    for (light_track& t : s.light_tracks) {
        light_keyframe k;
        k.time = 2.0;
        k.type = light_type::spotlight;
        t.keyframes.push_back(k);
    }
    for (object_track& t : s.object_tracks) {
        object_keyframe k;
        k.time = 3.0;
        k.rotation[2] = 0.25f;
        t.keyframes.push_back(k);
        material_keyframe& m = t.material_keyframes.back();
        m.caustics_enabled = true;
        m.caustics_texture_id = "tex_marble";
        m.bump_texture_id = "tex_checker";
    }
    scene_settings& sky = s.settings_keyframes.back().values;
    sky.sky_enabled = true;
    sky.sky_texture_id = "tex_marble";
    sky.sky_cubemap_ids[2] = "tex_checker";
    for (framebuffer_layer& layer : s.framebuffer_layers)
        for (framebuffer_layer_keyframe& k : layer.keyframes)
            k.state.params = {{"effect_speed", 1.5f}, {"steps", 4}, {"palette", std::string("fire")}};
    return p;
}

// Each value of every number or switch a save writes, put in turn to values whose texts differ or agree in
// the ways that matter (-0, NaN of both signs, 50 as 50.000, the nearest other float), read back as a fresh
// project that shares no list: the comparison agrees with the whole text every time.
TEST(StoredBits, EveryWrittenValueComparesAsItsText) {
    // As a load leaves it (ids and audio filled in), so that reading the text back gives the same text.
    project base, fresh;
    std::string error;
    ASSERT_TRUE(read_project_text(write_project(with_every_key()), &base, &error)) << error;
    const std::string text = write_project(base);
    ASSERT_TRUE(read_project_text(text, &fresh, &error)) << error;
    ASSERT_EQ(write_project(fresh), text);
    ASSERT_TRUE(same_stored_bits(base, fresh));

    // Every value token outside quotes, as its place in the text.
    struct token {
        std::size_t at, size;
    };
    std::vector<token> values;
    std::size_t line_start = 0;
    while (line_start < text.size()) {
        std::size_t line_end = text.find('\n', line_start);
        if (line_end == std::string::npos) line_end = text.size();
        const std::string_view line(text.data() + line_start, line_end - line_start);
        if (line.find('"') == std::string_view::npos) {
            std::size_t i = line.find_first_not_of(' ');
            i = line.find(' ', i);  // the key itself is not a value
            while (i != std::string_view::npos && i < line.size()) {
                const std::size_t begin = line.find_first_not_of(' ', i);
                if (begin == std::string_view::npos) break;
                const std::size_t end = std::min(line.find(' ', begin), line.size());
                const std::string_view word = line.substr(begin, end - begin);
                const char c = word.front();
                if (word == "true" || word == "false" || c == '-' || c == '.' || (c >= '0' && c <= '9'))
                    values.push_back({line_start + begin, end - begin});
                i = end;
            }
        }
        line_start = line_end + 1;
    }
    ASSERT_GT(values.size(), 300u);

    const char* const pool[] = {"0", "-0", "nan", "-nan", "1e-45", "0.1", "0.100000001", "3.4e38", "true", "false"};
    std::mt19937 random(742001);
    int same = 0, different = 0;
    for (std::size_t v = 0; v < values.size(); ++v) {
        const std::string original = text.substr(values[v].at, values[v].size);
        const std::string same_value = original + (original.find_first_of(".en") == std::string::npos ? ".000" : "0");
        const std::string replacements[] = {v % 2 ? same_value : pool[random() % std::size(pool)],
                                            pool[random() % std::size(pool)]};
        for (const std::string& replacement : replacements) {
            std::string mutated = text;
            mutated.replace(values[v].at, values[v].size, replacement);
            project edited;
            if (!read_project_text(mutated, &edited, &error)) continue;
            const bool same_text = write_project(edited) == text;
            SCOPED_TRACE(mutated.substr(text.rfind('\n', values[v].at) + 1, 80));
            ASSERT_EQ(same_stored_bits(base, edited), same_text) << original << " -> " << replacement;
            ASSERT_EQ(same_stored_bits(edited, fresh), same_text) << original << " -> " << replacement;
            ++(same_text ? same : different);
        }
    }
    EXPECT_GT(same, 200);
    EXPECT_GT(different, 400);
}

float with_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Values no text can make: NaNs of other payloads and signs, in keys of every kind and in parameters. The
// whole text tells whether the two are the same; the comparison of fields must say the same.
TEST(StoredBits, NaNPayloadsAndSignsCompareAsTheirText) {
    using place = std::function<void(project&, float)>;
    const std::pair<const char*, place> places[] = {
        {"a camera key's fov", [](project& p, float v) { p.scenes.back().camera_tracks[0].keyframes[0].fov = v; }},
        {"a light key's wrap", [](project& p, float v) { p.scenes.back().light_tracks[1].keyframes[0].wrap = v; }},
        {"an object key's scale", [](project& p, float v) { p.scenes.back().object_tracks[0].keyframes[0].scale[2] = v; }},
        {"a material key's caustics speed",
         [](project& p, float v) { p.scenes.back().object_tracks[1].material_keyframes[1].caustics_speed = v; }},
        {"a layer key's parameter",
         [](project& p, float v) { p.scenes.back().framebuffer_layers[2].keyframes[1].state.params[0].value = v; }},
        {"a post key's blur", [](project& p, float v) { p.scenes.back().postprocess_tracks[0].keyframes[0].blur_level = v; }},
        {"an audio key's pan", [](project& p, float v) { p.scenes.back().audio_clips[0].control_keyframes[1].pan = v; }},
        {"a settings key's haze", [](project& p, float v) { p.scenes.back().settings_keyframes[1].values.sky_haze = v; }},
        {"a track's glow", [](project& p, float v) { p.scenes.back().object_tracks[0].glow_strength = v; }},
    };
    const std::pair<float, float> pairs[] = {
        {0.0f, -0.0f},
        {with_bits(0x7FC00000u), with_bits(0x7FC00001u)},
        {with_bits(0x7FC00000u), with_bits(0x7F800001u)},
        {with_bits(0x7FC00000u), with_bits(0xFFC00000u)},
        {with_bits(0xFFC00000u), with_bits(0xFFFFFFFFu)},
        {50.0f, 50.0f},
        {1.0f, std::nextafter(1.0f, 2.0f)},
    };
    const project base = with_every_key();
    for (const auto& [where, put] : places) {
        for (const auto& [x, y] : pairs) {
            SCOPED_TRACE(::testing::Message() << where << ": " << std::bit_cast<std::uint32_t>(x) << " and "
                                              << std::bit_cast<std::uint32_t>(y));
            project a = base, b = base;
            put(a, x);
            put(b, y);
            const bool same_text = write_project(a) == write_project(b);
            EXPECT_EQ(same_stored_bits(a, b), same_text);
            EXPECT_EQ(same_stored_bits(b, a), same_text);
        }
    }
    // Doubles: a key's time.
    for (const auto& [x, y] : {std::pair{0.0, -0.0}, std::pair{std::bit_cast<double>(0x7FF8000000000000ull),
                                                                std::bit_cast<double>(0x7FF8000000000001ull)}}) {
        project a = base, b = base;
        a.scenes.back().object_tracks[1].keyframes[0].time = x;
        b.scenes.back().object_tracks[1].keyframes[0].time = y;
        EXPECT_EQ(same_stored_bits(a, b), write_project(a) == write_project(b));
    }
}

// A list copied and written back with its own values is the same; one key of a long list changed is not,
// wherever it lies.
TEST(StoredBits, CopiedKeyListsCompareKeyByKey) {
    project base = with_every_key();
    object_track& track = base.scenes.back().object_tracks[0];
    for (int k = 0; k < 1000; ++k) {
        object_keyframe key;
        key.time = 10.0 + k;
        key.position[0] = static_cast<float>(k) * 0.1f;
        track.keyframes.push_back(key);
    }
    for (const std::size_t at : {std::size_t{0}, std::size_t{500}, std::size_t{1000}}) {
        SCOPED_TRACE(at);
        project edited = base;
        object_keyframe& key = edited.scenes.back().object_tracks[0].keyframes[at];
        const float old = key.position[0];
        key.identity = {};
        EXPECT_TRUE(same_stored_bits(base, edited));
        key.position[0] = -old;
        EXPECT_EQ(same_stored_bits(base, edited), write_project(base) == write_project(edited));
        EXPECT_FALSE(same_stored_bits(edited, base));
    }
}

}  // namespace

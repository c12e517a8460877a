/*
 * Checks that validating a project yields exact issue messages in a fixed order, and that parsing
 * and loading project text refuse what validation refuses. The validation tests build a project in
 * memory, break chosen values, run validate_project with or without a template registry and
 * project path, and compare the message texts. Small builders supply a named project, a texture
 * and a faulty scene, so a test adds just the faults it is about. The parse and load tests go in
 * through text and files instead, and also look at the error string and the output object. Because
 * whole lists are mostly compared for equality, a reordered check fails here just like a reworded
 * one.
 */
#include "engine/assets/template_registry.h"
#include "engine/project/project.h"
#include "engine/project/project_file.h"
#include "engine/project_validation/validate_project.h"
#include "engine/project_validation/validated_project_file.h"

#include "engine/project/test_folder.h"
#include "engine/project_validation/issue_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace engine = velmar::gamedev::engine;
namespace validation = velmar::gamedev::engine::project_validation;
using validation_test::messages;
using strings = std::vector<std::string>;

namespace {

// Valid as far as the project's own values go.
engine::project named_project() {
    // The name is the one field to fill in: the other defaults already pass, as the last
    // expectation of ProjectValuesInTableOrder confirms. A message seen after a test changes this
    // project therefore comes from that change.
    engine::project p;
    p.name = "Demo";
    return p;
}

// A texture naming `template_id`, or none when it is null.
engine::texture_asset texture(const char* id, const char* template_id) {
    engine::texture_asset t;
    t.id = id;
    // The id is wrapped in std::string because the same parameter list also takes ints and floats,
    // as the size table in TextureSidesTheBuilderRefuses shows, so the text type is spelled out.
    if (template_id != nullptr) t.params.push_back({"template_id", std::string(template_id)});
    return t;
}

// Scene s1 "Intro" with layer L at opacity 2 and track Cube whose orbit modifier has no radius.
engine::scene_record intro_with_layer_and_cube() {
    engine::scene_record scene;
    scene.id = "s1";
    scene.name = "Intro";
    engine::framebuffer_layer layer;
    layer.id = "L";
    layer.opacity = 2.0f;
    scene.framebuffer_layers.push_back(layer);
    engine::object_track cube;
    cube.id = "o";
    cube.name = "Cube";
    cube.modifiers.resize(1);
    cube.modifiers[0].id = "m";
    cube.modifiers[0].type = engine::modifier_type::orbit;
    // With a non-zero speed the radius is the modifier's single reported fault;
    // WholeProjectReportInCheckOrder relies on getting exactly one modifier line from this scene.
    cube.modifiers[0].angular_speed = 1.0f;
    scene.object_tracks.push_back(cube);
    return scene;
}

// Validates without a registry, so template lookups add nothing, and hands over the path that icon
// and splash names are resolved against. It also expects all_unlocated to hold for the issues,
// which suits its callers because they add no scenes; tests with scenes call validate_project
// directly.
strings project_messages(const engine::project& p, const std::filesystem::path& path = {}) {
    const std::vector<validation::issue> issues = validation::validate_project(p, {nullptr, path});
    EXPECT_TRUE(validation_test::all_unlocated(issues));
    return messages(issues);
}

}  // namespace

// Breaks many project values at once and compares the complete list, so both wording and order are
// pinned. The order is not that of the assignments: the missing name is reported after the numeric
// size, aspect and shadow checks, and before the shading model and backend checks.
TEST(ValidateProject, ProjectValuesInTableOrder) {
    engine::project p;
    p.version = 0;
    p.settings.default_render_width = 0;
    p.settings.default_render_height = 0;
    p.settings.default_output_aspect_ratio = 0.0f;
    // Lies above the upper limit of 2.0; the lower limit of 0.25 is covered by the boundary rows
    // in the next test.
    p.settings.shadow_map_scale = 3.0f;
    p.settings.default_shading_model = 0;
    // A zero tile width is enough to make the backend settings differ from their normalized form.
    // The message names the settings as a whole, not the field that differs.
    p.settings.render_backend.tile_width = 0;
    // Going by the expected messages, 3 selects Metal and 2 selects DX11, so each platform is
    // given the other one's backend.
    p.settings.graphics_backend_windows = 3;
    p.settings.graphics_backend_macos = 2;
    EXPECT_EQ(project_messages(p), (strings{
                                       "Project '' has invalid version 0",
                                       "Project settings default_render_width must be positive",
                                       "Project settings default_render_height must be positive",
                                       "Project settings default_output_aspect_ratio must be positive",
                                       "Project settings shadow_map_scale must be between 0.25 and 2.0",
                                       "Project name is required",
                                       "Project settings default_shading_model must be explicit",
                                       "Project render backend settings must be normalized before save/export",
                                       "Project graphics_backend_windows cannot select Metal",
                                       "Project graphics_backend_macos cannot select DX11",
                                   }));
    // The counterpart to the list above: with a name and otherwise default values there is nothing
    // to report.
    EXPECT_TRUE(project_messages(named_project()).empty());
}

// Changes one setting per row to place it on or just past a limit. The limits of shadow_map_scale
// are inclusive, and 0.25 and 2.0 are exact as floats, so those rows hit the limits themselves,
// while 0.2499 and 2.0001 fall just outside.
TEST(ValidateProject, ProjectValueBoundaries) {
    // NaN makes ordered comparisons false, so how a check is written decides whether it gets
    // through. The shadow range must refuse it, while the aspect ratio lets it pass: a test such
    // as value <= 0 is false for NaN but true for -0.0, which matches both aspect rows.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::string shadow = "Project settings shadow_map_scale must be between 0.25 and 2.0";
    const std::string aspect = "Project settings default_output_aspect_ratio must be positive";
    const std::string backend = "Project render backend settings must be normalized before save/export";
    struct row {
        const char* name;
        // A std::function rather than a function pointer, because the NaN and infinity rows
        // capture local variables.
        std::function<void(engine::project&)> change;
        strings expected;
    };
    // The size limit applies to width and height separately and includes 8192, so 8192 passes and
    // 8193 fails with the value quoted. The largest int shows that the quoted number must survive
    // without overflow.
    const row rows[] = {
        {"shadow 0.25", [](auto& p) { p.settings.shadow_map_scale = 0.25f; }, {}},
        {"shadow 2.0", [](auto& p) { p.settings.shadow_map_scale = 2.0f; }, {}},
        {"shadow 0.2499", [](auto& p) { p.settings.shadow_map_scale = 0.2499f; }, {shadow}},
        {"shadow 2.0001", [](auto& p) { p.settings.shadow_map_scale = 2.0001f; }, {shadow}},
        {"shadow NaN", [&](auto& p) { p.settings.shadow_map_scale = nan; }, {shadow}},
        {"shadow inf", [&](auto& p) { p.settings.shadow_map_scale = inf; }, {shadow}},
        {"aspect NaN passes", [&](auto& p) { p.settings.default_output_aspect_ratio = nan; }, {}},
        {"aspect -0.0", [](auto& p) { p.settings.default_output_aspect_ratio = -0.0f; }, {aspect}},
        {"render size 8192 x 8192", [](auto& p) {
             // Both sides sit at the limit together, which shows that their product is not limited
             // on its own.
             p.settings.default_render_width = 8192;
             p.settings.default_render_height = 8192;
         }, {}},
        {"render width 8193", [](auto& p) { p.settings.default_render_width = 8193; },
         {"Project settings default_render_width must be at most 8192, not 8193"}},
        {"render height 100000", [](auto& p) { p.settings.default_render_height = 100000; },
         {"Project settings default_render_height must be at most 8192, not 100000"}},
        {"render width the largest int", [](auto& p) { p.settings.default_render_width = 2147483647; },
         {"Project settings default_render_width must be at most 8192, not 2147483647"}},
        {"version -1", [](auto& p) { p.version = -1; }, {"Project 'Demo' has invalid version -1"}},
        {"version 7 passes", [](auto& p) { p.version = 7; }, {}},
        {"shading model 1", [](auto& p) { p.settings.default_shading_model = 1; }, {}},
        {"tile height 513", [](auto& p) { p.settings.render_backend.tile_height = 513; }, {backend}},
        {"workers 65", [](auto& p) { p.settings.render_backend.worker_count = 65; }, {backend}},
        {"min parallel -1", [](auto& p) { p.settings.render_backend.min_parallel_commands = -1; }, {backend}},
        {"capacity hints not compared",
         [](auto& p) {
             // Far-off values on purpose: the comparison with the normalized settings leaves these
             // two hints out, whereas tile_height, worker_count and min_parallel_commands take
             // part in it.
             p.settings.render_backend.min_opaque_capacity = -5;
             p.settings.render_backend.min_tile_capacity = 2000000;
         },
         {}},
        {"mode not compared", [](auto& p) { p.settings.render_backend.mode = 99; }, {}},
        {"windows dx11, macos metal", [](auto& p) {
             // The same two numbers as in ProjectValuesInTableOrder with the platforms swapped,
             // which is the accepted pairing.
             p.settings.graphics_backend_windows = 2;
             p.settings.graphics_backend_macos = 3;
         }, {}},
    };
    for (const row& r : rows) {
        // Built anew for every row, so one row's change cannot leak into the next row's messages.
        engine::project p = named_project();
        r.change(p);
        EXPECT_EQ(project_messages(p), r.expected) << r.name;
    }
}

TEST(ValidateProject, IconAndSplashFileTypes) {
    const std::filesystem::path root = project_test::fresh_test_folder("tindrel_validation_");
    // The content is a single letter, not image data, so the rows that pass show that the
    // extension is judged and the bytes are not. Each stream is a temporary that closes, and so
    // flushes, at the end of its statement.
    for (const char* file : {"icon.png", "icon.icns", "icon.ico", "icon.PNG", "splash.jpeg", "splash.gif"})
        std::ofstream(root / file) << "x";
    std::filesystem::create_directories(root / "folder.ico");
    // Just the location counts: the file itself is not created here. The table's relative names
    // are looked up in its folder, and the messages quote the joined path, for example root /
    // "icon.ico".
    const std::filesystem::path project_file = root / "demo.qdy.txt";
    struct row {
        const char* icon;
        const char* splash;
        strings expected;
    };
    // The two lists of accepted types differ: icon.icns is fine as an icon and refused as a splash
    // image, while icon.png serves as both.
    const row rows[] = {
        {"icon.png", "splash.jpeg", {}},
        {"icon.icns", "", {}},
        {"icon.ico", "", {"Project app icon must be an .icns or .png file: " + (root / "icon.ico").string()}},
        {"icon.PNG", "", {"Project app icon must be an .icns or .png file: " + (root / "icon.PNG").string()}},
        {"missing.ico", "missing.gif", {}},
        {"folder.ico", "", {}},
        {"", "splash.gif", {"Project splash image must be a .png, .jpg or .jpeg file: " + (root / "splash.gif").string()}},
        {"", "icon.png", {}},
        {"", "icon.icns",
         {"Project splash image must be a .png, .jpg or .jpeg file: " + (root / "icon.icns").string()}},
    };
    for (const row& r : rows) {
        engine::project p = named_project();
        p.settings.app_icon_path = r.icon;
        p.settings.splash_image_path = r.splash;
        // EXPECT lets the loop go on after a mismatch, so the remaining rows still run and the
        // folder is removed afterwards.
        EXPECT_EQ(project_messages(p, project_file), r.expected) << r.icon << " " << r.splash;
    }
    std::filesystem::remove_all(root);
}

// Validates one project twice, first without and then with a template registry. Id checks over all
// resource kinds come first, then the textures, then the object assets. A registry adds the
// unknown-template messages at the place of the asset concerned; a missing template_id is reported
// either way.
TEST(ValidateProject, ResourceIdsAndTemplatesWithAndWithoutRegistry) {
    engine::project p = named_project();
    p.resources.textures = {texture("t", "tex.known"), texture("t", "tex.unknown"), texture("u", nullptr)};
    auto asset = [](const char* id, std::int32_t kind) {
        engine::object_asset a;
        a.id = id;
        a.source_kind = kind;
        return a;
    };
    // One asset per source kind, to show that each has its own demands: a recipe needs a primitive
    // source, a snapshot needs a template_id and a non-empty mesh, and the file asset draws no
    // message at all.
    p.resources.object_assets = {asset("legacy", engine::object_source_kind::legacy_template),
                                 asset("recipe", engine::object_source_kind::recipe),
                                 asset("snap", engine::object_source_kind::snapshot),
                                 asset("file", engine::object_source_kind::file)};
    p.resources.object_assets[0].params.push_back({"template_id", std::string("mesh.unknown")});
    // Two tracks without ids give the empty-id message twice and no duplicate message, so empty
    // ids do not count as equal to each other.
    p.resources.audio_tracks.resize(2);
    p.scenes.resize(1);
    p.scenes[0].id = "s";

    // Neither 'tex.unknown' nor 'mesh.unknown' appears here, because without a registry there is
    // nothing to look them up in.
    const strings without = {
        "Duplicate texture id 't'",
        "audio track has empty id",
        "audio track has empty id",
        "Texture 'u' is missing template_id",
        "Object asset 'recipe' recipe is missing primitive source",
        "Object asset 'snap' is missing template_id",
        "Object asset 'snap' editable mesh is empty",
    };
    EXPECT_EQ(messages(validation::validate_project(p)), without);

    engine::assets::TemplateRegistry registry;
    // Registers tex.known alone, so the other two ids named by the project stay unknown.
    ASSERT_TRUE(registry.load_text("texture_template { id tex.known kind procedural generator_id texture.checkerboard }"));
    const strings with = {
        "Duplicate texture id 't'",
        "audio track has empty id",
        "audio track has empty id",
        "Texture 't' references unknown template 'tex.unknown'",
        "Texture 'u' is missing template_id",
        "Object asset 'legacy' references unknown template 'mesh.unknown'",
        "Object asset 'recipe' recipe is missing primitive source",
        "Object asset 'snap' is missing template_id",
        "Object asset 'snap' editable mesh is empty",
    };
    EXPECT_EQ(messages(validation::validate_project(p, {&registry, {}})), with);
}

// Checks the limit of 16384 pixels a side, which must follow the size the builder would use: the
// texture's own parameters, rounded, with gaps filled from the template's defaults. Each row is
// validated with and without the registry, since the defaults and the template's kind are known
// only with it.
TEST(ValidateProject, TextureSidesTheBuilderRefuses) {
    engine::assets::TemplateRegistry registry;
    // The default height of 30000 is over the limit by itself, so a texture that sets just its
    // width to 64 is refused as 64x30000 with the registry and passes without it.
    ASSERT_TRUE(registry.load_text("texture_template { id tex.gen kind procedural generator_id texture.checkerboard "
                                   "default width int 256 default height int 30000 }\n"
                                   "texture_template { id tex.file kind file }"));
    struct row {
        const char* template_id;
        engine::parameter_list size;
        strings with_registry;
        strings without_registry;
    };
    // Rounding decides the two middle cases: 16384.4 becomes 16384 and passes, while 16384.5
    // becomes 16385 and is refused. The message quotes the rounded number, not the one given.
    const std::vector<row> rows = {
        {"tex.gen", {{"width", 20000}, {"height", 256}},
         {"Texture 't' size 20000x256 exceeds 16384 pixels a side"},
         {"Texture 't' size 20000x256 exceeds 16384 pixels a side"}},
        {"tex.gen", {{"width", 16384}, {"height", 16384.4f}}, {}, {}},  // read as the builder rounds it
        {"tex.gen", {{"width", 16384.5f}, {"height", 1}},
         {"Texture 't' size 16385x1 exceeds 16384 pixels a side"},
         {"Texture 't' size 16385x1 exceeds 16384 pixels a side"}},
        // The template's default height counts where the texture has none.
        {"tex.gen", {{"width", 64}}, {"Texture 't' size 64x30000 exceeds 16384 pixels a side"}, {}},
        // A file texture's size is its image's; without a registry only "texture.file" is known as one.
        {"tex.file", {{"width", 20000}, {"height", 20000}}, {},
         {"Texture 't' size 20000x20000 exceeds 16384 pixels a side"}},
        {"texture.file", {{"width", 20000}, {"height", 20000}}, {"Texture 't' references unknown template 'texture.file'"}, {}},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.template_id);
        engine::project p = named_project();
        engine::texture_asset t = texture("t", c.template_id);
        // The size goes behind template_id in the same list, as ordinary parameters, so a row can
        // leave out width or height.
        t.params.insert(t.params.end(), c.size.begin(), c.size.end());
        p.resources.textures = {t};
        EXPECT_EQ(messages(validation::validate_project(p, {&registry, {}})), c.with_registry);
        EXPECT_EQ(messages(validation::validate_project(p)), c.without_registry);
    }
}

// Walks a scene with faults in its settings, layer, object, camera, light and postprocess tracks,
// and expects them in that order. Within a track the keyframe message comes before those on its
// modifiers. Other messages may stand between them, so relative order is tested instead of
// equality.
TEST(ValidateProject, SceneTracksInDriverOrder) {
    engine::project p = named_project();
    engine::scene_record scene = intro_with_layer_and_cube();
    // Two default keyframes share time 0, which is the duplicate being reported; the postprocess
    // track below uses the same trick.
    scene.settings_keyframes.resize(2);
    scene.object_tracks[0].keyframes.resize(1);
    scene.object_tracks[0].keyframes[0].time = -1.0;
    engine::camera_track camera;
    camera.name = "Main";
    camera.keyframes.resize(1);
    // Infinity gets its own message about finite times and is not printed as a number, unlike the
    // negative time of the object track.
    camera.keyframes[0].time = std::numeric_limits<double>::infinity();
    // A single default modifier brings three faults: an empty id, zero amplitude and zero
    // frequency.
    camera.modifiers.resize(1);
    scene.camera_tracks.push_back(camera);
    engine::light_track light;
    light.name = "Sun";
    light.modifiers.resize(2);
    light.modifiers[0].id = light.modifiers[1].id = "x";
    // Non-zero values here and on the next line silence the amplitude and frequency checks,
    // leaving the shared id 'x' as the modifiers' listed fault.
    light.modifiers[0].amplitude = light.modifiers[0].frequency = 1.0f;
    light.modifiers[1].amplitude = light.modifiers[1].frequency = 1.0f;
    scene.light_tracks.push_back(light);
    engine::postprocess_track post;
    post.name = "Grade";
    post.keyframes.resize(2);
    scene.postprocess_tracks.push_back(post);
    p.scenes.push_back(scene);

    const strings expected = {
        "Scene 'Intro' scene settings: duplicate keyframe time 0.000s",
        "Scene 'Intro' framebuffer layer 'L': opacity must be finite and within 0..1",
        "Scene 'Intro' object track 'Cube': keyframe time -1.000s must not be negative",
        "Modifier '' on 'object track 'Cube'' has zero orbit radius",
        "Scene 'Intro' camera track 'Main': keyframe time must be finite",
        "camera track 'Main' has modifier with empty id",
        "Modifier '' on 'camera track 'Main'' has zero procedural amplitude",
        "Modifier '' on 'camera track 'Main'' has zero procedural frequency",
        "light track 'Sun' has duplicate modifier id 'x'",
        "Scene 'Intro' postprocess track 'Grade': duplicate keyframe time 0.000s",
    };
    const strings found = messages(validation::validate_project(p));
    // Names every absent line first. In the order check below an absent line merely gets the
    // position found.size(), which would pass unnoticed if it were the last one.
    for (const std::string& line : expected) {
        EXPECT_NE(std::find(found.begin(), found.end(), line), found.end()) << line;
    }
    // Those of this list keep their relative order whatever other checks add between them.
    std::vector<std::size_t> positions;
    for (const std::string& line : expected) positions.push_back(std::find(found.begin(), found.end(), line) - found.begin());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
}

// Parsing validates its result before handing it over: on failure the output keeps its former
// contents and the error string holds the formatted issues. The marker name 'untouched' reveals a
// partial write.
TEST(ParseProject, FailsWithTheIssueReportAndLeavesTheOutputAlone) {
    engine::project out;
    out.name = "untouched";
    std::string error;
    EXPECT_FALSE(engine::parse_project("project { }", &out, &error));
    EXPECT_EQ(error, "Project name is required");
    EXPECT_EQ(out.name, "untouched");

    EXPECT_FALSE(engine::parse_project(R"(project { name "D" scene { id "s" name "Intro"
      framebuffer_layer { id "L" opacity 3 } framebuffer_layer { id "L" } } })",
                                       &out, &error));
    // Searches instead of comparing, because the two layers with the same id may add further
    // issues to the report. The bracketed part is the issue's location as the formatter appends
    // it.
    EXPECT_NE(error.find("Scene 'Intro' framebuffer layer 'L': opacity must be finite and within 0..1 "
                         "[scene: s; item: L; kind: framebuffer_layer]"),
              std::string::npos)
        << error;
    EXPECT_EQ(out.name, "untouched");

    // Reading errors still come first, with the line they stopped on.
    EXPECT_FALSE(engine::parse_project("project { colour 3 }", &out, &error));
    // Equality also shows that the error string was replaced, not appended to, since it still held
    // the previous report.
    EXPECT_EQ(error, "Unexpected project token 'colour' at line 1");
    EXPECT_FALSE(engine::parse_project("project { name \"D\" }", nullptr, &error));
    EXPECT_EQ(error, "Null project output");
    // The error pointer is optional: the call must fail in the same way without one.
    EXPECT_FALSE(engine::parse_project("project { }", &out, nullptr));

    ASSERT_TRUE(engine::parse_project("project { name \"D\" version 0 }", &out, &error)) << error;
    // The text says 0, yet no version message appears, whereas validate_project given a project
    // with version 0 in memory does report it.
    EXPECT_EQ(out.version, 3);  // brought to the current version before validation
    EXPECT_EQ(out.name, "D");
}

// Loading a file means reading it and then validating the result. bad.qdy.txt is well-formed but
// has no name, so load_project_file refuses it while read_project_file accepts it. A validation
// error is prefixed with the file's path.
TEST(LoadProjectFile, ValidatesWhatItReads) {
    const std::filesystem::path root = project_test::fresh_test_folder("tindrel_validation_");
    std::ofstream(root / "bad.qdy.txt") << "project { }\n";
    std::ofstream(root / "good.qdy.txt") << "project { name \"Good\" }\n";
    engine::project out;
    std::string error;
    EXPECT_FALSE(engine::load_project_file(root / "bad.qdy.txt", &out, &error));
    EXPECT_EQ(error, (root / "bad.qdy.txt").string() + ": Project name is required") << "the report names the file";
    ASSERT_TRUE(engine::load_project_file(root / "good.qdy.txt", &out, &error)) << error;
    EXPECT_EQ(out.name, "Good");
    EXPECT_FALSE(engine::load_project_file(root / "missing.qdy.txt", &out, &error));
    // Only the presence of a message is required for a missing file; its wording is left open.
    EXPECT_FALSE(error.empty());
    // The reader alone accepts what validation rejects.
    EXPECT_TRUE(engine::read_project_file(root / "bad.qdy.txt", &out, &error)) << error;
    std::filesystem::remove_all(root);
}

// Compares the complete formatted report for a project with faults at many levels, which fixes the
// order across checks: project values, resource ids, textures and object assets, then scene by
// scene. No registry is passed, so tex.a is not reported as unknown. A new check that fires on
// this data must be added to the text at its proper place.
TEST(ValidateProject, WholeProjectReportInCheckOrder) {
    engine::project p;  // no name
    p.resources.textures = {texture("t1", "tex.a"), texture("t1", "tex.a"), texture("t2", nullptr)};
    engine::object_asset asset;
    asset.id = "a1";
    asset.source_kind = engine::object_source_kind::recipe;
    // The primitive is filled in so that the unknown operator type 'warp' is the recipe's only
    // fault.
    asset.recipe.source.primitive = "cube";
    asset.recipe.operators.resize(1);
    asset.recipe.operators[0].id = "op_1";
    asset.recipe.operators[0].type = "warp";
    p.resources.object_assets.push_back(asset);
    engine::audio_track song;
    // Gives the clip below a source that exists, leaving its negative gain as the one thing to
    // report.
    song.id = "song";
    p.resources.audio_tracks.push_back(song);

    engine::scene_record intro = intro_with_layer_and_cube();
    intro.end_time = 10.0;
    intro.transition_in_duration = -1.0;
    intro.settings.sky_exposure = 9.0f;
    intro.settings_keyframes.resize(1);
    intro.settings_keyframes[0].time = -1.0;
    // The first name resolves even though two textures carry it; only 'nope' is reported as
    // missing.
    intro.texture_refs = {"t1", "nope"};
    intro.camera_tracks.resize(2);
    intro.camera_tracks[0].id = intro.camera_tracks[1].id = "cam";
    engine::audio_track clip;
    clip.id = "clip";
    clip.name = "Beat";
    clip.source_audio_id = "song";
    clip.gain = -1.0f;
    intro.audio_clips.push_back(clip);
    // Points at the recipe asset above. The asset's own fault is reported once, under resources,
    // and does not come up again for the track using it.
    intro.object_tracks[0].mesh_asset_id = "a1";
    intro.object_tracks[0].shader_id = "weird";
    engine::postprocess_track grade;
    grade.id = "p";
    grade.name = "Grade";
    grade.keyframes.resize(1);
    // A time of 1.0 appears as 1.000s both in the message and in its location.
    grade.keyframes[0].time = 1.0;
    grade.keyframes[0].bloom_intensity = -1.0f;
    intro.postprocess_tracks.push_back(grade);
    p.scenes.push_back(intro);

    engine::scene_record outro;
    outro.id = "s2";
    outro.name = "Outro";
    outro.start_time = 10.0;
    outro.end_time = 20.0;
    // One default layer gives two lines, as two checks see it: the id check that opens each
    // scene's part, and the layer check, which shows <unnamed> in place of the empty id.
    outro.framebuffer_layers.resize(1);
    p.scenes.push_back(outro);

    // Issues are joined by line breaks with none after the last. Those with a location end in
    // brackets that list just the fields they have; the id checks carry the scene id in their text
    // instead.
    EXPECT_EQ(validation::format_issues(validation::validate_project(p)),
              "Project name is required\n"
              "Duplicate texture id 't1'\n"
              "Texture 't2' is missing template_id\n"
              "Object asset 'a1' has unknown mesh recipe operator 'warp'\n"
              "Scene 'Intro' (s1): Duplicate camera track id 'cam'\n"
              "Scene 'Intro' transition_in duration must not be negative [scene: s1]\n"
              "Scene 'Intro' settings sky_exposure must be finite and within 0..8 [scene: s1; channel: scene.sky_exposure]\n"
              "Scene 'Intro' scene settings: keyframe time -1.000s must not be negative\n"
              "Scene 'Intro' references missing texture 'nope' [scene: s1]\n"
              "Scene 'Intro' audio clip 'Beat' gain must be finite and non-negative "
              "[scene: s1; item: clip; kind: audio_track; channel: gain]\n"
              "Scene 'Intro' framebuffer layer 'L': opacity must be finite and within 0..1 "
              "[scene: s1; item: L; kind: framebuffer_layer]\n"
              "Scene 'Intro' object track 'Cube' references unknown shader 'weird' "
              "[scene: s1; item: o; kind: object]\n"
              "Modifier '' on 'object track 'Cube'' has zero orbit radius\n"
              "Scene 'Intro' postprocess track 'Grade' keyframe 1.000s: bloom_intensity must be finite and non-negative "
              "[scene: s1; item: p; kind: postprocess; channel: bloom_intensity; time: 1.000s]\n"
              "Scene 'Outro' (s2): framebuffer layer has empty id\n"
              "Scene 'Outro' framebuffer layer '<unnamed>': id must be non-empty "
              "[scene: s2; item: <unnamed>; kind: framebuffer_layer]");
}

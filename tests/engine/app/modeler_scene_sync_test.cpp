/*
 * Checks how a runtime scene that did not come from the project is written back into it. The sync
 * acts only when the runtime is ready and its scene is flagged as outside the project; it then
 * updates a matching project in place or replaces it with a demo project, and clears the flag. The
 * first tests drive the sync directly through a fixture that owns the runtime context, the project
 * and the lookup maps. Later ones validate, save and reload the result, and the last group goes
 * through the application's save, undo and reset paths.
 */
#include "engine/app/modeler_scene_sync.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "core/owned_pixels.h"
#include "engine/app/editor_app_fixture.h"
#include "engine/app/project_lifecycle_controller.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/meshes/mesh_asset_evaluation.h"
#include "engine/project_validation/validate_project.h"
#include "engine/project_validation/validated_project_file.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/format_enums.h"
#include "engine/project/project.h"
#include "engine/project/project_file.h"
#include "platform/audio_player.h"

namespace velmar::gamedev::engine {
namespace {

// One triangle, told apart by its shading model: what a runtime scene's mesh holds.
renderer::mesh mesh_marked(std::int32_t shading_model) {
    renderer::mesh m;
    m.vertices.resize(3);
    m.vertices[1].position = {1.0f, 0.0f, 0.0f};
    m.vertices[2].position = {0.0f, 1.0f, 0.0f};
    m.triangles.resize(1);
    m.triangles[0] = renderer::triangle{{0, 1, 2}};
    m.shading_model = shading_model;
    return m;
}

// The index is not checked against the scene's meshes, which lets a test place a mesh that does
// not exist. The fixed values are easy to recognise once copied into an object track; x tells
// instances apart.
renderer::mesh_instance instance_of(std::uint64_t mesh_index, float x) {
    renderer::mesh_instance inst;
    inst.mesh_index = mesh_index;
    inst.transform.position = {x, 1.0f, 2.0f};
    inst.transform.rotation = {0.1f, 0.2f, 0.3f};
    inst.transform.scale = {2.0f, 2.0f, 2.0f};
    inst.alpha = 200;
    inst.unlit = true;
    inst.glow_strength = 3.0f;
    inst.double_sided = true;
    inst.per_pixel_shading = true;
    return inst;
}

renderer::scene_light light_at(float x) {
    renderer::scene_light l;
    l.type = 2;
    l.position = {x, 3.0f, 0.0f};
    l.direction = {0.0f, 0.0f, -1.0f};
    // The four bytes differ so that a swapped channel shows: they pack to 0x281E140A, with 10
    // (0x0A) in the lowest byte and 40 (0x28) in the highest.
    l.color = {10, 20, 30, 40};
    l.intensity = 2.0f;
    l.radius = 7.0f;
    l.ambient = 0.3f;
    l.shininess = 16.0f;
    l.wrap = 0.5f;
    l.decay = 1.0f;
    l.casts_shadows = true;
    l.inner_angle = 0.2f;
    l.outer_angle = 0.4f;
    return l;
}

// Type, loop, start and duration keep their defaults. The tests rely on those defaults playing
// from time 0 at the given frequency: phase 1 at frequency 2 becomes 1 + 2 * 3 = 7 at 3 s.
modifier sine_modifier(const std::string& id, float frequency, float phase) {
    modifier m;
    m.id = id;
    m.amplitude = 0.5f;
    m.frequency = frequency;
    m.phase = phase;
    return m;
}

// A runtime scene that no build of the project made, with the maps the application keeps.
struct outside_scene {
    playback::runtime_context ctx;
    project p;
    std::unordered_map<const core::pixel_data*, std::string> texture_names;
    std::unordered_map<const core::pixel_data*, TextureOrigin> texture_origins;
    std::unordered_map<std::uint64_t, MeshOrigin> mesh_origins;
    int timeline_rebuilds = 0;
    // Belongs to the fixture and is never handed to the resource manager, so the destructor has to
    // free it.
    core::pixel_data not_held = core::allocate_pixels(2, 2);
    // Holds pointers to the members above and a callback that captures this, so the fixture must
    // stay where it was made. Being declared last, it is destroyed before the members it points
    // to.
    std::unique_ptr<modeler_scene_sync> sync;

    outside_scene() {
        renderer::scene& sc = ctx.scene;
        sc.default_shading_model = 4;
        sc.fake_phong_intensity = 2.5f;
        // Off on purpose: the project made from this scene must turn lighting on by itself when
        // there are lights.
        sc.active_lighting = false;
        sc.shadows = true;
        sc.shadow_type = 1;
        sc.shadow_map_resolution = 2048;
        sc.fog_enabled = true;
        sc.fog_color = {1, 2, 3};
        sc.fog_start = 4.0f;
        sc.fog_end = 40.0f;
        ctx.camera = renderer::camera{{1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f}, 0.1f, 0.2f, 0.3f, 50.0f, 0.5f};
        ctx.now_playing_path = "music/theme.ogg";
        ctx.ready = true;
        ctx.scene_outside_project = true;

        // Stored before tex_a, while the project is expected to list tex_a first, so the expected
        // order is not the order of storing.
        ctx.resource_manager.store_texture("tex_b", core::allocate_pixels(8, 4));
        ctx.resource_manager.store_texture("tex_a", core::allocate_pixels(4, 2));
        // The maps are keyed by image address, so they must use the pointers the manager hands
        // out, not those of the images passed in.
        const core::pixel_data* a = ctx.resource_manager.find_texture("tex_a");
        const core::pixel_data* b = ctx.resource_manager.find_texture("tex_b");
        texture_names[a] = "tex_a";
        texture_names[b] = "tex_b";
        texture_names[&not_held] = "tex_gone";  // an entry whose image the manager no longer holds
        // Gives a width of 64 for an image 4 pixels wide and no height. The project keeps the
        // recorded 64 and takes the missing height, 2, from the image. tex_b has no origin and so
        // becomes a file texture with an empty path.
        texture_origins[a] = TextureOrigin{{{"template_id", std::string("tex.checker")}, {"width", 64}}};

        modeler_scene_sync_sources sources;
        sources.runtime = &ctx;
        sources.project = &p;
        sources.texture_names = &texture_names;
        sources.texture_origins = &texture_origins;
        sources.mesh_origins = &mesh_origins;
        sources.rebuild_timeline_entries = [this] {
            // The expectation that follows fixes the moment of the call: the old scenes are
            // already gone and the new one is not yet in the project.
            ++timeline_rebuilds;
            EXPECT_TRUE(p.scenes.empty()) << "called while the scene is being made";
        };
        sync = std::make_unique<modeler_scene_sync>(std::move(sources));
    }
    ~outside_scene() { core::free_pixels(not_held); }
};

TEST(ModelerSceneSync, ModifierPhaseCarriesTheMotionPlayedUpToT) {
    // The expected phase is the start phase plus speed times the seconds played in the current
    // cycle. Started at 1: (3 - 1) * 2 = 4. Wrapping every 2 s, 5 s is 1 s into a cycle: 1 * 2 =
    // 2. Two cycles of 1 s are over at 5 s, and a modifier that is not playing at t keeps its
    // phase.
    struct row {
        const char* what;
        std::int32_t type;
        std::int32_t loop;
        bool enabled;
        double start, duration;
        std::int32_t repeat_count;
        float t;
        float phase_after;
    };
    // Sines run at frequency 2, orbits at angular speed 3; every phase starts at 0.
    const std::vector<row> rows = {
        {"sine from 0, no duration", modifier_type::sine, modifier_loop::repeat_forever, true, 0, 0, 1, 3.0f, 6.0f},
        {"disabled", modifier_type::sine, modifier_loop::repeat_forever, false, 0, 0, 1, 3.0f, 0.0f},
        {"not yet started", modifier_type::sine, modifier_loop::repeat_forever, true, 4, 0, 1, 3.0f, 0.0f},
        {"started at 1", modifier_type::sine, modifier_loop::repeat_forever, true, 1, 0, 1, 3.0f, 4.0f},
        {"repeat_n over after its cycles", modifier_type::sine, modifier_loop::repeat_n, true, 0, 1, 2, 5.0f, 0.0f},
        {"repeat_n in its second cycle", modifier_type::sine, modifier_loop::repeat_n, true, 0, 1, 2, 1.5f, 1.0f},
        {"repeat_forever wraps", modifier_type::shake, modifier_loop::repeat_forever, true, 0, 2, 1, 5.0f, 2.0f},
        {"no loop, past its duration", modifier_type::pulse, modifier_loop::none, true, 0, 2, 1, 5.0f, 0.0f},
        {"no loop, inside its duration", modifier_type::pulse, modifier_loop::none, true, 0, 2, 1, 1.5f, 3.0f},
        {"orbit at its angular speed", modifier_type::orbit, modifier_loop::repeat_forever, true, 0, 0, 1, 2.0f, 6.0f},
        {"constant rotation keeps its phase", modifier_type::rotate_constant, modifier_loop::repeat_forever, true, 0,
         0, 1, 2.0f, 0.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        modifier m;
        m.type = r.type;
        m.loop = r.loop;
        m.enabled = r.enabled;
        m.start_time = r.start;
        m.duration = r.duration;
        m.repeat_count = r.repeat_count;
        // Both speeds are set on each modifier, so the type alone decides which one counts: after
        // 2 s the orbit gains 2 * 3 = 6 and not 2 * 2 = 4.
        m.frequency = 2.0f;
        m.angular_speed = 3.0f;
        advance_modifier_phase(m, r.t);
        EXPECT_FLOAT_EQ(m.phase, r.phase_after);
    }
}

TEST(ModelerSceneSync, NothingIsWrittenUnlessABuiltSceneCameFromOutside) {
    outside_scene s;
    s.p.name = "Kept";
    s.p.scenes.emplace_back();
    s.p.scenes[0].id = "scene_1";
    // Comparing the serialized project catches a change in any field that would reach a file,
    // without listing the fields.
    const std::string before = write_project(s.p);
    struct row {
        const char* what;
        bool ready;
        bool outside;
    };
    for (const row& r : std::vector<row>{{"built from the project", true, false},
                                         {"not built", false, true},
                                         {"neither", false, false}}) {
        SCOPED_TRACE(r.what);
        // The rows cover three of the four combinations of the two flags; both set is the case
        // that writes, and the next test takes it.
        s.ctx.ready = r.ready;
        s.ctx.scene_outside_project = r.outside;
        EXPECT_FALSE(s.sync->wants_write_back());
        EXPECT_FALSE(s.sync->sync_to_project());
        EXPECT_EQ(write_project(s.p), before);
    }
}

TEST(ModelerSceneSync, AProjectThatCannotTakeTheSceneIsReplacedByTheDemoProject) {
    outside_scene s;
    s.p.name = "Old";
    // One asset cannot stand for the three meshes below, so the scene does not fit this project
    // and an update in place is ruled out.
    s.p.resources.object_assets.resize(1);
    s.p.scenes.resize(1);
    renderer::scene& sc = s.ctx.scene;
    sc.meshes = {mesh_marked(1), mesh_marked(2), mesh_marked(3)};
    // Keyed by mesh index. Mesh 1 has an origin and becomes a template asset, while meshes 0 and 2
    // have none and are stored as snapshots. The parameters probe the conversions: an empty
    // string, an integer where a float is read, a float where a flag is read, and a number where a
    // string is read.
    s.mesh_origins[1] = MeshOrigin{{{"template_id", std::string("mesh.primitive.torus")},
                                    {"env_texture", std::string()},
                                    {"texture", std::string("tex_a")},
                                    {"bump_mix", 2},
                                    {"caustics_enabled", 0.6f},
                                    {"caustics_projection", 7}},
                                   "env_mapped_reflection"};
    // Instance 2 places a mesh the project will not have.
    sc.instances = {instance_of(1, 0.0f), instance_of(0, 5.0f), instance_of(9, 6.0f)};
    sc.lights = {light_at(1.0f), light_at(2.0f), light_at(3.0f)};
    // The list is read by mesh index for assets and by instance index for objects. The empty
    // second entry leaves the asset's name empty, but the object falls back to "Object 2".
    s.ctx.instance_labels = {"Torus", "", "Extra"};
    // Three lights, two entries: the empty one gives "Light 1", the used one "Fill", and the light
    // past the end of the list "Light 3".
    s.ctx.light_names = {"", "Fill"};
    s.ctx.reflection_instance = 0;

    ASSERT_TRUE(s.sync->sync_to_project());
    EXPECT_FALSE(s.ctx.scene_outside_project) << "the project now holds the runtime scene";
    // The timeline entries describe scenes, so replacing the scenes must ask for them again; the
    // update in place further down asks for none.
    EXPECT_EQ(s.timeline_rebuilds, 1);
    const project& p = s.p;
    EXPECT_EQ(p.name, "Demo Project");
    EXPECT_EQ(p.settings.default_shading_model, 4);

    ASSERT_EQ(p.resources.textures.size(), 2u) << "the entry whose image is gone is left out";
    EXPECT_EQ(p.resources.textures[0].id, "tex_a");
    EXPECT_EQ(p.resources.textures[0].name, "tex_a");
    EXPECT_EQ(p.resources.textures[0].format, texture_format::rgba8);
    EXPECT_EQ(p.resources.textures[0].params,
              (parameter_list{{"template_id", std::string("tex.checker")}, {"width", 64}, {"height", 2}}));
    EXPECT_EQ(p.resources.textures[1].params,
              (parameter_list{{"template_id", std::string("texture.file")},
                              {"path", std::string()},
                              {"width", 8},
                              {"height", 4}}));

    ASSERT_EQ(p.resources.audio_tracks.size(), 1u);
    EXPECT_EQ(p.resources.audio_tracks[0].id, "audio_main");
    // The track's name is the last part of the path; the path itself is kept whole.
    EXPECT_EQ(p.resources.audio_tracks[0].name, "theme.ogg");
    EXPECT_EQ(p.resources.audio_tracks[0].path, "music/theme.ogg");

    const std::vector<object_asset>& assets = p.resources.object_assets;
    ASSERT_EQ(assets.size(), 3u);
    EXPECT_EQ(assets[0].id, "mesh_0");
    EXPECT_EQ(assets[0].name, "Torus");
    // A snapshot carries its geometry in editable_mesh, while an asset made from a template keeps
    // the runtime's mesh in evaluated_mesh. The shading model shows which runtime mesh went where.
    EXPECT_EQ(assets[0].source_kind, object_source_kind::snapshot);
    EXPECT_EQ(assets[0].params, (parameter_list{{"template_id", std::string("mesh.snapshot.inline")}}));
    EXPECT_EQ(assets[0].editable_mesh->shading_model, 1);
    EXPECT_EQ(assets[1].name, "") << "the list names the mesh, even with an empty entry";
    EXPECT_EQ(assets[1].source_kind, object_source_kind::legacy_template);
    EXPECT_EQ(assets[1].shader_id, "env_mapped_reflection");
    EXPECT_EQ(assets[1].evaluated_mesh->shading_model, 2);
    EXPECT_EQ(assets[2].name, "Extra");

    ASSERT_EQ(p.scenes.size(), 1u);
    const scene_record& scene = p.scenes[0];
    EXPECT_EQ(scene.id, "scene_1");
    EXPECT_EQ(scene.name, "Scene 1");
    EXPECT_EQ(scene.end_time, 0.0) << "no main audio player: the span stays open";
    EXPECT_EQ(scene.settings.shading_model, 4);
    EXPECT_EQ(scene.settings.fake_phong_intensity, 2.5f);
    EXPECT_TRUE(scene.settings.active_lighting) << "the scene has lights";
    EXPECT_TRUE(scene.settings.shadows);
    EXPECT_EQ(scene.settings.shadow_map_resolution, 2048);
    // The fog colour 1, 2, 3 packs with the first component in the lowest byte, under a full alpha
    // of 0xFF because the runtime has none to give.
    EXPECT_EQ(scene.settings.fog_color, 0xFF030201u);
    EXPECT_EQ(scene.settings.fog_end, 40.0f);
    EXPECT_EQ(scene.texture_refs, (std::vector<std::string>{"tex_a", "tex_b"}));

    ASSERT_EQ(scene.camera_tracks.size(), 1u);
    const camera_track& cam = scene.camera_tracks[0];
    EXPECT_EQ(cam.id, "cam_main");
    EXPECT_EQ(cam.name, "Main Camera");
    // Both keys hold the same runtime pose. The second goes to the larger of the end time and 10,
    // here 10 because the end is 0.
    ASSERT_EQ(cam.keyframes.size(), 2u);
    EXPECT_EQ(cam.keyframes[0].time, 0.0);
    EXPECT_EQ(cam.keyframes[1].time, 10.0);
    EXPECT_EQ(cam.keyframes[0].position[2], 3.0f);
    EXPECT_EQ(cam.keyframes[1].fov, 50.0f);
    EXPECT_EQ(cam.keyframes[1].near_z, 0.5f);
    ASSERT_EQ(cam.modifiers.size(), 3u);
    EXPECT_EQ(cam.modifiers[0].id, "cam_orbit");
    EXPECT_EQ(cam.modifiers[0].type, modifier_type::orbit);
    EXPECT_EQ(cam.modifiers[0].radius, 4.0f);
    EXPECT_EQ(cam.modifiers[1].id, "cam_roll");
    EXPECT_EQ(cam.modifiers[1].channel, modifier_channel::roll);
    EXPECT_EQ(cam.modifiers[1].amplitude, 0.7853982f);
    EXPECT_EQ(cam.modifiers[2].id, "cam_yaw");
    EXPECT_EQ(cam.modifiers[2].channel, modifier_channel::yaw);
    EXPECT_EQ(cam.modifiers[2].frequency, 0.0005f);
    EXPECT_EQ(cam.modifiers[2].loop, modifier_loop::repeat_forever);

    ASSERT_EQ(scene.light_tracks.size(), 3u);
    EXPECT_EQ(scene.light_tracks[0].name, "Light 1");
    EXPECT_EQ(scene.light_tracks[1].name, "Fill");
    EXPECT_EQ(scene.light_tracks[2].name, "Light 3");
    EXPECT_EQ(scene.light_tracks[2].id, "light_2");
    ASSERT_EQ(scene.light_tracks[0].modifiers.size(), 2u) << "only the key light moves";
    EXPECT_EQ(scene.light_tracks[0].modifiers[1].id, "key_light_bob");
    EXPECT_EQ(scene.light_tracks[0].modifiers[1].bias, 1.5f);
    EXPECT_TRUE(scene.light_tracks[1].modifiers.empty());
    ASSERT_EQ(scene.light_tracks[1].keyframes.size(), 1u);
    const light_keyframe& key = scene.light_tracks[1].keyframes[0];
    EXPECT_EQ(key.type, 2);
    EXPECT_EQ(key.position[0], 2.0f);
    // The bytes 10, 20, 30, 40 of the runtime light, lowest byte first.
    EXPECT_EQ(key.color, 0x281E140Au);
    EXPECT_TRUE(key.casts_shadows);
    EXPECT_EQ(key.outer_angle, 0.4f);

    ASSERT_EQ(scene.object_tracks.size(), 3u);
    const object_track& torus = scene.object_tracks[0];
    EXPECT_EQ(torus.id, "obj_0");
    EXPECT_EQ(torus.name, "Torus");
    // The asset follows the instance's mesh index, not its own position: instance 0 places mesh 1.
    EXPECT_EQ(torus.mesh_asset_id, "mesh_1");
    EXPECT_EQ(torus.shader_id, "env_mapped_reflection");
    EXPECT_EQ(torus.env_texture_id, "tex_a") << "an empty env_texture falls back to texture";
    // The origin names no bump texture, so its base texture is used for bump as well.
    EXPECT_EQ(torus.bump_texture_id, "tex_a");
    EXPECT_EQ(torus.bump_mix, 2.0f) << "integers read as floats";
    EXPECT_TRUE(torus.caustics_enabled) << "0.6 rounds to 1";
    EXPECT_EQ(torus.caustics_projection, "uv") << "only strings give strings";
    EXPECT_EQ(torus.alpha, 200);
    EXPECT_TRUE(torus.per_pixel_shading);
    ASSERT_EQ(torus.modifiers.size(), 1u);
    EXPECT_EQ(torus.modifiers[0].id, "torus_spin");
    EXPECT_EQ(torus.modifiers[0].type, modifier_type::rotate_constant);
    EXPECT_EQ(torus.modifiers[0].angular_velocity[1], 0.02f);
    ASSERT_EQ(torus.keyframes.size(), 1u);
    EXPECT_EQ(torus.keyframes[0].scale[0], 2.0f);
    EXPECT_EQ(scene.object_tracks[1].name, "Object 2");
    EXPECT_TRUE(scene.object_tracks[1].modifiers.empty());
    EXPECT_EQ(scene.object_tracks[2].name, "Extra");
    EXPECT_EQ(scene.object_tracks[2].mesh_asset_id, "") << "its mesh index is past the project's assets";
    EXPECT_EQ(scene.object_tracks[2].shader_id, "");

    // What the sync made is a project file like any other.
    project back;
    std::string error;
    // Writing, reading and writing again must give the same text, so a value the format cannot
    // hold would show up as a difference.
    ASSERT_TRUE(read_project_text(write_project(p), &back, &error)) << error;
    EXPECT_EQ(write_project(back), write_project(p));

    // The first call cleared the flag. Without that, each later save would write the runtime scene
    // back again.
    EXPECT_FALSE(s.sync->sync_to_project()) << "a second sync finds nothing from outside";
}

// A main audio player on a clip of that many seconds.
std::unique_ptr<runtime::audio_player> main_player_of(double seconds) {
    runtime::decoded_audio audio;
    auto clip = std::make_shared<runtime::pcm_clip>();
    clip->data = {0, 0, 0, 0};
    // The clip holds a single frame, and the length is set by hand in duration. A scene end of
    // that many seconds therefore shows that duration is read, not the frame count.
    clip->frame_count = 1;
    audio.clip = clip;
    audio.duration = seconds;
    return runtime::audio_player::create(&audio);
}

TEST(ModelerSceneSync, AnEmptyRuntimeSceneStillGivesCameraAudioAndTextures) {
    outside_scene s;
    s.ctx.main_player = main_player_of(42.5);
    // Called directly, so the check of the two flags and the attempt to update in place are passed
    // over.
    s.sync->build_demo_project();
    const project& p = s.p;
    // The fixture's two stored images are there even without meshes; the entry for the image the
    // manager does not hold is left out again.
    EXPECT_EQ(p.resources.textures.size(), 2u);
    EXPECT_TRUE(p.resources.object_assets.empty());
    ASSERT_EQ(p.scenes.size(), 1u);
    EXPECT_EQ(p.scenes[0].end_time, 42.5);
    EXPECT_FALSE(p.scenes[0].settings.active_lighting);
    EXPECT_EQ(p.scenes[0].camera_tracks.size(), 1u);
    EXPECT_TRUE(p.scenes[0].light_tracks.empty());
    EXPECT_TRUE(p.scenes[0].object_tracks.empty());
}

// The templates the editor loads at start.
const assets::TemplateRegistry& shipped_templates() {
    // A static local is set up once, so the template file is read a single time and the registry
    // lives until the process ends. A failed load is reported in the test that calls this first.
    static const std::unique_ptr<assets::TemplateRegistry> registry = [] {
        // Without the variable the path starts at the working directory, so the tests must then
        // run from the source root.
        const char* root = std::getenv("TINDREL_SOURCE_DIR");
        const std::filesystem::path base = root != nullptr ? root : ".";
        auto r = std::make_unique<assets::TemplateRegistry>();
        std::string error;
        EXPECT_TRUE(r->load_file(base / "Resources" / "config" / "asset_templates.qdy.txt", &error)) << error;
        return r;
    }();
    return *registry;
}

// An empty result means no issue at all. Comparing the text with "" makes a failing test print the
// messages themselves.
std::string messages(const std::vector<project_validation::issue>& issues) {
    std::string text;
    for (const project_validation::issue& i : issues) text += i.message + "\n";
    return text;
}

// Saving validates first and refuses a project with errors, so the demo project must have none,
// whatever the runtime scene holds; and what it writes must load and build back to that scene.
TEST(DemoProjectValidation, TheDemoProjectFromAnyRuntimeSceneHasNoError) {
    // Vertices and triangles are cleared together, since triangles left behind would index
    // vertices that no longer exist.
    renderer::mesh no_vertices = mesh_marked(2);
    no_vertices.vertices.clear();
    no_vertices.triangles.clear();
    renderer::mesh no_faces = mesh_marked(3);
    no_faces.triangles.clear();
    const MeshOrigin cube{{{"template_id", std::string("mesh.primitive.cube")}, {"size", 2.0f}}, "env_mapped_reflection"};
    // The rows vary what tends to upset a project: no meshes, meshes without vertices or faces,
    // and an open or a closed time span.
    struct row {
        const char* what;
        double audio_seconds;  // 0: no main player
        std::vector<renderer::mesh> meshes;
        bool first_from_template;
        double end_time;
    };
    const std::vector<row> rows = {
        {"an empty scene without main audio", 0.0, {}, false, 0.0},
        {"an empty scene with main audio", 30.0, {}, false, 30.0},
        {"a mesh with faces and no origin: a snapshot", 0.0, {mesh_marked(1)}, false, 0.0},
        {"a mesh built from a template", 12.5, {mesh_marked(1)}, true, 12.5},
        {"a mesh without vertices", 0.0, {no_vertices}, false, 0.0},
        {"a mesh with vertices and no faces", 0.0, {no_faces}, false, 0.0},
        {"every kind together", 7.0, {mesh_marked(1), no_vertices, mesh_marked(4), no_faces}, true, 7.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        outside_scene s;
        // The origins of a build name templates the editor has.
        for (auto& [image, origin] : s.texture_origins) {
            // The fixture's tex.checker stands in for an origin in the other tests; here
            // validation looks templates up in the shipped registry, so the origin must name one
            // that is there.
            origin.params = {{"template_id", std::string("texture.procedural.checkerboard")}, {"width", 64}};
        }
        if (r.audio_seconds > 0.0) s.ctx.main_player = main_player_of(r.audio_seconds);
        s.ctx.scene.meshes = r.meshes;
        if (r.first_from_template) s.mesh_origins[0] = cube;
        // One instance for each mesh, so even the empty meshes are referenced by an object track
        // when the project is validated.
        for (std::size_t j = 0; j < r.meshes.size(); ++j) {
            s.ctx.scene.instances.push_back(instance_of(j, static_cast<float>(j)));
        }
        s.ctx.scene.lights = {light_at(1.0f), light_at(2.0f)};
        s.ctx.reflection_instance = 0;

        s.sync->build_demo_project();
        const project_validation::validation_context context{&shipped_templates(), "demo.qdy.txt"};
        EXPECT_EQ(messages(project_validation::validate_project(s.p, context)), "");
        ASSERT_EQ(s.p.scenes.size(), 1u);
        EXPECT_EQ(s.p.scenes[0].end_time, r.end_time);

        project back;
        std::string error;
        ASSERT_TRUE(read_project_text(write_project(s.p), &back, &error)) << error;
        // Validated a second time because a value may pass in memory and still change on its way
        // through the file text.
        EXPECT_EQ(messages(project_validation::validate_project(back, context)), "") << "as loaded again";
        ASSERT_EQ(back.resources.object_assets.size(), r.meshes.size());
        renderer::primitive_builder builder;
        assets::resource_manager resources;
        for (std::size_t j = 0; j < r.meshes.size(); ++j) {
            // A mesh with an origin is rebuilt from its template, here a cube, so its triangle
            // count need not equal that of the single triangle standing in the runtime scene.
            if (s.mesh_origins.count(j) != 0) continue;
            SCOPED_TRACE(j);
            object_asset& asset = back.resources.object_assets[j];
            // Takes the asset as read back from text, so the geometry of a snapshot must have
            // survived the file.
            const renderer::mesh built = assets::build_object_asset_mesh(shipped_templates(), builder, resources, asset,
                                                                         &back.resources, nullptr, {});
            // The count may be 0 on both sides: a mesh without faces has to come back without
            // faces, not as some replacement.
            EXPECT_EQ(built.triangles.size(), r.meshes[j].triangles.size()) << "the loaded asset draws what the scene drew";
        }
    }
}

// The project's single scene matches the runtime scene (one asset per runtime mesh).
struct matching_project : outside_scene {
    matching_project() {
        p.name = "Matching";
        p.settings.default_shading_model = 3;
        object_asset cube;
        cube.id = "cube";
        cube.params = {{"template_id", std::string("mesh.primitive.cube")}};
        p.resources.object_assets = {cube};
        audio_track a;
        a.id = "song";
        a.name = "old.wav";
        a.path = "old.wav";
        p.resources.audio_tracks = {a};
        scene_record scene;
        scene.id = "main";
        scene.end_time = 24.0;
        // Alpha 0x7F with no colour: the update must replace the low three bytes and leave the top
        // one.
        scene.settings.fog_color = 0x7F000000u;
        camera_track cam;
        cam.id = "cam";
        camera_keyframe k0, k1, k2;
        // Neither at 0 nor active, so the test can see that the time is moved to 0 while the
        // active flag is left alone.
        k0.time = 0.5;
        k0.active = false;
        k1.time = 3.0;
        // Later than the scene's end of 24, so moving the second key to 24 still leaves the keys
        // in order.
        k2.time = 30.0;
        k2.fov = 90.0f;
        cam.keyframes = {k0, k1, k2};
        cam.modifiers = {sine_modifier("wobble", 2.0f, 1.0f)};
        scene.camera_tracks = {cam};
        light_track light;
        light.id = "sun";
        // One light track against two runtime lights below: the counts differ, so the tracks are
        // replaced and not updated.
        scene.light_tracks = {light};
        object_track obj;
        obj.id = "thing";
        obj.name = "Thing";
        obj.mesh_asset_id = "cube";
        obj.shader_id = "bump";
        obj.bump_strength = 4.0f;
        object_keyframe ok0, ok1;
        ok0.time = 1.0;
        ok1.time = 6.0;
        obj.keyframes = {ok0, ok1};
        obj.modifiers = {sine_modifier("bob", 0.5f, 0.0f)};
        scene.object_tracks = {obj};
        framebuffer_layer layer;
        layer.id = "layer";
        scene.framebuffer_layers = {layer};
        p.scenes = {scene};

        // One mesh for the one asset and, below, one instance for the one object track: these
        // matching counts let the scene be updated in place.
        ctx.scene.meshes = {mesh_marked(0)};
        ctx.scene.instances = {instance_of(0, 9.0f)};
        ctx.scene.lights = {light_at(1.0f), light_at(2.0f)};
        ctx.instance_labels = {""};
        ctx.light_names = {"Key"};
        // The play position up to which modifier phases are carried: 3 s at frequency 2 adds 6.
        ctx.position = 3.0f;
    }
};

TEST(ModelerSceneSync, AMatchingSceneIsUpdatedInPlace) {
    matching_project s;
    ASSERT_TRUE(s.sync->sync_to_project());
    // No scene was added or removed, so the timeline entries still fit.
    EXPECT_EQ(s.timeline_rebuilds, 0);
    const project& p = s.p;
    EXPECT_EQ(p.name, "Matching");
    EXPECT_EQ(p.settings.default_shading_model, 4);
    EXPECT_EQ(p.resources.audio_tracks[0].id, "song");
    EXPECT_EQ(p.resources.audio_tracks[0].name, "theme.ogg");
    EXPECT_EQ(p.resources.audio_tracks[0].path, "music/theme.ogg");
    const scene_record& scene = p.scenes[0];
    EXPECT_EQ(scene.id, "main");
    EXPECT_EQ(scene.end_time, 24.0) << "no main player: the end stays";
    EXPECT_EQ(scene.settings.shading_model, 4);
    // The kept alpha 0x7F000000 joined with the runtime's 0x030201.
    EXPECT_EQ(scene.settings.fog_color, 0x7F030201u) << "the runtime has no fog alpha; the scene keeps its own";
    EXPECT_EQ(scene.framebuffer_layers.size(), 1u);

    const camera_track& cam = scene.camera_tracks[0];
    ASSERT_EQ(cam.keyframes.size(), 3u);
    EXPECT_EQ(cam.keyframes[0].time, 0.0);
    EXPECT_FALSE(cam.keyframes[0].active) << "only the pose is taken";
    EXPECT_EQ(cam.keyframes[0].fov, 50.0f);
    // The end is 24, so max(24, 10) moves the second key from 3 to 24, still before the third at
    // 30.
    EXPECT_EQ(cam.keyframes[1].time, 24.0) << "max(end time, 10)";
    EXPECT_EQ(cam.keyframes[1].position[0], 1.0f);
    EXPECT_EQ(cam.keyframes[2].time, 30.0);
    EXPECT_EQ(cam.keyframes[2].fov, 90.0f) << "keys past the second stay";
    // Starts at 1 and gains frequency 2 times 3 s.
    EXPECT_FLOAT_EQ(cam.modifiers[0].phase, 7.0f);

    ASSERT_EQ(scene.light_tracks.size(), 2u) << "two runtime lights replace the one track";
    EXPECT_EQ(scene.light_tracks[0].id, "light_0");
    EXPECT_EQ(scene.light_tracks[0].name, "Key");
    EXPECT_EQ(scene.light_tracks[1].name, "Light 2");
    for (const light_track& l : scene.light_tracks) {
        ASSERT_EQ(l.keyframes.size(), 1u);
        EXPECT_EQ(l.keyframes[0].intensity, 2.0f);
        // Lights replaced in place stay still; the orbit and bob of the key light belong to the
        // demo project.
        EXPECT_TRUE(l.modifiers.empty());
    }

    ASSERT_EQ(scene.object_tracks.size(), 1u);
    const object_track& obj = scene.object_tracks[0];
    EXPECT_EQ(obj.id, "thing");
    EXPECT_EQ(obj.name, "Thing") << "an empty name entry leaves the name";
    EXPECT_EQ(obj.shader_id, "bump") << "materials of existing tracks stay";
    EXPECT_EQ(obj.bump_strength, 4.0f);
    EXPECT_EQ(obj.alpha, 200);
    ASSERT_EQ(obj.keyframes.size(), 2u);
    EXPECT_EQ(obj.keyframes[0].time, 0.0);
    EXPECT_EQ(obj.keyframes[0].position[0], 9.0f);
    // For objects the first key alone takes the runtime pose and goes to time 0; the second keeps
    // its time.
    EXPECT_EQ(obj.keyframes[1].time, 6.0);
    // Phase 0 plus frequency 0.5 times 3 s.
    EXPECT_FLOAT_EQ(obj.modifiers[0].phase, 1.5f);
}

TEST(ModelerSceneSync, InPlaceTheEndFollowsTheMainAudioWithoutEndingBeforeTheStart) {
    struct row {
        const char* what;
        double start_time;
        double audio_seconds;  // 0: no main player
        double end_time;
    };
    // With a player the end becomes the larger of the start and the audio's length: 40 against 0
    // gives 40, 12 against 30 gives 30. An end before the start would be an invalid span.
    const std::vector<row> rows = {
        {"no main player: the end stays", 0.0, 0.0, 24.0},
        {"the audio's length", 0.0, 40.0, 40.0},
        {"audio over before the scene starts: the span stays open", 30.0, 12.0, 30.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        matching_project s;
        s.p.scenes[0].start_time = r.start_time;
        if (r.audio_seconds > 0.0) s.ctx.main_player = main_player_of(r.audio_seconds);
        ASSERT_TRUE(s.sync->sync_to_project());
        EXPECT_EQ(s.p.scenes[0].end_time, r.end_time);
        EXPECT_EQ(messages(project_validation::validate_project(s.p)), "");
    }
}

TEST(ModelerSceneSync, InPlaceCameraCases) {
    struct row {
        const char* what;
        std::vector<double> times;  // the camera's keyframe times; none: no camera track
        double end_time;
        bool player;
        std::vector<double> times_after;
    };
    // The second key goes to max(end, 10), and a NaN end counts as 0: an end of 4 gives 10, an end
    // of 42.5 gives 42.5. In the last row 24 would land on the third key, so the second stays at
    // 3; keyframe times have to keep rising.
    const std::vector<row> rows = {
        {"no camera: one is made", {}, 24.0, false, {0.0}},
        {"one keyframe stays one", {2.0}, 24.0, false, {0.0}},
        {"a short scene puts the second at 10", {0.0, 3.0}, 4.0, false, {0.0, 10.0}},
        {"a NaN end time counts as none", {0.0, 3.0}, std::nan(""), false, {0.0, 10.0}},
        {"the player's clip sets the end first", {0.0, 3.0}, 4.0, true, {0.0, 42.5}},
        {"never onto a later key's time", {0.0, 3.0, 24.0}, 24.0, false, {0.0, 3.0, 24.0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        matching_project s;
        scene_record& scene = s.p.scenes[0];
        scene.end_time = r.end_time;
        // An empty list of times means no camera track at all, which is a different case from a
        // track without keys.
        if (r.times.empty()) {
            scene.camera_tracks.clear();
        } else {
            std::vector<camera_keyframe> keys(r.times.size());
            for (std::size_t i = 0; i < keys.size(); ++i) keys[i].time = r.times[i];
            scene.camera_tracks[0].keyframes = keys;
        }
        runtime::decoded_audio audio;
        if (r.player) {
            audio.clip = std::make_shared<runtime::pcm_clip>();
            // The scene's end must be updated from this length before the keys are placed; the old
            // end of 4 would put the second key at 10.
            audio.duration = 42.5;
            s.ctx.main_player = runtime::audio_player::create(&audio);
        }
        ASSERT_TRUE(s.sync->sync_to_project());
        const scene_record& after = s.p.scenes[0];
        ASSERT_EQ(after.camera_tracks.size(), 1u);
        if (r.times.empty()) {
            EXPECT_EQ(after.camera_tracks[0].id, "cam_main");
            EXPECT_EQ(after.camera_tracks[0].name, "Main Camera");
        }
        std::vector<double> times;
        for (const camera_keyframe& k : after.camera_tracks[0].keyframes) times.push_back(k.time);
        EXPECT_EQ(times, r.times_after);
        // The runtime camera looks at height 1, so this shows that the pose was written in each
        // row, also into a camera track made anew.
        EXPECT_EQ(after.camera_tracks[0].keyframes[0].target[1], 1.0f);
    }
}

TEST(ModelerSceneSync, WithSeveralScenesOnlyTheAudioAndShadingFollow) {
    matching_project s;
    // The copy makes two scenes, and the runtime scene is then written into neither of them: keys,
    // fog, lights and end times stay as they were.
    s.p.scenes.push_back(s.p.scenes[0]);
    s.p.scenes[1].id = "outro";
    // Copied before the sync and then given the three expected changes, so any further change in
    // the project fails the comparison.
    project expected = s.p;
    expected.settings.default_shading_model = 4;
    expected.resources.audio_tracks[0].name = "theme.ogg";
    expected.resources.audio_tracks[0].path = "music/theme.ogg";
    // Still returns true, because the audio track and the default shading model were updated.
    ASSERT_TRUE(s.sync->sync_to_project());
    EXPECT_EQ(write_project(s.p), write_project(expected));
}


// A one-scene project whose camera, light and object move between keys and through modifiers.
project moving_project() {
    project p = testing::tiny_project();
    p.name = "Moving";
    scene_record& scene = p.scenes[0];
    scene.audio_clips.clear();
    camera_track cam;
    cam.id = "cam";
    camera_keyframe k0, k1;
    // Playing at 3 s falls between the keys at 0 and 4, so the runtime pose differs from both of
    // them.
    k1.time = 4.0;
    k0.position[2] = -5.0f;
    k1.position[0] = 6.0f;
    k1.position[2] = -3.0f;
    cam.keyframes = {k0, k1};
    cam.modifiers = {sine_modifier("cam_wobble", 2.0f, 0.25f)};
    scene.camera_tracks = {cam};
    light_track light;
    light.id = "sun";
    light_keyframe lk;
    // The light and object keys are not at 0, so a write-back that moved the first key there would
    // show in the saved text.
    lk.time = 1.0;
    light.keyframes = {lk};
    light.modifiers = {sine_modifier("sun_bob", 0.5f, 0.0f)};
    scene.light_tracks = {light};
    object_keyframe ok;
    ok.time = 2.0;
    ok.position[1] = 1.0f;
    scene.object_tracks[0].keyframes = {ok};
    scene.object_tracks[0].modifiers = {sine_modifier("box_bob", 1.0f, 0.0f)};
    return p;
}

std::string file_text(const std::filesystem::path& file) {
    std::string text;
    std::string error;
    EXPECT_TRUE(project_format::load_text_file(file, text, &error)) << error;
    return text;
}

// A project that came from its file plays at 3 s and is saved twice: the runtime shows what the
// project makes, so nothing of it is written back (no camera key moved, no pose baked into
// keyframe 0, no phase advanced), no history step is added, and the file loads cleanly.
TEST(SceneWriteBack, SavingALoadedProjectTwiceChangesNothingInIt) {
    testing::editor_app_fixture f("writeback-loaded");
    const std::filesystem::path source = f.home() / "moving.qdy.txt";
    std::string error;
    ASSERT_TRUE(save_project_file(moving_project(), source, &error)) << error;
    const std::string log = f.load(source);
    ASSERT_TRUE(f.runtime().ready) << log;
    f.app->set_playback_time(3.0f);
    // Guards the test itself: if the runtime camera still stood on the first key, writing it back
    // would change nothing and the checks below would prove little.
    ASSERT_NE(f.runtime().camera.position.x, 0.0f) << "the runtime camera is between the keys";

    const std::string before = write_project(f.app->project());
    // The revision would rise with a recorded edit even if that edit left the text as it was.
    const std::uint64_t revision = f.app->history().revision;
    const std::filesystem::path first = f.home() / "first.qdy.txt";
    const std::filesystem::path second = f.home() / "second.qdy.txt";
    ASSERT_TRUE(f.app->lifecycle()->save_project(first));
    // The second save would reveal a change that the first one had made to the project or to the
    // flag.
    ASSERT_TRUE(f.app->lifecycle()->save_project(second));

    EXPECT_EQ(write_project(f.app->project()), before);
    EXPECT_EQ(file_text(first), before);
    EXPECT_EQ(file_text(second), before);
    EXPECT_EQ(f.app->history().revision, revision);
    EXPECT_FALSE(f.app->history().can_undo());

    project back;
    ASSERT_TRUE(load_project_file(second, &back, &error)) << error;
    const camera_track& cam = back.scenes[0].camera_tracks[0];
    // A write-back would have moved this key to at least 10.
    EXPECT_EQ(cam.keyframes[1].time, 4.0);
    EXPECT_EQ(cam.keyframes[0].position[2], -5.0f);
    // Carrying the phase to 3 s would have made it 0.25 + 2 * 3 = 6.25, and each further save
    // would add to it again.
    EXPECT_EQ(cam.modifiers[0].phase, 0.25f);
    EXPECT_EQ(back.scenes[0].object_tracks[0].keyframes[0].time, 2.0);
}

// The runtime shows a scene no build of this project made: saving writes it back whole, as one
// undo step; the next save finds nothing more to write.
TEST(SceneWriteBack, ASceneFromOutsideIsWrittenBackOnceAsOneUndoStep) {
    testing::editor_app_fixture f("writeback-outside");
    f.app->new_project();
    playback::runtime_context& ctx = f.runtime();
    ctx.scene.meshes = {mesh_marked(0)};
    ctx.scene.instances = {instance_of(0, 2.0f)};
    ctx.instance_labels = {"Gem"};
    // Set by hand together with the next flag; the save writes back only when both are true.
    ctx.ready = true;
    ctx.scene_outside_project = true;
    // Cleared so that the check after the save sees the request made by the write-back and not one
    // left by the new project.
    f.app->timeline_rebuild_pending = false;

    // The text to which the single undo step must lead back.
    const std::string untitled = write_project(f.app->project());
    const std::filesystem::path file = f.home() / "demo.qdy.txt";
    ASSERT_TRUE(f.app->lifecycle()->save_project(file));
    EXPECT_EQ(f.app->project().name, "Demo Project");
    EXPECT_EQ(messages(project_validation::validate_project(f.app->project(), {&ctx.templates, file})), "")
        << "a save that validates first takes it";
    ASSERT_EQ(f.app->project().resources.object_assets.size(), 1u);
    EXPECT_EQ(f.app->project().resources.object_assets[0].name, "Gem");
    // The write-back has to happen before the file is written, or the file would still hold the
    // untitled project.
    EXPECT_EQ(file_text(file), write_project(f.app->project()));
    EXPECT_TRUE(f.app->timeline_rebuild_pending);
    ASSERT_EQ(f.app->history().undo.size(), 1u);
    EXPECT_EQ(f.app->history().undo[0].change_kind, timeline_change_kind::scene_structure);

    const std::string demo = write_project(f.app->project());
    ASSERT_TRUE(f.app->lifecycle()->save_project(file));
    EXPECT_EQ(f.app->history().undo.size(), 1u) << "the second save writes nothing back";
    EXPECT_EQ(write_project(f.app->project()), demo);

    // One undo takes back the whole replacement: name, resources and scenes together.
    ASSERT_TRUE(f.app->history().undo_last(f.app->project()));
    EXPECT_EQ(write_project(f.app->project()), untitled);
}

TEST(SceneWriteBack, ARebuildOrAResetMakesTheSceneTheProjectsAgain) {
    testing::editor_app_fixture f("writeback-flag");
    // Put in place directly, without loading, so the runtime has not been built from this project
    // yet.
    f.app->project() = moving_project();
    struct row {
        const char* what;
        std::function<void(ZudaDedudoApp&)> step;
    };
    const std::vector<row> rows = {
        {"full rebuild", [](ZudaDedudoApp& app) { app.sync_runtime(true); }},
        {"runtime reset", [](ZudaDedudoApp& app) { app.lifecycle()->reset_runtime(); }},
        {"scene reset", [](ZudaDedudoApp& app) { app.reset_runtime_scene(); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Raised again for each row, because the step before has just cleared it on the same
        // application.
        f.runtime().scene_outside_project = true;
        r.step(*f.app);
        EXPECT_FALSE(f.runtime().scene_outside_project);
        // With the flag left up, the next save would write a scene the project itself had made
        // back over its keyframes.
        EXPECT_FALSE(f.app->scene_sync().wants_write_back());
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine

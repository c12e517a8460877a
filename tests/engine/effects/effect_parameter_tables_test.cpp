/*
 * Keeps literal tables of the parameters expected for a set of procedural effects and runs two
 * tests over them. The first looks each effect up in the registry and compares its definition with
 * the table, field by field and in order. The second uses the same tables as its list of effects
 * and keys: it puts hostile values into fresh layers, caps certain loop counts, and renders each
 * layer in two filter modes at three times. Those renders share a resource manager and a project
 * that are built once on first use. The second test asserts nothing itself; it passes by running
 * to the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "effect_render_util.h"
#include "engine/assets/resource_manager.h"
#include "engine/project/project.h"
#include "hostile_parameter_values.h"
#include "renderer/geometry/mesh_primitives.h"

namespace velmar::gamedev::engine::playback {
namespace {

using param_value = std::variant<std::int32_t, float, std::string>;

// Resources with an image and an alpha source, for the glitch effects.
const assets::resource_manager& glitch_resources() {
    // Both statics live until the program ends, so the reference returned below stays valid for
    // every render. The manager is declared first because the initialiser of the next static fills
    // it.
    static assets::resource_manager resources;
    // The lambda runs once, on the first call, because it initialises a function-local static.
    // Later calls skip the fill and return the same manager. The bool carries no information; it
    // only gives the fill something to initialise.
    static const bool filled = [] {
        for (const char* name : {"img", "mask"}) {
            // A new image is needed on each pass, since its pixels are moved into the manager at
            // the end of the pass. Both textures get the same 3 by 2 pattern and differ only in
            // name.
            core::owned_pixels image(3, 2);
            test::fill_pattern(*image, 11);
            resources.store_texture(name, std::move(*image));
        }
        return true;
    }();
    (void)filled;
    return resources;
}

// A project with one small mesh asset "m", for the model particles.
const project& particle_project() {
    // Built by a lambda so that the project can be filled step by step and still be const
    // afterwards. As with the textures, this happens once, on the first call.
    static const project p = [] {
        project out;
        object_asset mesh;
        // This id has to match the mesh id that render_effect_checked fills in. If only one of
        // them changes, the default no longer names the mesh stored here.
        mesh.id = "m";
        mesh.evaluated_mesh = renderer::create_cube_mesh(nullptr, 1.0f, {1, 1, 1}, 1, 1, 1);
        out.resources.object_assets.push_back(std::move(mesh));
        return out;
    }();
    return p;
}

// Renders one layer six times: two filter modes, each at three times. The layer is taken by value,
// so the ids and filter mode written here never reach the caller's copy. The array reference fixes
// the length of times at three; an array of another length does not compile.
void render_effect_checked(const char* id, framebuffer_layer layer, core::pixel_data& target,
                           const double (&times)[3]) {
    // The three ids are filled in only when the layer has none. A caller that has put a hostile
    // value under one of these keys keeps it, and that value is what gets rendered. Setting them
    // unconditionally would quietly cancel those cases.
    if (find_parameter(layer.params, "effect_mesh_id") == nullptr) {
        set_parameter(layer.params, "effect_mesh_id", std::string("m"));
    }
    if (find_parameter(layer.params, "effect_texture_id") == nullptr) {
        set_parameter(layer.params, "effect_texture_id", std::string("img"));
    }
    if (find_parameter(layer.params, "alpha_source_texture_id") == nullptr) {
        set_parameter(layer.params, "alpha_source_texture_id", std::string("mask"));
    }
    for (int filter : {0, 1}) {
        layer.filter_mode = filter;
        for (double t : times) {
            // The target is reused by all renders, so it is refilled before each one. Otherwise a
            // render would start from whatever pixels the previous hostile one had left behind.
            test::fill_pattern(target, 7);
            test::render_effect(id, layer, target, t, -5, &glitch_resources(), &particle_project());
        }
    }
}

// One expected parameter. Rows are written as positional braces, so the field order is part of the
// format: swapping min and max here would still compile and would change the meaning of every row.
// The rows with kind 1 have whole-number limits and a step of 1, yet share the float fields; their
// largest limit, 65535, is exact in a float.
struct row {
    const char* key;
    const char* label;
    int kind;
    float def;
    float min;
    float max;
    float step;
};

// The expected definition of one effect. The id is used both to find the effect in the registry
// and to build the layer that is rendered, and the order of the rows is itself checked.
struct table {
    const char* id;
    const char* name;
    const char* description;
    std::vector<row> rows;
};

// Puts the seven rows shared by both glitch effects in front of the effect's own. The VHS glitch
// adds four and so expects 11 parameters; the breakup glitch adds five and expects 12.
std::vector<row> glitch(std::vector<row> own) {
    std::vector<row> rows = {
        {"effect_strength", "Glitch Strength", 0, 0, 0, 1, 0.01f},
        {"effect_speed", "Glitch Speed", 0, 8, 0, 24, 0.01f},
        {"effect_offset_x", "Image Offset X", 0, 0, -1, 1, 0.01f},
        {"effect_offset_y", "Image Offset Y", 0, 0, -1, 1, 0.01f},
        {"effect_noise", "Noise", 0, 0.12f, 0, 1, 0.01f},
        {"alpha_source_invert", "Invert Alpha Source", 1, 0, 0, 1, 1},
        {"effect_seed", "Seed", 1, 1, 0, 65535, 1},
    };
    // The own rows must go at the end, because the comparison pairs rows and parameters by index.
    // Inserting them in front would shift every shared row and make the keys mismatch.
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

// Puts six shared rows in front of the effect's own. Seven tables are built through here, so
// changing a default or limit changes what all seven expect. An empty argument is valid: the
// aurora table has just these six rows, while starfield adds three for a total of nine.
std::vector<row> celestial(std::vector<row> own) {
    std::vector<row> rows = {
        {"effect_seed", "Seed", 1, 0, 0, 65535, 1},
        {"effect_speed", "Speed", 0, 0.08f, -4, 4, 0.01f},
        {"effect_drift_x", "Horizontal Drift", 0, 0, -0.1f, 0.1f, 0.01f},
        {"effect_drift_y", "Vertical Drift", 0, 0, -0.1f, 0.1f, 0.01f},
        {"effect_intensity", "Intensity", 0, 1, 0, 8, 0.01f},
        {"effect_alpha", "Effect Alpha", 0, 1, 0, 1, 0.01f},
    };
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

// The blob tables: count, paths, speed, radius, the effect's own fifth
// entry, shininess, the three paths' motion, then the effect's own tail.
std::vector<row> blobs(float radius, row fifth, float shininess, std::vector<row> own) {
    // The list has 15 rows before the own tail is added, so the 2D table ends with 24 and the 3D
    // table with 23. Radius and shininess vary only in their defaults; their limits are the same
    // for both effects. The row passed as fifth lands at index 4, between radius and shininess.
    std::vector<row> rows = {
        {"effect_blob_count", "Blob Count", 1, 12, 1, 32, 1},
        {"effect_blob_path_count", "Animation Paths", 1, 3, 2, 3, 1},
        {"effect_speed", "Animation Speed", 0, 0.7f, -4, 4, 0.01f},
        {"effect_blob_radius", "Blob Radius", 0, radius, 0.03f, 0.35f, 0.01f},
        fifth,
        {"effect_blob_shininess", "Shininess", 0, shininess, 0, 4, 0.01f},
        {"effect_path_1_amplitude", "Path 1 Amplitude", 0, 0.78f, 0, 1.5f, 0.01f},
        {"effect_path_1_frequency", "Path 1 Frequency", 0, 0.72f, 0.05f, 4, 0.01f},
        {"effect_path_1_phase", "Path 1 Phase", 0, 0, -6.2832f, 6.2832f, 0.01f},
        {"effect_path_2_amplitude", "Path 2 Amplitude", 0, 0.66f, 0, 1.5f, 0.01f},
        {"effect_path_2_frequency", "Path 2 Frequency", 0, 0.93f, 0.05f, 4, 0.01f},
        {"effect_path_2_phase", "Path 2 Phase", 0, 1.9f, -6.2832f, 6.2832f, 0.01f},
        {"effect_path_3_amplitude", "Path 3 Amplitude", 0, 0.84f, 0, 1.5f, 0.01f},
        {"effect_path_3_frequency", "Path 3 Frequency", 0, 0.58f, 0.05f, 4, 0.01f},
        {"effect_path_3_phase", "Path 3 Phase", 0, 3.8f, -6.2832f, 6.2832f, 0.01f},
    };
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

// Both cube streams: the count, five shared settings, the two sizes and their own last one.
std::vector<row> cube_stream(std::vector<row> rows, float size_start, float size_end, row last) {
    // These six rows go between the caller's leading row and the final one. With one leading row
    // the result has eight: for cube_particles that is the count, these six with size defaults
    // 0.85 and 1.25, and then specular.
    const std::vector<row> shared = {
        {"effect_speed", "Speed", 0, 1, -4, 4, 0.01f},
        {"effect_scale", "Scale", 0, 1, 0.1f, 4, 0.01f},
        {"effect_motion_distortion", "Motion Distortion", 0, 0.18f, 0, 4, 0.01f},
        {"effect_motion_frequency", "Motion Frequency", 0, 1.7f, 0, 24, 0.01f},
        {"effect_size_start", "Size Start", 0, size_start, 0, 4, 0.01f},
        {"effect_size_end", "Size End", 0, size_end, 0, 4, 0.01f},
    };
    rows.insert(rows.end(), shared.begin(), shared.end());
    rows.push_back(last);
    return rows;
}

// The single source of effects for both tests. An effect is compared and rendered only if it has
// an entry here, and each row added to an entry is also a key that the hostile test will try.
const std::vector<table>& tables() {
    // Built on the first call and shared afterwards, so the tests can hold references to tables
    // and rows while they loop. The rows stand in the order in which the definition lists its
    // parameters, not sorted by key.
    static const std::vector<table> t = {
        {"effect.caustics",
         "Caustics",
         "Tileable animated water and fluid light patterns.",
         {{"effect_scale", "Scale", 0, 6, 0.25f, 64, 0.01f},
          {"effect_speed", "Speed", 0, 0.35f, -8, 8, 0.01f},
          {"effect_intensity", "Intensity", 0, 1, 0, 4, 0.01f},
          {"effect_contrast", "Contrast", 0, 2, 0.1f, 8, 0.01f},
          {"effect_turbulence", "Turbulence", 0, 0.65f, 0, 2, 0.01f},
          {"effect_distortion", "Distortion", 0, 0.4f, 0, 2, 0.01f},
          {"effect_seed", "Seed", 1, 0, 0, 65535, 1},
          {"effect_mode", "Mode", 1, 0, 0, 3, 1},
          {"effect_color_r", "Tint R", 1, 70, 0, 255, 1},
          {"effect_color_g", "Tint G", 1, 180, 0, 255, 1},
          {"effect_color_b", "Tint B", 1, 255, 0, 255, 1},
          {"effect_time_offset", "Time Offset", 0, 0, -10000, 10000, 0.01f},
          {"effect_tiles_x", "Tiles X", 0, 1, 0.25f, 16, 0.01f},
          {"effect_tiles_y", "Tiles Y", 0, 1, 0.25f, 16, 0.01f},
          {"effect_chromatic_split", "Chromatic Split", 0, 0, 0, 0.1f, 0.001f},
          {"effect_mask_threshold", "Mask Threshold", 0, 0.1f, 0, 1, 0.01f},
          {"effect_edge_softness", "Edge Softness", 0, 0.12f, 0.001f, 0.5f, 0.01f},
          {"effect_alpha", "Effect Alpha", 0, 1, 0, 1, 0.01f}}},
        {"effect.starfield", "Starfield", "Deterministic animated star field.",
         celestial({{"effect_density", "Density", 0, 0.55f, 0, 1, 0.01f},
                    {"effect_twinkle", "Twinkle", 0, 0.08f, 0, 1, 0.01f},
                    {"effect_galactic", "Galactic Dust", 0, 0, 0, 8, 0.01f}})},
        {"effect.star_trails", "Star Trails", "Long-exposure trails from stable stars.",
         celestial({{"effect_density", "Density", 0, 0.7f, 0, 1, 0.01f},
                    {"effect_exposure", "Trail Length", 0, 0.18f, 0, 1, 0.01f}})},
        {"effect.meteor_shower", "Meteor Shower", "Seeded meteor heads and trails.",
         celestial({{"effect_count", "Meteor Count", 1, 8, 1, 64, 1}})},
        {"effect.nebula", "Nebula", "Layered drifting celestial gas.",
         celestial({{"effect_coverage", "Coverage", 0, 0.58f, 0, 1, 0.01f},
                    {"effect_scale", "Scale", 0, 3, 0.25f, 32, 0.01f},
                    {"effect_detail", "Detail", 0, 5, 1, 8, 0.01f},
                    {"effect_variance", "Variance", 0, 0.8f, 0, 2, 0.01f}})},
        {"effect.aurora", "Aurora", "Animated polar-light curtains.", celestial({})},
        {"effect.clouds", "Cloud Layer", "Directional procedural cloud mask.",
         celestial({{"effect_coverage", "Coverage", 0, 0.55f, 0, 1, 0.01f},
                    {"effect_scale", "Scale", 0, 3, 0.25f, 32, 0.01f},
                    {"effect_detail", "Detail", 0, 5, 1, 8, 0.01f},
                    {"effect_variance", "Variance", 0, 0.65f, 0, 2, 0.01f}})},
        {"effect.celestial_glow", "Celestial Glow", "Soft sun, moon, and horizon glow overlay.",
         celestial({{"effect_center_x", "Center X", 0, 0.5f, 0, 1, 0.01f},
                    {"effect_center_y", "Center Y", 0, 0.5f, 0, 1, 0.01f},
                    {"effect_radius", "Radius", 0, 0.22f, 0.01f, 2, 0.01f}})},
        {"plasma",
         "Plasma",
         "Layered sine plasma color field.",
         {{"effect_speed", "Speed", 0, 1, -4, 4, 0.01f},
          {"effect_scale", "Scale", 0, 1, 0.05f, 8, 0.01f},
          {"effect_intensity", "Intensity", 0, 1, 0, 4, 0.01f}}},
        {"effect.glitch_vhs", "VHS Image Glitch",
         "Image-backed scanline, tracking, jitter, noise, and RGB separation glitch.",
         glitch({{"effect_scanline_count", "Scanline Count", 1, 90, 1, 240, 1},
                 {"effect_horizontal_jitter", "Horizontal Jitter", 0, 0.08f, 0, 0.5f, 0.01f},
                 {"effect_vertical_roll", "Vertical Roll", 0, 0, -1, 1, 0.01f},
                 {"effect_color_separation", "Color Separation", 0, 0.012f, 0, 0.1f, 0.01f}})},
        {"effect.glitch_breakup", "Image Breakup Glitch",
         "Image-backed randomized block displacement and fragment dropout glitch.",
         glitch({{"effect_block_size", "Block Size", 1, 24, 2, 256, 1},
                 {"effect_block_probability", "Break Probability", 0, 0.55f, 0, 1, 0.01f},
                 {"effect_block_motion_x", "Block Motion X", 0, 0.18f, -1, 1, 0.01f},
                 {"effect_block_motion_y", "Block Motion Y", 0, 0.08f, -1, 1, 0.01f},
                 {"effect_dropout", "Fragment Dropout", 0, 0.12f, 0, 1, 0.01f}})},
        {"effect.blobs_2d", "2D Blobs", "Fused transparent 2D blobs following two or three configurable paths.",
         blobs(0.14f, {"effect_blob_softness", "Edge Softness", 0, 0.16f, 0.01f, 0.5f, 0.01f}, 0.8f,
               {{"effect_path_1_color_r", "Path 1 Red", 0, 245, 0, 255, 0.01f},
                {"effect_path_1_color_g", "Path 1 Green", 0, 55, 0, 255, 0.01f},
                {"effect_path_1_color_b", "Path 1 Blue", 0, 175, 0, 255, 0.01f},
                {"effect_path_2_color_r", "Path 2 Red", 0, 65, 0, 255, 0.01f},
                {"effect_path_2_color_g", "Path 2 Green", 0, 175, 0, 255, 0.01f},
                {"effect_path_2_color_b", "Path 2 Blue", 0, 255, 0, 255, 0.01f},
                {"effect_path_3_color_r", "Path 3 Red", 0, 150, 0, 255, 0.01f},
                {"effect_path_3_color_g", "Path 3 Green", 0, 70, 0, 255, 0.01f},
                {"effect_path_3_color_b", "Path 3 Blue", 0, 255, 0, 255, 0.01f}})},
        {"effect.blobs_3d", "3D Blobs",
         "Raymarched 3D metaballs with fused surfaces, textures, reflections, lighting, and shadows.",
         blobs(0.16f, {"effect_blob_fusion", "Surface Fusion", 0, 0.34f, 0.02f, 1, 0.01f}, 1.4f,
               {{"effect_environment_mix", "Environment Mix", 0, 0.45f, 0, 1, 0.01f},
                {"effect_texture_rotation", "Texture Rotation", 0, 0.08f, -2, 2, 0.01f},
                {"effect_light_x", "Light X", 0, -2.8f, -8, 8, 0.01f},
                {"effect_light_y", "Light Y", 0, -3.2f, -8, 8, 0.01f},
                {"effect_light_z", "Light Z", 0, -1, -8, 8, 0.01f},
                {"effect_light_ambient", "Ambient", 0, 0.18f, 0, 2, 0.01f},
                {"effect_light_diffuse", "Diffuse", 0, 1.05f, 0, 4, 0.01f},
                {"effect_shadow_strength", "Shadow Strength", 0, 0.72f, 0, 1, 0.01f}})},
        {"rings",
         "Rings",
         "Radial rings with angular spokes.",
         {{"effect_speed", "Speed", 0, 1, -4, 4, 0.01f},
          {"effect_ring_frequency", "Ring Frequency", 0, 42, 1, 128, 0.01f},
          {"effect_spokes", "Spokes", 0, 12, 0, 64, 0.01f},
          {"effect_intensity", "Intensity", 0, 1, 0, 4, 0.01f}}},
        {"checker_scroll",
         "Checker Scroll",
         "Scrolling checkerboard framebuffer effect.",
         {{"effect_cells", "Cells", 1, 10, 1, 64, 1},
          {"effect_speed_x", "Speed X", 0, 0.08f, -1, 1, 0.01f},
          {"effect_speed_y", "Speed Y", 0, -0.06f, -1, 1, 0.01f}}},
        {"flare_particles",
         "Particle Flares",
         "Directional particle flare field with emitter control.",
         {{"effect_direction_x", "Direction X", 0, -1, -1, 1, 0.01f},
          {"effect_direction_y", "Direction Y", 0, 1, -1, 1, 0.01f},
          {"effect_speed", "Speed", 0, 0.6f, 0, 4, 0.01f},
          {"effect_emitter_x", "Emitter X", 0, 1.15f, -2, 2, 0.01f},
          {"effect_emitter_y", "Emitter Y", 0, -0.15f, -2, 2, 0.01f},
          {"effect_lifetime", "Lifetime", 0, 2, 0.1f, 20, 0.01f},
          {"effect_rows", "Rows", 1, 8, 1, 32, 1},
          {"effect_columns", "Columns", 1, 40, 1, 160, 1},
          {"effect_radius", "Radius", 0, 8, 1, 64, 0.01f},
          {"effect_motion_distortion", "Motion Distortion", 0, 0.12f, 0, 4, 0.01f},
          {"effect_motion_frequency", "Motion Frequency", 0, 2, 0, 24, 0.01f},
          {"effect_size_start", "Size Start", 0, 0.7f, 0, 4, 0.01f},
          {"effect_size_end", "Size End", 0, 1.35f, 0, 4, 0.01f},
          {"effect_intensity", "Intensity", 0, 1, 0, 4, 0.01f},
          {"effect_color_r", "Color R", 0, 70, 0, 255, 0.01f},
          {"effect_color_g", "Color G", 0, 180, 0, 255, 0.01f},
          {"effect_color_b", "Color B", 0, 255, 0, 255, 0.01f}}},
        {"cube_particles",
         "Cube Particles",
         "Dense flat-shaded specular cube flow.",
         cube_stream({{"effect_count", "Count", 1, 27, 1, 96, 1}}, 0.85f, 1.25f,
                     {"effect_specular", "Specular", 0, 1.2f, 0, 4, 0.01f})},
        {"wired_cube_particles",
         "Wired Cube Particles",
         "Wireframe fake-3D cube particle stream.",
         cube_stream({{"effect_count", "Count", 1, 18, 1, 96, 1}}, 1.25f, 0.55f,
                     {"effect_intensity", "Intensity", 0, 1, 0, 4, 0.01f})},
        {"model_particles",
         "Model Particles",
         "Particle stream that instantiates a mesh asset from the modeler.",
         {{"effect_count", "Count", 1, 18, 1, 64, 1},
          {"effect_direction_x", "Direction X", 0, 1, -1, 1, 0.01f},
          {"effect_direction_y", "Direction Y", 0, 0, -1, 1, 0.01f},
          {"effect_direction_z", "Direction Z", 0, -0.2f, -1, 1, 0.01f},
          {"effect_speed", "Speed", 0, 1, -4, 4, 0.01f},
          {"effect_emitter_x", "Emitter X", 0, -0.65f, -2, 2, 0.01f},
          {"effect_emitter_y", "Emitter Y", 0, 0, -2, 2, 0.01f},
          {"effect_emitter_z", "Emitter Z", 0, 4.7f, 0.2f, 10, 0.01f},
          {"effect_lifetime", "Lifetime", 0, 2.8f, 0.1f, 20, 0.01f},
          {"effect_scale", "Scale", 0, 1, 0.1f, 4, 0.01f},
          {"effect_motion_distortion", "Motion Distortion", 0, 0.18f, 0, 4, 0.01f},
          {"effect_motion_frequency", "Motion Frequency", 0, 1.7f, 0, 24, 0.01f},
          {"effect_size_start", "Size Start", 0, 0.85f, 0, 4, 0.01f},
          {"effect_size_end", "Size End", 0, 1.25f, 0, 4, 0.01f},
          {"effect_alpha", "Alpha", 0, 1, 0, 1, 0.01f},
          {"effect_light_x", "Light X", 0, 1.2f, -5, 5, 0.01f},
          {"effect_light_y", "Light Y", 0, -0.8f, -5, 5, 0.01f},
          {"effect_light_z", "Light Z", 0, 1.8f, -5, 10, 0.01f},
          {"effect_light_ambient", "Light Ambient", 0, 0.28f, 0, 2, 0.01f},
          {"effect_light_diffuse", "Light Diffuse", 0, 0.8f, 0, 4, 0.01f},
          {"effect_specular", "Specular", 0, 1, 0, 4, 0.01f}}},
        {"textured_sphere",
         "Textured Sphere",
         "Adapted fake-3D rotating textured sphere with flares.",
         {{"effect_radius", "Radius", 0, 0.34f, 0.05f, 0.8f, 0.01f},
          {"effect_speed_x", "Speed X", 0, 0.35f, -4, 4, 0.01f},
          {"effect_speed_y", "Speed Y", 0, 0.6f, -4, 4, 0.01f},
          {"effect_cells", "Cells", 0, 12, 2, 64, 0.01f},
          {"effect_diffuse", "Diffuse", 0, 1.7f, 0, 4, 0.01f},
          {"effect_specular", "Specular", 0, 0.8f, 0, 4, 0.01f}}},
    };
    return t;
}

// Walks the tables and checks each against the registered definition. Most checks are EXPECT, so
// one run reports every differing field of an effect; the two ASSERT checks end the whole test,
// leaving later tables unchecked.
TEST(EffectParameterTables, EveryDefinitionMatchesItsTable) {
    for (const table& t : tables()) {
        const procedural_effect_definition* d = find_procedural_effect(procedural_effect_registry(), t.id);
        // Has to be an ASSERT, because the lines below dereference d. An id missing from the
        // registry would otherwise crash the test instead of naming the effect.
        ASSERT_NE(d, nullptr) << t.id;
        EXPECT_EQ(d->id, t.id);
        EXPECT_EQ(d->name, t.name) << t.id;
        EXPECT_EQ(d->description, t.description) << t.id;
        EXPECT_EQ(d->category, "Framebuffer") << t.id;
        // The sizes must agree before the loop starts, since it indexes both lists with the same
        // i. With one row more than there are parameters, the last step would read past the end of
        // d->parameters.
        ASSERT_EQ(d->parameters.size(), t.rows.size()) << t.id;
        for (std::size_t i = 0; i < t.rows.size(); ++i) {
            const procedural_effect_parameter& p = d->parameters[i];
            const row& r = t.rows[i];
            // Compares by position, so two swapped parameters fail even when all their values are
            // right. This message gives the index, because the key itself may be what differs; the
            // later ones name the row's key.
            EXPECT_EQ(p.key, r.key) << t.id << " #" << i;
            EXPECT_EQ(p.label, r.label) << t.id << " " << r.key;
            EXPECT_EQ(p.kind, r.kind) << t.id << " " << r.key;
            // The numbers are compared exactly, with no tolerance. A default of 0.12f in a row
            // needs the same value in the definition, not merely one close to it.
            EXPECT_EQ(p.default_value, r.def) << t.id << " " << r.key;
            EXPECT_EQ(p.min_value, r.min) << t.id << " " << r.key;
            EXPECT_EQ(p.max_value, r.max) << t.id << " " << r.key;
            EXPECT_EQ(p.step, r.step) << t.id << " " << r.key;
            // Category and group have no column in the tables, because one fixed text is expected
            // for all of them. An effect or parameter that needs another text would need a new
            // field.
            EXPECT_EQ(p.group, "Effect") << t.id << " " << r.key;
        }
    }
}

// A loop count the renderer takes as given (flare rows and columns, cube and
// model particle counts) is made hostile only up to its descriptor maximum:
// beyond it the work is merely long, not undefined.
bool is_loop_count(const table& t, const std::string& key) {
    // Copied into a std::string so that == compares text; with the raw const char* it would
    // compare addresses. Both id and key matter: effect_count is capped for the three cube and
    // model effects, but effect.meteor_shower has a row of the same name and gets its hostile
    // values unchanged.
    const std::string id = t.id;
    if (id == "flare_particles") return key == "effect_rows" || key == "effect_columns";
    if (id == "cube_particles" || id == "wired_cube_particles" || id == "model_particles") return key == "effect_count";
    return false;
}

// Returns v unchanged unless the key is one of this effect's loop counts. In that case the maximum
// comes from the effect's own row, so raising a limit in the table also raises the load of the
// hostile test.
param_value loop_count_capped(const table& t, const std::string& key, const param_value& v) {
    if (!is_loop_count(t, key)) return v;
    for (const row& r : t.rows) {
        if (key != r.key) continue;
        // The cast is exact, since the maxima of the capped keys are whole numbers between 32 and
        // 160.
        const auto max = static_cast<std::int32_t>(r.max);
        // Only the upper side is cut. For effect_rows with maximum 32, an integer 1000 becomes 32,
        // while -5 passes through as it is. The result also keeps its type: an integer stays an
        // integer and a float stays a float, so both kinds of stored value reach the renderer.
        if (const auto* i = std::get_if<std::int32_t>(&v)) return *i > max ? max : *i;
        // An infinite float becomes the maximum. The comparison is written so that NaN, for which
        // > is false, falls to the second branch; turning it round to *f <= r.max ? *f : r.max
        // would replace NaN with the maximum and lose that case.
        if (const auto* f = std::get_if<float>(&v)) return *f > r.max ? r.max : *f;  // NaN stays NaN
    }
    // Strings end up here, because neither get_if matches them and there is nothing to cap.
    return v;
}

// Every parameter of every effect above, and the keys the renderers read
// beyond their own tables, set to hostile values: no render may crash or hit
// undefined behaviour (the sanitizer build checks float-to-int casts too).
TEST(EffectParameterTables, HostileValuesRenderEveryEffect) {
    const auto values = test::hostile_parameter_values();
    // These keys are added to every effect, whether or not its table has them. Some therefore
    // occur twice, such as effect_scale for effect.caustics; that only repeats renders. The
    // texture and mesh ids among them are given numeric values as well as strings if the hostile
    // set holds both.
    const char* extra_keys[] = {"effect_density", "effect_twinkle", "effect_galactic", "effect_exposure",
                                "effect_count", "effect_coverage", "effect_scale", "effect_detail",
                                "effect_variance", "effect_center_x", "effect_center_y", "effect_radius",
                                "fit", "effect_texture_id", "alpha_source_texture_id", "effect_strength",
                                "effect_scanline_count", "effect_block_size", "effect_path_1_color_r",
                                "effect_path_2_color_g", "effect_path_3_color_b", "effect_path_1_texture_id",
                                "effect_path_2_texture_id", "effect_environment_texture_id", "effect_mesh_id"};
    // One ordinary time, one infinite, and one that is finite as a double but far outside the
    // range of a float, which ends near 3.4e38.
    const double times[] = {1.5, std::numeric_limits<double>::infinity(), -1e300};
    // A small target matters because the renders multiply. The checker_scroll table has 3 rows,
    // which with the 25 extra keys makes 28; at six renders each, that is 168 for every hostile
    // value, plus six more for the combined case.
    core::owned_pixels target(5, 3);
    for (const table& t : tables()) {
        std::vector<std::string> keys;
        for (const row& r : t.rows) keys.emplace_back(r.key);
        for (const char* k : extra_keys) keys.emplace_back(k);
        for (const std::string& key : keys) {
            for (const param_value& v : values) {
                // A new layer for each value keeps the cases apart, so in this loop only one key
                // is hostile at a time and a failure can be traced to that key and value.
                framebuffer_layer layer = test::effect_layer(t.id);
                // The glitch tables give the strength a default of 0, hence the explicit 1. It has
                // to come before the next line: when key is effect_strength itself, the hostile
                // value must be written last.
                set_parameter(layer.params, "effect_strength", 1.0f);  // the glitches scale everything by it
                set_parameter(layer.params, key, loop_count_capped(t, key, v));
                render_effect_checked(t.id, layer, *target, times);
            }
        }
        // Every parameter hostile at once.
        for (const param_value& v : values) {
            // Here all keys get the same value in one layer, which reaches combinations that the
            // single-key loop cannot. The strength is not forced to 1, as it is one of the keys.
            // The mesh and texture ids are set too, so render_effect_checked leaves them alone and
            // fills in no defaults.
            framebuffer_layer layer = test::effect_layer(t.id);
            for (const std::string& key : keys) set_parameter(layer.params, key, loop_count_capped(t, key, v));
            render_effect_checked(t.id, layer, *target, times);
        }
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback

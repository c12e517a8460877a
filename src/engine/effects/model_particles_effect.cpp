/*
 * Draws copies of one project mesh as a moving stream over a dark gradient, and builds the
 * definition that publishes the effect with its adjustable parameters. No particle is stored
 * between frames: render works out position, spin and size afresh from the particle's index and
 * the context time, so frames can be drawn in a different order with the same result. It looks up
 * the mesh first, paints the background, then hands the copies one by one to the mesh drawing
 * helper with a depth buffer they share. The parameter ids link the two halves, since render looks
 * its settings up by the ids the definition lists.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/channel_byte.h"
#include "engine/effects/effect_mesh_primitives.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Rounds down rather than toward zero, so negative input wraps upward: frac(-0.25) is 0.75. A
// particle's age therefore stays within 0..1 at negative times too.
inline float frac(float v) { return v - std::floor(v); }

// The layer's mesh asset's evaluated mesh, or null when there is no project,
// no such asset, or the mesh has nothing to draw.
const renderer::mesh* particle_mesh(const procedural_effect_context& context) {
    // Reads context.layer without a check, so the caller must have ruled out null, as render does.
    // The result points into the project's asset and is not owned here.
    if (context.project == nullptr) return nullptr;
    const parameter* p = find_parameter(context.layer->params, "effect_mesh_id");
    // get_if gives null when the parameter holds another type, so a value that is not a string
    // ends up as no mesh.
    const std::string* id = p != nullptr ? std::get_if<std::string>(&p->value) : nullptr;
    if (id == nullptr || id->empty()) return nullptr;
    const object_asset* asset = context.project->resources.find_object_asset(*id);
    if (asset == nullptr) return nullptr;
    const renderer::mesh& mesh = asset->evaluated_mesh;
    return mesh.vertices.empty() || mesh.triangles.empty() ? nullptr : &mesh;
}

// Copies of a project mesh streaming from an emitter over their lifetime,
// wobbling across their direction, spinning and changing size, lit and
// depth-tested over a dark vertical gradient.
class model_particles_effect_renderer final : public procedural_effect_renderer {
public:
    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (target == nullptr || context.layer == nullptr) return;
        const int w = target->width;
        const int h = target->height;
        if (target->pixels == nullptr || w <= 0 || h <= 0) return;
        const renderer::mesh* mesh = particle_mesh(context);
        // With nothing to stream, the picture gets one flat opaque colour and the gradient is
        // skipped.
        if (mesh == nullptr) {
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) context.blend_pixel(x, y, 3, 4, 10, 255);
            }
            return;
        }

        const parameter_list& params = context.layer->params;
        std::int32_t count = parameter_int(params, "effect_count", 18);
        // At least one particle, because the age below divides by the count.
        if (count < 1) count = 1;
        const float dir_x = parameter_float(params, "effect_direction_x", 1.0f);
        const float dir_y = parameter_float(params, "effect_direction_y", 0.0f);
        const float dir_z = parameter_float(params, "effect_direction_z", -0.2f);
        const float speed = parameter_float(params, "effect_speed", 1.0f);
        const float emitter_x = parameter_float(params, "effect_emitter_x", -0.65f);
        const float emitter_y = parameter_float(params, "effect_emitter_y", 0.0f);
        const float emitter_z = parameter_float(params, "effect_emitter_z", 4.7f);
        const float lifetime = std::fmax(parameter_float(params, "effect_lifetime", 2.8f), 0.1f);  // NaN too
        const float scale = parameter_float(params, "effect_scale", 1.0f);
        const float distortion = parameter_float(params, "effect_motion_distortion", 0.18f);
        const float frequency = parameter_float(params, "effect_motion_frequency", 1.7f);
        const float size_start = parameter_float(params, "effect_size_start", 0.85f);
        const float size_end = parameter_float(params, "effect_size_end", 1.25f);
        float alpha = parameter_float(params, "effect_alpha", 1.0f);
        // Written so that NaN fails the first comparison and becomes 0.
        alpha = alpha > 0.0f ? (alpha < 1.0f ? alpha : 1.0f) : 0.0f;
        const core::vec3 light{parameter_float(params, "effect_light_x", 1.2f),
                               parameter_float(params, "effect_light_y", -0.8f),
                               parameter_float(params, "effect_light_z", 1.8f)};
        const float ambient = parameter_float(params, "effect_light_ambient", 0.28f);
        const float diffuse = parameter_float(params, "effect_light_diffuse", 0.8f);
        const float specular = parameter_float(params, "effect_specular", 1.0f);
        const float time = static_cast<float>(context.time);
        // Drives wobble and spin only, so a negative speed turns those backwards. The stream
        // itself still runs forward, since its age comes from time / lifetime and its reach from
        // the absolute speed.
        const float d = time * speed;

        // At least 1, so a picture one row high does not divide 0 by 0. Otherwise s runs from 0 at
        // the top to 1 at the bottom, taking red from 5 to 15.
        const float last_row = static_cast<float>(h - 1 > 1 ? h - 1 : 1);
        for (int y = 0; y < h; ++y) {
            const float s = static_cast<float>(y) / last_row;
            const std::uint8_t r = core::channel_byte(5.0f + 10.0f * s);
            const std::uint8_t g = core::channel_byte(6.0f + 8.0f * s);
            const std::uint8_t b = core::channel_byte(14.0f + 28.0f * s);
            for (int x = 0; x < w; ++x) context.blend_pixel(x, y, r, g, b, 255);
        }

        // A direction too short to normalise falls back to +x. Normalising means the direction's
        // length has no effect on how far particles go.
        core::vec3 dir{1.0f, 0.0f, 0.0f};
        const float len = std::sqrt(dir_x * dir_x + dir_y * dir_y + dir_z * dir_z);
        if (!(len < 0.0001f)) dir = {dir_x / len, dir_y / len, dir_z / len};
        // Distance covered in one life. The defaults give 1 * 2.8 * 0.7 = 1.96, and speed 0 still
        // leaves 0.1.
        const float travel = std::fmax(std::fabs(speed) * lifetime * 0.7f, 0.1f);
        const float phase = time / lifetime;

        // One set of depth values serves the whole loop, so copies are tested against one another
        // and not just within themselves.
        core::float_values& depth = picture_depth_room(w, h, 1000000000.0f).values;
        // Kept per thread between calls, so the working room is reused by later particles and
        // frames without being shared across threads.
        thread_local mesh_particle_scratch scratch;
        const float focal = static_cast<float>(w) * 0.9f;
        constexpr float pi = 3.14159265f;
        const float fcount = static_cast<float>(count);
        for (std::int32_t i = 0; i < count; ++i) {
            const float fi = static_cast<float>(i);
            // Age in 0..1, with particles spaced evenly by index and restarting at the emitter on
            // wrapping. With 18 particles, lifetime 2.8 and time 1.4, phase is 0.5: particle 0 is
            // halfway, while particle 9 gets frac(0.5 + 0.5) = 0 and starts anew.
            const float t = frac(fi / fcount + phase);
            // A swing that changes with age and time, plus a fixed sideways lane from the index.
            // The lane is -0.6 for particle 0 and about 0.14 for particle 1, and it remains when
            // distortion is 0.
            const float wobble = std::sin(2.0f * t * pi * frequency + 2.1f * d + 1.731f * fi) * distortion +
                                 (frac(0.6180339f * fi) - 0.5f) * 1.2f;
            // The wobble goes along (-dir.y, dir.x), at right angles to the direction in the xy
            // plane. For a direction purely along z both factors are 0 and the copies travel in
            // single file.
            const core::vec3 position{t * dir.x * travel + emitter_x + wobble * -dir.y,
                                      t * dir.y * travel + emitter_y + wobble * dir.x,
                                      std::cos(1.731f * fi + 1.3f * d) * distortion * 0.25f + t * dir.z * travel +
                                          emitter_z};
            // Spin rates about x and y vary with the index so that copies do not turn in step; the
            // rate about z is the same for them all. At d = 0 only x and z have a starting offset.
            const core::vec3 rotation{(frac(1.731f * fi) * 0.4f + 0.7f) * d + 1.731f * fi,
                                      (frac(1.731f * fi * 0.37f) * 0.5f + 1.1f) * d, 1.731f * fi * 0.21f + 0.6f * d};
            // The first factor halves over the life, from 0.56 to 0.28, on top of the start and
            // end sizes. With the defaults a copy goes from 0.56 * 0.85 = 0.476 to 0.28 * 1.25 =
            // 0.35, so it shrinks although the end size is the larger.
            const float size = ((1.0f - t) * 0.28f + 0.28f) * scale *
                               std::fmax(size_start + (size_end - size_start) * t, 0.01f);
            draw_mesh_particles(context, depth, *mesh, position, size, rotation, focal, light, ambient, diffuse,
                                specular, alpha, scratch);
        }
    }
};

}  // namespace

// The first number in each row repeats the fallback render passes for the same id. Change both
// together, or a layer without the parameter will draw differently from one holding the default.
procedural_effect_definition make_model_particles_effect_definition() {
    return procedural_effect_definition(
        "model_particles", "Model Particles", "Particle stream that instantiates a mesh asset from the modeler.",
        std::make_shared<model_particles_effect_renderer>(),
        {
            {"effect_count", "Count", 18, 1, 64},
            {"effect_direction_x", "Direction X", 1.0f, -1.0f, 1.0f, 0.01f},
            {"effect_direction_y", "Direction Y", 0.0f, -1.0f, 1.0f, 0.01f},
            {"effect_direction_z", "Direction Z", -0.2f, -1.0f, 1.0f, 0.01f},
            {"effect_speed", "Speed", 1.0f, -4.0f, 4.0f, 0.01f},
            {"effect_emitter_x", "Emitter X", -0.65f, -2.0f, 2.0f, 0.01f},
            {"effect_emitter_y", "Emitter Y", 0.0f, -2.0f, 2.0f, 0.01f},
            {"effect_emitter_z", "Emitter Z", 4.7f, 0.2f, 10.0f, 0.01f},
            {"effect_lifetime", "Lifetime", 2.8f, 0.1f, 20.0f, 0.01f},
            {"effect_scale", "Scale", 1.0f, 0.1f, 4.0f, 0.01f},
            {"effect_motion_distortion", "Motion Distortion", 0.18f, 0.0f, 4.0f, 0.01f},
            {"effect_motion_frequency", "Motion Frequency", 1.7f, 0.0f, 24.0f, 0.01f},
            {"effect_size_start", "Size Start", 0.85f, 0.0f, 4.0f, 0.01f},
            {"effect_size_end", "Size End", 1.25f, 0.0f, 4.0f, 0.01f},
            {"effect_alpha", "Alpha", 1.0f, 0.0f, 1.0f, 0.01f},
            {"effect_light_x", "Light X", 1.2f, -5.0f, 5.0f, 0.01f},
            {"effect_light_y", "Light Y", -0.8f, -5.0f, 5.0f, 0.01f},
            {"effect_light_z", "Light Z", 1.8f, -5.0f, 10.0f, 0.01f},
            {"effect_light_ambient", "Light Ambient", 0.28f, 0.0f, 2.0f, 0.01f},
            {"effect_light_diffuse", "Light Diffuse", 0.8f, 0.0f, 4.0f, 0.01f},
            {"effect_specular", "Specular", 1.0f, 0.0f, 4.0f, 0.01f},
        });
}

}  // namespace velmar::gamedev::engine::playback

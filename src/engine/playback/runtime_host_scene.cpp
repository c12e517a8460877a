/*
 * Turns a point on the timeline into the scene the renderer draws. RuntimeHost::evaluate_at
 * evaluates the project into ctx.state, then prepare_scene copies that state into ctx.scene:
 * settings, lights, Phong texture, ambient light, and one mesh instance with one label per object,
 * in the same order. Timeline audio, when asked for, follows from the same state. Height maps for
 * bump materials are shared through a cache of weak pointers, so the instances and the transition
 * list own them, and the order in which old instances are released matters.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "engine/playback/luminance_map.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_host.h"
#include "engine/playback/scene_phong_lut.h"
#include "engine/timeline/timeline_evaluation.h"

namespace velmar::gamedev::engine::playback {

namespace {

// lo for NaN, so no level leaves the range.
float clamp_level(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

std::int32_t shadow_map_size(std::int32_t resolution, float project_scale) {
    const double scale = clamp_level(project_scale, 0.25f, 2.0f);
    const double r = std::round(static_cast<double>(resolution) * scale);
    if (r < 64.0) return 64;
    if (r > 8192.0) return 8192;
    return static_cast<std::int32_t>(r);
}

renderer::scene_light to_scene_light(const light_state& l) {
    renderer::scene_light out;
    out.type = l.type;
    out.position = {l.position[0], l.position[1], l.position[2]};
    out.direction = {l.direction[0], l.direction[1], l.direction[2]};
    // The packed colour holds its first component in the lowest byte: 0x80FF4020 unpacks to 0x20,
    // 0x40, 0xFF, 0x80.
    out.color = {static_cast<std::uint8_t>(l.color & 0xFFu), static_cast<std::uint8_t>((l.color >> 8) & 0xFFu),
                 static_cast<std::uint8_t>((l.color >> 16) & 0xFFu), static_cast<std::uint8_t>(l.color >> 24)};
    out.intensity = l.intensity;
    out.radius = l.radius;
    out.ambient = l.ambient;
    out.shininess = l.shininess;
    out.wrap = l.wrap;
    out.decay = l.decay;
    out.casts_shadows = l.casts_shadows;
    out.inner_angle = l.inner_angle;
    out.outer_angle = l.outer_angle;
    return out;
}

// A sparse grid of about 32 x 16 samples of the sky, scaled to a dim fill light.
renderer::rgb_float sky_ambient(const core::pixel_data& sky) {
    // Whole-number steps, at least 1 so that the loops advance on a sky narrower than 32 or lower
    // than 16. A 1024 x 512 sky steps by 32 both ways and gives 512 samples; a width of 100 steps
    // by 3 and gives 34 columns.
    const std::int32_t step_x = std::max(1, sky.width / 32);
    const std::int32_t step_y = std::max(1, sky.height / 16);
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    std::int64_t n = 0;
    for (std::int32_t y = 0; y < sky.height; y += step_y) {
        const std::uint8_t* row = sky.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(sky.width) * 4;
        for (std::int32_t x = 0; x < sky.width; x += step_x) {
            const std::uint8_t* px = row + static_cast<std::size_t>(x) * 4;
            r += px[0];
            g += px[1];
            b += px[2];
            ++n;
        }
    }
    // An image with a zero side yields no samples, and the division below would be by zero.
    if (n == 0) return {};
    // Dividing by 255 per sample brings the mean to 0..1 before the 0.35 factor, so an all-white
    // sky gives 0.35 in each channel.
    const float d = static_cast<float>(n) * 255.0f;
    return {static_cast<float>(r) * 0.35f / d, static_cast<float>(g) * 0.35f / d, static_cast<float>(b) * 0.35f / d};
}

std::int32_t caustics_projection_code(const std::string& name) {
    if (name == "world_xz") return 1;
    if (name == "world_xy") return 2;
    return 0;
}

// An object names its asset by id; evaluation falls back to index 0 for an
// unknown id, which must not borrow the first asset's mesh.
bool names_its_asset(const project& p, const evaluated_object& obj) {
    const auto& assets = p.resources.object_assets;
    // The bound is tested first because a project without assets has no entry even at the fallback
    // index 0.
    return obj.mesh_asset_index < assets.size() && assets[obj.mesh_asset_index].id == obj.mesh_asset_id;
}

// The resource manager and the context's camera, as evaluation takes them.
scene_evaluation_defaults evaluation_defaults(runtime_context& ctx) {
    scene_evaluation_defaults defaults;
    defaults.resources = &ctx.resource_manager;
    defaults.camera = ctx.camera;
    return defaults;
}

}  // namespace

// Returns a state of its own, so another time can be looked at without replacing ctx.state or the
// prepared scene.
evaluated_scene_state RuntimeHost::evaluate(double t) const {
    return evaluate_timeline(*deps.project, t, evaluation_defaults(*deps.context));
}

// The reference is to ctx.state, which the next call overwrites, so a caller that needs this state
// for longer must copy it. The context's camera goes in as the default and prepare_scene stores
// the evaluated one back, so each evaluation starts from the camera that the last prepared scene
// left.
const evaluated_scene_state& RuntimeHost::evaluate_at(double t, bool update_audio, bool force_audio_seek) {
    runtime_context& ctx = *deps.context;
    // Over the last frame's state: a steady frame reuses its strings and lists.
    evaluate_timeline(*deps.project, t, evaluation_defaults(ctx), ctx.state);
    prepare_scene(ctx.state);
    if (update_audio) update_timeline_audio(ctx.state, force_audio_seek);
    return ctx.state;
}

// The snapshot is looked up by scene index, so a state without a scene passes a null sky instead
// of asking for one.
void RuntimeHost::prepare_scene(const evaluated_scene_state& state) {
    prepare_scene(state, state.has_scene ? sky_snapshot(state) : nullptr);
}

// Rebuilds ctx.scene from the state with a sky chosen by the caller. The sky may be null: the
// ambient light then stays at its reset value and reflective objects use their own texture. The
// scene's meshes are read here but not filled, and must stand in the same order as the project's
// object assets, since one index serves both.
void RuntimeHost::prepare_scene(const evaluated_scene_state& state, std::shared_ptr<const core::pixel_data> sky) {
    runtime_context& ctx = *deps.context;
    renderer::scene& sc = ctx.scene;
    const project& p = *deps.project;

    // Without a scene the lists are emptied together with the indices that point into them, so no
    // index outlives its instance. Fog, shadow settings, camera and post levels keep their last
    // values.
    if (!state.has_scene) {
        sc.instances.clear();
        sc.lights.clear();
        deps.instance_labels->clear();
        deps.light_names->clear();
        ctx.primary_instance = no_index;
        ctx.secondary_instance = no_index;
        ctx.reflection_instance = no_index;
        ctx.binding_stats = material_binding_stats{};
        ctx.binding_diagnostics.clear();
        sc.fake_phong_texture_owner.reset();
        sc.fake_phong_texture = nullptr;
        return;
    }

    ctx.binding_stats = state.binding_stats;
    ctx.binding_diagnostics = state.binding_diagnostics;
    ctx.camera = state.camera;

    const scene_settings& s = state.settings;
    sc.default_shading_model = s.shading_model;
    sc.fake_phong_intensity = s.fake_phong_intensity;
    sc.active_lighting = s.active_lighting;
    sc.shadows = s.shadows;
    sc.shadow_type = s.shadow_type;
    sc.shadow_map_resolution = shadow_map_size(s.shadow_map_resolution, p.settings.shadow_map_scale);
    sc.fog_enabled = s.fog_enabled;
    // Same byte order as the light colours; the top byte is dropped.
    sc.fog_color = {static_cast<std::uint8_t>(s.fog_color & 0xFFu), static_cast<std::uint8_t>((s.fog_color >> 8) & 0xFFu),
                    static_cast<std::uint8_t>((s.fog_color >> 16) & 0xFFu)};
    sc.fog_start = s.fog_start;
    sc.fog_end = s.fog_end;

    sc.lights.clear();
    sc.lights.reserve(state.lights.size());
    for (const light_state& l : state.lights) sc.lights.push_back(to_scene_light(l));

    *deps.fake_phong_intensity = s.fake_phong_intensity;

    set_post_levels(state.post);

    if (state.scene_index < p.scenes.size()) {
        // The raw pointer is good only while the owner beside it holds the texture, so the two are
        // always set and reset together.
        sc.fake_phong_texture_owner = find_scene_phong_lut(p, p.scenes[state.scene_index], ctx);
        sc.fake_phong_texture = sc.fake_phong_texture_owner.get();
    } else {
        sc.fake_phong_texture_owner.reset();
        sc.fake_phong_texture = nullptr;
    }

    const bool sky_has_pixels = core::has_pixels(sky.get());
    // Reset first, so the ambient of an earlier frame does not linger when the sky no longer
    // lights the scene.
    sc.ambient = {};
    if (s.sky_affects_ambient && sky_has_pixels) sc.ambient = sky_ambient(*sky);
    // Reflections take the sky only when the scene asks for it; a sky made for
    // the ambient light alone must not replace the material's own image.
    const std::shared_ptr<const core::pixel_data> env_sky = s.sky_affects_environment ? sky : nullptr;

    // The previous instances hold the height maps until the new ones have
    // taken theirs, so an unchanged bump image is not rebuilt every frame. Both
    // lists keep their storage from frame to frame.
    previous_instances.swap(sc.instances);
    sc.instances.clear();
    sc.instances.reserve(state.objects.size());
    std::vector<std::string>& labels = *deps.instance_labels;
    std::size_t label_count = 0;
    ctx.reflection_instance = no_index;

    assets::resource_manager& resources = ctx.resource_manager;
    for (const evaluated_object& obj : state.objects) {
        renderer::mesh_instance inst;
        // An object with an unknown asset still gets an instance, without a mesh. Skipping it
        // would shift later instances against their labels.
        inst.mesh_index = names_its_asset(p, obj) ? obj.mesh_asset_index : no_index;
        inst.transform.position = {obj.position[0], obj.position[1], obj.position[2]};
        inst.transform.rotation = {obj.rotation[0], obj.rotation[1], obj.rotation[2]};
        inst.transform.scale = {obj.scale[0], obj.scale[1], obj.scale[2]};
        inst.alpha = obj.alpha;
        inst.unlit = obj.unlit;
        inst.glow_strength = obj.glow_strength;
        inst.double_sided = obj.double_sided;
        inst.per_pixel_shading = obj.per_pixel_shading;

        renderer::material_state& m = inst.material;
        if (obj.shader_id == "env_mapped_reflection") {
            const assets::texture_with_revision own = resources.find_texture_with_revision(obj.env_texture_id);
            // The sky takes precedence over the object's own texture. With neither, the material
            // keeps its default shader kind and mix.
            if (env_sky) {
                m.shader_kind = 2;
                m.env_texture = env_sky;
                m.env_texture_revision = 0;
                m.mix = obj.env_mix;
            } else if (own.texture) {
                m.shader_kind = 2;
                m.env_texture = own.texture;
                m.env_texture_revision = own.revision;
                m.mix = obj.env_mix;
            }
        } else if (obj.shader_id == "bump") {
            const assets::texture_with_revision bump = resources.find_texture_with_revision(obj.bump_texture_id);
            if (bump.texture) {
                m.shader_kind = 3;
                m.env_texture = bump.texture;
                m.env_texture_revision = bump.revision;
                // An image with a side of 1 has no neighbour to slope towards in that direction,
                // so it keeps the bump shader kind but gets no height map; readers of bump_heights
                // must expect null.
                if (bump.texture->pixels != nullptr && bump.texture->width > 1 && bump.texture->height > 1) {
                    m.bump_heights = bump_heights(*bump.texture, bump.revision);
                }
                m.mix = obj.bump_mix;
                m.bump_strength = obj.bump_strength;
            }
        }
        // Independent of the shader id, so caustics can lie over a reflective, bumped or plain
        // material. A texture that is not found leaves them off.
        if (obj.caustics_enabled) {
            const assets::texture_with_revision caustics =
                resources.find_texture_with_revision(obj.caustics_texture_id);
            if (caustics.texture) {
                m.caustics_enabled = true;
                m.caustics_texture = caustics.texture;
                m.caustics_texture_revision = caustics.revision;
                m.caustics_mix = obj.caustics_mix;
                m.caustics_intensity = obj.caustics_intensity;
                m.caustics_scale = obj.caustics_scale;
                // The phase follows the object's own time: 2.5 at a speed of 0.4 gives 1.0.
                m.caustics_phase = static_cast<float>(obj.time) * obj.caustics_speed;
                m.caustics_projection = caustics_projection_code(obj.caustics_projection);
            }
        }
        // Needs the transform set above. An instance whose index is outside the mesh list keeps
        // its default bounds.
        if (inst.mesh_index < sc.meshes.size()) inst.update_world_bounds(sc.meshes[inst.mesh_index]);
        // Taken before the push, so the size is the index this instance is about to get. The last
        // reflective object wins: with such objects at 1 and 3, the result is 3.
        if (obj.shader_id == "env_mapped_reflection") ctx.reflection_instance = sc.instances.size();
        sc.instances.push_back(std::move(inst));
        // Assigned over the last frame's labels, which keep their storage.
        if (label_count < labels.size()) {
            labels[label_count] = obj.name;
        } else {
            labels.push_back(obj.name);
        }
        ++label_count;
    }
    // Cuts off labels left by a longer frame: after five objects, a frame with three keeps three.
    labels.resize(label_count);
    // Only now may the old instances go. A height map that no new instance took over is freed
    // here, unless the transition list still holds it.
    previous_instances.clear();
    *deps.light_names = state.light_names;
}

void RuntimeHost::set_post_levels(const postprocess_values& post) {
    postprocess_values& levels = deps.context->post_levels;
    levels.bloom_intensity = clamp_level(post.bloom_intensity, 0.0f, 5.0f);
    // Bounded below only: a blur of 12 stays 12, while a bloom of 12 is cut to 5. NaN fails the
    // comparison and gives 0.
    levels.blur_level = post.blur_level > 0.0f ? post.blur_level : 0.0f;
    levels.zoom_blur_level = clamp_level(post.zoom_blur_level, 0.0f, 1.0f);
    levels.twirl_level = clamp_level(post.twirl_level, -1.0f, 1.0f);
    levels.wave_level = clamp_level(post.wave_level, -1.0f, 1.0f);
    levels.image_displacement_level = clamp_level(post.image_displacement_level, 0.0f, 1.0f);
    levels.vhs_glitch_level = clamp_level(post.vhs_glitch_level, 0.0f, 1.0f);
    levels.fade_level = clamp_level(post.fade_level, 0.0f, 1.0f);
    levels.fade_color = post.fade_color;
}

// Finds or builds the height map of one texture at one revision. The revision is part of the key,
// so an image rebuilt at the same address gets a new map. The cache does not keep a map alive: the
// caller must store the returned pointer, or the next call builds the map again.
std::shared_ptr<const renderer::bump_height_cache> RuntimeHost::bump_heights(const core::pixel_data& texture,
                                                                            std::uint64_t revision) {
    // Sweeps out entries whose map has died, so the cache does not grow as textures and revisions
    // come and go.
    for (auto it = bump_cache.begin(); it != bump_cache.end();) {
        it = it->second.expired() ? bump_cache.erase(it) : std::next(it);
    }
    const bump_cache_key key{&texture, revision};
    auto found = bump_cache.find(key);
    if (found != bump_cache.end()) {
        if (std::shared_ptr<const renderer::bump_height_cache> live = found->second.lock()) return live;
        // A dead entry has to go before the emplace below, which leaves an existing key untouched.
        bump_cache.erase(found);
    }
    core::float_data map = make_luminance_map(texture);
    auto heights = std::make_shared<renderer::bump_height_cache>();
    heights->width = map.width;
    heights->height = map.height;
    heights->heights = std::move(map.values);
    // Converts to a weak pointer, which leaves the returned one as the map's only owner.
    bump_cache.emplace(key, heights);
    return heights;
}

// Adds a second owner for each height map in the current scene, so the maps survive when the
// instances are replaced and bump_heights can still find them. It appends to the list and does not
// empty it.
void RuntimeHost::hold_bump_heights() {
    for (const renderer::mesh_instance& inst : deps.context->scene.instances) {
        if (inst.material.bump_heights) transition_bumps.push_back(inst.material.bump_heights);
    }
}

}  // namespace velmar::gamedev::engine::playback

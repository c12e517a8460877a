/*
 * Samples keyframed cameras, lights, object transforms, postprocess values and scene settings at a
 * time t. The first four go through sample_keys, which puts the keys in time order, finds the pair
 * around t and hands both values to the type's own blend or four-point curve; the track's mode
 * chooses between holding, linear, eased and curved motion. Scene settings take a separate path
 * that uses active keys only, blends linearly and works through pointers to avoid copying whole
 * settings. Numbers blend, while fields without an in-between value switch halfway.
 */
#include "engine/timeline/keyframe_interpolation.h"

#include "engine/project/parameter.h"
#include "engine/timeline/easing.h"
#include "engine/timeline/keyframe_order.h"

#include <cmath>
#include <type_traits>

namespace velmar::gamedev::engine {

namespace {

// f is not clamped here; pair_fraction does that for the samplers, and direct callers of the lerp
// functions must pass a sensible fraction.
float lerp(float a, float b, float f) { return a + (b - a) * f; }

// Rounded half away from zero and held to a byte.
std::uint32_t round_byte(float v) {
    // The negated test sends NaN to 0 along with negative values, so the cast below only sees
    // values that fit.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint32_t>(std::round(v));
}

// Each of the four bytes is blended by itself, so the order of the colour channels does not
// matter. Bytes 0 and 255 at f = 0.5 give 127.5, stored as 128.
std::uint32_t lerp_color_bytes(std::uint32_t a, std::uint32_t b, float f) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFFu);
        const float cb = static_cast<float>((b >> shift) & 0xFFu);
        // round_byte never exceeds 255, so one channel cannot spill into the next.
        out |= round_byte(lerp(ca, cb, f)) << shift;
    }
    return out;
}

core::vec3 lerp_vec3(const core::vec3& a, const core::vec3& b, float f) {
    return {lerp(a.x, b.x, f), lerp(a.y, b.y, f), lerp(a.z, b.z, f)};
}

// The key spacing as a float fraction, NaN counted as 0.
float pair_fraction(double t, double t0, double t1) {
    // Callers make sure that t0 < t1, which keeps the divisor above zero. The subtraction is done
    // in double before narrowing, so late times keep their precision. With keys at 2 and 4, t =
    // 2.5 gives 0.25.
    return playback::clamp_fraction(static_cast<float>((t - t0) / (t1 - t0)));
}

// Modes 2..5 shape the fraction; Hermite is handled by the callers that
// have it, everything else is linear.
float shape_fraction(int mode, float f) {
    if (mode >= 2 && mode <= 5) return playback::apply_easing(mode, f);
    return f;
}

// Runs the curve on each component separately, with the same f, m and o, so all parts of the
// transform share one timing.
object_transform hermite_interpolate_transform(const object_transform& p0, const object_transform& p1,
                                               const object_transform& p2, const object_transform& p3, float f,
                                               float m, float o) {
    object_transform r;
    for (int i = 0; i < 3; ++i) {
        r.position[i] = hermite_interpolate(p0.position[i], p1.position[i], p2.position[i], p3.position[i], f, m, o);
        r.rotation[i] = hermite_interpolate(p0.rotation[i], p1.rotation[i], p2.rotation[i], p3.rotation[i], f, m, o);
        r.scale[i] = hermite_interpolate(p0.scale[i], p1.scale[i], p2.scale[i], p3.scale[i], f, m, o);
    }
    return r;
}

// The shared keyframe sampler. Value(key) gives a key's values, Lerp the pair
// interpolation, Hermite the four-point curve (null when the type has none).
template <typename Key, typename Result, typename Value, typename Lerp, typename Hermite>
Result sample_keys(const std::vector<Key>& list, double t, int mode, Result empty, Value value, Lerp lerp_pair,
                   Hermite hermite) {
    // Without keys the caller's default is the answer.
    if (list.empty()) return empty;
    // Neighbours are looked up by index below, which only works on keys in time order.
    const sorted_keys<Key> keys(list);
    // Mode 0 holds a key's value until the next key, and a single key has nothing to blend with.
    if (mode == 0 || keys.size() < 2) return value(keys[last_key_at_or_before(keys, t)]);

    const key_pair pair = find_key_pair(keys, t);
    const Key& prev = keys[pair.prev];
    const Key& next = keys[pair.next];
    // Covers a pair that is one key twice and two keys at the same time, where the fraction would
    // divide by zero.
    if (pair.next == pair.prev || !(prev.time < next.time)) return value(prev);

    const float f = pair_fraction(t, prev.time, next.time);
    // For a type without a curve this block is dropped at compile time, since calling a null
    // hermite would not compile. Mode 6 then falls through to the plain blend below.
    if constexpr (!std::is_same_v<Hermite, std::nullptr_t>) {
        if (mode == 6) {
            const std::size_t n = pair.prev;
            const std::size_t k = pair.next;
            const bool next_is_last = k + 1 >= keys.size();
            // At either end of the track there is no outer neighbour, so the end key stands in for
            // it and its weight below is 1.
            const Key& p0 = n > 0 ? keys[n - 1] : prev;
            const Key& p3 = next_is_last ? next : keys[k + 1];
            const double d = next.time - prev.time;
            // m and o scale the slopes for uneven key spacing: each is this segment's length over
            // the span between the keys on either side of its endpoint. With keys at 0, 1 and 3,
            // the segment from 1 to 3 has m = 2 / 3.
            const float m = n > 0 ? static_cast<float>(d) / static_cast<float>(next.time - p0.time) : 1.0f;
            const float o = next_is_last ? 1.0f : static_cast<float>(d) / static_cast<float>(p3.time - prev.time);
            return hermite(value(p0), value(prev), value(next), value(p3), f, m, o);
        }
    }
    // A mode 6 that gets here leaves the fraction unshaped, so the blend is linear.
    return lerp_pair(value(prev), value(next), shape_fraction(mode, f));
}

}  // namespace

// The result for a camera track without keys. It holds the same values as the default camera in
// evaluated_scene_fields, and the two should be changed together.
renderer::camera default_sampled_camera() {
    renderer::camera c;
    c.position = {0.0f, 0.0f, 0.0f};
    c.target = {0.0f, 0.0f, 0.0f};
    c.yaw = c.pitch = c.roll = 0.0f;
    c.fov = 60.0f;
    c.near = 0.1f;
    return c;
}

renderer::camera camera_from_keyframe(const camera_keyframe& key) {
    renderer::camera c;
    c.position = {key.position[0], key.position[1], key.position[2]};
    c.target = {key.target[0], key.target[1], key.target[2]};
    c.yaw = key.yaw;
    c.pitch = key.pitch;
    c.roll = key.roll;
    c.fov = key.fov;
    c.near = key.near_z;
    return c;
}

// The conversion to the return type does the work here and in the next two functions: the result
// has only what the value type holds.
light_state light_from_keyframe(const light_keyframe& key) { return key; }

object_transform transform_from_keyframe(const object_keyframe& key) { return key; }

postprocess_values postprocess_from_keyframe(const postprocess_keyframe& key) { return key; }

std::uint32_t lerp_color(std::uint32_t a, std::uint32_t b, float f) { return lerp_color_bytes(a, b, f); }

renderer::camera lerp_camera_state(const renderer::camera& a, const renderer::camera& b, float f) {
    // Starting from a means that a camera member not blended below keeps a's value.
    renderer::camera r = a;
    r.position = lerp_vec3(a.position, b.position, f);
    r.target = lerp_vec3(a.target, b.target, f);
    r.yaw = lerp(a.yaw, b.yaw, f);
    r.pitch = lerp(a.pitch, b.pitch, f);
    r.roll = lerp(a.roll, b.roll, f);
    r.fov = lerp(a.fov, b.fov, f);
    r.near = lerp(a.near, b.near, f);
    return r;
}

light_state lerp_light_state(const light_state& a, const light_state& b, float f) {
    light_state r = a;
    for (int i = 0; i < 3; ++i) {
        r.position[i] = lerp(a.position[i], b.position[i], f);
        r.direction[i] = lerp(a.direction[i], b.direction[i], f);
    }
    r.color = lerp_color(a.color, b.color, f);
    r.intensity = lerp(a.intensity, b.intensity, f);
    r.radius = lerp(a.radius, b.radius, f);
    r.ambient = lerp(a.ambient, b.ambient, f);
    r.shininess = lerp(a.shininess, b.shininess, f);
    r.wrap = lerp(a.wrap, b.wrap, f);
    r.decay = lerp(a.decay, b.decay, f);
    r.inner_angle = lerp(a.inner_angle, b.inner_angle, f);
    r.outer_angle = lerp(a.outer_angle, b.outer_angle, f);
    // Type and shadow casting cannot be blended, so they switch to b at the halfway point, with
    // 0.5 itself already giving b.
    if (f >= 0.5f) {
        r.type = b.type;
        r.casts_shadows = b.casts_shadows;
    }
    return r;
}

object_transform lerp_object_transform(const object_transform& a, const object_transform& b, float f) {
    object_transform r;
    for (int i = 0; i < 3; ++i) {
        r.position[i] = lerp(a.position[i], b.position[i], f);
        // Angles are blended as plain numbers, without taking the shorter way round: from 350 to
        // 10 the halfway value is 180.
        r.rotation[i] = lerp(a.rotation[i], b.rotation[i], f);
        r.scale[i] = lerp(a.scale[i], b.scale[i], f);
    }
    return r;
}

postprocess_values lerp_postprocess_values(const postprocess_values& a, const postprocess_values& b, float f) {
    // A member not listed below would stay a's even at f = 1, so a new postprocess level needs its
    // own line here.
    postprocess_values r = a;
    r.fake_phong_intensity = lerp(a.fake_phong_intensity, b.fake_phong_intensity, f);
    r.bloom_intensity = lerp(a.bloom_intensity, b.bloom_intensity, f);
    r.blur_level = lerp(a.blur_level, b.blur_level, f);
    r.zoom_blur_level = lerp(a.zoom_blur_level, b.zoom_blur_level, f);
    r.twirl_level = lerp(a.twirl_level, b.twirl_level, f);
    r.wave_level = lerp(a.wave_level, b.wave_level, f);
    r.image_displacement_level = lerp(a.image_displacement_level, b.image_displacement_level, f);
    r.vhs_glitch_level = lerp(a.vhs_glitch_level, b.vhs_glitch_level, f);
    r.fade_level = lerp(a.fade_level, b.fade_level, f);
    // Blended byte by byte, as in lerp_color, because a blend of the packed number would carry
    // between channels.
    r.fade_color = lerp_color_bytes(a.fade_color, b.fade_color, f);
    return r;
}

namespace {

// lerp_scene_settings assigned over r (neither a nor b).
void lerp_scene_settings_into(scene_settings& r, const scene_settings& a, const scene_settings& b, float f) {
    // Has to come first, as it overwrites all of r, including the blended values set below. A new
    // setting switches halfway unless it gets its own line.
    r = f >= 0.5f ? b : a;  // the switching fields
    r.fake_phong_intensity = lerp(a.fake_phong_intensity, b.fake_phong_intensity, f);
    // Blended as a float and rounded back to a whole number: 1024 and 2048 at f = 0.25 give 1280,
    // so sizes between keys need not be powers of two.
    r.shadow_map_resolution = round_half_away_to_int(
        lerp(static_cast<float>(a.shadow_map_resolution), static_cast<float>(b.shadow_map_resolution), f));
    r.fog_color = lerp_color(a.fog_color, b.fog_color, f);
    r.fog_start = lerp(a.fog_start, b.fog_start, f);
    r.fog_end = lerp(a.fog_end, b.fog_end, f);
    // No wrap at a full turn: keys at 350 and 10 swing back through 180.
    r.sky_rotation_degrees = lerp(a.sky_rotation_degrees, b.sky_rotation_degrees, f);
    r.sky_exposure = lerp(a.sky_exposure, b.sky_exposure, f);
    r.sky_intensity = lerp(a.sky_intensity, b.sky_intensity, f);
    r.sky_time_of_day = lerp(a.sky_time_of_day, b.sky_time_of_day, f);
    r.sky_haze = lerp(a.sky_haze, b.sky_haze, f);
    r.sky_star_density = lerp(a.sky_star_density, b.sky_star_density, f);
    r.sky_galactic_intensity = lerp(a.sky_galactic_intensity, b.sky_galactic_intensity, f);
    r.sky_cloud_coverage = lerp(a.sky_cloud_coverage, b.sky_cloud_coverage, f);
    r.sky_cloud_scale = lerp(a.sky_cloud_scale, b.sky_cloud_scale, f);
    r.sky_cloud_detail = lerp(a.sky_cloud_detail, b.sky_cloud_detail, f);
    r.sky_cloud_variance = lerp(a.sky_cloud_variance, b.sky_cloud_variance, f);
    r.sky_cloud_dome_radius = lerp(a.sky_cloud_dome_radius, b.sky_cloud_dome_radius, f);
    r.sky_cloud_dome_parallax = lerp(a.sky_cloud_dome_parallax, b.sky_cloud_dome_parallax, f);
}

}  // namespace

scene_settings lerp_scene_settings(const scene_settings& a, const scene_settings& b, float f) {
    scene_settings r;
    lerp_scene_settings_into(r, a, b, f);
    return r;
}

// A cubic Hermite curve from p1 at f = 0 to p2 at f = 1, with slopes (p2 - p0) * m and (p3 - p1) *
// o at the ends. It can leave the range of its keys: p0 = 1 and p1 = p2 = p3 = 0 with m = 0.5 give
// -0.0625 at f = 0.5.
float hermite_interpolate(float p0, float p1, float p2, float p3, float f, float m, float o) {
    const float f2 = f * f;
    const float f3 = f2 * f;
    return (f3 - 2.0f * f2 + f) * (p2 - p0) * m + (2.0f * f3 - 3.0f * f2 + 1.0f) * p1 + (3.0f * f2 - 2.0f * f3) * p2 +
           (f3 - f2) * (p3 - p1) * o;
}

core::vec3 hermite_interpolate_vec3(const core::vec3& p0, const core::vec3& p1, const core::vec3& p2,
                                    const core::vec3& p3, float f, float m, float o) {
    return {hermite_interpolate(p0.x, p1.x, p2.x, p3.x, f, m, o), hermite_interpolate(p0.y, p1.y, p2.y, p3.y, f, m, o),
            hermite_interpolate(p0.z, p1.z, p2.z, p3.z, f, m, o)};
}

renderer::camera hermite_interpolate_camera(const renderer::camera& p0, const renderer::camera& p1,
                                            const renderer::camera& p2, const renderer::camera& p3, float f, float m,
                                            float o) {
    // Members that the curve does not cover come from p1, the key at the start of the segment.
    renderer::camera r = p1;
    r.position = hermite_interpolate_vec3(p0.position, p1.position, p2.position, p3.position, f, m, o);
    r.target = hermite_interpolate_vec3(p0.target, p1.target, p2.target, p3.target, f, m, o);
    r.yaw = hermite_interpolate(p0.yaw, p1.yaw, p2.yaw, p3.yaw, f, m, o);
    r.pitch = hermite_interpolate(p0.pitch, p1.pitch, p2.pitch, p3.pitch, f, m, o);
    r.roll = hermite_interpolate(p0.roll, p1.roll, p2.roll, p3.roll, f, m, o);
    // Not limited after the curve, so the field of view and the near plane can pass slightly
    // beyond their key values.
    r.fov = hermite_interpolate(p0.fov, p1.fov, p2.fov, p3.fov, f, m, o);
    r.near = hermite_interpolate(p0.near, p1.near, p2.near, p3.near, f, m, o);
    return r;
}

renderer::camera sample_camera_keyframes(const std::vector<camera_keyframe>& keys, double t, int mode) {
    return sample_keys(keys, t, mode, default_sampled_camera(), camera_from_keyframe, lerp_camera_state,
                       hermite_interpolate_camera);
}

light_state sample_light_keyframes(const std::vector<light_keyframe>& keys, double t, int mode) {
    // Lights have no four-point curve, and the null makes mode 6 linear for them. Postprocess
    // tracks do the same.
    return sample_keys(keys, t, mode, light_state{}, light_from_keyframe, lerp_light_state, nullptr);
}

object_transform sample_object_keyframes(const std::vector<object_keyframe>& keys, double t, int mode) {
    return sample_keys(keys, t, mode, object_transform{}, transform_from_keyframe, lerp_object_transform,
                       hermite_interpolate_transform);
}

postprocess_values sample_postprocess_keyframes(const std::vector<postprocess_keyframe>& keys, double t, int mode) {
    return sample_keys(keys, t, mode, postprocess_values{}, postprocess_from_keyframe, lerp_postprocess_values,
                       nullptr);
}

postprocess_values sample_postprocess_track(const postprocess_track& track, double t) {
    return sample_postprocess_keyframes(track.keyframes, t, track.interpolation);
}

// Returns a fresh value; the overload below writes into storage the caller already has.
scene_settings sample_scene_settings(const scene_settings& base, const std::vector<scene_settings_keyframe>& keys,
                                     double t) {
    scene_settings out;
    sample_scene_settings(base, keys, t, out);
    return out;
}

void sample_scene_settings(const scene_settings& base, const std::vector<scene_settings_keyframe>& keys, double t,
                           scene_settings& out) {
    // Kept per thread, so a steady frame allocates nothing here.
    thread_local std::vector<const scene_settings_keyframe*> active;
    // active holds pointers into keys. It outlives the call, so what it holds is only good until
    // this function returns.
    active_keys_by_time(keys, active);
    if (active.empty()) {
        // base counts only when no key is active. A key carries complete settings that replace
        // base, not changes on top of it.
        out = base;
        return;
    }
    if (active.size() == 1) {
        out = active.front()->values;
        return;
    }

    // Pairs each key's time with a pointer to its settings, so the pair search works on small
    // elements and no settings are copied.
    struct key_ref {
        double time;
        const scene_settings* values;
    };
    thread_local std::vector<key_ref> refs;
    // The list still has the entries of this thread's last call; clearing drops them but keeps the
    // storage.
    refs.clear();
    for (const scene_settings_keyframe* k : active) refs.push_back({k->time, &k->values});
    const key_pair pair = find_key_pair(refs, t);
    const key_ref& prev = refs[pair.prev];
    const key_ref& next = refs[pair.next];
    // The same guard as in sample_keys: one key twice, or two keys at one time, would leave no
    // span to divide by.
    if (pair.prev == pair.next || !(prev.time < next.time)) {
        out = *prev.values;
        return;
    }
    // Always linear between keys, as there is no mode to choose. out must not be the settings
    // object of one of the keys, because it is overwritten while they are read.
    lerp_scene_settings_into(out, *prev.values, *next.values, pair_fraction(t, prev.time, next.time));
}

// This and the three functions below return a sorted copy and leave the input as it was. The sort
// is stable, so keys at the same time keep their list order.
std::vector<camera_keyframe> sorted_camera_keyframes(const std::vector<camera_keyframe>& keys) {
    return stable_sorted_by_time(keys);
}
std::vector<light_keyframe> sorted_light_keyframes(const std::vector<light_keyframe>& keys) {
    return stable_sorted_by_time(keys);
}
std::vector<object_keyframe> sorted_object_keyframes(const std::vector<object_keyframe>& keys) {
    return stable_sorted_by_time(keys);
}
std::vector<postprocess_keyframe> sorted_postprocess_keyframes(const std::vector<postprocess_keyframe>& keys) {
    return stable_sorted_by_time(keys);
}

}  // namespace velmar::gamedev::engine

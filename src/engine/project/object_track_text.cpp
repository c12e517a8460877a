/*
 * Reads and writes object tracks and their keyframes as nested keyword blocks. Each reader starts
 * from a default record and gives read_block a callback that takes one key, reads its value and
 * returns whether it knew the key. Tracks and material keyframes pass the keys they don't handle
 * themselves to one material helper, and their writers share one helper for the material lines. A
 * key absent from the text keeps its default, which is what lets the writer drop an untouched
 * caustics group.
 */
#include "engine/project/object_track.h"
#include "engine/project/project_format.h"

namespace velmar::gamedev::engine::project_format {

namespace {

// Takes a value from the tokenizer only when the key matches. On false nothing has been consumed,
// so the caller can still treat the key as unknown.
bool read_material_key(tokenizer& tok, const std::string& key, material_fields& m) {
    // Keeps the low eight bits rather than clamping: 300 loads as 44 and -1 as 255. The step
    // through uint32 makes the result for negative numbers well defined.
    if (key == "alpha") m.alpha = static_cast<std::uint8_t>(static_cast<std::uint32_t>(read_int(tok)) & 0xFFu);
    else if (key == "unlit") m.unlit = read_bool(tok);
    else if (key == "glow_strength") m.glow_strength = read_float(tok);
    else if (key == "double_sided") m.double_sided = read_bool(tok);
    else if (key == "per_pixel_shading") m.per_pixel_shading = read_bool(tok);
    else if (key == "shader_id") m.shader_id = read_text(tok);
    else if (key == "env_texture_id") m.env_texture_id = read_text(tok);
    else if (key == "env_mix") m.env_mix = read_float(tok);
    else if (key == "bump_texture_id") m.bump_texture_id = read_text(tok);
    else if (key == "bump_mix") m.bump_mix = read_float(tok);
    else if (key == "bump_strength") m.bump_strength = read_float(tok);
    else if (key == "caustics_enabled") m.caustics_enabled = read_bool(tok);
    else if (key == "caustics_texture_id") m.caustics_texture_id = read_text(tok);
    else if (key == "caustics_mix") m.caustics_mix = read_float(tok);
    else if (key == "caustics_intensity") m.caustics_intensity = read_float(tok);
    else if (key == "caustics_scale") m.caustics_scale = read_float(tok);
    else if (key == "caustics_speed") m.caustics_speed = read_float(tok);
    else if (key == "caustics_projection") m.caustics_projection = read_text(tok);
    else return false;
    return true;
}

// Exact comparisons: a NaN counts as different from the default.
bool caustics_at_defaults(const material_fields& m) {
    // Has to test every caustics field against the default in material_fields. A field left out
    // here would lose its value on save whenever the others are at their defaults.
    return !m.caustics_enabled && m.caustics_texture_id.empty() && m.caustics_mix == 1.0f &&
           m.caustics_intensity == 1.0f && m.caustics_scale == 1.0f && m.caustics_speed == 0.0f &&
           m.caustics_projection == "uv";
}

void write_material_lines(const block_writer& w, const material_fields& m) {
    w.integer("alpha", m.alpha);
    w.boolean("unlit", m.unlit);
    w.real("glow_strength", m.glow_strength);
    w.boolean("double_sided", m.double_sided);
    w.boolean("per_pixel_shading", m.per_pixel_shading);
    w.text_if_set("shader_id", m.shader_id);
    w.text_if_set("env_texture_id", m.env_texture_id);
    w.real("env_mix", m.env_mix);
    w.text_if_set("bump_texture_id", m.bump_texture_id);
    w.real("bump_mix", m.bump_mix);
    w.real("bump_strength", m.bump_strength);
    // The group is dropped only as a whole. A disabled effect with caustics_speed 0.5 still gets
    // its lines, so its settings survive saving and loading.
    if (caustics_at_defaults(m)) return;
    w.boolean("caustics_enabled", m.caustics_enabled);
    w.text_if_set("caustics_texture_id", m.caustics_texture_id);
    w.real("caustics_mix", m.caustics_mix);
    w.real("caustics_intensity", m.caustics_intensity);
    w.real("caustics_scale", m.caustics_scale);
    w.real("caustics_speed", m.caustics_speed);
    // Uses text, not text_if_set as for the ids: a missing line would load as "uv" instead of an
    // empty string.
    w.text("caustics_projection", m.caustics_projection);
}

}  // namespace

// The keyframe is passed to the material helper as its material_fields base, so the helper fills
// it in place, and its false result goes back to read_block for a key neither of them knows.
material_keyframe read_material_keyframe(tokenizer& tok) {
    material_keyframe k;
    read_block(tok, "material_keyframe", [&](const std::string& key) {
        if (key == "time") k.time = read_double(tok);
        else if (key == "active") k.active = read_bool(tok);
        else return read_material_key(tok, key, k);
        return true;
    });
    return k;
}

// A vector key left out keeps its default, so a block without "scl" has scale 1, 1, 1. The name
// given to read_block is not the keyword in the text, which is "keyframe".
object_keyframe read_object_keyframe(tokenizer& tok) {
    object_keyframe k;
    read_block(tok, "object keyframe", [&](const std::string& key) {
        if (key == "time") k.time = read_double(tok);
        else if (key == "active") k.active = read_bool(tok);
        else if (key == "pos") read_floats(tok, k.position, 3);
        else if (key == "rot") read_floats(tok, k.rotation, 3);
        else if (key == "scl") read_floats(tok, k.scale, 3);
        else return false;
        return true;
    });
    return k;
}

// Nested readers continue on the same tokenizer and consume their own block, so this callback
// resumes at the key after it. The three nested kinds may be mixed in any order; each list keeps
// its own order. A scalar key given twice keeps the last value.
object_track read_object_track(tokenizer& tok) {
    object_track t;
    read_block(tok, "object_track", [&](const std::string& key) {
        if (key == "id") t.id = read_text(tok);
        else if (key == "name") t.name = read_text(tok);
        else if (key == "mesh_asset_id") t.mesh_asset_id = read_text(tok);
        else if (key == "interpolation") t.interpolation = parse_interpolation_mode(tok.next_token());
        else if (key == "material_keyframe") t.material_keyframes.push_back(read_material_keyframe(tok));
        else if (key == "modifier") t.modifiers.push_back(read_modifier(tok));
        else if (key == "keyframe") t.keyframes.push_back(read_object_keyframe(tok));
        else return read_material_key(tok, key, t);
        return true;
    });
    return t;
}

std::ostream& write_keyframe(std::ostream& out, const material_keyframe& k, int level) {
    const block_writer w = block_writer(out, level).open("material_keyframe");
    w.time("time", k.time);
    w.boolean("active", k.active);
    write_material_lines(w, k);
    w.close();
    return out;
}

std::ostream& write_keyframe(std::ostream& out, const object_keyframe& k, int level) {
    // This keyword is what read_object_track tests for to tell transform keys from
    // "material_keyframe" blocks, so the two places must change together.
    const block_writer w = block_writer(out, level).open("keyframe");
    w.time("time", k.time);
    w.boolean("active", k.active);
    w.floats("pos", k.position, 3);
    w.floats("rot", k.rotation, 3);
    w.floats("scl", k.scale, 3);
    w.close();
    return out;
}

std::ostream& write_object_track(std::ostream& out, const object_track& t, int level) {
    const block_writer w = block_writer(out, level).open("object_track");
    w.text("id", t.id);
    w.text("name", t.name);
    w.text("mesh_asset_id", t.mesh_asset_id);
    w.raw("interpolation", interpolation_mode_name(t.interpolation));
    write_material_lines(w, t);
    // Nested blocks take w.level(), the level inside the block opened here, not the track's own
    // level. With the default track level of 2, its keyframes land on level 3.
    for (const material_keyframe& k : t.material_keyframes) write_keyframe(out, k, w.level());
    for (const modifier& m : t.modifiers) write_modifier(out, m, w.level());
    for (const object_keyframe& k : t.keyframes) write_keyframe(out, k, w.level());
    w.close();
    return out;
}

}  // namespace velmar::gamedev::engine::project_format

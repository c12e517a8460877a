/*
 * Reads and writes framebuffer layers and their keyframes as blocks of keyed text. Both readers
 * try their own keys first and hand the rest to one shared state reader, because a layer carries
 * the same settings as a keyframe's state. The writers share three helpers in the same way, split
 * so that a layer can put its source and interpolation lines between them. A setting added to the
 * state needs both a branch in the shared reader and a line in one of these helpers to survive
 * saving and loading.
 */
#include "engine/project/framebuffer_layer.h"
#include "engine/project/project_format.h"

namespace velmar::gamedev::engine::project_format {

namespace {

// Gives true once the key's value has been taken from the tokenizer; on false nothing was
// consumed. Keys may come in any order and an absent one leaves its field as it was. A repeated
// key overwrites the earlier value, except param, which adds one more entry.
bool read_state_key(tokenizer& tok, const std::string& key, framebuffer_layer_state& s) {
    if (key == "enabled") s.enabled = read_bool(tok);
    else if (key == "postprocess_enabled") s.postprocess_enabled = read_bool(tok);
    else if (key == "z_order") s.z_order = read_int(tok);
    else if (key == "blend_mode") s.blend_mode = parse_blend_mode(tok.next_token());
    else if (key == "filter_mode") s.filter_mode = tok.next_token() == "nearest" ? 0 : 1;
    else if (key == "opacity") s.opacity = read_float(tok);
    else if (key == "rotation_degrees") s.rotation_degrees = read_float(tok);
    else if (key == "position") read_floats(tok, s.position, 2);
    else if (key == "scale") read_floats(tok, s.scale, 2);
    else if (key == "anchor") read_floats(tok, s.anchor, 2);
    else if (key == "param") s.params.push_back(read_parameter(tok));
    else return false;
    return true;
}

void write_switches(const block_writer& w, const framebuffer_layer_state& s) {
    w.boolean("enabled", s.enabled);
    w.boolean("postprocess_enabled", s.postprocess_enabled);
    w.integer("z_order", s.z_order);
}

void write_blend(const block_writer& w, const framebuffer_layer_state& s) {
    w.raw("blend_mode", blend_mode_name(s.blend_mode));
    // The reader gives 0 for "nearest" and 1 for any other word, so a stored 5 is written as
    // "bilinear" and comes back as 1.
    w.raw("filter_mode", s.filter_mode == 0 ? "nearest" : "bilinear");
}

void write_placement(const block_writer& w, const framebuffer_layer_state& s) {
    w.real("opacity", s.opacity);
    w.floats("position", s.position, 2);
    w.floats("scale", s.scale, 2);
    w.real("rotation_degrees", s.rotation_degrees);
    w.floats("anchor", s.anchor, 2);
    write_parameters(w.stream(), s.params, w.level());
}

// Any number other than the two named types is written as "image", and parse_source_type falls
// back to image for unknown text, so neither direction fails.
std::string_view source_type_name(std::int32_t type) {
    if (type == framebuffer_layer_source_type::scene_3d) return "scene_3d";
    if (type == framebuffer_layer_source_type::procedural_effect) return "procedural_effect";
    return "image";
}

std::int32_t parse_source_type(std::string_view text) {
    if (text == "scene_3d") return framebuffer_layer_source_type::scene_3d;
    if (text == "procedural_effect") return framebuffer_layer_source_type::procedural_effect;
    return framebuffer_layer_source_type::image;
}

}  // namespace

framebuffer_layer_keyframe read_framebuffer_layer_keyframe(tokenizer& tok) {
    framebuffer_layer_keyframe k;
    read_block(tok, "framebuffer_layer keyframe", [&](const std::string& key) {
        if (key == "time") k.time = read_double(tok);
        else if (key == "active") k.active = read_bool(tok);
        else return read_state_key(tok, key, k.state);
        // Reached only by the keyframe's own keys; for the others the shared reader's answer is
        // passed on, so an unknown key is still reported as not handled.
        return true;
    });
    return k;
}

// Keyframes and modifiers are appended in the order their blocks appear; nothing here sorts them
// or drops duplicates.
framebuffer_layer read_framebuffer_layer(tokenizer& tok) {
    framebuffer_layer layer;
    read_block(tok, "framebuffer_layer", [&](const std::string& key) {
        if (key == "id") layer.id = read_text(tok);
        else if (key == "name") layer.name = read_text(tok);
        else if (key == "source_asset_id") layer.source_asset_id = read_text(tok);
        else if (key == "effect_id") layer.effect_id = read_text(tok);
        else if (key == "source_type") layer.source_type = parse_source_type(tok.next_token());
        else if (key == "interpolation") layer.interpolation = parse_interpolation_mode(tok.next_token());
        else if (key == "keyframe") layer.keyframes.push_back(read_framebuffer_layer_keyframe(tok));
        else if (key == "modifier") layer.modifiers.push_back(read_modifier(tok));
        else return read_state_key(tok, key, layer);
        return true;
    });
    return layer;
}

std::ostream& write_keyframe(std::ostream& out, const framebuffer_layer_keyframe& k, int level) {
    const block_writer w = block_writer(out, level).open("keyframe");
    w.time("time", k.time);
    w.boolean("active", k.active);
    write_switches(w, k.state);
    write_blend(w, k.state);
    write_placement(w, k.state);
    w.close();
    return out;
}

std::ostream& write_framebuffer_layer(std::ostream& out, const framebuffer_layer& layer, int level) {
    const block_writer w = block_writer(out, level).open("framebuffer_layer");
    w.text("id", layer.id);
    w.text("name", layer.name);
    write_switches(w, layer);
    w.raw("source_type", source_type_name(layer.source_type));
    w.text_if_set("source_asset_id", layer.source_asset_id);
    w.text_if_set("effect_id", layer.effect_id);
    write_blend(w, layer);
    w.raw("interpolation", interpolation_mode_name(layer.interpolation));
    write_placement(w, layer);
    // Nested blocks go to the same stream as w, so they must be written before w.close() to end up
    // inside the layer's block.
    for (const framebuffer_layer_keyframe& k : layer.keyframes) write_keyframe(out, k, w.level());
    for (const modifier& m : layer.modifiers) write_modifier(out, m, w.level());
    w.close();
    return out;
}

}  // namespace velmar::gamedev::engine::project_format

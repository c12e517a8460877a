/*
 * Turns camera and light tracks into nested text blocks and back. One template reads both kinds of
 * track and another writes both; the keyframe functions supply the part that differs. Each reader
 * starts from a default value and overwrites the fields whose keys turn up, so entries may come in
 * another order than the writers use. A key spelled differently in a reader and its writer would
 * not survive a save and a load.
 */
#include "engine/project/camera_track.h"
#include "engine/project/project_format.h"

namespace velmar::gamedev::engine::project_format {

namespace {

// A number outside the enum is written as "point".
std::string_view light_type_name(std::int32_t type) {
    if (type == light_type::directional) return "directional";
    if (type == light_type::spotlight) return "spotlight";
    return "point";
}

// Unknown text becomes a point light instead of an error. A type of 7 is therefore saved as
// "point" and comes back as 0.
std::int32_t parse_light_type(std::string_view text) {
    if (text == "directional") return light_type::directional;
    if (text == "spotlight") return light_type::spotlight;
    return light_type::point;
}

// Camera and light tracks share their shape; only the keyframe differs.
template <typename Track, typename ReadKey>
Track read_track(tokenizer& tok, std::string_view block_name, ReadKey read_key) {
    // An entry missing from the block leaves the default in place, such as linear interpolation.
    Track track;
    // Returning false tells read_block that the key is not one of ours. A repeated "id" or "name"
    // replaces the earlier value, while each "modifier" and "keyframe" is appended, which keeps
    // them in file order.
    read_block(tok, block_name, [&](const std::string& key) {
        if (key == "id") track.id = read_text(tok);
        else if (key == "name") track.name = read_text(tok);
        else if (key == "interpolation") track.interpolation = parse_interpolation_mode(tok.next_token());
        else if (key == "modifier") track.modifiers.push_back(read_modifier(tok));
        else if (key == "keyframe") track.keyframes.push_back(read_key(tok));
        else return false;
        return true;
    });
    return track;
}

// The type of a track's keyframes picks the write_keyframe overload, so a new kind of track needs
// an overload of its own.
template <typename Track>
void write_track(std::ostream& out, const Track& track, int level, std::string_view keyword) {
    // The writer returned by open() carries the level for what is inside the block: a track at
    // level 2 has its keyframes at level 3.
    const block_writer w = block_writer(out, level).open(keyword);
    w.text("id", track.id);
    w.text("name", track.name);
    w.raw("interpolation", interpolation_mode_name(track.interpolation));
    for (const modifier& m : track.modifiers) write_modifier(out, m, w.level());
    for (const auto& k : track.keyframes) write_keyframe(out, k, w.level());
    // Closing comes last, because the modifiers and keyframes go to the same stream and must land
    // inside this block.
    w.close();
}

}  // namespace

camera_keyframe read_camera_keyframe(tokenizer& tok) {
    camera_keyframe k;
    // The keys "pos" and "nearZ" differ from the field names and must stay as write_keyframe
    // spells them.
    read_block(tok, "camera keyframe", [&](const std::string& key) {
        if (key == "time") k.time = read_double(tok);
        else if (key == "active") k.active = read_bool(tok);
        else if (key == "pos") read_floats(tok, k.position, 3);
        else if (key == "target") read_floats(tok, k.target, 3);
        else if (key == "yaw") k.yaw = read_float(tok);
        else if (key == "pitch") k.pitch = read_float(tok);
        else if (key == "roll") k.roll = read_float(tok);
        else if (key == "fov") k.fov = read_float(tok);
        else if (key == "nearZ") k.near_z = read_float(tok);
        else return false;
        return true;
    });
    return k;
}

// Shares "time" and "active" with the camera keyframe, but its place is stored under "position",
// not "pos".
light_keyframe read_light_keyframe(tokenizer& tok) {
    light_keyframe k;
    read_block(tok, "light keyframe", [&](const std::string& key) {
        // Time is read in double precision; the other numbers here are floats.
        if (key == "time") k.time = read_double(tok);
        else if (key == "active") k.active = read_bool(tok);
        else if (key == "type") k.type = parse_light_type(tok.next_token());
        else if (key == "position") read_floats(tok, k.position, 3);
        else if (key == "direction") read_floats(tok, k.direction, 3);
        else if (key == "color") k.color = parse_color(tok);
        else if (key == "intensity") k.intensity = read_float(tok);
        else if (key == "radius") k.radius = read_float(tok);
        else if (key == "ambient") k.ambient = read_float(tok);
        else if (key == "shininess") k.shininess = read_float(tok);
        else if (key == "wrap") k.wrap = read_float(tok);
        else if (key == "decay") k.decay = read_float(tok);
        else if (key == "casts_shadows") k.casts_shadows = read_bool(tok);
        else if (key == "inner_angle") k.inner_angle = read_float(tok);
        else if (key == "outer_angle") k.outer_angle = read_float(tok);
        else return false;
        return true;
    });
    return k;
}

// The track type is named explicitly since it appears only in the template's return type and
// cannot be deduced.
camera_track read_camera_track(tokenizer& tok) {
    return read_track<camera_track>(tok, "camera_track", read_camera_keyframe);
}

light_track read_light_track(tokenizer& tok) {
    return read_track<light_track>(tok, "light_track", read_light_keyframe);
}

// Writes each field even when it holds its default, so the saved text does not depend on the
// defaults in the struct. The identity is left out.
std::ostream& write_keyframe(std::ostream& out, const camera_keyframe& k, int level) {
    const block_writer w = block_writer(out, level).open("keyframe");
    w.time("time", k.time);
    w.boolean("active", k.active);
    w.floats("pos", k.position, 3);
    w.floats("target", k.target, 3);
    w.real("yaw", k.yaw);
    w.real("pitch", k.pitch);
    w.real("roll", k.roll);
    w.real("fov", k.fov);
    w.real("nearZ", k.near_z);
    w.close();
    return out;
}

// Spotlight angles and the other light fields are written whatever the type, so changing a light's
// type and back across a save loses no values.
std::ostream& write_keyframe(std::ostream& out, const light_keyframe& k, int level) {
    const block_writer w = block_writer(out, level).open("keyframe");
    w.time("time", k.time);
    w.boolean("active", k.active);
    w.raw("type", light_type_name(k.type));
    w.floats("position", k.position, 3);
    w.floats("direction", k.direction, 3);
    w.color("color", k.color);
    w.real("intensity", k.intensity);
    w.real("radius", k.radius);
    w.real("ambient", k.ambient);
    w.real("shininess", k.shininess);
    w.real("wrap", k.wrap);
    w.real("decay", k.decay);
    w.boolean("casts_shadows", k.casts_shadows);
    w.real("inner_angle", k.inner_angle);
    w.real("outer_angle", k.outer_angle);
    w.close();
    return out;
}

std::ostream& write_camera_track(std::ostream& out, const camera_track& track, int level) {
    write_track(out, track, level, "camera_track");
    return out;
}

std::ostream& write_light_track(std::ostream& out, const light_track& track, int level) {
    write_track(out, track, level, "light_track");
    return out;
}

}  // namespace velmar::gamedev::engine::project_format

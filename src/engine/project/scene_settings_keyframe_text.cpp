/*
 * Reads and writes one settings key as a block of time, active flag and the same settings and sky
 * lines a scene uses.
 */
#include "engine/project/scene_settings_keyframe.h"
#include "engine/project/project_format.h"

namespace velmar::gamedev::engine::project_format {

scene_settings_keyframe read_scene_settings_keyframe(tokenizer& tok) {
    // Missing lines leave the defaults of scene_settings, not the values of the surrounding scene.
    scene_settings_keyframe k;
    read_block(tok, "scene settings keyframe", [&](const std::string& key) {
        if (key == "time") k.time = read_double(tok);
        else if (key == "active") k.active = read_bool(tok);
        else return read_scene_settings_key(tok, key, k.values);
        return true;
    });
    return k;
}

std::ostream& write_scene_settings_keyframe(std::ostream& out, const scene_settings_keyframe& k, int level) {
    const block_writer w = block_writer(out, level).open("scene_settings_keyframe");
    w.time("time", k.time);
    w.boolean("active", k.active);
    // The key's identity gets no line, so it does not survive a save and load.
    write_scene_settings_lines(out, k.values, w.level());
    write_sky_settings(out, k.values, w.level());
    w.close();
    return out;
}

}  // namespace velmar::gamedev::engine::project_format

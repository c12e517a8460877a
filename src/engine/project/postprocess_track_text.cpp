/*
 * Reads and writes post-processing tracks and their keyframes as nested keyword blocks. The track
 * reader hands each "keyframe" block to the keyframe reader on the same tokenizer and appends the
 * result in file order. The writers produce the same keys, so a key added on one side has to be
 * added on the other as well.
 */
#include "engine/project/postprocess_track.h"
#include "engine/project/project_format.h"

namespace velmar::gamedev::engine::project_format {

// Keys may come in any order, and one left out keeps its default: 0.5 for bloom_intensity, 1 for
// fake_phong_intensity and 0 for the other levels. Levels are stored as read, with no clamping.
postprocess_keyframe read_postprocess_keyframe(tokenizer& tok) {
    postprocess_keyframe k;
    // The callback returns false for a key it doesn't know, without reading anything after it.
    read_block(tok, "postprocess keyframe", [&](const std::string& key) {
        if (key == "time") k.time = read_double(tok);
        else if (key == "active") k.active = read_bool(tok);
        else if (key == "fake_phong_intensity") k.fake_phong_intensity = read_float(tok);
        else if (key == "bloom_intensity") k.bloom_intensity = read_float(tok);
        else if (key == "blur_level") k.blur_level = read_float(tok);
        else if (key == "zoom_blur_level") k.zoom_blur_level = read_float(tok);
        else if (key == "twirl_level") k.twirl_level = read_float(tok);
        else if (key == "wave_level") k.wave_level = read_float(tok);
        else if (key == "image_displacement_level") k.image_displacement_level = read_float(tok);
        else if (key == "vhs_glitch_level") k.vhs_glitch_level = read_float(tok);
        else if (key == "fade_level") k.fade_level = read_float(tok);
        else if (key == "fade_color") k.fade_color = parse_opaque_color(tok);
        else return false;
        return true;
    });
    return k;
}

postprocess_track read_postprocess_track(tokenizer& tok) {
    postprocess_track t;
    // Nothing here requires an id or a name; a track without them keeps empty strings, and its
    // interpolation stays linear.
    read_block(tok, "postprocess_track", [&](const std::string& key) {
        if (key == "id") t.id = read_text(tok);
        else if (key == "name") t.name = read_text(tok);
        else if (key == "interpolation") t.interpolation = parse_interpolation_mode(tok.next_token());
        else if (key == "keyframe") t.keyframes.push_back(read_postprocess_keyframe(tok));
        else return false;
        return true;
    });
    return t;
}

// Writes every value, including those at their defaults, so a saved key does not change if a
// default does.
std::ostream& write_keyframe(std::ostream& out, const postprocess_keyframe& k, int level) {
    const block_writer w = block_writer(out, level).open("keyframe");
    w.time("time", k.time);
    w.boolean("active", k.active);
    w.real("fake_phong_intensity", k.fake_phong_intensity);
    w.real("bloom_intensity", k.bloom_intensity);
    w.real("blur_level", k.blur_level);
    w.real("zoom_blur_level", k.zoom_blur_level);
    w.real("twirl_level", k.twirl_level);
    w.real("wave_level", k.wave_level);
    w.real("image_displacement_level", k.image_displacement_level);
    w.real("vhs_glitch_level", k.vhs_glitch_level);
    w.real("fade_level", k.fade_level);
    // Has to stay the counterpart of parse_opaque_color in the reader, since both handle the
    // colour as opaque.
    w.raw("fade_color", format_opaque_color(k.fade_color));
    w.close();
    return out;
}

std::ostream& write_postprocess_track(std::ostream& out, const postprocess_track& t, int level) {
    const block_writer w = block_writer(out, level).open("postprocess_track");
    w.text("id", t.id);
    w.text("name", t.name);
    w.raw("interpolation", interpolation_mode_name(t.interpolation));
    // Keys go out in list order, one level inside the track's block.
    for (const postprocess_keyframe& k : t.keyframes) write_keyframe(out, k, w.level());
    w.close();
    return out;
}

}  // namespace velmar::gamedev::engine::project_format

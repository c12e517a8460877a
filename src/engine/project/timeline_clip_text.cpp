/*
 * Converts a timeline_clip to and from its text block. Animation and material clips share this one
 * record, which does not store its keyword, so the caller has to know the kind and pass the
 * keyword to the writer. The reader starts from a default clip and fills it key by key.
 */
#include "engine/project/timeline_clip.h"
#include "engine/project/project_format.h"

namespace velmar::gamedev::engine::project_format {

timeline_clip read_timeline_clip(tokenizer& tok) {
    timeline_clip c;
    // A value is taken from the tokenizer only after its key has matched, so when this returns
    // false the callback has consumed nothing.
    read_block(tok, "timeline_clip", [&](const std::string& key) {
        if (key == "id") c.id = read_text(tok);
        else if (key == "source_id") c.source_id = read_text(tok);
        else if (key == "target_id") c.target_id = read_text(tok);
        else if (key == "name") c.name = read_text(tok);
        else if (key == "clip_start_time") c.clip_start_time = read_double(tok);
        else if (key == "clip_end_time") c.clip_end_time = read_double(tok);
        else if (key == "source_offset") c.source_offset = read_double(tok);
        else if (key == "playback_speed") c.playback_speed = read_double(tok);
        else if (key == "blend_weight") c.blend_weight = read_float(tok);
        else if (key == "blend_mode") {
            const std::string mode = tok.next_token();
            // A word other than "additive" or "multiply" becomes replace without an error.
            c.blend_mode = mode == "additive" ? clip_blend_mode::additive
                         : mode == "multiply" ? clip_blend_mode::multiply
                                              : clip_blend_mode::replace;
        } else if (key == "loop") c.loop = read_bool(tok);
        else if (key == "enabled") c.enabled = read_bool(tok);
        else return false;
        return true;
    });
    return c;
}

std::ostream& write_timeline_clip(std::ostream& out, std::string_view keyword, const timeline_clip& c, int level) {
    const block_writer w = block_writer(out, level).open(keyword);
    w.text("id", c.id);
    w.text("source_id", c.source_id);
    w.text("target_id", c.target_id);
    w.text("name", c.name);
    w.time("clip_start_time", c.clip_start_time);
    w.time("clip_end_time", c.clip_end_time);
    w.time("source_offset", c.source_offset);
    w.time("playback_speed", c.playback_speed);
    w.real("blend_weight", c.blend_weight);
    // Mirrors the reader's fallback: a blend_mode of 7 is written as "replace" and therefore reads
    // back as 0.
    w.raw("blend_mode", c.blend_mode == clip_blend_mode::additive   ? "additive"
                        : c.blend_mode == clip_blend_mode::multiply ? "multiply"
                                                                    : "replace");
    w.boolean("loop", c.loop);
    w.boolean("enabled", c.enabled);
    w.close();
    return out;
}

}  // namespace velmar::gamedev::engine::project_format

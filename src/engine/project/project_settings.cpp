/*
 * Reads and writes the project's "settings" block. Both directions name each key by hand, so a new
 * setting needs a branch in the reader and a line in the writer, or a saved project cannot be read
 * back or loses the value. The shadow map scale and the render back-end values are brought into
 * range on both paths, so values set in memory are corrected in the text as well. Most other
 * numbers pass through as given.
 */
#include "engine/project/project_settings.h"

#include <ostream>

#include "engine/project/project_format.h"

namespace velmar::gamedev::engine::project_format {

namespace {

// Values beyond the limits move to the nearer one: 3 becomes 2 and 0.1 becomes 0.25.
float clamp_shadow_map_scale(float scale) {
    if (scale > 2.0f) return 2.0f;
    if (scale < 0.25f) return 0.25f;
    return scale;
}

// Anything but 1 is written as "software", which mirrors the reader: there only the word "fail"
// gives 1, and any other word gives 0.
const char* fallback_name(std::int32_t fallback) { return fallback == 1 ? "fail" : "software"; }

}  // namespace

project_settings read_settings(tokenizer& tok) {
    // Starts from the struct's defaults, so a key absent from the block keeps its default, such as
    // 1280 by 720 for the render size.
    project_settings s;
    // An alias into `s`, not a copy: the branches below and the final normalising write straight
    // into the returned settings.
    renderer::render_backend_settings& rb = s.render_backend;
    // The label is what unexpected-token messages show; the keyword in the file is plain
    // "settings", already consumed by the caller.
    read_block(tok, "project settings", [&](const std::string& key) {
        // Each branch must consume exactly the value of its key, or the next value would be taken
        // for a key. A repeated key keeps the last value, except resource_search_root, which
        // collects one entry per line. The render size is not limited here, which is why the
        // migration code guards its own divisors.
        if (key == "default_render_width") s.default_render_width = read_int(tok);
        else if (key == "default_render_height") s.default_render_height = read_int(tok);
        else if (key == "default_output_aspect_ratio") s.default_output_aspect_ratio = read_float(tok);
        else if (key == "default_shading_model") s.default_shading_model = parse_shading_model(tok.next_token());
        else if (key == "shadow_map_scale") s.shadow_map_scale = clamp_shadow_map_scale(read_float(tok));
        else if (key == "show_mouse_cursor") s.show_mouse_cursor = read_bool(tok);
        else if (key == "graphics_backend") s.graphics_backend = renderer::parse_render_driver_kind(tok.next_token());
        else if (key == "graphics_backend_windows")
            s.graphics_backend_windows = renderer::parse_render_driver_kind(tok.next_token());
        else if (key == "graphics_backend_macos")
            s.graphics_backend_macos = renderer::parse_render_driver_kind(tok.next_token());
        else if (key == "graphics_backend_fallback") s.graphics_backend_fallback = tok.next_token() == "fail" ? 1 : 0;
        else if (key == "render_backend") rb.mode = renderer::parse_render_backend_mode(tok.next_token());
        else if (key == "render_tile_width") rb.tile_width = read_int(tok);
        else if (key == "render_tile_height") rb.tile_height = read_int(tok);
        else if (key == "render_worker_count") rb.worker_count = read_int(tok);
        else if (key == "render_min_parallel_commands") rb.min_parallel_commands = read_int(tok);
        else if (key == "bloom_intensity") s.bloom_intensity = read_float(tok);
        else if (key == "bloom_threshold") s.bloom_threshold = read_int(tok);
        else if (key == "post_blur_level") s.post_blur_level = read_float(tok);
        else if (key == "post_zoom_blur_level") s.post_zoom_blur_level = read_float(tok);
        else if (key == "post_twirl_level") s.post_twirl_level = read_float(tok);
        else if (key == "post_wave_level") s.post_wave_level = read_float(tok);
        else if (key == "post_fade_level") s.post_fade_level = read_float(tok);
        else if (key == "post_fade_color") s.post_fade_color = parse_opaque_color(tok);
        else if (key == "app_icon_path") s.app_icon_path = read_text(tok);
        else if (key == "splash_image_path") s.splash_image_path = read_text(tok);
        else if (key == "resource_search_root") s.resource_search_root.push_back(read_text(tok));
        else if (key == "notes") s.notes = read_text(tok);
        else return false;
        return true;
    });
    // Done once after the block, since the back-end keys can come in any order or not at all; the
    // function then sees the full set, defaults included.
    rb = renderer::normalize_render_backend_settings(rb);
    return s;
}

// The settings are const, so corrections reach only the text and the caller's values stay as they
// were.
std::ostream& write_settings(std::ostream& out, const project_settings& s) {
    // The block opens at level 1, inside the project braces, and the returned writer puts its
    // lines one level deeper.
    const block_writer b = block_writer(out, 1).open("settings");
    b.integer("default_render_width", s.default_render_width);
    b.integer("default_render_height", s.default_render_height);
    b.real("default_output_aspect_ratio", s.default_output_aspect_ratio);
    // Enum values go out as bare words through `raw`, because the reader takes them with
    // `next_token`; free text such as paths and notes pairs `text` with `read_text`.
    b.raw("default_shading_model", shading_model_name(s.default_shading_model));
    b.real("shadow_map_scale", clamp_shadow_map_scale(s.shadow_map_scale));
    b.boolean("show_mouse_cursor", s.show_mouse_cursor);
    // The general driver choice and the two per-platform ones are written independently; which of
    // them applies is not decided here.
    b.raw("graphics_backend", renderer::render_driver_kind_name(s.graphics_backend));
    b.raw("graphics_backend_windows", renderer::render_driver_kind_name(s.graphics_backend_windows));
    b.raw("graphics_backend_macos", renderer::render_driver_kind_name(s.graphics_backend_macos));
    b.raw("graphics_backend_fallback", fallback_name(s.graphics_backend_fallback));
    // A normalised copy, so back-end values changed since loading are written in the same form the
    // reader would produce.
    const renderer::render_backend_settings rb = renderer::normalize_render_backend_settings(s.render_backend);
    b.raw("render_backend", renderer::render_backend_mode_name(rb.mode));
    b.integer("render_tile_width", rb.tile_width);
    b.integer("render_tile_height", rb.tile_height);
    b.integer("render_worker_count", rb.worker_count);
    b.integer("render_min_parallel_commands", rb.min_parallel_commands);
    b.real("bloom_intensity", s.bloom_intensity);
    b.integer("bloom_threshold", s.bloom_threshold);
    b.real("post_blur_level", s.post_blur_level);
    b.real("post_zoom_blur_level", s.post_zoom_blur_level);
    b.real("post_twirl_level", s.post_twirl_level);
    b.real("post_wave_level", s.post_wave_level);
    b.real("post_fade_level", s.post_fade_level);
    // Pairs with `parse_opaque_color` in the reader; the two must keep to one notation.
    b.raw("post_fade_color", format_opaque_color(s.post_fade_color));
    b.text_if_set("app_icon_path", s.app_icon_path);
    b.text_if_set("splash_image_path", s.splash_image_path);
    // One line per root in list order, which the reader rebuilds by appending; an empty list
    // writes no line.
    for (const std::string& root : s.resource_search_root) b.text("resource_search_root", root);
    b.text_if_set("notes", s.notes);
    // Writes the closing brace, without which the lines that follow would be read as settings
    // keys.
    b.close();
    return out;
}

}  // namespace velmar::gamedev::engine::project_format

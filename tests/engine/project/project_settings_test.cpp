/*
 * Checks the text form of project settings in both directions. Reading tests feed a braced block
 * through a tokenizer and look at the resulting record: numbers are clamped, names become enum
 * values and repeated keys append. Writing tests compare the produced lines, including what
 * happens to stored values outside their range. The reader expects the block alone while the
 * writer puts the settings keyword first, so text that was written needs one token consumed before
 * it is read back.
 */
#include "engine/project/project_settings.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/project/project_format.h"

namespace velmar::gamedev::engine {
namespace {

project_settings read(const std::string& block) {
    project_format::tokenizer tok(block);
    return project_format::read_settings(tok);
}

std::string written(const project_settings& s) {
    std::ostringstream out;
    project_format::write_settings(out, s);
    return out.str();
}

TEST(ProjectSettingsRead, ClampsNormalisesAndMapsNames) {
    const project_settings s = read(R"({
      shadow_map_scale 5
      post_fade_color 300 -4 12
      graphics_backend d3d11
      graphics_backend_windows nonsense
      graphics_backend_macos automatic
      graphics_backend_fallback fail
      render_backend legacy_immediate
      render_tile_width 4096
      render_worker_count -3
      resource_search_root "a"
      resource_search_root "b"
    })");
    // 5 lies above the upper bound of 2, and further down 0 lies below the lower bound of 0.25, so
    // both ends of the clamp are covered.
    EXPECT_EQ(s.shadow_map_scale, 2.0f);
    // Channels are clamped to 0..255 and packed with red in the low byte: 300 becomes 0xFF, -4
    // becomes 0x00, 12 becomes 0x0C, and the top byte is set to 0xFF.
    EXPECT_EQ(s.post_fade_color, 0xFF0C00FFu);
    EXPECT_EQ(s.graphics_backend, renderer::dx11);
    // An unrecognised backend name gives the software renderer and raises no error.
    EXPECT_EQ(s.graphics_backend_windows, renderer::software);
    EXPECT_EQ(s.graphics_backend_macos, renderer::automatic);
    EXPECT_EQ(s.graphics_backend_fallback, 1);
    EXPECT_EQ(s.render_backend.mode, 0);
    EXPECT_EQ(s.render_backend.tile_width, 512);
    EXPECT_EQ(s.render_backend.worker_count, 0);
    EXPECT_EQ(s.resource_search_root, (std::vector<std::string>{"a", "b"}));

    EXPECT_EQ(read("{ shadow_map_scale 0 }").shadow_map_scale, 0.25f);
    EXPECT_EQ(read("{ render_backend unknown }").render_backend.mode, 0);
    // The match is case-sensitive: fail gives 1 above, while Fail gives 0.
    EXPECT_EQ(read("{ render_backend parallel_tile graphics_backend_fallback Fail }").graphics_backend_fallback, 0);
}

TEST(ProjectSettingsRead, Errors) {
    const std::pair<const char*, const char*> cases[] = {
        {"{ notes", "Unexpected EOF inside project settings"},
        {"{ bloom 1 }", "Unexpected project settings token 'bloom'"},
        {"{ bloom_threshold high }", "line 1: bloom_threshold expects a whole number, found 'high'"},
        {"{ show_mouse_cursor 1 }", "line 1: show_mouse_cursor expects true or false, found '1'"},
    };
    for (const auto& [text, message] : cases) {
        try {
            read(text);
            ADD_FAILURE() << text;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(ProjectSettingsWrite, NotesOnlyBlockWritesEveryKeyLine) {
    const project_settings s = read(R"({ notes "hello" })");
    // The optional app_icon_path and resource_search_root lines are absent because both values are
    // empty; the other keys are written even at their defaults.
    EXPECT_EQ(written(s), R"(  settings {
    default_render_width 1280
    default_render_height 720
    default_output_aspect_ratio 1.7777778
    default_shading_model phong_vertex
    shadow_map_scale 1
    show_mouse_cursor false
    graphics_backend software
    graphics_backend_windows auto
    graphics_backend_macos auto
    graphics_backend_fallback software
    render_backend parallel_tile
    render_tile_width 32
    render_tile_height 32
    render_worker_count 0
    render_min_parallel_commands 64
    bloom_intensity 0.5
    bloom_threshold 120
    post_blur_level 0
    post_zoom_blur_level 0
    post_twirl_level 0
    post_wave_level 0
    post_fade_level 0
    post_fade_color 0 0 0
    notes "hello"
  }
)");
}

TEST(ProjectSettingsWrite, StoredValuesOutsideTheirRangesAreWrittenInRange) {
    project_settings s;
    s.shadow_map_scale = 3.0f;
    s.graphics_backend = 7;
    s.render_backend.mode = 9;
    s.render_backend.tile_height = 0;
    // The top byte is 0 here. The writer emits just three channels, so the reader supplies 0xFF
    // and the value comes back as 0xFF0C00FF.
    s.post_fade_color = 0x000C00FFu;
    s.app_icon_path = "icon.png";
    s.resource_search_root = {"x"};
    const std::string text = written(s);
    EXPECT_NE(text.find("    shadow_map_scale 2\n"), std::string::npos);
    EXPECT_NE(text.find("    graphics_backend software\n"), std::string::npos);
    // An unknown mode has a name of its own in the text, and reading that name back gives mode 0.
    EXPECT_NE(text.find("    render_backend unknown\n"), std::string::npos);
    EXPECT_NE(text.find("    render_tile_height 1\n"), std::string::npos);
    EXPECT_NE(text.find("    post_fade_color 255 0 12\n    app_icon_path \"icon.png\"\n    resource_search_root \"x\"\n"),
              std::string::npos);

    project_format::tokenizer tok(text);
    // Consumes the settings keyword so that the reader starts at the opening brace.
    tok.next_token();
    const project_settings back = project_format::read_settings(tok);
    EXPECT_EQ(back.post_fade_color, 0xFF0C00FFu);
    EXPECT_EQ(back.app_icon_path, "icon.png");
}

}  // namespace
}  // namespace velmar::gamedev::engine

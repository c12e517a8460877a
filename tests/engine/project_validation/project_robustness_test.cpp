// Damaged project texts: every truncation and byte mutation must either load
// or fail with a message; nothing may crash, hang or leak (run under ASan).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/project/mesh_library.h"
#include "engine/project/project_file.h"
#include "engine/project_validation/validated_project_file.h"

namespace velmar::gamedev::engine {
namespace {

// Falls back to the working directory when TINDREL_SOURCE_DIR is unset. A file that can't be
// opened gives an empty string instead of an error; the size assertion in the truncation test is
// what notices that.
std::string read_sample() {
    const char* root = std::getenv("TINDREL_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(root ? root : ".") / "Resources/projects/sample_demo.qdy.txt",
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An old-format project: no version line, pixel layer positions, a 640x350 size, audio refs.
const char* const k_legacy_project = R"(project {
  name "Legacy \"v1\" demo"
  settings { default_render_width 640 default_render_height 350 shadow_map_scale 9 post_fade_color 300 -4 12 }
  texture { id "tex" name "Logo" param "template_id" string "texture.file" param "path" string "D:\\demo\\Resources\\logo.png" param "width" int 320 param "height" int 100 }
  audio_track { id "song" }
  object_asset { id "m" source_kind recipe mesh_recipe { source { primitive "cube" param "size" float 2 }
    operator { type "boolean_union" secondary_mesh_id "m2" operand_operator { type "scale" param "x" float 1.5 } } } }
  object_asset { id "m2" source_kind snapshot param "template_id" string "mesh.snapshot.inline"
    editable_mesh { next_component_id 4
    vertex { id 1 position 0 0 0 } vertex { id 2 position 1 0 0 } vertex { position 0 1 0 color 255 0 0 255 }
    face { indices 0 1 2 alpha 200 material_slot 1 } edge { id 9 vertices 1 2 } material_texture_id "tex" } }
  scene { id "s" start_time 0 end_time 1e1 transition_out_type crossfade transition_out_duration 0.5
    audio_ref "song"
    framebuffer_layer { id "l" source_type image source_asset_id "tex" position 320 175
      param "framebuffer_width" int 640 param "framebuffer_height" float 350
      keyframe { time 0.5 position 640 0 }
      modifier { type orbit channel position_x center 320 175 0 radius 64 height 35 amplitude 10 } }
    camera_track { id "c" keyframe { time 0 pos 0 1 -5 fov 60 } }
    object_track { id "o" mesh_asset_id "m" keyframe { time 0 scl 1 1 1 } } }
  scene { id "s" enabled false }
  scene { id "next" start_time 9.5 end_time 20 }
}
)";

// Asset "b" leaves out its name and its vertex ids, so cuts and mutations also reach the parser's
// handling of absent fields.
const char* const k_mesh_library = R"(mesh_library {
  version 1
  name "Props"
  object_asset { id "a" name "Cube" param "template_id" string "mesh.primitive.cube" }
  object_asset { id "b" source_kind snapshot editable_mesh { vertex { position 0 0 0 } vertex { position 1 0 0 }
    vertex { position 0 1 0 } face { indices 0 1 2 } } }
}
)";

// Load (then the loaded document must write, re-load and write the same text) or fail with a message.
void check_project_text(const std::string& text, int& loaded) {
    project out;
    std::string error;
    // Most damaged texts may fail here, and that is a pass as long as the parser says why. An
    // ASSERT in this helper leaves only the helper, so callers check HasFatalFailure() to stop
    // their loops.
    if (!parse_project(text, &out, &error)) {
        ASSERT_FALSE(error.empty()) << "failure without a message for:\n" << text;
        return;
    }
    // Counted across calls, so a test can show that the save and re-load half below really ran.
    ++loaded;
    const std::string written = write_project(out);
    project again;
    ASSERT_TRUE(parse_project(written, &again, &error)) << error << "\nafter writing:\n" << written;
    // The second save is compared with the first, not with the input: old-format or mutated input
    // may load into a project whose saved text differs from it, but saving again must change
    // nothing.
    ASSERT_EQ(write_project(again), written) << "unstable save of:\n" << text;
}

void check_library_text(const std::string& text) {
    mesh_library out;
    std::string error;
    if (!parse_mesh_library(text, &out, &error)) {
        ASSERT_FALSE(error.empty()) << text;
    }
}

// Bytes that steer the tokenizer and the value parsers into their edges.
std::string mutate(const std::string& text, std::mt19937& rng) {
    // Braces, quotes and backslashes disturb the block and string structure; the digits, signs and
    // letters can turn numbers into forms such as 1e, 0x or nan.
    static const std::string alphabet = "{}\"\\ \n\t-+.e0123456789xnaif_\x7f\xff";
    std::string out = text;
    const int edits = 1 + static_cast<int>(rng() % 4);
    // One to four edits. The empty check matters because an erase can remove everything (8 bytes
    // from a 5-byte text), and the modulo by out.size() would then divide by zero.
    for (int i = 0; i < edits && !out.empty(); ++i) {
        const std::size_t at = rng() % out.size();
        switch (rng() % 4) {
            case 0: out[at] = alphabet[rng() % alphabet.size()]; break;
            case 1: out[at] = static_cast<char>(rng() & 0xFF); break;
            // at is below size(), so erase can't throw; a count that runs past the end is cut to
            // what is left.
            case 2: out.erase(at, 1 + rng() % 8); break;
            default: out.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
        }
    }
    return out;
}

TEST(ProjectRobustness, TruncatedTextsLoadOrFailWithAMessage) {
    const std::string texts[] = {read_sample(), k_legacy_project};
    ASSERT_GT(texts[0].size(), 1000u);
    int loaded = 0;
    for (const std::string& text : texts) {
        // Keeps the work bounded for large texts: 40000 bytes give a step of 100 and 400 cuts,
        // while a text under 800 bytes is cut at every byte.
        const std::size_t step = std::max<std::size_t>(1, text.size() / 400);
        for (std::size_t cut = 0; cut < text.size(); cut += step) {
            check_project_text(text.substr(0, cut), loaded);
            if (::testing::Test::HasFatalFailure()) return;
        }
        // The loop stops short of the full length, so the undamaged text needs its own call.
        check_project_text(text, loaded);
    }
    EXPECT_GE(loaded, 2);  // the whole texts load
    const std::string library = k_mesh_library;
    for (std::size_t cut = 0; cut < library.size(); ++cut) check_library_text(library.substr(0, cut));
}

TEST(ProjectRobustness, MutatedTextsLoadOrFailWithAMessage) {
    const std::string sample = read_sample();
    // The whole sample is large; mutate a window of it (whole blocks) as well as the small texts.
    const std::string sample_head = sample.substr(0, sample.find("  scene {", sample.find("  scene {") + 1)) + "}\n";
    const std::string texts[] = {k_legacy_project, sample_head};
    int loaded = 0;
    for (std::size_t t = 0; t < std::size(texts); ++t) {
        // Each text has its own fixed seed, so a failure repeats on the next run and changing the
        // first text doesn't shift the mutations of the second.
        std::mt19937 rng(20261212u + static_cast<std::uint32_t>(t));
        for (int i = 0; i < 1500; ++i) {
            check_project_text(mutate(texts[t], rng), loaded);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    // If no mutation loaded, the save and re-load check would never have run and the test would
    // prove little.
    EXPECT_GT(loaded, 0);
    std::mt19937 rng(7u);
    for (int i = 0; i < 500; ++i) check_library_text(mutate(k_mesh_library, rng));
}

TEST(ProjectRobustness, HostileShapesFailCleanly) {
    std::string deep = "project { object_asset { mesh_recipe { operator {";
    for (int i = 0; i < 200000; ++i) deep += " operand_operator {";
    project out;
    std::string error;
    EXPECT_FALSE(parse_project(deep, &out, &error));
    EXPECT_EQ(error, "Mesh recipe operators nested deeper than 256 levels at line 1");

    // 4294967295 is the largest 32-bit unsigned value: adding 1 to it in 32 bits wraps to 0, so a
    // bounds check written that way would let it through. The mesh has no vertices, so index 0 is
    // missing too.
    EXPECT_FALSE(parse_project(R"(project { object_asset { editable_mesh { face { indices 4294967295 0 0 } } } })",
                               &out, &error));
    EXPECT_EQ(error, "Editable mesh face references a missing vertex at line 1");
    // The explicit length keeps the NUL inside the quotes, where a plain C string would end. 20 is
    // the 19 characters written plus the literal's own terminator, so the text also ends in a NUL.
    EXPECT_FALSE(parse_project(std::string("project { name \"\0\" ", 20), &out, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace velmar::gamedev::engine

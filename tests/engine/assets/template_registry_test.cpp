/*
 * Tests the text format for asset templates and the merging of template defaults with an asset's
 * own parameters. Text is split into tokens, blocks of tokens become texture or mesh templates in
 * two separate maps, and the resolve calls look up an asset's template_id there and lay its values
 * over the defaults. A load is all or nothing: on failure it returns false with a message and
 * leaves both maps empty. The resolve calls report trouble by throwing instead.
 */
#include "engine/assets/template_registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

#include "fifo_guard.h"

namespace velmar::gamedev::engine::assets {
namespace {

struct LoadResult {
    bool ok;
    std::string error;
};

// The error string starts with a marker, so a test can tell that a successful load did not write
// to it.
LoadResult load(TemplateRegistry& registry, const std::string& text) {
    std::string error = "untouched";
    const bool ok = registry.load_text(text, &error);
    return {ok, error};
}

TEST(TemplateFile, EmptyAndCommentOnlyFilesLoad) {
    TemplateRegistry registry;
    for (const char* text : {"", "   \n\t\r\n", "# only a comment", "# a\n  # b\r\n\n"}) {
        // One registry serves all four texts, so each load also has to work after an earlier one.
        const LoadResult r = load(registry, text);
        EXPECT_TRUE(r.ok) << text;
        EXPECT_EQ(r.error, "untouched");
        EXPECT_TRUE(registry.texture_templates().empty());
        EXPECT_TRUE(registry.mesh_templates().empty());
    }
}

TEST(TemplateFile, ReadsBlocksWithEveryValueType) {
    TemplateRegistry registry;
    // Several token rules meet here. Keywords may be quoted, and a # starts a comment only at the
    // start of a token, so red#ff00aa stays whole. An integer may carry a px suffix, and hex
    // floats are accepted: 0x1.8p1 is 1.5 x 2 = 3.
    const LoadResult r = load(registry, R"(# templates
texture_template {
  id "texture.procedural.checkerboard"   # trailing comment
  kind procedural
  generator_id texture.checkerboard
  default width int 256
  default height int -12px
  default scale float -1.5e2
  default hex float 0x1.8p1
  default label string "two\twords\n\"quoted\"\\"
  default tint string red#ff00aa
  default width int 64
}
"mesh_template" { "id" mesh.primitive.cube kind generator generator_id "mesh.cube" }
mesh_template { id m.snap kind snapshot }
mesh_template { id m.file kind file }
mesh_template { id m.other kind File }
)");
    ASSERT_TRUE(r.ok) << r.error;
    const asset_template* t = registry.find_texture_template("texture.procedural.checkerboard");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, asset_template_kind_procedural);
    EXPECT_EQ(t->generator_id, "texture.checkerboard");
    // Defaults keep the order of the file, and the repeated width stays as a second entry. The
    // comparison includes the stored type, so 256 must be an integer and -150 a float.
    const parameter_list expected = {
        {"width", 256},
        {"height", -12},
        {"scale", -150.0f},
        {"hex", 3.0f},
        {"label", std::string("two\twords\n\"quoted\"\\")},
        {"tint", std::string("red#ff00aa")},
        {"width", 64},
    };
    EXPECT_EQ(t->defaults, expected);
    const asset_template* cube = registry.find_mesh_template("mesh.primitive.cube");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->kind, asset_template_kind_generator);
    EXPECT_EQ(cube->generator_id, "mesh.cube");
    EXPECT_EQ(registry.find_mesh_template("m.snap")->kind, asset_template_kind_snapshot);
    EXPECT_EQ(registry.find_mesh_template("m.file")->kind, asset_template_kind_file);
    // Kinds are matched with case, so "File" is not "file". An unknown kind loads as unspecified
    // and is not an error.
    EXPECT_EQ(registry.find_mesh_template("m.other")->kind, asset_template_kind_unspecified);
    // Textures and meshes have separate maps, so a mesh id must not be found among the textures.
    EXPECT_EQ(registry.find_texture_template("mesh.primitive.cube"), nullptr);
}

TEST(TemplateFile, LaterBlockReplacesEarlierWholly) {
    TemplateRegistry registry;
    ASSERT_TRUE(load(registry,
                     "texture_template { id a kind file generator_id g default x int 1 }\n"
                     "texture_template { id a }")
                    .ok);
    const asset_template* t = registry.find_texture_template("a");
    ASSERT_NE(t, nullptr);
    // Nothing is merged from the first block: kind, generator and defaults that the second one
    // does not mention go back to their initial state.
    EXPECT_EQ(t->kind, asset_template_kind_unspecified);
    EXPECT_EQ(t->generator_id, "");
    EXPECT_TRUE(t->defaults.empty());
}

TEST(TemplateFile, EmptyTokenAtTopLevelEndsTheFile) {
    TemplateRegistry registry;
    // An empty quoted token looks the same to the reader as the end of input. Reading stops there
    // without an error, and even the stray "garbage {" is not examined.
    ASSERT_TRUE(load(registry, "texture_template { id a }\n\"\" texture_template { id b } garbage {").ok);
    EXPECT_NE(registry.find_texture_template("a"), nullptr);
    EXPECT_EQ(registry.find_texture_template("b"), nullptr);
}

TEST(TemplateFile, EntryValueIsTheNextTokenWhateverItIs) {
    TemplateRegistry registry;
    // No word is reserved where a value is expected: the first } becomes the generator id, and the
    // block goes on until the second one.
    ASSERT_TRUE(load(registry, "texture_template { generator_id } id x }").ok);
    const asset_template* t = registry.find_texture_template("x");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->generator_id, "}");
}

TEST(TemplateFile, ErrorMessages) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Some limits are easy to miss. 2147483648 is one above the largest 32-bit integer, and 1e39
    // exceeds the float maximum of about 3.4e38. An explicit plus sign is refused for integers. An
    // empty quoted token inside a block is an unexpected end, though at top level it ends the file
    // quietly. Control bytes from the file are shown escaped in messages.
    const Case cases[] = {
        {"texture_template { id a default n int +5 }", "Invalid integer token '+5'"},
        {"texture_template { id a default n int abc }", "Invalid integer token 'abc'"},
        {"texture_template { id a default n int 2147483648 }", "Invalid integer token '2147483648'"},
        {"texture_template { id a default n float 1.5x }", "Invalid float token '1.5x'"},
        {"texture_template { id a default n float 1e39 }", "Invalid float token '1e39'"},
        {"texture_template { id a default n float \"\" }", "Invalid float token ''"},
        {"texture_template { id a default n float +-1 }", "Invalid float token '+-1'"},
        {"texture_template { id a default n float \"2.5 \" }", "Invalid float token '2.5 '"},
        {"texture_template { id a default n float \" \" }", "Invalid float token ' '"},
        {"texture_template { id a default n float \" -\" }", "Invalid float token ' -'"},
        {"texture_template { id a default n bool 1 }", "Unknown template value type 'bool'"},
        {"texture_template { id a default n float 1\x01 }", "Invalid float token '1\\x01'"},
        {"texture_template { id a default n b\x7fool 1 }", "Unknown template value type 'b\\x7Fool'"},
        {"texture_template\n\n  id a }", "Expected '{' at line 3, got 'id'"},
        {"mesh_template \"x\ny\" }", "Expected '{' at line 2, got 'x\\ny'"},  // file content escaped
        {"texture_template { kind file }", "texture_template missing id"},
        {"mesh_template { }", "mesh_template missing id"},
        {"texture_template { id a ", "Unexpected EOF inside texture_template"},
        {"mesh_template { id a \"\" }", "Unexpected EOF inside mesh_template"},
        {"texture_template { id a colour red }", "Unexpected texture_template token 'colour'"},
        {"mesh_template { id a {", "Unexpected mesh_template token '{'"},
        {"material { }", "Unexpected token 'material'"},
        {"Texture_template { }", "Unexpected token 'Texture_template'"},
        {"texture_template { id \"a\nb\nc", "Unterminated string literal at line 3"},
        {"texture_template { id \"abc\\", "Unterminated string literal at line 1"},
    };
    for (const Case& c : cases) {
        // A new registry for each case keeps one failure from affecting the next.
        TemplateRegistry registry;
        const LoadResult r = load(registry, c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.error, c.message) << c.text;
    }
}

TEST(TemplateFile, IntegerAndFloatTokenForms) {
    TemplateRegistry registry;
    ASSERT_TRUE(load(registry,
                     "texture_template { id a default a int 12px default b int -2147483648 "
                     "default c float inf default d float -0x1p-2 default e float NAN default f float 7 "
                     "default g float \" \t-2.5\" }")
                    .ok);
    // This refers to storage inside the registry, so it must not be used after another load, which
    // replaces the templates.
    const parameter_list& d = registry.find_texture_template("a")->defaults;
    ASSERT_EQ(d.size(), 7u);
    EXPECT_EQ(std::get<std::int32_t>(d[0].value), 12);
    // The lowest 32-bit value is accepted although its positive counterpart is out of range, so
    // the sign has to be part of the conversion and not applied afterwards.
    EXPECT_EQ(std::get<std::int32_t>(d[1].value), INT32_MIN);
    EXPECT_TRUE(std::isinf(std::get<float>(d[2].value)));
    // A hex float with a negative exponent: -1 x 2^-2 = -0.25.
    EXPECT_EQ(std::get<float>(d[3].value), -0.25f);
    // NaN is not equal even to itself, so it can only be recognised with isnan.
    EXPECT_TRUE(std::isnan(std::get<float>(d[4].value)));
    EXPECT_EQ(std::get<float>(d[5].value), 7.0f);
    EXPECT_EQ(std::get<float>(d[6].value), -2.5f);  // leading blanks of a quoted token are skipped
}

TEST(TemplateFile, CrLfCountsAsOneLine) {
    TemplateRegistry registry;
    const LoadResult r = load(registry, "# c\r\n\r\ntexture_template\r\n\"x\"");
    EXPECT_EQ(r.error, "Expected '{' at line 4, got 'x'");
}

TEST(TemplateFile, FailureInALaterBlockEmptiesBothMaps) {
    TemplateRegistry registry;
    // The id of the last block swallows the closing brace as its value, so the input runs out
    // inside the block; that is why the message speaks of EOF and not of a missing id. The two
    // good blocks before it must vanish as well.
    const LoadResult r = load(registry, "texture_template { id a }\nmesh_template { id b }\ntexture_template { id }");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Unexpected EOF inside texture_template");
    EXPECT_TRUE(registry.texture_templates().empty());
    EXPECT_TRUE(registry.mesh_templates().empty());
}

TEST(TemplateFile, MissingFileAndReloads) {
    TemplateRegistry registry;
    // Loads a template first, so the empty map after the failed file load shows that old content
    // is dropped even when nothing could be opened.
    ASSERT_TRUE(load(registry, "texture_template { id a }").ok);
    std::string error;
    EXPECT_FALSE(registry.load_file("/nonexistent/dir/asset_templates.qdy.txt", &error));
    EXPECT_EQ(error, "Failed to open template file: /nonexistent/dir/asset_templates.qdy.txt (No such file or directory)");
    EXPECT_TRUE(registry.texture_templates().empty());
    // A directory opens on Linux but holds no text: it is reported like a file that cannot be opened.
    const std::filesystem::path directory = std::filesystem::temp_directory_path();
    EXPECT_FALSE(registry.load_file(directory, &error));
    EXPECT_EQ(error, "Failed to open template file: " + directory.string() + " (not a regular file)");
    EXPECT_FALSE(registry.load_file("/nonexistent"));  // no error string: nothing to write

    const auto path = std::filesystem::temp_directory_path() / "tindrel_template_registry_test.qdy.txt";
    {
        // The inner scope closes the stream, which writes its buffer to disk before load_file
        // reads it. Binary mode keeps the \r\n bytes as written.
        std::ofstream out(path, std::ios::binary);
        out << "mesh_template { id m kind snapshot }\r\n";
    }
    EXPECT_TRUE(registry.load_file(path, &error));
    EXPECT_NE(registry.find_mesh_template("m"), nullptr);
    std::filesystem::remove(path);
}

// A byte order mark at the start is read past; a FIFO in the file's place is refused, never waited on.
TEST(TemplateFile, AByteOrderMarkIsReadPastAndAFifoRefused) {
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("tindrel_templates_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The temporary stream is destroyed at the end of this statement, so the file is complete
    // before it is loaded. The three leading bytes are the UTF-8 byte order mark.
    std::ofstream(folder / "marked.qdy.txt", std::ios::binary) << "\xEF\xBB\xBFmesh_template { id m kind snapshot }\n";
    TemplateRegistry registry;
    std::string error;
    EXPECT_TRUE(registry.load_file(folder / "marked.qdy.txt", &error)) << error;
    EXPECT_NE(registry.find_mesh_template("m"), nullptr);

    {
        // The guard lives in its own block, so it is finished with the pipe before the folder is
        // removed.
        velmar::gamedev::testing::fifo_guard fifo(folder / "pipe.qdy.txt");
        ASSERT_TRUE(fifo.made());
        EXPECT_FALSE(registry.load_file(fifo.path(), &error));
        EXPECT_EQ(error, "Failed to open template file: " + fifo.path().string() + " (not a regular file)");
        EXPECT_FALSE(fifo.had_to_release()) << "the read waited for a writer";
    }
    std::filesystem::remove_all(folder);
}

// Random token soup: every load either succeeds or fails cleanly with a message and empty maps.
TEST(TemplateFile, RandomInputNeverBreaksTheReader) {
    const char* pieces[] = {"texture_template",
                            "mesh_template",
                            "{",
                            "}",
                            "id",
                            "kind",
                            "generator_id",
                            "default",
                            "int",
                            "float",
                            "string",
                            "\"",
                            "\\",
                            "#",
                            "\n",
                            "\r\n",
                            " ",
                            "x",
                            "-",
                            "+",
                            "1e40",
                            "0x1p3",
                            "nan",
                            "12",
                            "\"a b\"",
                            "\t"};
    // The start value is fixed, so every run produces the same texts and a failure can be
    // repeated.
    std::uint32_t state = 12345;
    auto next = [&state] {
        // A linear congruential generator that relies on unsigned wrap-around. The low bits of
        // such a generator repeat after short periods, so the lowest eight are dropped.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int count = static_cast<int>(next() % 24);
        for (int i = 0; i < count; ++i) {
            text += pieces[next() % (sizeof pieces / sizeof pieces[0])];
            // Without the space, neighbouring pieces run together, as "id" and "12" become id12,
            // which adds tokens not in the table.
            if (next() % 2) text += ' ';
        }
        TemplateRegistry registry;
        std::string error;
        // A successful load needs no further check: the point is that the reader returns at all. A
        // failed one must name a reason and leave nothing behind.
        if (!registry.load_text(text, &error)) {
            EXPECT_FALSE(error.empty()) << text;
            EXPECT_TRUE(registry.texture_templates().empty());
            EXPECT_TRUE(registry.mesh_templates().empty());
        }
    }
}

TEST(TemplateParameters, MergeKeepsDefaultOrderAndAssetWins) {
    const parameter_list defaults = {{"a", 1}, {"b", 2}};
    // c appears twice: the last value, 9, wins but stays at the position of the first, ahead of
    // template_id. b keeps its place from the defaults yet takes the asset's type too, changing
    // from integer 2 to float 5.
    const parameter_list asset = {{"b", 5.0f}, {"c", 7}, {"template_id", std::string("t")}, {"c", 9}};
    const parameter_list expected = {{"a", 1}, {"b", 5.0f}, {"c", 9}, {"template_id", std::string("t")}};
    EXPECT_EQ(merge_template_parameters(defaults, asset), expected);
}

TEST(TemplateParameters, ResolveTextureAndMeshAssets) {
    TemplateRegistry registry;
    ASSERT_TRUE(
        load(registry, "texture_template { id t default w int 8 }\nmesh_template { id m default r float 2 }").ok);
    // The asset's w of 3 beats the default 8. The template_id stays in the result, after the
    // defaults, because it is an ordinary parameter to the merge.
    const parameter_list tex = registry.resolve_texture_parameters({{"template_id", std::string("t")}, {"w", 3}});
    const parameter_list expected_tex = {{"w", 3}, {"template_id", std::string("t")}};
    EXPECT_EQ(tex, expected_tex);
    const parameter_list mesh = registry.resolve_mesh_parameters({{"template_id", std::string("m")}});
    const parameter_list expected_mesh = {{"r", 2.0f}, {"template_id", std::string("m")}};
    EXPECT_EQ(mesh, expected_mesh);

    // Runs a call and returns the text of the exception it throws. A call that does not throw
    // gives "no error", which matches no expected message and so fails the check.
    auto message = [](auto&& fn) {
        try {
            fn();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // An absent id, an id of the wrong type and an empty string all count as missing and share one
    // message.
    for (const parameter_list& bad :
         {parameter_list{}, parameter_list{{"template_id", 4}}, parameter_list{{"template_id", std::string()}}}) {
        EXPECT_EQ(message([&] { (void)registry.resolve_texture_parameters(bad); }),
                  "Texture asset is missing required template_id");
        EXPECT_EQ(message([&] { (void)registry.resolve_mesh_parameters(bad); }),
                  "Mesh asset is missing required template_id");
    }
    // "m" does exist, but as a mesh template. Each resolve call searches only its own map, and the
    // next check makes the same point the other way round.
    EXPECT_EQ(message([&] {
                  (void)registry.resolve_texture_parameters({{"template_id", std::string("m")}});
              }),
              "Unknown texture template 'm'");
    EXPECT_EQ(message([&] {
                  (void)registry.resolve_mesh_parameters({{"template_id", std::string("t")}});
              }),
              "Unknown mesh template 't'");
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets

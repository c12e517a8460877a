/*
 * Exercises building a texture from a template record, through a fixture that owns a template
 * registry, a resource manager and a temporary folder. Some tests run the whole path with
 * build_texture_asset, which looks up the template, checks sizes, generates or decodes pixels and
 * applies the post chain. Others call an entry of texture_registry() directly with a hand-filled
 * context, so template defaults and size limits play no part. Either way the picture lands in the
 * manager under the id "tex" and is read back from there, so a test checks its pixels before it
 * builds again. Bad input shows up as the text of a std::runtime_error.
 */
#include "engine/assets/texture_asset_builder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/assets/post_warp.h"
#include "engine/assets/texture_registry.h"
#include "engine/assets/texture_test_util.h"
#include "platform/test_png_writer.h"

namespace velmar::gamedev::engine::assets {
namespace {

namespace fs = std::filesystem;
using testing::pixel_at;
using testing::rgb;

constexpr const char* templates = R"(
texture_template { id texture.file kind file }
texture_template { id tex.checker kind procedural generator_id texture.checkerboard
                   default width int 32 default height int 32 default grid_cells int 2 }
texture_template { id tex.no_generator kind procedural }
texture_template { id tex.unknown_generator kind generator generator_id texture.checkerboard2 }
texture_template { id tex.phong kind procedural generator_id texture.phong_lut default falloff float 4 }
)";

// GoogleTest makes a new fixture object for each test, so the manager starts empty and revision
// counts begin again from nothing.
class TextureBuild : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(registry.load_text(templates, &error)) << error;
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Within one process the tests run in turn, and TearDown deletes the folder
        // between them.
        dir = fs::temp_directory_path() / ("tindrel_texture_build_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The fixed id "tex" is the one built() and the direct lookups use. A second build in the same
    // test therefore takes the place of the first.
    texture_asset texture(parameter_list params) { return texture_asset{"tex", "Tex", std::move(params), 0}; }
    // Turns the outcome into a string that can be compared. A build that succeeds yields "no
    // error", which matches none of the expected messages, so a missing exception fails the
    // comparison too. Exceptions other than std::runtime_error pass through to the test framework.
    std::string build_error(const parameter_list& params) {
        try {
            // The project file itself is not created. Its folder is what counts, because a
            // relative "path" parameter is looked up beside it.
            build_texture_asset(registry, manager, texture(params), dir / "project.qdy.txt");
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no error";
    }
    // Looks the texture up again on each call, so it shows the latest build. Call it anew after
    // building instead of keeping the reference from before.
    const core::pixel_data& built() {
        const core::pixel_data* p = manager.find_texture("tex");
        EXPECT_NE(p, nullptr);
        return *p;
    }

    TemplateRegistry registry;
    resource_manager manager;
    fs::path dir;
};

TEST_F(TextureBuild, RegistryHoldsEveryGenerator) {
    for (const char* id :
         {"texture.checkerboard", "texture.marble_tileable", "texture.wood_grain", "texture.hex_grid", "texture.plasma",
          "texture.sandstone", "texture.granite", "texture.phong_lut", "texture.caustics", "texture.sky",
          "texture.starfield", "texture.nebula", "texture.cloud_layer"}) {
        EXPECT_EQ(texture_registry().count(id), 1u) << id;
    }
    // The thirteen ids above were all found, so a size of thirteen rules out any further entry.
    // Registering another generator means extending this list and the parameter tests below.
    EXPECT_EQ(texture_registry().size(), 13u);
}

TEST_F(TextureBuild, MissingFileGivesPlaceholderAndWarning) {
    ::testing::internal::CaptureStdout();
    // A missing source file does not throw: the call returns normally, reports on standard output
    // and stores a substitute picture, which is why the test captures the output.
    build_texture_asset(
        registry, manager,
        texture({{"template_id", std::string("texture.file")}, {"path", std::string("no/such/image.png")}}),
        dir / "project.qdy.txt");
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[WARNING] Texture 'tex' is missing source file 'no/such/image.png'; using placeholder texture"),
              std::string::npos)
        << log;
    EXPECT_EQ(built().width, 256);
    EXPECT_EQ(built().height, 256);
    // The placeholder is a board of 16-pixel cells that starts with magenta. Pixel (15, 15) is the
    // last of the first cell, (16, 0) opens the dark cell to its right, and (16, 16) is one cell
    // over and one down, so magenta again. At x = 255 the cell number is 255 / 16 = 15, which is
    // odd and therefore dark in the top row.
    EXPECT_EQ(pixel_at(built(), 0, 0), rgb(255, 0, 255));
    EXPECT_EQ(pixel_at(built(), 15, 15), rgb(255, 0, 255));
    EXPECT_EQ(pixel_at(built(), 16, 0), rgb(32, 0, 0));
    EXPECT_EQ(pixel_at(built(), 16, 16), rgb(255, 0, 255));
    EXPECT_EQ(pixel_at(built(), 255, 0), rgb(32, 0, 0));
}

TEST_F(TextureBuild, PlaceholderSizeFromParametersAtLeastEight) {
    build_texture_asset(registry, manager,
                        texture({{"template_id", std::string("texture.file")},
                                 {"path", std::string("gone.png")},
                                 {"width", 3},
                                 {"height", 40.5f}}),
                        dir / "project.qdy.txt");
    // The width of 3 is raised to the minimum of 8, while 40.5 is above it and rounds up to 41.
    EXPECT_EQ(built().width, 8);
    EXPECT_EQ(built().height, 41);
    // The placeholder gets no post-warp.
    build_texture_asset(registry, manager,
                        texture({{"template_id", std::string("texture.file")},
                                 {"path", std::string("gone.png")},
                                 {"width", std::string("wide")},
                                 {"post_blur_strength", 5.0f}}),
                        dir / "project.qdy.txt");
    // A width given as text falls back to 256 here instead of raising the "must be numeric" error
    // that generated textures give.
    EXPECT_EQ(built().width, 256);
    // These two pixels sit on either side of a cell edge. A blur would have mixed them, so the
    // exact colours show that post_blur_strength was ignored.
    EXPECT_EQ(pixel_at(built(), 15, 0), rgb(255, 0, 255));
    EXPECT_EQ(pixel_at(built(), 16, 0), rgb(32, 0, 0));
}

TEST_F(TextureBuild, DecodedFileIsPostWarpedWithRotation) {
    // Each pixel carries its own position: red is x * 60 and green is y * 60. A pixel in the
    // result thus tells which source pixel it was taken from, and the largest value, 3 * 60 = 180,
    // still fits a byte.
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) pixels.insert(pixels.end(), {std::uint8_t(x * 60), std::uint8_t(y * 60), 7, 255});
    gamedev::testing::write_test_png(dir / "four.png", 4, 4, 6, pixels);
    ::testing::internal::CaptureStdout();
    build_texture_asset(registry, manager,
                        texture({{"template_id", std::string("texture.file")}, {"path", std::string("four.png")}}),
                        dir / "project.qdy.txt");
    // Neither the template nor the record gives a width or height, so 4x4 can only have come from
    // the decoded file.
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("[INFO] Texture loaded: tex -> 4x4"), std::string::npos);
    // Without post parameters the picture is unchanged: (3, 1) holds 3 * 60 = 180 and 1 * 60 = 60.
    // This is the baseline for the rotated build.
    EXPECT_EQ(pixel_at(built(), 3, 1), rgb(180, 60, 7));
    // Rotation by 180 degrees about the centre turns (3, 1) into (0, 2).
    build_texture_asset(registry, manager,
                        texture({{"template_id", std::string("texture.file")},
                                 {"path", std::string("four.png")},
                                 {"post_rotate_angle", 180.0f}}),
                        dir / "project.qdy.txt");
    // Red 0 and green 120 decode to x = 0 and y = 120 / 60 = 2, the opposite position in a 4 x 4
    // picture: 3 - 3 = 0 and 3 - 1 = 2.
    EXPECT_EQ(pixel_at(built(), 3, 1), rgb(0, 120, 7));
}

TEST_F(TextureBuild, UndecodableFileLogsAndFallsBack) {
    {
        // The inner scope closes the stream, which flushes the bytes to disk before the build
        // opens the file.
        std::ofstream out(dir / "broken.png", std::ios::binary);
        out << "nope";
    }
    ::testing::internal::CaptureStdout();
    build_texture_asset(registry, manager,
                        texture({{"template_id", std::string("texture.file")},
                                 {"path", std::string("broken.png")},
                                 {"width", 16},
                                 {"height", 16}}),
                        dir / "project.qdy.txt");
    const std::string log = ::testing::internal::GetCapturedStdout();
    // A file that exists but cannot be decoded is logged as an error with its full path, then ends
    // in the same placeholder as a missing one. No exception reaches the caller.
    EXPECT_NE(log.find("[ERROR] Failed to load texture: " + (dir / "broken.png").string()), std::string::npos) << log;
    EXPECT_NE(log.find("using placeholder texture"), std::string::npos);
    EXPECT_EQ(pixel_at(built(), 0, 0), rgb(255, 0, 255));
}

TEST_F(TextureBuild, GeneratedTextureSizesAndPostChain) {
    build_texture_asset(registry, manager,
                        texture({{"template_id", std::string("tex.checker")}, {"width", 0}, {"height", 255.5f}}),
                        dir / "project.qdy.txt");
    // A generated texture may be as small as one pixel, so 0 becomes 1, where the placeholder
    // stops at 8. The height of 255.5 rounds up to 256.
    EXPECT_EQ(built().width, 1);
    EXPECT_EQ(built().height, 256);
    // An empty project path is enough here, since the checkerboard reads no file.
    build_texture_asset(registry, manager, texture({{"template_id", std::string("tex.checker")}}), "");
    // With the default 32 pixels and 2 cells, x = 15 is the last black column and x = 16 the first
    // white one.
    EXPECT_EQ(pixel_at(built(), 15, 0), rgb(0, 0, 0));
    EXPECT_EQ(pixel_at(built(), 16, 0), rgb(255, 255, 255));
    // The post chain runs after the generator: a 3 x 3 blur softens the cell edge.
    build_texture_asset(registry, manager,
                        texture({{"template_id", std::string("tex.checker")}, {"post_blur_strength", 1}}), "");
    // The blur window around (15, 5) covers columns 14 to 16 and rows 4 to 6. Column 16 is white
    // and the other two are black, so 3 of 9 samples are white and the mean is 255 * 3 / 9 = 85.
    EXPECT_EQ(pixel_at(built(), 15, 5), rgb(85, 85, 85));
    // Three builds have run and the revision is 3, so a build counts once even when the post chain
    // changes the pixels after the generator.
    EXPECT_EQ(manager.find_texture_with_revision("tex").revision, 3u);
    // Phong lookups are at least 4 x 4.
    build_texture_asset(registry, manager,
                        texture({{"template_id", std::string("tex.phong")},
                                 {"width", 2},
                                 {"height", 1},
                                 {"center_x", 0.5f},
                                 {"center_y", 0.5f}}),
                        "");
    // Both sides, given as 2 and 1, are raised to 4. The two centre values were passed because
    // tex.phong has no defaults for them; falloff came from the template.
    EXPECT_EQ(built().width, 4);
    EXPECT_EQ(built().height, 4);
}

// A generated texture is rotated and twirled once, by its generator; the post chain leaves both out but
// pinches again. Pixels worked out from the formulas: the board sampled through the full warp, then the
// chain's pinch about (15.5, 15.5).
TEST_F(TextureBuild, GeneratedTexturesTurnOnceAndPinchTwice) {
    // Size and cell count come from the template, so the board is 32 x 32 and its centre lies at
    // (32 - 1) / 2 = 15.5 on both axes.
    build_texture_asset(registry, manager,
                        texture({{"template_id", std::string("tex.checker")},
                                 {"post_rotate_angle", 30.0f},
                                 {"post_twirl_angle", 45.0f},
                                 {"post_pinch_strength", 0.5f}}),
                        "");
    EXPECT_EQ(pixel_at(built(), 0, 0), rgb(255, 255, 255));    // black if the chain turned it again
    EXPECT_EQ(pixel_at(built(), 16, 16), rgb(255, 255, 255));  // black without the second pinch
    // Two pixels that must come out black, so that a board turned white all over could not pass.
    EXPECT_EQ(pixel_at(built(), 6, 0), rgb(0, 0, 0));
    EXPECT_EQ(pixel_at(built(), 28, 30), rgb(0, 0, 0));
}

// Readers on other threads only ever see finished, post-warped textures.
TEST_F(TextureBuild, ReadersNeverSeeAHalfBuiltTexture) {
    // Tells the reader to stop. It is atomic because the main thread sets it while the reader
    // polls it.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            const texture_with_revision t = manager.find_texture_with_revision("tex");
            // The reader may start before the first build has stored anything, so rounds that find
            // no picture are skipped.
            if (t.texture && t.texture->pixels != nullptr) {
                // Blurred across the first cell edge; unblurred it would be black.
                ASSERT_EQ(t.texture->pixels[(5 * 32 + 15) * 4], 85);
            }
        }
    });
    // All forty builds use the same inputs, so the expected byte stays the same throughout and any
    // other value means a picture was visible before its blur was done.
    for (int i = 0; i < 40; ++i) {
        build_texture_asset(registry, manager,
                            texture({{"template_id", std::string("tex.checker")}, {"post_blur_strength", 1}}), "");
    }
    // Set after the last build, so the reader overlaps all of them. The join has to come before
    // the test returns, because the thread uses the fixture's manager and the local flag.
    done = true;
    reader.join();
    // Forty builds raise the revision forty times, with no extra step for the blur.
    EXPECT_EQ(manager.find_texture_with_revision("tex").revision, 40u);
}

// Hostile values in every parameter never reach undefined behaviour (the sanitizer build checks) and
// still give an opaque texture.
TEST_F(TextureBuild, HostileParameterValues) {
    // The names of all generators and of the post chain are pooled. Every generator receives the
    // whole list and picks out what it reads, so a new parameter is covered once its name is added
    // here.
    const char* names[] = {"post_pinch_strength",
                           "post_twirl_angle",
                           "post_rotate_angle",
                           "post_wave_angle",
                           "post_warp_mode",
                           "post_blur_strength",
                           "post_bloom_strength",
                           "post_bump_strength",
                           "post_bump_x",
                           "post_bump_y",
                           "color_a_h",
                           "color_a_s",
                           "color_a_v",
                           "color_b_h",
                           "color_b_s",
                           "color_b_v",
                           "color_c_h",
                           "color_c_s",
                           "color_c_v",
                           "grid_cells",
                           "tint_strength",
                           "vein_frequency",
                           "detail_scale",
                           "base_scale",
                           "color_variation",
                           "knot_strength",
                           "flow_scale",
                           "grain_scale",
                           "line_width",
                           "hex_size",
                           "radial_scale",
                           "diagonal_scale",
                           "scale_y",
                           "scale_x",
                           "color_shift",
                           "plasma_mode",
                           "rust_strength",
                           "layer_scale",
                           "speckle_strength",
                           "crystal_scale",
                           "center_x",
                           "center_y",
                           "falloff",
                           "scale",
                           "speed",
                           "intensity",
                           "contrast",
                           "turbulence",
                           "distortion",
                           "seed",
                           "mode",
                           "time_offset",
                           "preview_time",
                           "output_mode",
                           "projection",
                           "time_of_day",
                           "exposure",
                           "haze",
                           "sun_elevation",
                           "sun_azimuth",
                           "sun_size",
                           "cloud_coverage",
                           "cloud_scale",
                           "cloud_detail",
                           "star_density",
                           "galactic_intensity",
                           "galactic_width",
                           "color_tint_h"};
    // NaN compares false with everything, so it slips through a range check written as plain
    // comparisons. The infinities and 1e30 have no integer equivalent, and 3.0e9 lies just beyond
    // the largest 32-bit int, 2147483647. Converting such floats to int without a range check is
    // undefined in C++.
    const float values[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 3.0e9f};
    // Thirteen generators times six values makes 78 builds, so the texture is kept to a few
    // pixels.
    for (const auto& [generator, entry] : texture_registry()) {
        for (float value : values) {
            parameter_list params;
            for (const char* name : names) params.push_back({name, value});
            const texture_asset t = texture(params);
            const TextureBuildContext context{&params, &manager, &t, 6, 5};
            ASSERT_TRUE(entry(context)) << generator << " " << value;
            const core::pixel_data* built = manager.find_texture("tex");
            ASSERT_NE(built, nullptr);
            // Called directly because the generator was too, and the post chain is otherwise run
            // by build_texture_asset. The manager hands out const pixels; the cast lets the chain
            // work on the stored picture in place, with no other thread reading it in this test.
            apply_post_warp(const_cast<core::pixel_data*>(built), params, true);
            // Alpha is the fourth byte of each pixel, hence the offset of 3.
            for (int i = 0; i < built->width * built->height; ++i) ASSERT_EQ(built->pixels[i * 4 + 3], 255);
        }
    }
}

TEST_F(TextureBuild, ErrorMessages) {
    struct Case {
        parameter_list params;
        std::string message;
    };
    // The rows also fix the order of the checks. tex.no_generator with width left out complains
    // about the width, so sizes are read before generator_id. A width of 16385 is one past the
    // limit, and its height of 32 is the template default. A height of 3.0e9 is clamped to
    // 2147483647 and then refused. The size limit holds for a missing image file too, where the
    // height defaults to 256.
    const Case cases[] = {
        {{}, "Texture asset is missing required template_id"},
        {{{"template_id", std::string("tex.none")}}, "Unknown texture template 'tex.none'"},
        {{{"template_id", std::string("tex.no_generator")}, {"width", 4}, {"height", 4}},
         "Texture template 'tex.no_generator' is missing generator_id"},
        {{{"template_id", std::string("tex.no_generator")}, {"height", 4}}, "Missing required int param 'width'"},
        {{{"template_id", std::string("tex.no_generator")}, {"width", std::string("4")}, {"height", 4}},
         "Param 'width' must be numeric"},
        {{{"template_id", std::string("tex.unknown_generator")}, {"width", 4}, {"height", 4}},
         "Unsupported texture generator 'texture.checkerboard2'"},
        {{{"template_id", std::string("tex.checker")}, {"grid_cells", std::string("8")}},
         "Param 'grid_cells' must be numeric"},
        {{{"template_id", std::string("tex.phong")}, {"width", 8}, {"height", 8}},
         "Missing required float param 'center_y'"},
        {{{"template_id", std::string("texture.file")}}, "Missing required string param 'path'"},
        {{{"template_id", std::string("texture.file")}, {"path", 5}}, "Missing required string param 'path'"},
        // Sizes are bounded before anything is allocated.
        {{{"template_id", std::string("tex.checker")}, {"width", 16385}},
         "Texture 'tex' size 16385x32 exceeds 16384 pixels a side"},
        {{{"template_id", std::string("tex.checker")}, {"height", 3.0e9f}},
         "Texture 'tex' size 32x2147483647 exceeds 16384 pixels a side"},
        {{{"template_id", std::string("texture.file")}, {"path", std::string("gone.png")}, {"width", 100000}},
         "Texture 'tex' size 100000x256 exceeds 16384 pixels a side"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(build_error(c.params), c.message);
        // A refused build must leave nothing behind. The manager is shared by all rows, so a
        // picture stored by one row would make the later rows fail as well.
        EXPECT_EQ(manager.find_texture("tex"), nullptr) << c.message;
    }
}

// Gives each generator an empty parameter list and expects the name of the parameter it reads
// first.
TEST_F(TextureBuild, EveryGeneratorNamesItsFirstMissingParameter) {
    struct Case {
        const char* generator;
        const char* message;
    };
    const Case cases[] = {
        {"texture.checkerboard", "Missing required int param 'grid_cells'"},
        {"texture.marble_tileable", "Missing required float param 'tint_strength'"},
        {"texture.wood_grain", "Missing required float param 'color_variation'"},
        {"texture.hex_grid", "Missing required float param 'line_width'"},
        {"texture.plasma", "Missing required float param 'radial_scale'"},
        {"texture.sandstone", "Missing required float param 'rust_strength'"},
        {"texture.granite", "Missing required float param 'speckle_strength'"},
        {"texture.phong_lut", "Missing required float param 'center_y'"},
    };
    // Template defaults are merged by build_texture_asset, which is not used here, so even values
    // that a template would supply count as missing.
    const parameter_list no_params;
    for (const Case& c : cases) {
        // The context holds plain pointers to the parameters, manager and record, so those must
        // stay alive during the call. The texture pointer starts as null and is set once the
        // record exists.
        TextureBuildContext context{&no_params, &manager, nullptr, 4, 4};
        const texture_asset t = texture({});
        context.texture = &t;
        try {
            (void)texture_registry().at(c.generator)(context);
            // Reached when the generator did not throw. The failure is not fatal, so the remaining
            // generators are still tried.
            ADD_FAILURE() << c.generator << " built without its parameters";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.generator;
        }
    }
    // The caustics and celestial generators need no parameter at all.
    for (const char* id :
         {"texture.caustics", "texture.sky", "texture.starfield", "texture.nebula", "texture.cloud_layer"}) {
        const texture_asset t = texture({});
        const TextureBuildContext context{&no_params, &manager, &t, 4, 4};
        EXPECT_TRUE(texture_registry().at(id)(context)) << id;
    }
}

// Each generator reads its required parameters in a fixed order: with the first k given, the error names
// the next one; given as text it is "must be numeric"; with all of them the texture builds.
TEST_F(TextureBuild, EveryGeneratorReadsItsRequiredParametersInOrder) {
    // The integer flag decides whether the expected message says "int" or "float".
    struct Required {
        const char* name;
        bool integer;
    };
    struct Case {
        const char* generator;
        std::vector<Required> required;
    };
    // Each list follows the order in which the generator reads its parameters. Swapping two reads
    // in a generator changes which name is reported first, so the matching list has to change with
    // it.
    const Case cases[] = {
        {"texture.checkerboard", {{"grid_cells", true}}},
        {"texture.marble_tileable",
         {{"tint_strength", false}, {"vein_frequency", false}, {"detail_scale", false}, {"base_scale", false}}},
        {"texture.wood_grain",
         {{"color_variation", false}, {"knot_strength", false}, {"flow_scale", false}, {"grain_scale", false}}},
        {"texture.hex_grid", {{"line_width", false}, {"hex_size", true}}},
        {"texture.plasma",
         {{"radial_scale", false},
          {"diagonal_scale", false},
          {"scale_y", false},
          {"scale_x", false},
          {"color_shift", false},
          {"plasma_mode", true}}},
        {"texture.sandstone", {{"rust_strength", false}, {"grain_scale", false}, {"layer_scale", false}}},
        {"texture.granite", {{"speckle_strength", false}, {"crystal_scale", false}, {"grain_scale", false}}},
        {"texture.phong_lut", {{"center_y", false}, {"center_x", false}, {"falloff", false}}},
    };
    const texture_asset t = texture({});
    // Reduces a run to one string: "built", "not built" when the generator returns false, or the
    // error text. The loop below can then compare every outcome the same way.
    auto run = [&](const char* generator, const parameter_list& params) -> std::string {
        const TextureBuildContext context{&params, &manager, &t, 4, 4};
        try {
            return texture_registry().at(generator)(context) ? "built" : "not built";
        } catch (const std::runtime_error& e) {
            return e.what();
        }
    };
    // For texture.hex_grid, the first round passes nothing and expects line_width to be missing as
    // a float. It then passes "1" as text and expects the numeric error. With line_width set to 1,
    // the second round does the same for hex_size, this time as an int, and the final run with
    // both must build.
    for (const Case& c : cases) {
        parameter_list given;
        for (const Required& r : c.required) {
            const std::string missing =
                fmt::format("Missing required {} param '{}'", r.integer ? "int" : "float", r.name);
            EXPECT_EQ(run(c.generator, given), missing) << c.generator;
            // The text value goes into a copy, so that the list carried to the next round holds
            // valid numbers alone.
            parameter_list as_text = given;
            as_text.push_back({r.name, std::string("1")});
            EXPECT_EQ(run(c.generator, as_text), fmt::format("Param '{}' must be numeric", r.name)) << c.generator;
            // The integer 1 is given for float parameters as well, so the generators must accept
            // either kind of number.
            given.push_back({r.name, 1});
        }
        EXPECT_EQ(run(c.generator, given), "built") << c.generator;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets

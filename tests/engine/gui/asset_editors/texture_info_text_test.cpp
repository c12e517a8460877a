// Seam scores and ratings of built pixels, and the info text of a texture record.

#include "engine/gui/asset_editors/texture_info_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/asset_editors/texture_test_util.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
namespace engine = velmar::gamedev::engine;
using namespace texture_test;

// A w x h grey image whose last column is brighter by `right` and whose last row by `bottom`.
std::shared_ptr<core::pixel_data> edged(int w, int h, int right, int bottom) {
    // Red carries the steps while green and blue stay at 100, so a step averaged over the three
    // colour channels scores a third of its size: 24 gives 8. The largest step used, 145, makes
    // 245 and still fits a byte. Alpha grows with x, so the left and right columns differ in it.
    return make_image(w, h, [=](int x, int y) {
        const int v = 100 + (x == w - 1 ? right : 0) + (y == h - 1 ? bottom : 0);
        return rgba{static_cast<std::uint8_t>(v), 100, 100, static_cast<std::uint8_t>(x * 50)};
    });
}

TEST(tile_seam, scores_and_summaries) {
    struct seam_case {
        std::shared_ptr<core::pixel_data> image;
        float lr;
        float tb;
        std::string summary;
    };
    // The 1 x 5 image has a bottom step of 90, which would score 30, yet both scores are 0: a side
    // of one pixel has no opposite edge, and that zeroes the other direction too. In the red and
    // blue image a row differs by 255 + 0 + 255 = 510, and a third of that is 170.
    const seam_case cases[] = {
        {edged(1, 5, 0, 90), 0, 0, "1 x 5 | Seam: excellent  L/R 0.0  T/B 0.0"},
        {edged(5, 1, 90, 0), 0, 0, "5 x 1 | Seam: excellent  L/R 0.0  T/B 0.0"},
        // Boundaries are inclusive; alpha differs across every seam and never counts.
        {edged(3, 3, 6, 0), 2, 0, "3 x 3 | Seam: excellent  L/R 2.0  T/B 0.0"},
        {edged(3, 3, 0, 7), 0, 7.0f / 3, "3 x 3 | Seam: good  L/R 0.0  T/B 2.3"},
        {edged(3, 3, 24, 0), 8, 0, "3 x 3 | Seam: good  L/R 8.0  T/B 0.0"},
        {edged(3, 3, 0, 72), 0, 24, "3 x 3 | Seam: usable  L/R 0.0  T/B 24.0"},
        {edged(3, 3, 144, 0), 48, 0, "3 x 3 | Seam: visible  L/R 48.0  T/B 0.0"},
        {edged(3, 3, 145, 0), 145.0f / 3, 0, "3 x 3 | Seam: broken  L/R 48.3  T/B 0.0"},
        {make_image(4, 2, [](int x, int) { return x == 0 ? rgba{255, 0, 0, 255} : rgba{0, 0, 255, 255}; }), 170, 0,
         "4 x 2 | Seam: broken  L/R 170.0  T/B 0.0"},
    };
    for (const seam_case& c : cases) {
        // True compares the left and right columns, false the top and bottom rows. The float
        // comparison allows for rounding in thirds such as 7/3.
        EXPECT_FLOAT_EQ(eg::tile_seam_score(c.image.get(), true), c.lr) << c.summary;
        EXPECT_FLOAT_EQ(eg::tile_seam_score(c.image.get(), false), c.tb) << c.summary;
        EXPECT_EQ(eg::texture_seam_summary(c.image.get()), c.summary);
    }
    EXPECT_EQ(eg::tile_seam_score(nullptr, true), 0.0f);
    EXPECT_EQ(eg::texture_seam_summary(nullptr), "No preview available");
    // The size is valid but the buffer is null, so checking the pointer to the image or its
    // dimensions would not be enough. The score falls back to 0, which would rate as excellent, so
    // the summary has to detect the lack of pixels itself.
    const core::pixel_data no_buffer{nullptr, 8, 8};
    EXPECT_EQ(eg::texture_seam_summary(&no_buffer), "No preview available");
    EXPECT_EQ(eg::tile_seam_score(&no_buffer, false), 0.0f);
}

// Format defaults to 0, for which the text has no Format line.
engine::texture_asset texture(engine::parameter_list params, std::int32_t format = 0) {
    engine::texture_asset t;
    t.id = "t";
    t.name = "T";
    t.params = std::move(params);
    t.format = format;
    return t;
}

TEST(texture_info_text, template_format_path_and_inputs) {
    using P = engine::parameter;
    struct info_case {
        engine::texture_asset texture;
        std::string text;
    };
    // The template id, width and height stay out of Inputs, and the heading goes when nothing else
    // is left. Names match by case, so "Width" is listed. A path replaces the inputs, which is why
    // "k" is missing. With two template ids the first wins and the second is not listed either.
    // Floats show four significant digits: 1234567 becomes 1.235e+06.
    const info_case cases[] = {
        {texture({P{"template_id", std::string("texture.procedural.plasma")}, P{"width", 512}, P{"height", 512},
                  P{"scale", 4.5f}, P{"seed", 7}},
                 2),
         "Template: texture.procedural.plasma\nFormat: RGBA8\nInputs:\n  scale: 4.5\n  seed: 7"},
        {texture({}), "Template: unknown"},
        {texture({P{"template_id", std::string()}}, 1), "Template: unknown\nFormat: RGB8"},
        {texture({P{"template_id", 3}}, 3), "Template: 3\nFormat: R16F"},
        {texture({P{"template_id", 2.5f}}, 4), "Template: 2.5\nFormat: RG16F"},
        {texture({P{"template_id", std::string("x")}}, 5), "Template: x\nFormat: RGBA16F"},
        {texture({P{"template_id", std::string("x")}}, 9), "Template: x\nFormat: Unknown"},
        {texture({P{"template_id", std::string("texture.file")}, P{"width", 4}}), "Template: texture.file"},
        {texture({P{"template_id", std::string("texture.file")}, P{"path", std::string("a/b.png")}, P{"k", 1}}),
         "Template: texture.file\nPath: a/b.png"},
        {texture({P{"template_id", std::string("texture.noise")}, P{"width", 4}, P{"height", 4}}),
         "Template: texture.noise"},
        {texture({P{"template_id", std::string("t")}, P{"Width", 4}, P{"big", 1234567.0f}, P{"s", std::string("q")},
                  P{"template_id", std::string("second")}}),
         "Template: t\nInputs:\n  Width: 4\n  big: 1.235e+06\n  s: q"},
    };
    for (const info_case& c : cases) EXPECT_EQ(eg::texture_info_text(c.texture), c.text);
}

}  // namespace

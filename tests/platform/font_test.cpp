// Text measuring and drawing with the bundled face, so no system font update changes a result.

#include "platform/font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/owned_pixels.h"

namespace core = velmar::gamedev::core;

namespace {

// The default budget is the font's own; the cache tests pass small ones to force entries out.
core::font bundled(float size, core::font_cache_budget budget = {}) {
    return core::font::from_file(core::bundled_font_path(), size, budget);
}

// Copies width * height * 4 bytes in one run, which takes rows to follow each other without
// padding.
std::vector<std::uint8_t> bytes_of(const core::owned_pixels& image) {
    const auto* p = image->pixels;
    return std::vector<std::uint8_t>(p, p + static_cast<std::size_t>(image->width) * image->height * 4);
}

// Draws on a new image each time, so two results can differ only by the font and the arguments.
// The image starts as transparent black, which is what lets all_zero mean that nothing was drawn.
// Tests that index pixels by hand rely on the default width of 64.
std::vector<std::uint8_t> drawn(const core::font& f, const std::string& text, float x, float y,
                                float r = 1.0f, float g = 1.0f, float b = 1.0f, float a = 1.0f, int w = 64,
                                int h = 24) {
    core::owned_pixels image(w, h);
    f.draw_text(image.get(), text, x, y, r, g, b, a);
    return bytes_of(image);
}

bool all_zero(const std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t v : bytes)
        if (v != 0) return false;
    return true;
}

TEST(FontMetrics, HeightIsTheCellHeightOfTheFaceForEveryText) {
    const core::font f = bundled(13.0f);
    ASSERT_TRUE(f.loaded());
    EXPECT_EQ(f.measure_text("Ag").h, 15.0f);
    // A full stop is as tall as "Ag", so the height comes from the face and not from the ink of
    // the text.
    EXPECT_EQ(f.measure_text(".").h, 15.0f);
    // A size below one gives a one-pixel font.
    EXPECT_EQ(bundled(0.2f).measure_text("A").h, 1.0f);
}

TEST(FontMetrics, WidthsOfPartsAddUpAndPrefixesComeFromOnePass) {
    const core::font f = bundled(13.0f);
    // Each accented letter takes two bytes, and "AVA" is a pair of letters that kerning would pull
    // together; since the parts must add up exactly, no kerning may enter the width.
    const std::string text = "Tindrel \xC3\xA9t\xC3\xA9 AVA";
    float sum = 0.0f;
    for (std::size_t i = 0; i < text.size();) {
        // This text has no characters longer than two bytes, so a lead byte of 0xC0 or more means
        // exactly two here.
        const std::size_t n = (static_cast<unsigned char>(text[i]) >= 0xC0) ? 2 : 1;
        sum += f.measure_text(text.substr(i, n)).w;
        i += n;
    }
    // The sum is built from left to right in floats and compared without tolerance.
    EXPECT_EQ(f.measure_text(text).w, sum);

    std::vector<float> prefix;
    f.prefix_widths(text, prefix);
    // One entry for each byte offset, plus the one for the whole text.
    ASSERT_EQ(prefix.size(), text.size() + 1);
    EXPECT_EQ(prefix[0], 0.0f);
    EXPECT_EQ(prefix[text.size()], sum);
    // "Tindrel " fills bytes 0 to 7 and the accented letter bytes 8 and 9, so offset 9 is in
    // mid-character and repeats the width before the letter.
    EXPECT_EQ(prefix[9], prefix[8]) << "inside the two bytes of an accented letter";
    EXPECT_EQ(prefix[8], f.measure_text(text.substr(0, 8)).w);
}

TEST(FontMetrics, EmptyTextAndReleasedFontMeasureNothing) {
    core::font f = bundled(13.0f);
    EXPECT_EQ(f.measure_text("").w, 0.0f);
    EXPECT_EQ(f.measure_text("").h, 0.0f);
    EXPECT_TRUE(all_zero(drawn(f, "", 2, 2)));
    // After release the font object may still be called; it measures and draws nothing.
    f.release();
    EXPECT_EQ(f.measure_text("abc").w, 0.0f);
    EXPECT_TRUE(all_zero(drawn(f, "abc", 2, 2)));
}

TEST(FontMetrics, InvalidUtf8ReadsAsReplacementCharacter) {
    const core::font f = bundled(13.0f);
    // These three bytes are U+FFFD in valid UTF-8, which gives the width to compare with.
    const float replacement = f.measure_text("\xEF\xBF\xBD").w;
    EXPECT_GT(replacement, 0.0f);
    // Each byte of a broken sequence is one replacement character.
    for (const std::string bad : {"\xFF", "\xC3", "\x80", "\xC0\xAF", "\xED\xA0\x80"})
        EXPECT_EQ(f.measure_text(bad).w, replacement * static_cast<float>(bad.size()))
            << "bytes: " << bad.size();
}

TEST(FontFaces, EmptyNameAndUnknownNamesStillGiveAFace) {
    const core::font empty("", 13.0f);
    EXPECT_TRUE(empty.loaded());
    EXPECT_FALSE(empty.face_file().empty());
    // The result does not depend on whether this family is installed; some face must load either
    // way.
    const core::font odd("Segoe UI", 13.0f);
    EXPECT_TRUE(odd.loaded());
    EXPECT_GT(odd.measure_text("x").w, 0.0f);
    // A file that cannot be loaded falls back to the bundled face.
    const core::font missing = core::font::from_file("/nonexistent/face.ttf", 13.0f);
    EXPECT_TRUE(missing.loaded());
    EXPECT_EQ(missing.face_file(), core::bundled_font_path());
}

TEST(FontFaces, SymbolsTheBundledFaceLacksComeFromTheFaceOfLastResort) {
    // "⛶" is in neither DejaVu Sans nor Noto Sans Symbols 2: without Symbola it drew as an empty box.
    const std::string square = "\u26F6";
    const core::font text = bundled(16.0f);
    const core::font symbols = core::font::from_file(core::bundled_symbol_font_path(), 16.0f);
    const core::font last = core::font::from_file(core::bundled_last_resort_font_path(), 16.0f);
    // Loading falls back to the bundled face on failure, so without this check the widths below
    // might be compared with the wrong face.
    ASSERT_EQ(last.face_file(), core::bundled_last_resort_font_path());
    EXPECT_EQ(text.measure_text(square).w, last.measure_text(square).w);
    EXPECT_EQ(symbols.measure_text(square).w, last.measure_text(square).w);
    // A character no face has still draws the chosen face's box, unlike the symbol.
    const std::string nowhere = "\U0010FFFD";
    // Equal widths alone could be chance or an empty box. U+10FFFD is a private-use character,
    // drawn as that box, so different pixels show that a real symbol was found.
    EXPECT_NE(drawn(text, square, 0.0f, 0.0f), drawn(text, nowhere, 0.0f, 0.0f));
    EXPECT_FALSE(all_zero(drawn(text, square, 0.0f, 0.0f)));
    // Text the bundled face has is untouched by the extra face.
    EXPECT_EQ(drawn(text, "Ab", 0.0f, 0.0f), drawn(bundled(16.0f), "Ab", 0.0f, 0.0f));
}

TEST(FontDrawing, WhiteOnTransparentBlackGivesCoverageInColourAndAlpha) {
    const core::font f = bundled(13.0f);
    const auto image = drawn(f, "H", 0, 0);
    bool full = false;
    for (std::size_t i = 0; i < image.size(); i += 4) {
        // With white text, red and alpha both hold the coverage, so they must agree in every
        // pixel, edges included.
        EXPECT_EQ(image[i], image[i + 3]);
        full = full || image[i] == 255;
    }
    EXPECT_TRUE(full) << "the stem of H covers whole pixels";
}

TEST(FontDrawing, PositionIsTruncatedAndClipsAtEveryEdge) {
    const core::font f = bundled(13.0f);
    EXPECT_EQ(drawn(f, "Ab", 10.9f, 3.7f), drawn(f, "Ab", 10.0f, 3.0f));
    // Rounding down would put -0.9 at -1 and shift the text by a column.
    EXPECT_EQ(drawn(f, "Ab", -0.9f, 0.0f), drawn(f, "Ab", 0.0f, 0.0f)) << "toward zero";
    // Drawn at (-5, -4), each pixel equals the one at (+5, +4) of the text drawn at (0, 0).
    const auto at_origin = drawn(f, "Ab", 0, 0);
    const auto shifted = drawn(f, "Ab", -5, -4);
    // The limits are 24 - 4 and 64 - 5, which keeps y + 4 and x + 5 inside the unshifted image.
    // Pixel (0, 0) here is compared with (5, 4) there, byte (4 * 64 + 5) * 4 = 1044.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 59; ++x)
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(shifted[(y * 64 + x) * 4 + k], at_origin[((y + 4) * 64 + x + 5) * 4 + k]);
    // Just 4 columns and 4 rows of the image remain at this position, so the text runs over the
    // right and bottom edges.
    EXPECT_NO_FATAL_FAILURE(drawn(f, "Ab", 60, 20));
}

TEST(FontDrawing, OpacityAndColourAreClamped) {
    const core::font f = bundled(13.0f);
    EXPECT_TRUE(all_zero(drawn(f, "A", 2, 2, 1, 1, 1, 0.0f)));
    EXPECT_TRUE(all_zero(drawn(f, "A", 2, 2, 1, 1, 1, -3.0f)));
    EXPECT_EQ(drawn(f, "A", 2, 2, 1, 1, 1, 7.0f), drawn(f, "A", 2, 2, 1, 1, 1, 1.0f));
    // 2.0 counts as 1 and -1.0 as 0, each channel on its own.
    EXPECT_EQ(drawn(f, "A", 2, 2, 2.0f, -1.0f, 0.5f), drawn(f, "A", 2, 2, 1.0f, 0.0f, 0.5f));
}

// Each drawing follows its own opacity, whatever opacity the text before it was drawn at.
TEST(FontDrawing, OpacityChangesBetweenDrawingsAreFollowed) {
    const core::font f = bundled(13.0f);
    // Each opacity comes up twice, the second time after a different one than before, so a result
    // left over from the previous drawing would break the equalities below.
    const float order[] = {1.0f, 0.5f, 0.25f, 0.5f, 1.0f, 0.25f};
    std::vector<std::vector<std::uint8_t>> images;
    for (float a : order) images.push_back(drawn(f, "Ag", 2, 2, 1, 1, 1, a));
    EXPECT_EQ(images[0], images[4]);
    EXPECT_EQ(images[1], images[3]);
    EXPECT_EQ(images[2], images[5]);
    // Fainter by opacity: never brighter and somewhere darker than at the opacity above it.
    for (const auto& [brighter, fainter] : {std::pair{0, 1}, std::pair{1, 2}}) {
        // The comparison byte by byte also holds for two identical images; this flag makes sure
        // the opacity had some effect.
        bool darker = false;
        for (std::size_t i = 0; i < images[0].size(); ++i) {
            ASSERT_LE(images[fainter][i], images[brighter][i]) << "byte " << i;
            darker = darker || images[fainter][i] < images[brighter][i];
        }
        EXPECT_TRUE(darker) << "opacity " << order[fainter] << " drawn like " << order[brighter];
    }
}

TEST(FontDrawing, BlendFollowsTheCoverageFormulaOverAnOpaqueBackground) {
    const core::font f = bundled(13.0f);
    // Serves as a coverage map: the same text at the same place, read pixel by pixel to decide
    // what the blend must give.
    const auto white = drawn(f, "W", 1, 1);  // R = (int)(255 c) for opacity 1
    core::owned_pixels image(64, 24);
    for (int i = 0; i < 64 * 24; ++i) {
        image->pixels[i * 4 + 0] = 40, image->pixels[i * 4 + 1] = 80, image->pixels[i * 4 + 2] = 120;
        image->pixels[i * 4 + 3] = 255;
    }
    f.draw_text(image.get(), "W", 1, 1, 1.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 64 * 24; ++i) {
        const std::uint8_t* p = image->pixels + i * 4;
        // The map is truncated, so 0 means a coverage below 1/255, not necessarily none. Over red
        // 40 that adds less than 215/255 of one step.
        if (white[i * 4] == 0) {
            EXPECT_EQ(p[0], 40);
        } else if (white[i * 4] == 255) {
            EXPECT_EQ(p[0], 255);
            EXPECT_EQ(p[1], 0);
        } else {
            // Partly covered pixels lie between background and text: red moves from 40 up towards
            // 255, green from 80 down towards 0.
            EXPECT_GE(p[0], 40);
            EXPECT_LE(p[1], 80);
        }
        // Alpha must stay at 255 whatever the coverage, or text would punch holes into an opaque
        // target.
        EXPECT_EQ(p[3], 255);
    }
}

TEST(FontCache, SameTextInTwoColoursIsRasterizedOnce) {
    const core::font f = bundled(13.0f);
    drawn(f, "cache me", 0, 0, 1, 0, 0);
    drawn(f, "cache me", 4, 4, 0, 1, 0);
    // Neither the colour nor the position belongs to what the cache looks up, so the second
    // drawing reuses the first one's raster.
    EXPECT_EQ(f.rasterize_count(), 1u);
    drawn(f, "other", 0, 0);
    EXPECT_EQ(f.rasterize_count(), 2u);
}

// Texts that share glyphs, drawn one after another by one font, against a fresh font for each text; the
// symbol face as the chosen one puts glyphs of all three faces (chosen, bundled, last resort) in a text.
TEST(FontCache, GlyphsSharedWithEarlierTextsDrawAsFromAFreshFont) {
    const std::string faces[] = {core::bundled_font_path(), core::bundled_symbol_font_path()};
    const std::string texts[] = {
        "12.5 ms", "21.5 ms", "5.12 s", "\u2716 Close", "Ab\u2716\u26F6", "\u26F6 12", "gjpqy|", "ms 125",
    };
    for (const std::string& face : faces) {
        // Kept for the whole list, so later texts meet glyphs left by earlier ones, such as the
        // digits of "12.5 ms" in "21.5 ms".
        const core::font shared = core::font::from_file(face, 15.0f);
        for (const std::string& text : texts) {
            const core::font fresh = core::font::from_file(face, 15.0f);
            EXPECT_EQ(drawn(shared, text, 1.0f, 2.0f, 1, 1, 1, 1, 120, 28),
                      drawn(fresh, text, 1.0f, 2.0f, 1, 1, 1, 1, 120, 28))
                << face << ": " << text;
        }
    }
}

TEST(FontCache, ManyDistinctStringsStayWithinTheBudget) {
    // 64 KiB for widths and 16 KiB for images.
    const core::font_cache_budget budget{64u << 10, 16u << 10};
    const core::font f = bundled(13.0f, budget);
    core::owned_pixels image(32, 16);
    for (int i = 0; i < 100000; ++i) {
        const std::string text = "n" + std::to_string(i);
        f.measure_text(text);
        if (i % 10 == 0) f.draw_text(image.get(), text, 0, 0, 1, 1, 1, 1);
        // Checked after each string and not just at the end, so the caches may not exceed their
        // budgets even for a moment between calls.
        ASSERT_LE(f.cached_width_bytes(), budget.width_bytes);
        ASSERT_LE(f.cached_image_bytes(), budget.image_bytes);
    }
    // A cache that kept nothing, or was emptied shortly before the end, would pass the limits
    // above but fail here.
    EXPECT_GT(f.cached_width_bytes(), budget.width_bytes / 2);
}

TEST(FontCache, EntryLargerThanTheBudgetIsDrawnButNotKept) {
    // 256 bytes are too few for the raster of this text.
    const core::font tiny_budget = bundled(13.0f, {256, 256});
    const core::font roomy = bundled(13.0f);
    EXPECT_EQ(drawn(tiny_budget, "Large text", 1, 1), drawn(roomy, "Large text", 1, 1));
    EXPECT_EQ(tiny_budget.cached_image_bytes(), 0u);
    drawn(tiny_budget, "Large text", 1, 1);
    // Nothing was kept from the first drawing, so the second one rasterizes again.
    EXPECT_EQ(tiny_budget.rasterize_count(), 2u);
}

TEST(FontCache, VeryWideTextRasterizesOnlyTheTargetColumns) {
    const core::font f = bundled(13.0f);
    const std::string wide(3000, 'W');
    // 3000 letters over 16384 pixels make each more than 5.4 pixels wide.
    ASSERT_GT(f.measure_text(wide).w, 16384.0f);
    // The columns of the target show the middle of the run: the same 'W' pattern as a short run drawn at the
    // same phase of the advance.
    const float advance = f.measure_text("W").w;
    const int skip = 2000;
    // Starts 2000 letters left of the image, so the 40 visible columns show letters from the
    // middle of the run.
    const auto far = drawn(f, wide, -advance * skip, 0, 1, 1, 1, 1, 40, 20);
    // Has to come before the short run is drawn, since the same font may cache that one.
    EXPECT_EQ(f.cached_image_bytes(), 0u);
    // Two letters lie left of the image and eight remain, at over 5.4 pixels each enough to fill
    // the 40 columns.
    const auto near = drawn(f, std::string(10, 'W'), -advance * 2, 0, 1, 1, 1, 1, 40, 20);
    EXPECT_EQ(far, near);
}

TEST(FontHostile, NonFiniteAndHugeValuesNeverReachAnIntConversion) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Unusable sizes must still give a font at least one pixel high.
    for (float size : {nan, inf, -inf, 1e30f, -5.0f}) {
        const core::font f = bundled(size);
        EXPECT_GE(f.measure_text("x").h, 1.0f);
    }
    const core::font f = bundled(13.0f);
    // 3e9 is finite but beyond the range of a 32-bit int, and converting such a float is undefined
    // behaviour in C++, just as it is for NaN and infinity.
    for (float v : {nan, inf, -inf, 3e9f, -3e9f}) {
        EXPECT_TRUE(all_zero(drawn(f, "x", v, 0))) << v;
        EXPECT_TRUE(all_zero(drawn(f, "x", 0, v))) << v;
        EXPECT_NO_FATAL_FAILURE(drawn(f, "x", 0, 0, v, v, v, 1.0f));
    }
    // NaN fails every comparison, so a clamp written with comparisons can let it through; as an
    // opacity it must draw nothing.
    EXPECT_TRUE(all_zero(drawn(f, "x", 0, 0, 1, 1, 1, nan)));
}

}  // namespace

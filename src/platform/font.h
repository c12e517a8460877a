#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/pixel_data.h"

namespace velmar::gamedev::core {

// Measured size of a text in pixels.
struct text_size {
    float w = 0.0f;
    float h = 0.0f;
};

// Pixels a text may touch: columns x0 <= x < x1, rows y0 <= y < y1.
struct text_clip {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
};

// Byte budgets of a font's two caches (coverage images, widths); keys count towards them.
struct font_cache_budget {
    std::size_t image_bytes = 8u << 20;
    std::size_t width_bytes = 1u << 20;
};

// UTF-8 text measured and drawn with FreeType into RGBA8 images. The face comes from fontconfig ("Arial"
// for an empty name; other names get the best match); the bundled DejaVu Sans serves when fontconfig gives
// no loadable file and for glyphs the face lacks, and the bundled Symbola for symbols both lack. Width is the sum of whole-pixel advances without kerning,
// so the widths of a text's parts add up; height is the face's ascent plus descent at the pixel size, the
// same for every text. Each distinct string is rasterized once into a cached grey coverage image; both
// caches forget the least recently used strings beyond their budgets. Main thread only; not copied.
class font {
public:
    font(const std::string& face, float size, font_cache_budget budget = {});
    // A font from exactly this file (the bundled fallback still serves missing glyphs).
    static font from_file(const std::string& path, float size, font_cache_budget budget = {});
    ~font();
    font(const font&) = delete;
    font& operator=(const font&) = delete;
    font(font&&) noexcept;
    font& operator=(font&&) noexcept;

    // Drops both caches and the faces; the font then measures {0, 0} and draws nothing.
    void release();

    text_size measure_text(const std::string& text) const;
    // Draws with the top-left corner at (x, y) truncated toward zero; colour and opacity from 0 to 1.
    void draw_text(pixel_data* target, const std::string& text, float x, float y, float r, float g, float b,
                   float a) const;
    // The same, touching only the pixels inside the clip (a row, a column, a box).
    void draw_text(pixel_data* target, const std::string& text, float x, float y, float r, float g, float b,
                   float a, text_clip clip) const;

    // prefix[i] = width of the first i bytes for every i in 0..text.size(), in one pass; an index inside a
    // UTF-8 sequence has the width before that character.
    void prefix_widths(std::string_view text, std::vector<float>& prefix) const;

    // The size given at construction, and whether a face was loaded.
    float size() const { return size_; }
    bool loaded() const;
    // The file the face came from; empty when none loaded.
    std::string face_file() const;

    // Cache statistics for tests and benchmarks.
    std::size_t cached_image_bytes() const;
    std::size_t cached_width_bytes() const;
    std::size_t rasterize_count() const;

    struct impl;

private:
    font(float size, font_cache_budget budget);
    std::unique_ptr<impl> impl_;
    float size_ = 0.0f;
};

// The bundled fallback face: "fonts/DejaVuSans.ttf" under the resource directory, else under "Resources"
// of the current directory.
std::string bundled_font_path();
// The bundled face of the editor's symbol glyphs (the transport's play, pause and stop among them),
// "fonts/NotoSansSymbols2-Regular.ttf", found the same way.
std::string bundled_symbol_font_path();
// The bundled face of last resort for symbols no other face has (the title bar's "⛶" among them),
// "fonts/Symbola.ttf", found the same way.
std::string bundled_last_resort_font_path();

}  // namespace velmar::gamedev::core

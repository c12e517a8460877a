#include "platform/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <unordered_map>

#include "core/regular_file.h"
#include "core/resource_directory.h"
#include "platform/lru_text_cache.h"

namespace velmar::gamedev::core {

namespace {

// Pixel sizes beyond this are of no use on a 16384-pixel image and only cost memory.
constexpr int max_pixel_size = 1024;
// A coverage image is cached only up to this width; wider texts rasterize over the target's columns.
constexpr int max_cached_image_width = 16384;
// Per-character advances remembered; cleared when full (a text of many distinct characters).
constexpr std::size_t max_advance_entries = 8192;
// Rendered glyphs remembered, the same way.
constexpr std::size_t max_glyph_entries = 4096;
constexpr char32_t replacement_char = 0xFFFD;

int pixel_size_of(float size) {
    if (!(size >= 1.0f)) return 1;  // NaN too
    if (size >= static_cast<float>(max_pixel_size)) return max_pixel_size;
    return static_cast<int>(size);
}

// Decodes one character at text[i]; advances i. Invalid, overlong, surrogate or truncated sequences read
// as U+FFFD and consume one byte.
char32_t next_codepoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return replacement_char;
    }
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return replacement_char;
    }
    for (int k = 1; k <= extra; ++k) {
        const std::uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return replacement_char;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return replacement_char;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// One fontconfig configuration for the process, released at exit (so leak checks stay quiet).
struct fontconfig_holder {
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~fontconfig_holder() {
        if (config) FcConfigDestroy(config);
        FcFini();
    }
};

std::string fontconfig_match(const std::string& face) {
    static fontconfig_holder holder;
    std::string file;
    if (!holder.config) return file;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return file;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(holder.config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(holder.config, pattern, &result);
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

struct coverage_image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;  // one byte a pixel
};

// A glyph as FreeType renders it in grey: its place against the pen and baseline and its rows.
struct glyph_bitmap {
    bool drawn = false;  // false: it failed to load or is not grey, and draws nothing
    int left = 0;
    int top = 0;
    unsigned int rows = 0;
    unsigned int width = 0;
    std::vector<std::uint8_t> coverage;  // rows * width bytes
};

}  // namespace

struct font::impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;      // the chosen face
    FT_Face fallback = nullptr;  // the bundled face, when it differs from the chosen one
    // The bundled symbol face of last resort, opened on the first glyph both others lack.
    mutable FT_Face last_resort = nullptr;
    mutable bool last_resort_tried = false;
    std::string file;
    int pixel_size = 1;
    int ascent = 0;  // rounded pixels
    int height = 0;  // ascent + descent
    mutable platform_detail::lru_text_cache<text_size> widths;
    mutable platform_detail::lru_text_cache<coverage_image> images;
    mutable std::unordered_map<char32_t, int> advances;
    // By face (0 chosen, 1 bundled, 2 last resort) and glyph index: texts that change every frame (times,
    // counters) are made of the same few glyphs.
    mutable std::unordered_map<std::uint64_t, glyph_bitmap> glyphs;
    mutable std::size_t rasterized = 0;

    explicit impl(font_cache_budget budget) : widths(budget.width_bytes), images(budget.image_bytes) {}
    ~impl() {
        if (last_resort) FT_Done_Face(last_resort);
        if (fallback) FT_Done_Face(fallback);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    FT_Face open(const std::string& path) const {
        // Fonts are the system's and the program's own, never a user's: a look that it is a regular file
        // (no FIFO or device to hang the open) is enough.
        if (path.empty() || !core::regular_file(path).is_open()) return nullptr;
        FT_Face f = nullptr;
        if (FT_New_Face(library, path.c_str(), 0, &f) != 0) return nullptr;
        if (!FT_IS_SCALABLE(f) || FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
            FT_Done_Face(f);
            return nullptr;
        }
        return f;
    }

    // Loads the face from `path`, else the bundled one; the bundled one also serves missing glyphs.
    void load(const std::string& path) {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return;
        }
        const std::string bundled = bundled_font_path();
        face = open(path);
        file = face ? path : std::string();
        if (!face) {
            face = open(bundled);
            file = face ? bundled : std::string();
        } else if (std::filesystem::path(path).filename() != std::filesystem::path(bundled).filename()) {
            fallback = open(bundled);
        }
        if (!face) return;
        // Windows metrics first (what GDI's cell height uses), else the horizontal header.
        double asc = 0.0, desc = 0.0;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 && os2->version != 0xFFFFu && (os2->usWinAscent != 0 || os2->usWinDescent != 0)) {
            asc = os2->usWinAscent;
            desc = os2->usWinDescent;
        } else {
            asc = face->ascender;
            desc = -static_cast<double>(face->descender);
        }
        const double scale = static_cast<double>(pixel_size) / std::max<int>(face->units_per_EM, 1);
        ascent = static_cast<int>(std::lround(asc * scale));
        height = ascent + static_cast<int>(std::lround(desc * scale));
    }

    // The face that has the character (the chosen one, the bundled one, the symbol face of last resort),
    // and its glyph index; index 0 of the chosen face (its missing-glyph box) when none has it.
    FT_Face face_for(char32_t cp, FT_UInt& index) const {
        index = FT_Get_Char_Index(face, cp);
        if (index != 0) return face;
        if (fallback) {
            const FT_UInt other = FT_Get_Char_Index(fallback, cp);
            if (other != 0) {
                index = other;
                return fallback;
            }
        }
        if (!last_resort_tried) {
            last_resort_tried = true;
            const std::string path = bundled_last_resort_font_path();
            if (std::filesystem::path(path).filename() != std::filesystem::path(file).filename())
                last_resort = open(path);
        }
        if (last_resort) {
            const FT_UInt other = FT_Get_Char_Index(last_resort, cp);
            if (other != 0) {
                index = other;
                return last_resort;
            }
        }
        return face;
    }

    const glyph_bitmap& glyph(FT_Face f, FT_UInt index) const {
        const std::uint64_t slot = f == face ? 0 : (f == fallback ? 1 : 2);
        const std::uint64_t key = slot << 32 | index;
        if (auto it = glyphs.find(key); it != glyphs.end()) return it->second;
        glyph_bitmap g;
        if (FT_Load_Glyph(f, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
            const FT_Bitmap& bm = f->glyph->bitmap;
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.buffer) {
                g.drawn = true;
                g.left = f->glyph->bitmap_left;
                g.top = f->glyph->bitmap_top;
                g.rows = bm.rows;
                g.width = bm.width;
                g.coverage.resize(static_cast<std::size_t>(bm.rows) * bm.width);
                for (unsigned int row = 0; row < bm.rows; ++row)
                    std::memcpy(g.coverage.data() + static_cast<std::size_t>(row) * bm.width,
                                bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch, bm.width);
            }
        }
        if (glyphs.size() >= max_glyph_entries) glyphs.clear();
        return glyphs.emplace(key, std::move(g)).first->second;
    }

    int advance(char32_t cp) const {
        auto it = advances.find(cp);
        if (it != advances.end()) return it->second;
        FT_UInt index = 0;
        FT_Face f = face_for(cp, index);
        int value = 0;
        if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT) == 0)
            value = static_cast<int>((f->glyph->advance.x + 32) >> 6);
        if (advances.size() >= max_advance_entries) advances.clear();
        advances.emplace(cp, value);
        return value;
    }

    std::int64_t text_width(std::string_view text) const {
        std::int64_t w = 0;
        for (std::size_t i = 0; i < text.size();) w += advance(next_codepoint(text, i));
        return w;
    }

    // Rasterizes the text with its image's left column at image column `first_column` of the full image
    // (the 4-pixel margin included), `width` columns wide.
    void rasterize(std::string_view text, coverage_image& out, std::int64_t first_column, int width,
                   int image_height) const {
        out.width = width;
        out.height = image_height;
        out.coverage.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(image_height), 0);
        ++rasterized;
        std::int64_t pen = 0;
        for (std::size_t i = 0; i < text.size();) {
            const char32_t cp = next_codepoint(text, i);
            const int adv = advance(cp);
            FT_UInt index = 0;
            FT_Face f = face_for(cp, index);
            // Only glyphs that may reach the columns wanted are rendered (a glyph overhangs by little).
            const std::int64_t reach = pixel_size * 2 + 8;
            if (pen + adv + reach >= first_column && pen - reach <= first_column + width) {
                const glyph_bitmap& g = glyph(f, index);
                if (g.drawn) {
                    const std::int64_t left = pen + g.left - first_column;
                    const std::int64_t top = static_cast<std::int64_t>(ascent) - g.top;
                    for (unsigned int row = 0; row < g.rows; ++row) {
                        const std::int64_t ty = top + row;
                        if (ty < 0 || ty >= image_height) continue;
                        const std::uint8_t* src = g.coverage.data() + static_cast<std::size_t>(row) * g.width;
                        std::uint8_t* dst = out.coverage.data() + static_cast<std::size_t>(ty) * width;
                        for (unsigned int col = 0; col < g.width; ++col) {
                            const std::int64_t tx = left + col;
                            if (tx < 0 || tx >= width) continue;
                            dst[tx] = std::max(dst[tx], src[col]);
                        }
                    }
                }
            }
            pen += adv;
        }
    }
};

namespace {

// Each coverage byte's strength v / 255 * opacity, the same floats as worked out per pixel, kept for the last
// opacity (text is drawn at one opacity almost always).
const float* coverage_strengths(float opacity) {
    thread_local float table[256];
    thread_local float table_opacity = std::numeric_limits<float>::quiet_NaN();
    if (std::memcmp(&table_opacity, &opacity, sizeof opacity) != 0) {
        for (int v = 0; v < 256; ++v) table[v] = static_cast<float>(v) / 255.0f * opacity;
        table_opacity = opacity;
    }
    return table;
}

// Blends a coverage image whose left column lands on target column x0 and top row on y0, only within the
// clip (already within the target).
void blend_coverage(pixel_data* target, const coverage_image& image, std::int64_t x0, std::int64_t y0,
                    int red, int green, int blue, float opacity, const text_clip& clip) {
    const std::int64_t col_begin = std::max<std::int64_t>(0, clip.x0 - x0);
    const std::int64_t col_end = std::min<std::int64_t>(image.width, clip.x1 - x0);
    const std::int64_t row_begin = std::max<std::int64_t>(0, clip.y0 - y0);
    const std::int64_t row_end = std::min<std::int64_t>(image.height, clip.y1 - y0);
    const float colour[3] = {static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue)};
    const float* strength = coverage_strengths(opacity);
    for (std::int64_t j = row_begin; j < row_end; ++j) {
        const std::uint8_t* src = image.coverage.data() + j * image.width;
        std::uint8_t* dst = target->pixels + ((y0 + j) * target->width + x0) * 4;
        for (std::int64_t i = col_begin; i < col_end; ++i) {
            const float c = strength[src[i]];
            if (!(c > 0.001f)) continue;
            std::uint8_t* p = dst + i * 4;
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(static_cast<int>(p[k] * (1.0f - c) + colour[k] * c));
            const float alpha = std::clamp(p[3] / 255.0f * (1.0f - c) + c, 0.0f, 1.0f);
            p[3] = static_cast<std::uint8_t>(static_cast<int>(alpha * 255.0f));
        }
    }
}

int colour_byte(float v) {
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 1.0f) return 255;
    return static_cast<int>(v * 255.0f);
}

// Truncates toward zero, keeping far-off positions far off without overflowing.
std::int64_t truncated_position(float v) {
    constexpr float limit = 1.0e9f;
    return static_cast<std::int64_t>(std::clamp(v, -limit, limit));
}

std::string bundled_face_path(const std::string& relative) {
    std::error_code ec;
    const std::filesystem::path in_resources = std::filesystem::path(runtime::resource_directory()) / relative;
    if (std::filesystem::is_regular_file(in_resources, ec)) return in_resources.string();
    const std::filesystem::path local = std::filesystem::path("Resources") / relative;
    if (std::filesystem::is_regular_file(local, ec)) return local.string();
    return in_resources.string();
}

}  // namespace

std::string bundled_font_path() { return bundled_face_path("fonts/DejaVuSans.ttf"); }

std::string bundled_symbol_font_path() { return bundled_face_path("fonts/NotoSansSymbols2-Regular.ttf"); }

std::string bundled_last_resort_font_path() { return bundled_face_path("fonts/Symbola.ttf"); }

font::font(float size, font_cache_budget budget) : impl_(std::make_unique<impl>(budget)), size_(size) {
    impl_->pixel_size = pixel_size_of(size);
}

font::font(const std::string& face, float size, font_cache_budget budget) : font(size, budget) {
    impl_->load(fontconfig_match(face.empty() ? std::string("Arial") : face));
}

font font::from_file(const std::string& path, float size, font_cache_budget budget) {
    font f(size, budget);
    f.impl_->load(path);
    return f;
}

font::~font() { release(); }
font::font(font&&) noexcept = default;
font& font::operator=(font&&) noexcept = default;

void font::release() { impl_.reset(); }

bool font::loaded() const { return impl_ && impl_->face; }

std::string font::face_file() const { return impl_ ? impl_->file : std::string(); }

std::size_t font::cached_image_bytes() const { return impl_ ? impl_->images.bytes() : 0; }
std::size_t font::cached_width_bytes() const { return impl_ ? impl_->widths.bytes() : 0; }
std::size_t font::rasterize_count() const { return impl_ ? impl_->rasterized : 0; }

text_size font::measure_text(const std::string& text) const {
    if (!loaded() || text.empty()) return {};
    if (const text_size* hit = impl_->widths.find(text)) return *hit;
    const text_size size{static_cast<float>(impl_->text_width(text)), static_cast<float>(impl_->height)};
    impl_->widths.insert(text, size, sizeof(text_size));
    return size;
}

void font::prefix_widths(std::string_view text, std::vector<float>& prefix) const {
    prefix.assign(text.size() + 1, 0.0f);
    if (!loaded()) return;
    std::int64_t w = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const int adv = impl_->advance(next_codepoint(text, i));
        for (std::size_t k = start + 1; k < i; ++k) prefix[k] = static_cast<float>(w);
        w += adv;
        prefix[i] = static_cast<float>(w);
    }
}

void font::draw_text(pixel_data* target, const std::string& text, float x, float y, float r, float g, float b,
                     float a) const {
    if (!has_pixels(target)) return;
    draw_text(target, text, x, y, r, g, b, a, text_clip{0, 0, target->width, target->height});
}

void font::draw_text(pixel_data* target, const std::string& text, float x, float y, float r, float g, float b,
                     float a, text_clip clip) const {
    if (!loaded() || text.empty() || !has_pixels(target) || !(a > 0.0f)) return;
    if (std::isnan(x) || std::isnan(y)) return;
    clip.x0 = std::max(clip.x0, 0);
    clip.y0 = std::max(clip.y0, 0);
    clip.x1 = std::min(clip.x1, target->width);
    clip.y1 = std::min(clip.y1, target->height);
    if (clip.x1 <= clip.x0 || clip.y1 <= clip.y0) return;
    const float opacity = std::min(a, 1.0f);
    const int red = colour_byte(r), green = colour_byte(g), blue = colour_byte(b);
    const std::int64_t x0 = truncated_position(x), y0 = truncated_position(y);

    if (coverage_image* hit = impl_->images.find(text)) {
        blend_coverage(target, *hit, x0, y0, red, green, blue, opacity, clip);
        return;
    }
    const std::int64_t full_width = std::max<std::int64_t>(1, impl_->text_width(text) + 4);
    const int image_height = std::max(1, impl_->height + 4);
    coverage_image image;
    if (full_width <= max_cached_image_width) {
        impl_->rasterize(text, image, 0, static_cast<int>(full_width), image_height);
        const std::size_t bytes = image.coverage.size() + sizeof(coverage_image);
        if (!impl_->images.fits(text, bytes)) {  // larger than the whole budget: used once
            blend_coverage(target, image, x0, y0, red, green, blue, opacity, clip);
            return;
        }
        const coverage_image* kept = impl_->images.insert(text, std::move(image), bytes);
        blend_coverage(target, *kept, x0, y0, red, green, blue, opacity, clip);
        return;
    }
    // A very wide text: only the columns that land inside the clip.
    const std::int64_t first = std::max<std::int64_t>(0, clip.x0 - x0);
    const std::int64_t last = std::min<std::int64_t>(full_width, static_cast<std::int64_t>(clip.x1) - x0);
    if (last <= first) return;
    impl_->rasterize(text, image, first, static_cast<int>(last - first), image_height);
    blend_coverage(target, image, x0 + first, y0, red, green, blue, opacity, clip);
}

}  // namespace velmar::gamedev::core

// Draws the sample demo's logo: "TINDREL" in rounded block letters with a
// cyan-to-magenta gradient and an underline, on a transparent background
// (black where transparent, so a screen blend leaves the frame as it is).
// 512 x 256 RGBA PNG.
//
//   tindrel_logo_drawer <output.png>

#include <spng.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int width = 512;
constexpr int height = 256;
constexpr int cell = 11;         // one dot of the 5 x 7 letters, in pixels
constexpr int letter_gap = 11;
constexpr int supersample = 4;   // 4 x 4 samples a pixel for smooth edges

// 5 x 7 dot letters, one row a string, '#' set.
struct glyph {
    const char* rows[7];
};
constexpr glyph letters[] = {
    {{"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},  // T
    {{"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},  // I
    {{"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},  // N
    {{"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},  // D
    {{"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},  // R
    {{"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},  // E
    {{"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},  // L
};
constexpr int letter_count = sizeof(letters) / sizeof(letters[0]);
constexpr int text_width = letter_count * 5 * cell + (letter_count - 1) * letter_gap;
constexpr int text_left = (width - text_width) / 2;
constexpr int text_top = 70;
constexpr int bar_top = text_top + 7 * cell + 22;
constexpr int bar_height = 8;

// Inside a dot: a square with corners rounded by a quarter of the dot.
bool inside_dot(float x, float y) {
    const float r = cell * 0.25f;
    const float cx = x < r ? r - x : (x > cell - r ? x - (cell - r) : 0.0f);
    const float cy = y < r ? r - y : (y > cell - r ? y - (cell - r) : 0.0f);
    return cx * cx + cy * cy <= r * r;
}

bool inside_text(float x, float y) {
    const float lx = x - text_left;
    const float ly = y - text_top;
    if (lx < 0.0f || ly < 0.0f || ly >= 7 * cell) return false;
    const int pitch = 5 * cell + letter_gap;
    const int index = static_cast<int>(lx) / pitch;
    if (index >= letter_count) return false;
    const float gx = lx - index * pitch;
    if (gx >= 5 * cell) return false;
    const int col = static_cast<int>(gx) / cell;
    const int row = static_cast<int>(ly) / cell;
    if (letters[index].rows[row][col] != '#') return false;
    return inside_dot(gx - col * cell, ly - row * cell);
}

bool inside_bar(float x, float y) {
    if (y < bar_top || y >= bar_top + bar_height) return false;
    // The bar tapers to points at both ends.
    const float half = text_width * 0.5f;
    const float from_centre = x - (text_left + half);
    const float dy = y - (bar_top + bar_height * 0.5f);
    const float reach = half * (1.0f - 2.0f * (dy < 0 ? -dy : dy) / bar_height);
    return from_centre >= -reach && from_centre <= reach;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }

    std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int covered = 0;
            for (int sy = 0; sy < supersample; ++sy)
                for (int sx = 0; sx < supersample; ++sx) {
                    const float px = x + (sx + 0.5f) / supersample;
                    const float py = y + (sy + 0.5f) / supersample;
                    if (inside_text(px, py) || inside_bar(px, py)) ++covered;
                }
            if (covered == 0) continue;
            // Cyan on the left to magenta on the right, a little lighter at the top.
            const float u = static_cast<float>(x - text_left) / text_width;
            const float s = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
            const float lift = 1.0f - 0.25f * static_cast<float>(y - text_top) / (bar_top + bar_height - text_top);
            const float r = (40.0f + 215.0f * s) * lift;
            const float g = (220.0f - 170.0f * s) * lift;
            const float b = 255.0f * lift;
            std::uint8_t* p = &image[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(r > 255.0f ? 255.0f : r);
            p[1] = static_cast<std::uint8_t>(g > 255.0f ? 255.0f : g);
            p[2] = static_cast<std::uint8_t>(b > 255.0f ? 255.0f : b);
            p[3] = static_cast<std::uint8_t>(covered * 255 / (supersample * supersample));
        }
    }

    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx) {
        std::fprintf(stderr, "cannot create the PNG encoder\n");
        return 1;
    }
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    int err = spng_encode_image(ctx, image.data(), image.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t png_size = 0;
    void* png = err == 0 ? spng_get_png_buffer(ctx, &png_size, &err) : nullptr;
    spng_ctx_free(ctx);
    if (!png) {
        std::fprintf(stderr, "PNG encoding failed: %s\n", spng_strerror(err));
        return 1;
    }

    std::FILE* f = std::fopen(argv[1], "wb");
    bool ok = f != nullptr && std::fwrite(png, 1, png_size, f) == png_size;
    if (f && std::fclose(f) != 0) ok = false;
    std::free(png);
    if (!ok) {
        std::fprintf(stderr, "failed to write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

/*
 * Draws a texture into a raw pixel surface, either once or as a 2 x 2 grid, and turns wheel and
 * drag input into zoom and pan. Each mode has its own zoom and pan, so switching `tiled` loses
 * neither. A frame takes input first, then draw paints the background, works out the inner box and
 * hands over to draw_single or draw_tiles. Both place the picture in floats and leave clipping and
 * sampling to draw_block, which relies on the box lying within the surface.
 */
#include "engine/gui/asset_editors/texture_preview_control.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/pixel_blend.h"
#include "engine/gui/components/fill_aligned_rect.h"
#include "gui/gui_panel.h"
#include "gui/state_record.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Far outside any surface, yet an int: clipping gives the same pixels.
constexpr float coordinate_limit = 1073741824.0f;

// NaN is caught first because clamp passes it through and converting it to int is undefined.
int to_int(float v) { return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -coordinate_limit, coordinate_limit)); }

// The stored view values are public: anything not finite draws as the neutral value.
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Which source row or column a drawn one shows: nearest sample, the first and last reaching the edges.
struct axis_map {
    float last = 0.0f;     // source size - 1
    float divisor = 1.0f;  // drawn size - 1, at least 1
    bool flip = false;
};

// `k` must lie between 0 and the divisor, or the result leaves the image. With 4 source columns
// drawn 7 wide (last 3, divisor 6), 0 gives 0, 3 gives 1.5 cut to 1, and 6 gives 3; flipped, 0
// gives 3.
int source_index(int k, const axis_map& m) {
    const float f = static_cast<float>(k) / m.divisor;
    return static_cast<int>(m.last * (m.flip ? 1.0f - f : f));
}

// Draws `cols` x `rows` pixels of the image with their top-left at (left, top), clipped to the box.
void draw_block(core::pixel_data* s, const core::pixel_data& img, std::vector<int>& columns, int left, int top,
                int cols, int rows, const axis_map& xmap, const axis_map& ymap, int cx0, int cy0, int cx1,
                int cy1) {
    const int j0 = std::max(left, cx0);
    // Summed in 64 bits: to_int lets both `left` and `cols` reach 1073741824, and twice that no
    // longer fits an int.
    const int j1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{left} + cols, cx1));
    const int i0 = std::max(top, cy0);
    const int i1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{top} + rows, cy1));
    if (j0 >= j1 || i0 >= i1) return;
    const std::size_t n = static_cast<std::size_t>(j1 - j0);
    // The buffer only grows, so entries from `n` on may be left from an earlier draw and must not
    // be read.
    if (columns.size() < n) columns.resize(n);
    // Byte offsets into a source row, worked out once here since they are the same for every row.
    for (std::size_t c = 0; c < n; ++c) columns[c] = source_index(j0 + static_cast<int>(c) - left, xmap) * 4;
    for (int i = i0; i < i1; ++i) {
        const int sy = source_index(i - top, ymap);
        const std::uint8_t* src = img.pixels + static_cast<std::size_t>(sy) * static_cast<std::size_t>(img.width) * 4;
        std::uint8_t* dst = s->pixels + (static_cast<std::size_t>(i) * static_cast<std::size_t>(s->width) + j0) * 4;
        for (std::size_t c = 0; c < n; ++c, dst += 4) {
            const std::uint8_t* p = src + columns[c];
            // An opaque pixel replaces what is there, so a plain copy does; others are mixed in by
            // their alpha.
            if (p[3] == 255) {
                std::memcpy(dst, p, 4);
            } else {
                core::blend_pixel_coverage(s, j0 + static_cast<int>(c), i, p[0], p[1], p[2], p[3], 1.0f);
            }
        }
    }
}

// A one-pixel frame around (l, t)-(l + w, t + h), each side clipped to the box.
void draw_frame(core::pixel_data* s, float l, float t, float w, float h, float cx0, float cy0, float cx1, float cy1) {
    const auto side = [&](float x0, float y0, float x1, float y1) {
        fill_aligned_rect(s, std::max(cx0, x0), std::max(cy0, y0), std::min(cx1, x1), std::min(cy1, y1), 70, 70, 90,
                          220);
    };
    // Top and bottom include the corners and the other two sides run between them, so at whole
    // coordinates no corner gets the translucent colour twice.
    side(l - 1.0f, t - 1.0f, l + w + 1.0f, t);
    side(l - 1.0f, t + h, l + w + 1.0f, t + h + 1.0f);
    side(l - 1.0f, t, l, t + h);
    side(l + w, t, l + w + 1.0f, t + h);
}

}  // namespace

void TexturePreviewControl::reset_views() {
    tile_zoom = 1.0f;
    tile_pan_x = tile_pan_y = 0.0f;
    zoom = 1.0f;
    pan_x = pan_y = 0.0f;
}

void TexturePreviewControl::step_zoom(bool in) {
    constexpr float step = 1.25f;
    if (tiled) {
        // A button step multiplies, so 1 goes to 1.25 and then 1.5625, while 2.8 would give 3.5
        // and stops at 3.
        tile_zoom = std::clamp(finite_or(in ? tile_zoom * step : tile_zoom / step, 1.0f), tile_zoom_min, tile_zoom_max);
        return;
    }
    zoom = std::clamp(finite_or(in ? zoom * step : zoom / step, 1.0f), single_zoom_min, single_zoom_max);
    // The small margin catches a zoom that rounding left just above 1 after stepping in and back
    // out.
    if (!in && zoom <= 1.0001f) pan_x = pan_y = 0.0f;
}

// Input is applied before drawing, so the picture already shows it in the same call. `unseen`
// skips only the drawing, not the input.
void TexturePreviewControl::update_and_draw(const toolkit::frame_context& ctx) {
    if (!visible) return;
    const core::mouse_state* p = ctx.pointer;
    if (p && contains(p->x, p->y)) {
        const float wheel = p->wheel_y;
        if (wheel != 0.0f && std::isfinite(wheel)) {
            if (tiled) {
                // The wheel adds instead of multiplying: two units from zoom 1 give 1.3.
                tile_zoom = std::clamp(finite_or(tile_zoom + 0.15f * wheel, 1.0f), tile_zoom_min, tile_zoom_max);
            } else {
                zoom = std::clamp(finite_or(zoom + 0.15f * wheel, 1.0f), single_zoom_min, single_zoom_max);
                if (zoom <= 1.0001f) pan_x = pan_y = 0.0f;
            }
        }
        // Either of the first two buttons pans. The single view moves only when zoomed in, since
        // at zoom 1 the whole picture fits.
        if (p->down[0] || p->down[1]) {
            if (tiled) {
                tile_pan_x += p->dx;
                tile_pan_y += p->dy;
            } else if (zoom > 1.0001f) {
                pan_x += p->dx;
                pan_y += p->dy;
            }
        }
    }
    // The picture of a large texture costs a read of most of it: drawn only where it is seen.
    if (!ctx.unseen) draw(ctx.surface);
}

void TexturePreviewControl::draw(core::pixel_data* s) {
    if (!s || !s->pixels) return;
    fill_aligned_rect(s, x, y, x + w, y + h, 18, 18, 24, 220);
    fill_aligned_rect(s, x, y, x + w, y + 1.0f, 50, 50, 70, 240);
    fill_aligned_rect(s, x, y + h - 1.0f, x + w, y + h, 50, 50, 70, 240);
    if (!core::has_pixels(image.get())) return;
    // Rounding inwards keeps the 6 pixel margin: x 10.5 and width 100 give columns 17 up to, not
    // including, 104. Cutting the box to the surface here is what keeps draw_block's writes inside
    // it.
    const int cx0 = std::max(0, to_int(std::ceil(x + 6.0f)));
    const int cx1 = std::min(to_int(std::floor(x + w - 6.0f)), s->width);
    const int cy0 = std::max(0, to_int(std::ceil(y + 6.0f)));
    const int cy1 = std::min(to_int(std::floor(y + h - 6.0f)), s->height);
    if (tiled) draw_tiles(s, *image, cx0, cy0, cx1, cy1);
    else draw_single(s, *image, cx0, cy0, cx1, cy1);
}

void TexturePreviewControl::draw_single(core::pixel_data* s, const core::pixel_data& img, int cx0, int cy0, int cx1,
                                        int cy1) {
    const float aw = std::max(1.0f, w - 12.0f);
    const float ah = std::max(1.0f, h - 12.0f);
    const float iw = static_cast<float>(img.width);
    const float ih = static_cast<float>(img.height);
    // Fits the whole image at zoom 1: 1024 x 512 in a 400 x 300 area scales by the smaller of 0.39
    // and 0.59, giving 400 x 200.
    const float scale = finite_or(zoom, 1.0f) * std::min(ah / ih, aw / iw);
    const int dw = std::max(1, to_int(std::floor(scale * iw)));
    const int dh = std::max(1, to_int(std::floor(scale * ih)));
    // Half of what overhangs the area is the furthest useful pan. At zoom 2 the example is 800 x
    // 400, so the pan reaches 200 sideways and 50 up or down, just bringing an edge to the area's
    // edge.
    const float ox = std::max(0.0f, 0.5f * (static_cast<float>(dw) - aw));
    const float oy = std::max(0.0f, 0.5f * (static_cast<float>(dh) - ah));
    // The pan is limited for drawing only; the stored pan keeps what the drag gave it.
    const float px = std::clamp(finite_or(pan_x, 0.0f), -ox, ox);
    const float py = std::clamp(finite_or(pan_y, 0.0f), -oy, oy);
    const float l = 0.5f * (aw - static_cast<float>(dw)) + x + 6.0f + px;
    const float t = 0.5f * (ah - static_cast<float>(dh)) + y + 6.0f + py;
    // Dividing by the drawn size less one puts the last source column on the last drawn one; the
    // minimum of 1 avoids dividing by zero for a one-pixel picture.
    const axis_map xmap{iw - 1.0f, static_cast<float>(std::max(1, dw - 1)), false};
    const axis_map ymap{ih - 1.0f, static_cast<float>(std::max(1, dh - 1)), false};
    draw_block(s, img, columns_, to_int(std::floor(l)), to_int(std::floor(t)), dw, dh, xmap, ymap, cx0, cy0, cx1, cy1);
    draw_frame(s, l, t, static_cast<float>(dw), static_cast<float>(dh), static_cast<float>(cx0),
               static_cast<float>(cy0), static_cast<float>(cx1), static_cast<float>(cy1));
}

void TexturePreviewControl::draw_tiles(core::pixel_data* s, const core::pixel_data& img, int cx0, int cy0, int cx1,
                                       int cy1) {
    const float aw = std::max(1.0f, w - 12.0f);
    const float ah = std::max(1.0f, h - 12.0f);
    // Tiles are square whatever the image's shape. A 400 x 300 area at zoom 1 gives a side of 150,
    // so the 300 x 300 grid starts 50 in from the left.
    const float t = std::max(1.0f, 0.5f * finite_or(tile_zoom, 1.0f) * std::min(ah, aw));
    const float l = 0.5f * (aw - 2.0f * t) + x + 6.0f + finite_or(tile_pan_x, 0.0f);
    const float top = 0.5f * (ah - 2.0f * t) + y + 6.0f + finite_or(tile_pan_y, 0.0f);
    const int n = to_int(t);
    const float divisor = std::max(1.0f, t - 1.0f);
    for (int u = 0; u < 2; ++u) {
        for (int c = 0; c < 2; ++c) {
            // The right column flips sideways and the lower row upside down, so neighbours meet at
            // the same source edge.
            const axis_map xmap{static_cast<float>(img.width - 1), divisor, mirror && c == 1};
            const axis_map ymap{static_cast<float>(img.height - 1), divisor, mirror && u == 1};
            draw_block(s, img, columns_, to_int(std::floor(l + static_cast<float>(c) * t)),
                       to_int(std::floor(top + static_cast<float>(u) * t)), n, n, xmap, ymap, cx0, cy0, cx1, cy1);
        }
    }
    const float fx0 = static_cast<float>(cx0), fy0 = static_cast<float>(cy0);
    const float fx1 = static_cast<float>(cx1), fy1 = static_cast<float>(cy1);
    // Two-pixel seam lines centred on the joins, drawn after the tiles so that they lie on top.
    fill_aligned_rect(s, std::max(fx0, l), std::max(fy0, top + t - 1.0f), std::min(fx1, l + 2.0f * t),
                      std::min(fy1, top + t + 1.0f), 80, 80, 100, 160);
    fill_aligned_rect(s, std::max(fx0, l + t - 1.0f), std::max(fy0, top), std::min(fx1, l + t + 1.0f),
                      std::min(fy1, top + 2.0f * t), 80, 80, 100, 160);
    draw_frame(s, l, top, 2.0f * t, 2.0f * t, fx0, fy0, fx1, fy1);
}

// Covers what the drawing reads beyond the base state. The image counts by address and size, not
// content, so pixels changed in place would leave the record the same.
bool TexturePreviewControl::record_state(toolkit::state_record& out) const {
    record_base_state(out);
    // The pixels are immutable once shared: a new build arrives as a new image.
    const core::pixel_data* img = image.get();
    out.add(static_cast<const void*>(img));
    out.add(static_cast<const void*>(img ? img->pixels : nullptr));
    out.add(img ? img->width : 0);
    out.add(img ? img->height : 0);
    out.add(tiled);
    out.add(mirror);
    out.add(tile_zoom);
    out.add(tile_pan_x);
    out.add(tile_pan_y);
    out.add(zoom);
    out.add(pan_x);
    out.add(pan_y);
    return true;
}

TexturePreviewControl* add_texture_preview(toolkit::gui_panel& panel, float x, float y) {
    return panel.add<TexturePreviewControl>(x, y);
}

}  // namespace velmar::gamedev::engine::gui

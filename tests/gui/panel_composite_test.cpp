// A panel's frame against the straightforward way: its shadows, buffer and edges laid on the surface in
// whole passes of the one-pixel blend, on every vector path the processor has; panels below full alpha,
// cut off at each edge of the surface, scrolled, with text over the edges of their buffers.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/hardware_threads.h"
#include "core/pixel_blend.h"
#include "core/row_blend.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/snapped_drawing.h"
#include "gui/gui_test_util.h"
#include "platform/font.h"

namespace {

using namespace gui_test;

void reference_fill(core::pixel_data& s, float x0, float y0, float x1, float y1, std::uint8_t r, std::uint8_t g,
                    std::uint8_t b, std::uint8_t a) {
    const int ax = gui::pixel_floor(x0), ay = gui::pixel_floor(y0), bx = gui::pixel_ceil(x1), by = gui::pixel_ceil(y1);
    for (int y = std::max(std::min(ay, by), 0); y <= std::min(std::max(ay, by), s.height - 1); ++y)
        for (int x = std::max(std::min(ax, bx), 0); x <= std::min(std::max(ax, bx), s.width - 1); ++x)
            core::blend_over_integer(s.pixels + (y * s.width + x) * 4, r, g, b, a);
}

void reference_composite(const gui::gui_panel& p, core::pixel_data& s) {
    const float x = p.x, y = p.y, w = p.w, h = p.h;
    const std::uint8_t a = p.border_color[3];
    if (a > 0) {
        reference_fill(s, x + 5, y + 6, x + w + 7, y + h + 8, 0, 0, 0, 54);
        reference_fill(s, x + 2, y + 3, x + w + 3, y + h + 4, 0, 0, 0, 38);
    }
    const core::pixel_data& b = *p.buffer;
    const int bx = gui::pixel_round(x), by = gui::pixel_round(y);
    for (int j = 0; j < b.height; ++j)
        for (int i = 0; i < b.width; ++i) {
            const int tx = bx + i, ty = by + j;
            if (tx < 0 || ty < 0 || tx >= s.width || ty >= s.height) continue;
            const std::uint8_t* src = b.pixels + (j * b.width + i) * 4;
            core::blend_over_integer(s.pixels + (ty * s.width + tx) * 4, src[0], src[1], src[2], src[3]);
        }
    if (a > 0) {
        reference_fill(s, x, y, x + w, y + 1, 128, 145, 225, std::max<std::uint8_t>(a, 180));
        reference_fill(s, x, y + h - 1, x + w, y + h, 30, 36, 70, std::max<std::uint8_t>(a / 2, 120));
        reference_fill(s, x, y, x + 1, y + h, 96, 112, 180, 130);
        reference_fill(s, x + w - 1, y, x + w, y + h, 38, 45, 82, 130);
    }
}

void paint(core::pixel_data& s, int seed) {
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            std::uint8_t* p = s.pixels + (y * s.width + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 7 + seed);
            p[1] = static_cast<std::uint8_t>(y * 3 + seed * 5);
            p[2] = static_cast<std::uint8_t>(x + y);
            p[3] = static_cast<std::uint8_t>((x * 13 + y * 29 + seed) % 256);
        }
}

gui::gui_panel* add_panel(gui::gui_manager& m, const core::font& f, float x, float y, float w, float h,
                          std::uint8_t alpha) {
    gui::gui_panel* p = m.add_panel();
    p->x = x, p->y = y;
    p->set_size(w, h);
    p->header->set_font(&f);
    p->set_title("A title wider than the panel is");
    p->background = {30, 40, 60, alpha};
    for (int i = 0; i < 6; ++i) {
        gui::gui_input_box* box = p->add_input_box(-10.0f, 28.0f * static_cast<float>(i));
        box->font = &f;
        box->set_size(w + 30.0f, 24);
        box->set_text("text that runs past the buffer's edge " + std::to_string(i));
    }
    gui::gui_label* label = p->add_label(w - 40.0f, 3.0f);
    label->font = &f;
    label->set_size(80, 40);
    label->set_text("edge\nlabel");
    return p;
}

struct path_scope {
    core::blend_path saved = core::active_blend_path();
    ~path_scope() { core::force_blend_path(saved); }
};

struct thread_count_scope {
    explicit thread_count_scope(int n) { core::set_hardware_thread_count_override(n); }
    ~thread_count_scope() { core::set_hardware_thread_count_override(0); }
};

TEST(PanelComposite, FramesMatchWholePassesOfTheOnePixelBlendOnEveryPath) {
    path_scope scope;
    const core::font f = core::font::from_file(core::bundled_font_path(), 13.0f);
    for (core::blend_path path : {core::blend_path::sse2, core::blend_path::avx2}) {
        if (!core::force_blend_path(path)) continue;
        gui::gui_manager m;
        ui_driver ui(320, 240);
        std::vector<gui::gui_panel*> panels = {
            add_panel(m, f, -37.4f, -21.6f, 150, 120, 200),  // past the left and top edges
            add_panel(m, f, 231.5f, 171.2f, 140, 110, 120),  // past the right and bottom edges
            add_panel(m, f, 90, 60, 120, 100, 255),          // opaque, scrolled below
            add_panel(m, f, 60, 100, 300, 90, 1),            // nearly clear, wider than the surface's rest
        };
        panels[3]->border_color[3] = 0;  // no shadow nor edges
        ui.move(150, 80);
        ui.mouse.wheel_y = -2;  // scrolls the panel under the pointer
        for (int frame = 0; frame < 4; ++frame) {
            paint(*ui.surface, frame);
            std::vector<std::uint8_t> want(ui.surface->pixels, ui.surface->pixels + 320 * 240 * 4);
            ui.frame(m);
            core::pixel_data reference{want.data(), 320, 240};
            for (gui::gui_panel* p : panels) reference_composite(*p, reference);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), ui.surface->pixels))
                << (path == core::blend_path::avx2 ? "avx2" : "sse2") << " frame " << frame;
        }
        EXPECT_GT(panels[2]->scroll_y, 0.0f) << "the script scrolls the opaque panel";
    }
}

// Panels large enough to be blended in row bands on the worker pool, for several thread counts: each band
// must cover its rows once, the shadows' rows above and below the buffer too.
TEST(PanelComposite, RowBandsMatchWholePassesForAnyThreadCount) {
    const core::font f = core::font::from_file(core::bundled_font_path(), 13.0f);
    for (int threads : {1, 2, 3, 8}) {
        thread_count_scope scope(threads);
        gui::gui_manager m;
        ui_driver ui(720, 520);
        std::vector<gui::gui_panel*> panels = {
            add_panel(m, f, -23.6f, 31.3f, 610, 433, 200),  // past the left edge
            add_panel(m, f, 301.5f, 250.2f, 500, 300, 230),  // past the right and bottom edges
            add_panel(m, f, 40, -12.5f, 650, 140, 255),      // past the top
        };
        for (int frame = 0; frame < 2; ++frame) {
            paint(*ui.surface, frame + threads);
            std::vector<std::uint8_t> want(ui.surface->pixels, ui.surface->pixels + 720 * 520 * 4);
            ui.frame(m);
            core::pixel_data reference{want.data(), 720, 520};
            for (gui::gui_panel* p : panels) reference_composite(*p, reference);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), ui.surface->pixels))
                << threads << " threads, frame " << frame;
        }
    }
}

}  // namespace

/*
 * Paints the runner's loading screen straight into a four-byte-per-pixel frame. The frame is
 * cleared first, then the splash is copied in, then the bar's body, outline and fill are drawn
 * over it, so the bar stays visible where the two overlap. Both the splash and the bar take their
 * place from the same layout, worked out from the frame size on each call.
 */
#include "engine/app/runner_status_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/line_drawing.h"

namespace velmar::gamedev::engine {

runner_bar_layout runner_bar_for(int frame_width, int frame_height) {
    runner_bar_layout bar;
    // A frame of 1920x1080 gives 640, cut to 520, so x is 700 and y is 531; a width of 600 gives
    // 200, raised to 240.
    bar.width = std::clamp(frame_width / 3, 240, 520);
    bar.x = (frame_width - bar.width) / 2;
    bar.y = (frame_height - bar.height) / 2;
    return bar;
}

namespace {

int round_to_int(double v) { return static_cast<int>(std::lround(v)); }

// Nearest-neighbour copy, no blending; pixels outside the frame are skipped.
void draw_splash(core::pixel_data* frame, const core::pixel_data& image, const runner_bar_layout& bar) {
    // The image is sized by width first, then shrunk by height if it passes the limit, keeping its
    // proportions. In a 1920x1080 frame a square image starts at 426x426, passes the limit of 360
    // and becomes 360x360 at x 780, y 163.
    const int limit = std::max(frame->height / 3, 80);
    int iw = std::max(round_to_int(bar.width * 0.82), 120);
    int ih = std::max(round_to_int(static_cast<double>(iw) / image.width * image.height), 1);
    if (ih > limit) {
        ih = limit;
        iw = std::max(round_to_int(static_cast<double>(ih) / image.height * image.width), 1);
    }
    const int x0 = bar.x + (bar.width - iw) / 2;
    // In a low frame the image is held 12 rows from the top, even if it then reaches into the bar.
    const int y0 = std::max(bar.y - ih - 8, 12);
    for (int row = std::max(y0, 0); row < std::min(y0 + ih, frame->height); ++row) {
        // Multiplying in 64 bits before dividing avoids overflow, and since row - y0 is below ih
        // the source row stays below image.height.
        const std::int64_t src_row = static_cast<std::int64_t>(row - y0) * image.height / ih;
        const std::uint8_t* src = image.pixels + src_row * image.width * 4;
        std::uint8_t* dst = frame->pixels + static_cast<std::int64_t>(row) * frame->width * 4;
        for (int col = std::max(x0, 0); col < std::min(x0 + iw, frame->width); ++col) {
            const std::int64_t src_col = static_cast<std::int64_t>(col - x0) * image.width / iw;
            std::memcpy(dst + col * 4, src + src_col * 4, 4);
        }
    }
}

}  // namespace

void draw_runner_status(core::pixel_data* frame, float progress, const core::pixel_data* splash) {
    if (!core::has_pixels(frame)) return;
    const std::int64_t count = static_cast<std::int64_t>(frame->width) * frame->height;
    for (std::int64_t i = 0; i < count; ++i) {
        std::uint8_t* p = frame->pixels + i * 4;
        p[0] = 0;
        p[1] = 0;
        p[2] = 0;
        p[3] = 255;
    }

    const runner_bar_layout bar = runner_bar_for(frame->width, frame->height);
    const float clamped = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
    // The fill leaves two pixels free at either side: a bar of 520 at progress 0.5 gives 516 * 0.5
    // = 258.
    const int fill = static_cast<int>(static_cast<float>(bar.width - 4) * clamped);

    if (core::has_pixels(splash)) draw_splash(frame, *splash, bar);

    const int right = bar.x + bar.width;
    const int bottom = bar.y + bar.height - 1;
    for (int row = bar.y; row <= bottom; ++row) core::draw_line(frame, bar.x, row, right, row, 24, 24, 32, 230);
    core::draw_line(frame, bar.x, bar.y, right, bar.y, 255, 255, 255, 255);
    core::draw_line(frame, bar.x, bottom, right, bottom, 255, 255, 255, 255);
    core::draw_line(frame, bar.x, bar.y, bar.x, bar.y + bar.height, 255, 255, 255, 255);
    core::draw_line(frame, right - 1, bar.y, right - 1, bar.y + bar.height, 255, 255, 255, 255);
    if (fill > 0) {
        for (int row = bar.y + 2; row <= bar.y + 15; ++row) {
            core::draw_line(frame, bar.x + 2, row, bar.x + 2 + fill, row, 255, 255, 255, 255);
        }
    }
}

}  // namespace velmar::gamedev::engine

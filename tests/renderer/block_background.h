#pragma once

// A frame background for tests of the renderer's tiled painting.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/render_target.h"
#include "core/viewport_rect.h"
#include "renderer/frame_background.h"

namespace velmar::gamedev::renderer::testing {

// Block-constant like the procedural sky: each align x align block takes one colour, so a paint
// that started inside a block would show. Counts the pixels painted and the misaligned rects.
struct block_background final : frame_background {
    core::pixel_data* image = nullptr;
    int align = 2;
    mutable std::atomic<int> painted{0};
    mutable std::atomic<int> misaligned{0};

    void paint(const core::viewport_rect& rect) const override {
        if (rect.x % align != 0 || rect.y % align != 0) misaligned.fetch_add(1);
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            for (int x = rect.x; x < rect.x + rect.width; ++x) {
                const int bx = x - (x - rect.x) % align;  // the block as this rect sees it
                const int by = y - (y - rect.y) % align;
                std::uint8_t* p = image->pixels + (static_cast<std::size_t>(y) * image->width + x) * 4;
                p[0] = static_cast<std::uint8_t>(bx * 7 + by * 3);
                p[1] = static_cast<std::uint8_t>(bx ^ by);
                p[2] = static_cast<std::uint8_t>(by * 5);
                p[3] = 255;
            }
        }
        painted.fetch_add(rect.width * rect.height);
    }
    int alignment() const override { return align; }
};

}  // namespace velmar::gamedev::renderer::testing

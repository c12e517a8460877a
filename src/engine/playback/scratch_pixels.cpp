/*
 * Gives callers an RGBA view over a byte buffer they own, resizing and zeroing it only when its
 * byte count differs. The view is valid until the buffer is next resized or destroyed.
 */
#include "engine/playback/scratch_pixels.h"

#include <cstring>

#include "engine/effects/final_postprocess.h"

namespace velmar::gamedev::engine::playback {

core::pixel_data scratch_pixels(core::large_bytes& buffer, int width, int height) {
    const int w = width < 1 ? 0 : width;
    const int h = height < 1 ? 0 : height;
    const std::uint64_t bytes = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4u;
    // Only the total is compared: 200 x 100 and 100 x 200 both need 80000 bytes, so switching
    // between them keeps the old contents.
    if (buffer.size() != bytes) {
        // Zeroed in row bands: a new buffer's pages are first touched by all the threads.
        buffer.clear();
        buffer.resize(static_cast<std::size_t>(bytes));
        const std::size_t row = static_cast<std::size_t>(w) * 4u;
        std::uint8_t* pixels = buffer.data();
        run_postprocess_rows(w, h, 1, [pixels, row](int first, int end) {
            std::memset(pixels + static_cast<std::size_t>(first) * row, 0, static_cast<std::size_t>(end - first) * row);
        });
    }
    if (buffer.empty()) return {nullptr, 0, 0};
    return {buffer.data(), w, h};
}

}  // namespace velmar::gamedev::engine::playback

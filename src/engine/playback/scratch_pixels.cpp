#include "engine/playback/scratch_pixels.h"

namespace velmar::gamedev::engine::playback {

core::pixel_data scratch_pixels(core::large_bytes& buffer, int width, int height) {
    const int w = width < 1 ? 0 : width;
    const int h = height < 1 ? 0 : height;
    const std::uint64_t bytes = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4u;
    if (buffer.size() != bytes) buffer.assign(static_cast<std::size_t>(bytes), 0);
    if (buffer.empty()) return {nullptr, 0, 0};
    return {buffer.data(), w, h};
}

}  // namespace velmar::gamedev::engine::playback

/*
 * Turns an image of four bytes a pixel into a float map of the same size, weighing red, green and
 * blue and skipping the fourth byte.
 */
#include "engine/playback/luminance_map.h"

#include <cstddef>

namespace velmar::gamedev::engine::playback {

core::float_data make_luminance_map(const core::pixel_data& image) {
    core::float_data map;
    if (image.pixels == nullptr || image.width < 2 || image.height < 2) return map;
    map.width = image.width;
    map.height = image.height;
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    map.values.resize(count);
    const std::uint8_t* p = image.pixels;
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        // The weights add up to 1: white gives about 1, pure green 0.7152.
        map.values[i] = (0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]) / 255.0f;
    }
    return map;
}

}  // namespace velmar::gamedev::engine::playback

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/pixel_data.h"

namespace velmar::gamedev::engine::playback {

// A small equirectangular picture of a scene's sky and the key of everything
// it was made from. Held by a shared pointer; its `pixels` view points into
// `storage`, so the record is neither copied nor moved.
struct owned_sky_snapshot {
    static constexpr std::int32_t width = 128;
    static constexpr std::int32_t height = 64;

    owned_sky_snapshot() : storage(static_cast<std::size_t>(width) * height * 4, 0) {
        pixels.pixels = storage.data();
        pixels.width = width;
        pixels.height = height;
    }
    owned_sky_snapshot(const owned_sky_snapshot&) = delete;
    owned_sky_snapshot& operator=(const owned_sky_snapshot&) = delete;

    std::vector<std::uint8_t> storage;
    core::pixel_data pixels{};
    std::string key;
};

}  // namespace velmar::gamedev::engine::playback

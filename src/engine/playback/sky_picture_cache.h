#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/pixel_data.h"
#include "engine/effects/native_sky.h"

namespace velmar::gamedev::engine::playback {

// The images of a texture sky (a panorama in the first slot, or the six cube faces) with their
// revisions; the pointers keep them alive while a picture made from them is kept.
struct sky_picture_images {
    std::array<std::shared_ptr<core::pixel_data>, 6> images;
    std::array<std::uint64_t, 6> revisions{};
};

// The last cube-map or panorama sky drawn for a still view. Such a sky does not change with time:
// once two frames in a row have the same view and images, the picture is kept and later frames
// with them copy it instead of looking every pixel up again. A moving view keeps nothing and
// costs nothing more.
class sky_picture_cache {
public:
    // Copies the kept picture into target when it was drawn for this view and these images.
    bool copy_to(core::pixel_data* target, const texture_sky_view_key& view, const sky_picture_images& images) const;
    // Tells the cache target was just drawn for this view and these images.
    void drawn(const core::pixel_data& target, const texture_sky_view_key& view, const sky_picture_images& images);
    void clear();

private:
    struct key {
        texture_sky_view_key view{};
        std::array<const core::pixel_data*, 6> images{};
        std::array<std::uint64_t, 6> revisions{};
    };
    static key key_of(const texture_sky_view_key& view, const sky_picture_images& images);
    static bool same(const key& a, const key& b);

    key last_drawn_{};
    bool drawn_once_ = false;
    key kept_key_{};
    bool kept_ = false;
    std::array<std::shared_ptr<core::pixel_data>, 6> kept_images_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace velmar::gamedev::engine::playback

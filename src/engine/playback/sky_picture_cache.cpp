/*
 * Keeps one finished picture of a texture sky and copies it back while view, images and revisions
 * stay the same. The caller tries copy_to first and, when that fails, draws the sky and reports it
 * through drawn. For a still view the first report notes the key, the second keeps the picture,
 * and the third frame is a copy.
 */
#include "engine/playback/sky_picture_cache.h"

#include <cstddef>
#include <cstring>

#include "engine/effects/row_slices.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Rows [first, end) of a width-wide picture from `from` to `to`, in row slices on the pool.
void copy_rows(const std::uint8_t* from, std::uint8_t* to, int width, int height) {
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4u;
    const auto copy = [&](int first, int end) {
        std::memcpy(to + static_cast<std::size_t>(first) * row_bytes, from + static_cast<std::size_t>(first) * row_bytes,
                    static_cast<std::size_t>(end - first) * row_bytes);
    };
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    // Small pictures are copied in one slice: 255 x 256 is below the limit, 256 x 256 is split.
    run_row_slices(height, pixels < 65536 ? 1 : row_split_threads(height), copy);
}

}  // namespace

sky_picture_cache::key sky_picture_cache::key_of(const texture_sky_view_key& view, const sky_picture_images& images) {
    key k;
    k.view = view;
    for (std::size_t i = 0; i < k.images.size(); ++i) k.images[i] = images.images[i].get();
    k.revisions = images.revisions;
    return k;
}

bool sky_picture_cache::same(const key& a, const key& b) {
    return same_texture_sky_view(a.view, b.view) && a.images == b.images && a.revisions == b.revisions;
}

bool sky_picture_cache::copy_to(core::pixel_data* target, const texture_sky_view_key& view,
                                const sky_picture_images& images) const {
    if (!kept_ || !core::has_pixels(target) || target->width != view.width || target->height != view.height) {
        return false;
    }
    if (!same(kept_key_, key_of(view, images))) return false;
    copy_rows(pixels_.data(), target->pixels, target->width, target->height);
    return true;
}

void sky_picture_cache::drawn(const core::pixel_data& target, const texture_sky_view_key& view,
                              const sky_picture_images& images) {
    const key k = key_of(view, images);
    const bool still = drawn_once_ && same(last_drawn_, k);
    last_drawn_ = k;
    drawn_once_ = true;
    // A first sighting stops here, and any picture kept earlier stays usable for its own view.
    if (!still || !core::has_pixels(&target) || target.width != view.width || target.height != view.height) return;
    pixels_.resize(static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height) * 4u);
    copy_rows(target.pixels, pixels_.data(), target.width, target.height);
    kept_key_ = k;
    // The key compares images by address. Owning them keeps those addresses from being reused by
    // other images while the picture is kept.
    kept_images_ = images.images;
    kept_ = true;
}

void sky_picture_cache::clear() {
    drawn_once_ = false;
    kept_ = false;
    kept_images_ = {};
    pixels_.clear();
    // Clearing alone would keep the vector's capacity; this asks for the memory back.
    pixels_.shrink_to_fit();
}

}  // namespace velmar::gamedev::engine::playback

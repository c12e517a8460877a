#pragma once

#include <cstddef>
#include <cstdint>

#include "core/owned_pixels.h"
#include "core/pixel_data.h"

namespace velmar::gamedev::engine {

// Everything the editor's preview picture depends on that can change without the project changing.
struct preview_key {
    float time = 0.0f;
    std::uint64_t revision = 0;    // the edit history's
    std::uint64_t generation = 0;  // the application's count of runtime changes (rebuilds, builds, settings)
    std::size_t scene = 0;
    int render_width = 0;
    int render_height = 0;
    int window_width = 0;
    int window_height = 0;
    const void* driver = nullptr;
    // The view switches the editor's menus set on the running scene directly.
    bool fog = false;
    bool shadows = false;
    std::int32_t shading = 0;

    bool operator==(const preview_key&) const = default;
};

// The last preview picture the editor rendered while paused, so frames that only redraw the GUI (a pointer
// move, a hover, a wake-up with nothing new) copy it instead of rendering the scene again.
class preview_cache {
public:
    // Puts the kept picture into the window when it was made under this key; false otherwise.
    bool restore(const preview_key& key, core::pixel_data* window) const;
    // Keeps the window's picture under the key (one allocation per window size).
    void store(const preview_key& key, const core::pixel_data& window);
    void forget() { valid_ = false; }
    bool holds() const { return valid_; }

private:
    core::owned_pixels picture_;
    preview_key key_;
    bool valid_ = false;
};

}  // namespace velmar::gamedev::engine

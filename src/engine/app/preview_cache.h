#pragma once

#include <cstddef>
#include <cstdint>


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
// move, a hover, a wake-up with nothing new) show it again instead of rendering the scene. The picture is
// the render buffer's own (nothing else draws there, and every frame scales it into the window): keeping
// it is knowing what it was made under.
class preview_cache {
public:
    // Whether the render buffer holds the picture made under this key.
    bool holds(const preview_key& key) const;
    // The render buffer now holds the picture made under the key.
    void store(const preview_key& key);
    void forget() { valid_ = false; }

private:
    preview_key key_;
    bool valid_ = false;
};

}  // namespace velmar::gamedev::engine

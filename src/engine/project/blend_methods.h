#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmar::gamedev::engine {

// One of the 28 framebuffer blend modes: its number, file id and display
// label. The per-pixel arithmetic lives with the compositor, keyed by mode().
class framebuffer_blend_method {
public:
    constexpr framebuffer_blend_method(std::int32_t mode, std::string_view id, std::string_view label)
        : mode_(mode), id_(id), label_(label) {}

    constexpr std::int32_t mode() const { return mode_; }
    constexpr std::string_view id() const { return id_; }
    constexpr std::string_view label() const { return label_; }

private:
    std::int32_t mode_;
    std::string_view id_;
    std::string_view label_;
};

// The 28 methods in mode order 0..27 (index == mode); built once, thread-safe.
const std::vector<const framebuffer_blend_method*>& framebuffer_blend_methods();

// First method with that mode, or the normal method (mode 0); never null.
const framebuffer_blend_method* find_framebuffer_blend_method(
    const std::vector<const framebuffer_blend_method*>& registry, std::int32_t mode);

// Mode of the index-th registered method; an index out of range gives 0.
std::int32_t blend_mode_from_index(std::int32_t index);

}  // namespace velmar::gamedev::engine

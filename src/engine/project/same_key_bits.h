#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "engine/project/audio_track.h"
#include "engine/project/camera_track.h"
#include "engine/project/framebuffer_layer.h"
#include "engine/project/object_track.h"
#include "engine/project/postprocess_track.h"
#include "engine/project/scene_settings_keyframe.h"

namespace velmar::gamedev::engine {

// Whether two keys hold the same bits in every field a save writes, their identities aside: then they write
// the same text and show the same. Floats compare bit for bit (-0 is not 0); two NaNs of other payloads
// differ here though a save writes them alike, so a key that differs may still write the same text.
bool same_key_bits(const camera_keyframe& a, const camera_keyframe& b);
bool same_key_bits(const light_keyframe& a, const light_keyframe& b);
bool same_key_bits(const object_keyframe& a, const object_keyframe& b);
bool same_key_bits(const material_keyframe& a, const material_keyframe& b);
bool same_key_bits(const framebuffer_layer_keyframe& a, const framebuffer_layer_keyframe& b);
bool same_key_bits(const postprocess_keyframe& a, const postprocess_keyframe& b);
bool same_key_bits(const audio_control_keyframe& a, const audio_control_keyframe& b);
bool same_key_bits(const scene_settings_keyframe& a, const scene_settings_keyframe& b);

// The first key at or after `from` whose bytes differ between the two lists (n when none does). Keys of plain
// data that were copied whole (their identity too) keep every byte, so equal bytes are equal bits: a long run
// of them is passed over in one pass. Keys of other types are each one to look at.
template <typename Key>
std::size_t next_key_with_other_bytes(const Key* a, const Key* b, std::size_t from, std::size_t n) {
    if constexpr (!std::is_trivially_copyable_v<Key>) {
        return from;
    } else {
        constexpr std::size_t run = 256;
        std::size_t i = from;
        while (i < n) {
            const std::size_t count = std::min(run, n - i);
            if (std::memcmp(a + i, b + i, count * sizeof(Key)) != 0) break;
            i += count;
        }
        for (; i < n; ++i)
            if (std::memcmp(a + i, b + i, sizeof(Key)) != 0) return i;
        return n;
    }
}

}  // namespace velmar::gamedev::engine

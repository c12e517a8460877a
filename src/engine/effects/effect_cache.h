#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/large_storage.h"
#include "core/pixel_data.h"
#include "engine/project/framebuffer_layer.h"

namespace velmar::gamedev::engine::assets {
class resource_manager;
}

namespace velmar::gamedev::engine::playback {

// One rendered effect picture (RGBA8, width * height * 4 bytes).
struct framebuffer_layer_effect_cache_entry {
    core::large_bytes pixels;
    // Per row, the first and last column holding a pixel that is not clear (first > last: a clear
    // row), two values a row, written where the picture is made; any other size: not known.
    std::vector<std::int32_t> row_spans;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t last_used_frame = 0;

    // Usable for a request of this size: the array holds exactly its bytes.
    bool usable_for(std::int32_t w, std::int32_t h) const;
};

// Rendered effect pictures by key; the runtime owns one for its whole life.
using framebuffer_layer_effect_cache = std::unordered_map<std::string, framebuffer_layer_effect_cache_entry>;

struct layer_output_size {
    std::int32_t width;
    std::int32_t height;
};

// Largest side an effect renders at; larger explicit sizes are used as this.
constexpr std::int32_t max_effect_side = 16384;

// The effect's render size by the layer's "resolution_policy" for the target
// (each side 1 .. max_effect_side).
layer_output_size compute_layer_output_size(const framebuffer_layer& layer, const core::pixel_data* target);

// The parameters sorted by name as "name=value;" (floats with 6 decimals).
std::string layer_params_signature(const parameter_list& params);

// Everything the picture depends on: layer id, effect, size, time to the
// millisecond, effect and alpha-source textures with their revisions, and the
// parameters.
std::string make_effect_cache_key(const framebuffer_layer& layer, std::string_view effect_id, std::int32_t width,
                                  std::int32_t height, double time, const assets::resource_manager& resources);
// The same key written over `key`, whose storage a steady frame reuses.
void write_effect_cache_key(std::string& key, const framebuffer_layer& layer, std::string_view effect_id,
                            std::int32_t width, std::int32_t height, double time,
                            const assets::resource_manager& resources);

// Above 96 entries: drops the least recently used until 96 remain (frame_number is
// when the trim runs; the entries' own last-used frames order them). Those dropped
// are kept on this thread as spares for new entries (see new_effect_cache_node), up
// to 64 of them holding up to 64 MiB of pictures (past either, those kept longest go).
void trim_effect_cache(framebuffer_layer_effect_cache& cache, std::uint64_t frame_number);

// The spares of this thread's trims freed.
void release_effect_cache_spares();

// An entry to be, under `key`, with a zero-filled picture of width x height: a spare dropped by a
// trim on this thread whose storage holds the picture without being more than twice its size,
// the closest fit (its key text and picture storage reused, so a demo playing on makes no new
// pictures once its cache and spares hold the sizes it needs), else a new one. With `zero_fill`
// false the picture is left as it comes (a spare's bytes at the spare's size, or none): for a
// caller that sizes it (size_effect_picture) and clears it where it renders it, off the calling
// thread.
framebuffer_layer_effect_cache::node_type new_effect_cache_node(const std::string& key, std::int32_t width,
                                                                 std::int32_t height, bool zero_fill = true);

// Sizes an entry's picture to `bytes` for a render that clears the rows it draws: its bytes are
// left as they come (old bytes, or unset in new storage, which nothing has touched yet). Storage
// that is too small is replaced rather than grown, so no old bytes are copied.
void size_effect_picture(framebuffer_layer_effect_cache_entry& entry, std::size_t bytes);

// Inserts a node of new_effect_cache_node, used at frame_number; where its key is there already,
// that entry takes the node's picture instead. Returns the entry.
framebuffer_layer_effect_cache_entry& insert_effect_cache_node(framebuffer_layer_effect_cache& cache,
                                                               framebuffer_layer_effect_cache::node_type&& node,
                                                               std::uint64_t frame_number);

}  // namespace velmar::gamedev::engine::playback

#pragma once

#include <cstddef>
#include <vector>

#include "renderer/prepared_triangle_work.h"

namespace velmar::gamedev::renderer {

// Copies of commands handed over one at a time. Blocks never move their commands, so the
// lists can point into them; blocks keep their room from frame to frame.
struct command_store {
    static constexpr std::size_t block_size = 1024;
    std::vector<std::vector<prepared_triangle_work>> blocks;
    std::size_t current = 0;  // the block being filled

    const prepared_triangle_work* add(const prepared_triangle_work& command) {
        if (!blocks.empty() && blocks[current].size() == block_size) ++current;
        if (current == blocks.size()) {
            blocks.emplace_back();
            blocks.back().reserve(block_size);
        }
        std::vector<prepared_triangle_work>& block = blocks[current];
        block.push_back(command);
        return &block.back();
    }
    // Drops the copies (and the textures they hold); keeps the room.
    void clear() {
        for (std::size_t i = 0; i < blocks.size() && i <= current; ++i) blocks[i].clear();
        current = 0;
    }
};

// The frame's queued commands in drawing order. They point at copies in `copies` or at
// commands the submitter keeps alive until the frame is drawn; workers read them by index.
struct render_command_lists {
    std::vector<const prepared_triangle_work*> opaque;
    std::vector<const prepared_triangle_work*> blended;
    command_store copies;
    std::size_t peak_commands = 0;  // largest opaque + blended count seen
    std::size_t growth_count = 0;   // times the summed capacity grew

    std::size_t capacity() const { return opaque.capacity() + blended.capacity(); }
    std::size_t size() const { return opaque.size() + blended.size(); }
};

}  // namespace velmar::gamedev::renderer

#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/project/project.h"

namespace velmar::gamedev::engine::playback::testing {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed afterwards.
struct scratch_folder {
    explicit scratch_folder(const std::string& name)
        : path(fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~scratch_folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

inline scene_record timed_scene(const std::string& id, double start, double end) {
    scene_record s;
    s.id = id;
    s.start_time = start;
    s.end_time = end;
    return s;
}

// A layer that evaluation keeps (it needs a keyframe).
inline framebuffer_layer keyed_layer(const std::string& id, int z = 0) {
    framebuffer_layer layer;
    layer.id = id;
    layer.z_order = z;
    framebuffer_layer_keyframe key;
    key.time = 0.0;
    key.state = layer;
    layer.keyframes = {key};
    return layer;
}

}  // namespace velmar::gamedev::engine::playback::testing

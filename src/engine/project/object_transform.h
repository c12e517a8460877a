#pragma once

namespace velmar::gamedev::engine {

// An object's placement at one time (rotation in radians): what a key holds and what evaluation gives
// between keys.
struct object_transform {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};

    friend bool operator==(const object_transform&, const object_transform&) = default;
};

}  // namespace velmar::gamedev::engine

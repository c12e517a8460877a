#pragma once

namespace velmar::gamedev::engine::gui {

// The keyframe windows show angles in degrees and store radians, in single precision.
inline float to_degrees(float radians) { return radians * 57.29578f; }
inline float to_radians(float degrees) { return degrees * 0.017453292f; }

}  // namespace velmar::gamedev::engine::gui

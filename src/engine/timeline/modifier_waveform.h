#pragma once

#include <cmath>

namespace velmar::gamedev::engine {

// The oscillator shared by modifier distorters and layer modifiers, single
// precision: 1 sine, 2 shake (three detuned sines), 3 pulse (square), any
// other value 0.
inline float evaluate_modifier_waveform(int distorter, float time, float amplitude, float frequency, float phase) {
    const float u = time * frequency;
    switch (distorter) {
    case 1:
        return amplitude * std::sin(u + phase);
    case 2:
        return amplitude * (0.3f * std::sin(13.77f * u + 1.73f * phase) + 0.55f * std::sin(7.31f * u + phase) +
                            0.15f * std::sin(29.11f * u + 0.37f * phase));
    case 3:
        return std::sin(u + phase) >= 0.0f ? amplitude : -amplitude;
    default:
        return 0.0f;
    }
}

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::playback {

inline float evaluate_oscillator(int distorter, float t, float amplitude, float frequency, float phase) {
    return evaluate_modifier_waveform(distorter, t, amplitude, frequency, phase);
}

}  // namespace velmar::gamedev::engine::playback

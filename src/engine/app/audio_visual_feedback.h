#pragma once

#include <array>
#include <cstdint>

namespace velmar::gamedev::engine {

// What the audio visualizers draw from the samples being played: a 256-value waveform scaled by
// a gain that follows the loudness, and 16 spectrum bands (lowest first) smoothed from frame to
// frame. The gains and bands carry over between frames. Main thread only.
class audio_visual_feedback {
public:
    static constexpr std::uint32_t waveform_size = 256;
    static constexpr std::uint32_t band_count = 16;
    static constexpr std::uint32_t max_samples = 2048;
    static constexpr std::uint32_t max_spectrum_samples = 1024;
    static constexpr std::uint32_t min_spectrum_samples = 64;

    // n recent mono samples in [-1, 1], oldest first (at most max_samples are read). Fills the
    // waveform; the spectrum only moves when a window of 64 samples or more fits in n.
    void take(const float* samples, std::uint32_t n);

    std::array<float, waveform_size> waveform{};
    std::array<float, band_count> bands{};
    float waveform_gain = 1.0f;
    float spectrum_gain = 1.0f;

private:
    void take_waveform(const float* samples, std::uint32_t n);
    void take_spectrum(const float* samples, std::uint32_t n);

    // The window's real and imaginary parts, then its magnitudes in re_.
    std::array<double, max_spectrum_samples> re_{};
    std::array<double, max_spectrum_samples> im_{};
};

// The largest power of two not above min(n, 1024); 0 for n = 0.
std::uint32_t spectrum_window_size(std::uint32_t n);

// In-place radix-2 transform of m values (m a power of two): bit-reversed input order, spans
// 1, 2, 4, ... with the twiddle factors exp(-i pi j / span).
void fft_in_place(double* re, double* im, std::uint32_t m);

}  // namespace velmar::gamedev::engine

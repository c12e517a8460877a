/*
 * Turns a block of recent samples into a levelled waveform and smoothed spectrum bands. take()
 * bounds the input once, then the waveform pass averages samples into slots, while the spectrum
 * pass windows the newest power-of-two run, transforms it in place and groups magnitudes into
 * bands. Gains and bands blend with their previous values, so results depend on how often take()
 * runs.
 */
#include "engine/app/audio_visual_feedback.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmar::gamedev::engine {

namespace {

constexpr double pi = 3.14159265358979323846;

}  // namespace

std::uint32_t spectrum_window_size(std::uint32_t n) {
    const std::uint32_t limit = std::min(n, audio_visual_feedback::max_spectrum_samples);
    std::uint32_t m = limit == 0 ? 0 : 1;
    while (m != 0 && m * 2 <= limit) m *= 2;
    return m;
}

void fft_in_place(double* re, double* im, std::uint32_t m) {
    // j tracks i with its bits reversed by carrying from the top bit down: for m = 8, i = 1, 2, 3
    // gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
    for (std::uint32_t i = 1, j = 0; i < m; ++i) {
        std::uint32_t bit = m >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (std::uint32_t span = 1; span < m; span *= 2) {
        for (std::uint32_t j = 0; j < span; ++j) {
            const double angle = -pi * static_cast<double>(j) / static_cast<double>(span);
            const double wr = std::cos(angle);
            const double wi = std::sin(angle);
            for (std::uint32_t k = j; k < m; k += 2 * span) {
                const std::uint32_t l = k + span;
                const double tr = wr * re[l] - wi * im[l];
                const double ti = wr * im[l] + wi * re[l];
                // The l entries must be written first, because they need re[k] and im[k] before
                // the sums below change them.
                re[l] = re[k] - tr;
                im[l] = im[k] - ti;
                re[k] += tr;
                im[k] += ti;
            }
        }
    }
}

void audio_visual_feedback::take(const float* samples, std::uint32_t n) {
    // Null counts as no samples: the waveform is cleared, while bands and gains keep their values.
    n = samples == nullptr ? 0 : std::min(n, max_samples);
    take_waveform(samples, n);
    if (n > 1) take_spectrum(samples, n);
}

void audio_visual_feedback::take_waveform(const float* samples, std::uint32_t n) {
    if (n == 0) {
        waveform.fill(0.0f);
        return;
    }
    double squares = 0.0;
    for (std::uint32_t i = 0; i < n; ++i) squares += static_cast<double>(samples[i]) * samples[i];
    const double rms = std::sqrt(squares / n);
    // Near silence keeps the old gain instead of driving it to 8. An rms of 0.5 gives target 2,
    // moving a gain of 1 to 1.4.
    if (rms > 0.0001) {
        const double target = std::clamp(1.0 / rms, 0.4, 8.0);
        waveform_gain = static_cast<float>(0.6 * waveform_gain + 0.4 * target);
    }
    for (std::uint32_t k = 0; k < waveform_size; ++k) {
        // With n = 1000, slot 1 averages samples 3 to 6. With n = 100 its range is empty, so it
        // takes sample 0 instead.
        const std::uint32_t lo = k * n / waveform_size;
        const std::uint32_t hi = std::min((k + 1) * n / waveform_size, n);
        float value = 0.0f;
        if (lo < hi) {
            double sum = 0.0;
            for (std::uint32_t i = lo; i < hi; ++i) sum += samples[i];
            value = static_cast<float>(sum / (hi - lo));
        } else {
            value = samples[std::min(lo, n - 1)];
        }
        waveform[k] = std::clamp(waveform_gain * value, -1.0f, 1.0f);
    }
}

void audio_visual_feedback::take_spectrum(const float* samples, std::uint32_t n) {
    const std::uint32_t m = spectrum_window_size(n);
    if (m < min_spectrum_samples) return;
    const float* window = samples + (n - m);
    for (std::uint32_t k = 0; k < m; ++k) {
        const double w = 0.5 * (1.0 - std::cos(2.0 * pi * k / (m - 1)));
        re_[k] = w * window[k];
        im_[k] = 0.0;
    }
    fft_in_place(re_.data(), im_.data(), m);

    const std::uint32_t half = m / 2;
    double peak = 0.000001;
    for (std::uint32_t k = 0; k < half; ++k) {
        // Real input mirrors its upper half, so the lower bins suffice; magnitudes overwrite re_
        // as they are read.
        re_[k] = std::sqrt(re_[k] * re_[k] + im_[k] * im_[k]) / half;
        peak = std::max(peak, re_[k]);
    }
    if (peak > 0.000001) {
        const double target = std::clamp(1.6 / peak, 0.3, 100.0);
        spectrum_gain = static_cast<float>(0.35 * spectrum_gain + 0.65 * target);
    }
    const double top = static_cast<double>(half - 1);
    for (std::uint32_t b = 0; b < band_count; ++b) {
        const double from = static_cast<double>(b) / band_count;
        const double to = static_cast<double>(b + 1) / band_count;
        // Squared edges give low bands fewer bins. For m = 1024, band 0 takes bin 1 and band 15
        // takes bins 449 to 510; bin 0, the constant offset, is skipped.
        const std::uint32_t lo = std::max(static_cast<std::uint32_t>(from * from * top), 1u);
        const std::uint32_t hi = std::min(std::max(static_cast<std::uint32_t>(to * to * top), lo + 1), half);
        double sum = 0.0;
        for (std::uint32_t k = lo; k < hi; ++k) sum += re_[k];
        const double band = hi > lo ? sum / (hi - lo) : 0.0;
        const double shaped = std::clamp(std::pow(band * spectrum_gain, 0.4), 0.0, 1.0);
        bands[b] = static_cast<float>(0.88 * shaped + 0.12 * bands[b]);
    }
}

}  // namespace velmar::gamedev::engine

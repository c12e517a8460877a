/*
 * Works out where each blob is at the layer's time, with its size and its path's colour.
 * read_blob_paths settles the settings of the three paths, then compute_blobs deals the blobs out
 * to two or three of them in turn and evaluates sines and cosines of one angle per blob. Nothing
 * is carried from frame to frame: the same time and parameters give the same blobs.
 */
#include "engine/effects/blob_animation.h"

#include <algorithm>
#include <cmath>

namespace velmar::gamedev::engine::playback {

namespace {

constexpr float two_pi = 6.2831855f;

constexpr blob_path fallback_paths[3] = {
    {0.78f, 0.72f, 0.0f, 245.0f, 55.0f, 175.0f},
    {0.66f, 0.93f, 1.9f, 65.0f, 175.0f, 255.0f},
    {0.84f, 0.58f, 3.8f, 150.0f, 70.0f, 255.0f},
};

}  // namespace

blob_paths read_blob_paths(const procedural_effect_context& context) {
    // The parameter names of each path, spelled out so reading them builds no text.
    static constexpr const char* names[3][6] = {
        {"effect_path_1_amplitude", "effect_path_1_frequency", "effect_path_1_phase", "effect_path_1_color_r",
         "effect_path_1_color_g", "effect_path_1_color_b"},
        {"effect_path_2_amplitude", "effect_path_2_frequency", "effect_path_2_phase", "effect_path_2_color_r",
         "effect_path_2_color_g", "effect_path_2_color_b"},
        {"effect_path_3_amplitude", "effect_path_3_frequency", "effect_path_3_phase", "effect_path_3_color_r",
         "effect_path_3_color_g", "effect_path_3_color_b"},
    };
    blob_paths out;
    for (int n = 0; n < 3; ++n) {
        const blob_path& f = fallback_paths[n];
        // Without a layer the path is the fallback as it stands; with one, each missing parameter
        // falls back on its own.
        if (context.layer == nullptr) {
            out.path[n] = f;
            continue;
        }
        const parameter_list& params = context.layer->params;
        const char* const* name = names[n];
        blob_path& p = out.path[n];
        p.amplitude = parameter_float(params, name[0], f.amplitude);
        p.frequency = parameter_float(params, name[1], f.frequency);
        p.phase = parameter_float(params, name[2], f.phase);
        p.r = parameter_float(params, name[3], f.r);
        p.g = parameter_float(params, name[4], f.g);
        p.b = parameter_float(params, name[5], f.b);
    }
    return out;
}

std::vector<blob> compute_blobs(const procedural_effect_context& context) {
    std::vector<blob> blobs;
    compute_blobs(context, blobs);
    return blobs;
}

void compute_blobs(const procedural_effect_context& context, std::vector<blob>& blobs) {
    std::int32_t count = 12;
    std::int32_t paths = 3;
    float speed = 0.7f;
    if (context.layer != nullptr) {
        const parameter_list& params = context.layer->params;
        count = parameter_int(params, "effect_blob_count", 12);
        paths = parameter_int(params, "effect_blob_path_count", 3);
        speed = parameter_float(params, "effect_speed", 0.7f);
    }
    // At least one blob and two paths keep the divisions and the modulo below well defined,
    // whatever the parameters hold.
    count = std::clamp(count, 1, 32);
    paths = std::clamp(paths, 2, 3);
    const float s = static_cast<float>(context.time) * speed;
    const blob_paths P = read_blob_paths(context);

    // assign resets the blobs left from an earlier frame and keeps the vector's capacity.
    blobs.assign(static_cast<std::size_t>(count), blob{});
    for (int i = 0; i < count; ++i) {
        const int p = i % paths;
        const int k = i / paths;
        // The number of blobs on path p, rounded up. With 8 blobs on 3 paths, path 0 has (3 + 8 -
        // 0 - 1) / 3 = 3 (blobs 0, 3, 6) and path 2 has (3 + 8 - 2 - 1) / 3 = 2 (blobs 2, 5).
        const int D = (paths + count - p - 1) / paths;
        const blob_path& path = P.path[p];
        const float A = path.amplitude;
        // Blobs of one path are spread evenly over a full turn, then all moved on by time: three
        // of them start 0, 2.09 and 4.19 radians after the path's phase.
        const float F = static_cast<float>(k) * two_pi / static_cast<float>(std::max(D, 1)) + s * path.frequency + path.phase;
        blob& b = blobs[static_cast<std::size_t>(i)];
        if (p == 0) {
            b.x = std::sin(F) * A;
            b.y = std::sin(2.0f * F + 0.65f) * A * 0.62f;
            b.z = std::sin(1.35f * F + 0.4f) * 0.62f;
        } else if (p == 1) {
            b.x = std::sin(1.55f * F + 1.1f) * A * 0.72f;
            b.y = std::sin(0.78f * F) * A;
            b.z = std::cos(1.12f * F + 1.7f) * 0.68f;
        } else {
            b.x = std::sin(0.73f * F + 2.2f) * A;
            b.y = std::sin(1.31f * F + 2.8f) * A * 0.76f;
            b.z = std::sin(0.91f * F + 3.1f) * 0.72f;
        }
        // The size swings between 0.64 and 1.00, so it stays positive for finite angles.
        b.size = std::sin(0.61f * static_cast<float>(i) + 1.7f * F) * 0.18f + 0.82f;
        b.path = p;
        b.r = path.r;
        b.g = path.g;
        b.b = path.b;
    }
}

}  // namespace velmar::gamedev::engine::playback

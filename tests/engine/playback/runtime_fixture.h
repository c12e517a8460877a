#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/decoded_audio.h"
#include "core/owned_pixels.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_host.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine::playback::testing {

// A plain runtime context, a project and a host over both.
// Decoded silence: 16-bit stereo at 8000 Hz, `seconds` long.
inline runtime::decoded_audio silent_audio(std::uint32_t seconds) {
    runtime::decoded_audio audio;
    auto pcm = std::make_shared<runtime::pcm_clip>();
    pcm->format.channels = 2;
    pcm->format.samples_per_second = 8000;
    pcm->format.block_align = 4;
    pcm->format.average_bytes_per_second = 32000;
    pcm->frame_count = 8000 * seconds;
    pcm->data.assign(32000u * seconds, 0);
    audio.clip = pcm;
    audio.duration = seconds;
    return audio;
}

struct runtime_fixture {
    runtime_context ctx;
    project proj;
    runtime_host_callbacks callbacks;
    RuntimeHost host{dependencies(), runtime_host_callbacks{}};

    runtime_host_dependencies dependencies() {
        return {&ctx, &proj, &ctx.templates, &ctx.primitive_builder, &ctx.fake_phong_intensity, &ctx.instance_labels,
                &ctx.light_names};
    }

    // Stores a width x height image of one colour (RGBA, red lowest) under the name.
    void store(const std::string& name, int width, int height, std::uint32_t rgba) {
        core::pixel_data image = core::allocate_pixels(width, height);
        for (int i = 0; i < width * height; ++i) {
            for (int c = 0; c < 4; ++c) image.pixels[i * 4 + c] = static_cast<std::uint8_t>(rgba >> (8 * c));
        }
        ctx.resource_manager.store_texture(name, std::move(image));
    }
};

}  // namespace velmar::gamedev::engine::playback::testing

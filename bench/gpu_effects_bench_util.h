#pragma once

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/gpu/dx11_procedural_accelerator.h"
#include "engine/project/framebuffer_layer.h"
#include "platform/gpu/dx11_device.h"

namespace gpu_effects_bench {

// One device and accelerator for the whole run, made on first use. The accelerator is declared
// after the device, so it is released first.
struct shared_gpu {
    velmar::gamedev::runtime::dx11_device device;
    std::unique_ptr<velmar::gamedev::runtime::dx11_procedural_accelerator> accelerator;
    std::string renderer;  // the adapter name, for the labels
    std::string error;     // why no device could be made
};

// The shared device and accelerator, or null with the benchmark skipped.
shared_gpu* gpu_or_skip(benchmark::State& state);

// A procedural effect layer with default parameters.
velmar::gamedev::engine::framebuffer_layer effect_layer(const char* id);

// Times the effect `id` with default parameters on the shared accelerator into a width x height
// image, a frame (1/60 s) later each iteration; the time includes the read-back.
void time_gpu_effect(benchmark::State& state, const char* id, int width, int height);

}  // namespace gpu_effects_bench

#pragma once

#include <memory>

#include "engine/export/isolated_gpu_device.h"

namespace velmar::gamedev::engine {

// A video export's own GPU: a device with the kind-2 render driver and the effect accelerator
// made on it, all on the calling (export) thread. Null when the GPU is unavailable or any part
// cannot be made. The application installs this as the export's factory, so the export library
// itself never links GL.
std::unique_ptr<video_export::isolated_gpu_device> make_export_gpu_device();

// Installs make_export_gpu_device as the process-wide factory (idempotent).
void install_export_gpu_device_factory();

}  // namespace velmar::gamedev::engine

#pragma once

#include <functional>
#include <memory>

#include "engine/effects/procedural_effect_accelerator.h"
#include "renderer/render_driver.h"

namespace velmar::gamedev::engine::video_export {

// A GPU device of an export's own, with the render driver and the effect
// accelerator made on it. Destroying it releases the accelerator and the
// driver, then the device.
class isolated_gpu_device {
public:
    virtual ~isolated_gpu_device() = default;
    virtual renderer::render_driver* driver() = 0;
    virtual std::shared_ptr<playback::procedural_effect_accelerator> accelerator() = 0;
};

// Makes a device, or null when none can be made. The application installs
// it; until then the GPU is unavailable to exports.
using isolated_gpu_device_factory = std::function<std::unique_ptr<isolated_gpu_device>()>;

// Installs the process-wide factory (empty removes it).
void set_isolated_gpu_device_factory(isolated_gpu_device_factory factory);

// A device from the installed factory; null without one or when it fails.
std::unique_ptr<isolated_gpu_device> make_isolated_gpu_device();

}  // namespace velmar::gamedev::engine::video_export

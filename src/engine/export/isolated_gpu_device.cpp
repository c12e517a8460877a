#include "engine/export/isolated_gpu_device.h"

#include <mutex>

namespace velmar::gamedev::engine::video_export {

namespace {

std::mutex factory_mutex;
isolated_gpu_device_factory installed;

}  // namespace

void set_isolated_gpu_device_factory(isolated_gpu_device_factory factory) {
    std::lock_guard<std::mutex> lock(factory_mutex);
    installed = std::move(factory);
}

std::unique_ptr<isolated_gpu_device> make_isolated_gpu_device() {
    isolated_gpu_device_factory factory;
    {
        std::lock_guard<std::mutex> lock(factory_mutex);
        factory = installed;
    }
    // Called outside the lock: making a device can take a while.
    return factory ? factory() : nullptr;
}

}  // namespace velmar::gamedev::engine::video_export

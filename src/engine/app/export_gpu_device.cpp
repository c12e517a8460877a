#include "engine/app/export_gpu_device.h"

#include "engine/gpu/dx11_procedural_accelerator.h"
#include "platform/gpu/dx11_device.h"
#include "platform/gpu/dx11_render_driver.h"
#include "renderer/render_driver.h"

namespace velmar::gamedev::engine {

namespace {

// Members go in reverse order: the accelerator and the driver release their GL objects on the
// device's GPU thread before the device itself stops.
class export_gpu_device final : public video_export::isolated_gpu_device {
public:
    bool create() {
        // The process's probe has logged why when no device can be made at all.
        if (!device_.create()) return false;
        driver_ = renderer::make_dx11_render_driver(&device_);
        if (!driver_) return false;
        accelerator_ = std::make_shared<runtime::dx11_procedural_accelerator>(device_);
        return true;
    }

    renderer::render_driver* driver() override { return driver_.get(); }
    std::shared_ptr<playback::procedural_effect_accelerator> accelerator() override { return accelerator_; }

private:
    runtime::dx11_device device_;
    std::unique_ptr<renderer::render_driver> driver_;
    std::shared_ptr<playback::procedural_effect_accelerator> accelerator_;
};

}  // namespace

std::unique_ptr<video_export::isolated_gpu_device> make_export_gpu_device() {
    if (!runtime::gpu_device_available()) return nullptr;
    auto gpu = std::make_unique<export_gpu_device>();
    if (!gpu->create()) return nullptr;
    return gpu;
}

void install_export_gpu_device_factory() { video_export::set_isolated_gpu_device_factory(make_export_gpu_device); }

}  // namespace velmar::gamedev::engine

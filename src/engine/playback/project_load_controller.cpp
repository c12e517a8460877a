/*
 * Holds one process-wide loader factory behind a mutex, and builds a loader from it on request.
 */
#include "engine/playback/project_load_controller.h"

#include <mutex>
#include <utility>

namespace velmar::gamedev::engine::playback {

namespace {

std::mutex& factory_mutex() {
    // Made on first use, so a call during static initialisation finds it ready.
    static std::mutex mutex;
    return mutex;
}

project_load_controller_factory& installed_factory() {
    static project_load_controller_factory factory;
    return factory;
}

}  // namespace

void set_project_load_controller_factory(project_load_controller_factory factory) {
    std::lock_guard<std::mutex> lock(factory_mutex());
    installed_factory() = std::move(factory);
}

std::unique_ptr<project_load_controller> make_project_load_controller(const project_load_context& context) {
    // Copied under the lock but called after its release, so a factory that installs another does
    // not deadlock.
    project_load_controller_factory factory;
    {
        std::lock_guard<std::mutex> lock(factory_mutex());
        factory = installed_factory();
    }
    if (!factory) return nullptr;
    return factory(context);
}

}  // namespace velmar::gamedev::engine::playback

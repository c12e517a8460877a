#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "engine/playback/project_load_context.h"

namespace velmar::gamedev::engine::playback {

// Loads a project file into the runtime without blocking the frame loop. The
// application layer supplies the loader; the runtime only starts it, asks
// whether it is busy and steps it once a frame.
class project_load_controller {
public:
    virtual ~project_load_controller() = default;

    // Begins a load, or refuses while one is busy.
    virtual void start(const std::filesystem::path& path) = 0;
    // At most one step of the load; nothing when not busy.
    virtual void process_step() = 0;
    // True while a load is in progress.
    virtual bool busy() const = 0;
};

using project_load_controller_factory =
    std::function<std::unique_ptr<project_load_controller>(const project_load_context&)>;

// The hook through which a runtime context builds its loader. Installed once by
// the application layer before contexts are made; an empty factory (the
// default) leaves contexts without a loader.
void set_project_load_controller_factory(project_load_controller_factory factory);

// A loader from the installed factory, or none when no factory is installed.
std::unique_ptr<project_load_controller> make_project_load_controller(const project_load_context& context);

}  // namespace velmar::gamedev::engine::playback

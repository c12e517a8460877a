/*
 * Construction only stores the borrowed pointers and moves the callbacks in; no project is built
 * here.
 */
#include "engine/playback/runtime_host.h"

#include <utility>

namespace velmar::gamedev::engine::playback {

RuntimeHost::RuntimeHost(const runtime_host_dependencies& dependencies, runtime_host_callbacks host_callbacks)
    : deps(dependencies), callbacks(std::move(host_callbacks)) {}

}  // namespace velmar::gamedev::engine::playback

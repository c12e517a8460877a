/*
 * Builds a runtime context's parts in the order they depend on each other: host, transport,
 * loader, then the frame controller, which takes plain pointers to the two before it. Host and
 * loader get the addresses of the same context fields, so both work on one set of data.
 */
#include "engine/playback/playback_transport.h"
#include "engine/playback/project_load_context.h"
#include "engine/playback/runtime_callbacks.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_frame_controller.h"
#include "engine/playback/runtime_host.h"

namespace velmar::gamedev::engine::playback {

runtime_context::runtime_context(const runtime_callbacks& callbacks) {
    host = std::make_unique<RuntimeHost>(
        runtime_host_dependencies{this, callbacks.project, &templates, &primitive_builder, &fake_phong_intensity,
                                  &instance_labels, &light_names},
        callbacks.host);
    // The transport stores this address, so the context must not move while the transport lives.
    transport = make_owned<playback_transport>(this, callbacks.on_playback_state, callbacks.rewind_on_stop);
    project_load_context load;
    load.runtime = this;
    load.project = callbacks.project;
    load.project_path = callbacks.project_path;
    load.templates = &templates;
    load.primitive_builder = &primitive_builder;
    load.fake_phong_intensity = &fake_phong_intensity;
    load.instance_labels = &instance_labels;
    load.light_names = &light_names;
    load.runtime_callbacks = callbacks.load_runtime;
    load.callbacks = callbacks.load;
    // Null when no factory is installed, and the frame controller is then handed a null loader.
    loader = make_project_load_controller(load);
    frame_controller = make_owned<runtime_frame_controller>(this, callbacks.project, transport.get(), loader.get());
}

}  // namespace velmar::gamedev::engine::playback

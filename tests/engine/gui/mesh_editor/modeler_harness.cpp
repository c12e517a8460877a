/*
 * Drives a real MeshEditor against the real build job and plays the part the application plays
 * around it. An editor request lands in a single pending slot, start_pending moves it into the
 * job, and poll later hands the result to the editor or drops it for a newer token. Applied
 * objects go into the project copy, whose resources the next build is started with. The
 * bookkeeping lists and flags carry no lock, so the calls that touch them belong on one thread,
 * and just the job's result fields are read under its mutex.
 */
#include "engine/gui/mesh_editor/modeler_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui::harness {

modeler_harness::modeler_harness(project p) : document(std::move(p)) {
    // The path is relative, so the working directory must hold Resources. EXPECT fits here because
    // ASSERT returns from the function, which a constructor does not allow; a failed load is
    // recorded and construction goes on.
    EXPECT_TRUE(registry.load_file("Resources/config/asset_templates.qdy.txt"));
    window = manager.add_panel();
    editor = std::make_unique<MeshEditor>(manager, window);
    editor->set_templates(&registry);
    editor->log_sink = [this](int, const std::string& line) { log_lines.push_back(line); };
    editor->set_request_preview_build(
        [this](std::uint64_t token, object_asset object) { on_request(token, std::move(object)); });
    editor->set_on_apply([this](const MeshEditor::values& v) { on_apply(v); });
}

modeler_harness::~modeler_harness() {
    job.stop();
    job.join();
}

void modeler_harness::open(std::size_t index) {
    editor->surface_panel.set_texture_choices(document.resources.textures);
    editor->operator_panel.set_texture_choices(document.resources.textures);
    editor->set_objects(document.resources.object_assets);
    editor->open_object(index, document.resources.object_assets[index]);
}

std::size_t modeler_harness::index_of(const std::string& id) const {
    const auto& list = document.resources.object_assets;
    const auto it = std::find_if(list.begin(), list.end(), [&](const object_asset& o) { return o.id == id; });
    EXPECT_NE(it, list.end()) << id;
    return static_cast<std::size_t>(it - list.begin());
}

const object_asset& modeler_harness::object(const std::string& id) const {
    return document.resources.object_assets[index_of(id)];
}

void modeler_harness::on_request(std::uint64_t token, object_asset object) {
    // Overwrites a request that has not started yet. With 1 running, 2 and then 3 arriving, 2
    // appears in none of the token lists and 3 starts once 1 has ended.
    pending = request{token, std::move(object)};
    // A newer request supersedes the build that runs: it ends at its next progress report.
    if (running) job.stop();
    else start_pending();
}

void modeler_harness::start_pending() {
    // The slot is emptied before any call that may reach the editor, so a request raised from
    // inside one is not wiped by the reset.
    request next = std::move(*pending);
    pending.reset();
    std::string error;
    if (!job.start(next.token, std::move(next.object), document.resources, registry, resources, &error)) {
        dialogs.push_back("MESH BUILD FAILED: " + error);
        editor->apply_async_preview_result(next.token, object_asset{}, false);
        return;
    }
    running = true;
    running_token = next.token;
    started.push_back(next.token);
}

void modeler_harness::poll() {
    if (!running) {
        if (pending) start_pending();
        return;
    }
    if (job.is_running()) return;
    job.join();
    running = false;
    object_asset built;
    bool ok = false;
    std::string error;
    {
        std::lock_guard<std::mutex> guard(job.lock);
        ok = job.state == assets::preview_completed && job.has_result;
        if (ok) built = std::move(job.result);
        // Cleared under the lock so that a later poll cannot take this result for its own.
        job.has_result = false;
        error = job.error;
    }
    // With 4 finished and 5 pending, 4 counts as dropped even if it completed, and its error
    // raises no dialog.
    if (pending && pending->token > running_token) {
        dropped.push_back(running_token);
        start_pending();
        return;
    }
    delivered.push_back(running_token);
    if (!ok) dialogs.push_back("MESH BUILD FAILED: " + (error.empty() ? "Unknown modeler mesh build failure." : error));
    editor->apply_async_preview_result(running_token, ok ? std::move(built) : object_asset{}, ok);
}

bool modeler_harness::settle(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (busy()) {
        if (std::chrono::steady_clock::now() > end) return false;
        poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void modeler_harness::on_apply(const MeshEditor::values& v) {
    auto& list = document.resources.object_assets;
    log_lines.push_back(fmt::format("[modeler] apply object index={} name={} source_kind={}", v.object_index,
                                    v.object.name, v.object.source_kind));
    // By the id the values carry; the index only for an object without one.
    std::size_t at = v.object_index;
    if (!v.object.id.empty()) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const object_asset& o) { return o.id == v.object.id; });
        // An unknown id becomes list.size() and is rejected below; it does not fall back to the
        // index.
        at = it == list.end() ? list.size() : static_cast<std::size_t>(it - list.begin());
    }
    if (at >= list.size()) {
        log_lines.push_back(fmt::format("[modeler] apply rejected index={} size={}", v.object_index, list.size()));
        return;
    }
    const std::string id = list[at].id;
    list[at] = v.object;
    // An object applied by index carries an empty id, which must not erase the id of its slot.
    list[at].id = id;
    applies.push_back(v);
    editor->set_objects(list);
}

}  // namespace velmar::gamedev::engine::gui::harness

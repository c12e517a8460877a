#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/meshes/mesh_preview_build_job.h"
#include "workspace_rig.h"

namespace workspace_test {

// The editor object with the mesh flows real and what they reach recorded: the editors' openings and
// refreshes, the message dialog (present unless `messages_shown` is false) and the build answers.
// `fake_preview` replaces the immediate preview build with its answer; `controlled_builds` starts the
// background jobs without a thread, left running for the test to finish.
struct mesh_workspace : eg::editor_workspace {
    using eg::editor_workspace::editor_workspace;

    std::vector<std::string> calls;
    bool messages_shown = true;
    std::optional<bool> fake_preview;
    bool controlled_builds = false;
    bool refuse_start = false;
    bool confirm_deletions = true;
    std::function<void()> confirm_action;

    void refresh_editors() override { calls.push_back("editors"); }
    void open_mesh_editor(std::uint64_t index, bool activate) override {
        calls.push_back(fmt::format("open mesh {} {}", index, activate));
    }
    bool has_dialog(engine::editor_dialog dialog) const override {
        return messages_shown && dialog == engine::editor_dialog::message;
    }
    void bring_to_front(engine::editor_dialog) override { calls.push_back("front"); }
    void show_message(const std::string& title, const std::string& text) override {
        calls.push_back(fmt::format("message {}: {}", title, text));
    }
    void show_confirm(const std::string& title, const std::string& text, const std::string& confirm,
                      const std::string& cancel, std::function<void()> on_confirm, std::function<void()>) override {
        calls.push_back(fmt::format("confirm {}: {} [{}|{}]", title, text, confirm, cancel));
        // A deletion of a used mesh is agreed to at once unless the test answers it itself.
        if (confirm_deletions && title.rfind("DELETE", 0) == 0) return on_confirm();
        confirm_action = std::move(on_confirm);
    }
    bool build_modeler_preview(engine::object_asset& asset) override {
        if (fake_preview) return *fake_preview;
        return eg::editor_workspace::build_modeler_preview(asset);
    }
    bool launch_mesh_build(engine::assets::mesh_preview_build_job& job, std::uint64_t token,
                           engine::object_asset asset, std::string* error) override {
        if (!controlled_builds) return eg::editor_workspace::launch_mesh_build(job, token, std::move(asset), error);
        calls.push_back(fmt::format("build {} {}", token, asset.name));
        if (refuse_start) {
            *error = "no templates";
            return false;
        }
        std::lock_guard<std::mutex> guard(job.lock);
        job.state = engine::assets::preview_running;
        job.revision = token;
        job.message = "Preparing modeler mesh build";
        job.result = std::move(asset);
        return true;
    }
    void answer_mesh_build(std::uint64_t token, engine::object_asset asset, bool ok) override {
        calls.push_back(fmt::format("answer {} {} {}", token, ok ? asset.name : std::string("-"), ok));
        last_answer = std::move(asset);
    }
    engine::object_asset last_answer;

    std::vector<std::string> take_calls() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
};

// The application in editor mode with the mesh workspace installed, on a project with an empty history.
struct mesh_rig {
    engine::testing::editor_app_fixture fixture;
    mesh_workspace* w = nullptr;

    explicit mesh_rig(const std::string& name, engine::project p = small_project()) : fixture(name) {
        w = install_editor<mesh_workspace>(fixture, std::move(p));
    }

    engine::ZudaDedudoApp& app() { return *fixture.app; }
    engine::project& project() { return fixture.app->project(); }
    engine::edit_history& history() { return fixture.app->history(); }
    std::vector<engine::object_asset>& assets() { return project().resources.object_assets; }
};

// An asset by id and group; the name repeats the id.
inline engine::object_asset grouped_asset(const std::string& id, const std::string& group) {
    engine::object_asset a = engine::testing::cube(id);
    a.name = id;
    a.group = group;
    return a;
}

// The assets' "id@group" in list order.
inline std::vector<std::string> ids_and_groups(const std::vector<engine::object_asset>& assets) {
    std::vector<std::string> out;
    for (const engine::object_asset& a : assets) out.push_back(a.id + "@" + a.group);
    return out;
}

}  // namespace workspace_test

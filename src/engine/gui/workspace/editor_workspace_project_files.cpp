// Saving, loading, starting anew and quitting from the editor: nothing unsaved is dropped without asking,
// and a save that would write a project that cannot be loaded again writes nothing.
#include <string>
#include <utility>

#include "engine/app/project_lifecycle_controller.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/editing/edit_history.h"
#include "engine/gui/dialogs/file_picker_dialog.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "engine/gui/dialogs/resource_cleanup_dialog.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/playback/project_load_controller.h"
#include "engine/playback/runtime_context.h"
#include "gui/gui_manager.h"
#include "platform/key_codes.h"

namespace velmar::gamedev::engine::gui {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t report_limit = 1800;

// Opens the picker on the project file's folder ("../Resources" without one) and name.
void open_project_picker(editor_workspace& w, int mode, const std::string& title) {
    w.file_picker_request = 0;
    const fs::path& current = w.app().project_path();
    const std::string folder = current.has_parent_path() ? current.parent_path().string() : "../Resources";
    w.file_picker->open(mode, folder, current.filename().string(), title);
    w.bring_control_to_front(w.file_picker);
}

}  // namespace

bool editor_workspace::save_project_as(const fs::path& path) {
    std::function<void()> waiting = std::move(after_project_save_);
    after_project_save_ = nullptr;
    project_lifecycle_controller* lifecycle = app_.lifecycle();
    const std::uint64_t revision = app_.history().revision;
    const bool saved = lifecycle != nullptr && lifecycle->save_project(path);
    // The save-time sync may have added a step: the views follow it.
    if (app_.history().revision != revision) refresh_after_edit();
    app_.set_pending_edit(app_.history().has_unsaved_changes());
    if (saved && waiting) waiting();
    return saved;
}

void editor_workspace::load_project_from(const fs::path& path) {
    playback::runtime_context* ctx = app_.runtime();
    if (ctx != nullptr && ctx->loader) ctx->loader->start(path);
}

void editor_workspace::ask_unsaved_changes_then(std::function<void()> proceed) {
    if (!app_.history().has_unsaved_changes() || messages == nullptr) {
        proceed();
        return;
    }
    editor_workspace* const w = this;
    // Save goes through the picker like FILE "Save Project": a new project still carries the path of the
    // one before it, and the picker asks before it replaces a file.
    message_dialog::choice save{"Save", [w, proceed] {
                                    w->request_save_project();
                                    if (w->file_picker != nullptr) w->after_project_save_ = proceed;
                                }};
    message_dialog::choice discard{"Discard", proceed};
    messages->show_choices("UNSAVED CHANGES",
                           "The project has changes that are not saved.\n\nSave them first, discard them, or "
                           "cancel?",
                           "Cancel", {save, discard});
    bring_control_to_front(messages);
}

void editor_workspace::request_new_project() {
    ask_unsaved_changes_then([w = this] {
        w->app().new_project();
        w->refresh_after_edit();
    });
}

void editor_workspace::request_load_project() {
    if (file_picker == nullptr) return;
    ask_unsaved_changes_then([w = this] {
        if (w->file_picker != nullptr) open_project_picker(*w, file_picker_dialog::load_project, "LOAD PROJECT");
    });
}

void editor_workspace::request_save_project() {
    if (file_picker == nullptr) return;
    after_project_save_ = nullptr;
    open_project_picker(*this, file_picker_dialog::save_project, "SAVE PROJECT");
}

void editor_workspace::request_quit() {
    ask_unsaved_changes_then([w = this] { w->app().quit(); });
}

bool editor_workspace::window_close_requested() {
    if (!app_.history().has_unsaved_changes() || messages == nullptr) return true;
    request_quit();
    return false;
}

void editor_workspace::handle_escape() {
    if (dialog_manager != nullptr && dialog_manager->key_consumed(runtime::key_code::escape)) return;
    if (cleanup_dialog != nullptr && cleanup_dialog->visible) {
        cleanup_dialog->close();
        return;
    }
    if (messages == nullptr) {
        app_.quit();
        return;
    }
    if (messages->visible) {
        messages->close();
        return;
    }
    if (app_.history().has_unsaved_changes()) {
        request_quit();
        return;
    }
    messages->show_confirm("QUIT DEMO ENGINE",
                           "Are you sure you want to quit ZudaDedudo?\n\nUnsaved project changes will be lost.", "QUIT",
                           "CANCEL", [w = this] { w->app().quit(); }, nullptr);
    bring_control_to_front(messages);
}

bool editor_workspace::quit_on_escape() {
    handle_escape();
    return false;
}

void editor_workspace::show_save_refused(const std::vector<project_validation::issue>& issues) {
    if (messages == nullptr) return;
    std::string text = "The project was not saved: it would not load again.\n\n" + project_validation::format_issues(issues);
    if (text.size() > report_limit) text = text.substr(0, report_limit) + "\n...";
    messages->show_message("PROJECT VALIDATION ISSUES", text);
    bring_control_to_front(messages);
}

}  // namespace velmar::gamedev::engine::gui

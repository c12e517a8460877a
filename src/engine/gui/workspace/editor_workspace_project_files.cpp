// Saving, loading, starting anew and quitting from the editor: nothing unsaved is dropped without asking,
// and a save that would write a project that cannot be loaded again writes nothing.
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/logger.h"
#include "core/resource_directory.h"
#include "core/user_paths.h"
#include "engine/app/project_lifecycle_controller.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/editing/edit_history.h"
#include "engine/gui/dialogs/file_picker_dialog.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "engine/gui/dialogs/resource_cleanup_dialog.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/gui/workspace/picker_file_kinds.h"
#include "engine/gui/workspace/picker_folders.h"
#include "engine/playback/project_load_controller.h"
#include "engine/playback/runtime_context.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "platform/key_codes.h"

namespace velmar::gamedev::engine::gui {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t report_limit = 1800;

// The project's name as a file name: characters a folder name cannot hold, or that would lead elsewhere,
// become '_'; an empty or dot-only name becomes "untitled".
std::string file_name_for(const std::string& name) {
    std::string out;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(byte < 32 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                              c == '>' || c == '|'
                          ? '_'
                          : c);
    }
    const std::size_t begin = out.find_first_not_of(" ."), end = out.find_last_not_of(" .");
    out = begin == std::string::npos ? std::string("untitled") : out.substr(begin, end - begin + 1);
    return out + ".qdy.txt";
}

// The folder itself when it exists, else the nearest parent that does.
fs::path nearest_existing_folder(fs::path folder) {
    std::error_code ec;
    while (!folder.empty() && !fs::is_directory(folder, ec)) {
        if (!folder.has_parent_path() || folder.parent_path() == folder) return {};
        folder = folder.parent_path();
    }
    return folder;
}

// A remembered folder that still exists (one removed since is passed over).
bool is_folder(const fs::path& folder) {
    std::error_code ec;
    return !folder.empty() && fs::is_directory(folder, ec);
}

// The file's folder as an absolute path: it is remembered for sessions that may start elsewhere.
fs::path absolute_folder_of(const fs::path& file) {
    std::error_code ec;
    const fs::path folder = file.parent_path();
    const fs::path absolute = folder.empty() ? folder : fs::absolute(folder, ec);
    return ec ? folder : absolute.lexically_normal();
}

// The user's projects folder, made when missing so the picker can show it.
fs::path ready_projects_folder() {
    const fs::path folder = core::user_projects_folder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

// A remembered folder that still exists outside the program's own resources.
bool users_own_folder(const fs::path& remembered) {
    return is_folder(remembered) && !core::inside_program_resources(remembered);
}

// Where a picker for something the user makes starts: the remembered folder while it is the user's own,
// else the user's projects folder.
fs::path users_folder_or_projects(const fs::path& remembered) {
    return users_own_folder(remembered) ? remembered : ready_projects_folder();
}

void open_project_picker(editor_workspace& w, int mode, const fs::path& folder, const std::string& name,
                         const std::string& title) {
    w.file_picker_request = 0;
    w.file_picker->open(mode, folder.string(), name, title, project_file_kinds());
    // Saving over the project's own file replaces nothing else: asking every time would teach a Replace
    // answered unread.
    if (mode == file_picker_dialog::save_project) w.file_picker->own_file = w.own_project_file();
    w.bring_control_to_front(w.file_picker);
}

}  // namespace

fs::path editor_workspace::own_project_file() const {
    const fs::path& current = app_.project_path();
    const bool own_file = !(untitled_ && current == untitled_path_) && current.has_filename();
    return own_file && !core::inside_program_resources(current) ? current : fs::path();
}

fs::path editor_workspace::proposed_save_path() const {
    // A project with a file of its own saves over it, unless that is one of the program's own files.
    if (const fs::path own = own_project_file(); !own.empty()) return own;
    const fs::path& current = app_.project_path();
    const bool own_file = !(untitled_ && current == untitled_path_) && current.has_filename();
    return users_folder_or_projects(last_save_folder_) /
           (own_file ? current.filename().string() : file_name_for(app_.project().name));
}

fs::path editor_workspace::proposed_use_folder() const {
    return is_folder(last_use_folder_) ? last_use_folder_ : ready_projects_folder();
}

fs::path editor_workspace::proposed_export_folder() const { return users_folder_or_projects(last_export_folder_); }

fs::path editor_workspace::proposed_preset_folder(preset_kind kind, bool saving) const {
    const fs::path& remembered = last_preset_folders_[static_cast<std::size_t>(kind)];
    if (users_own_folder(remembered)) return remembered;
    const fs::path folder = core::user_resources_folder() / preset_subfolder(kind);
    std::error_code ec;
    if (saving) fs::create_directories(folder, ec);
    for (const fs::path& nearest : {folder, folder.parent_path()})
        if (is_folder(nearest)) return nearest;
    return ready_projects_folder();
}

fs::path editor_workspace::proposed_load_folder() const {
    if (is_folder(last_project_folder_)) return last_project_folder_;
    const fs::path& current = app_.project_path();
    if (!(untitled_ && current == untitled_path_) && current.has_parent_path()) return current.parent_path();
    // Nothing loaded or saved yet: the bundled projects (the sample) are where a first load looks.
    const fs::path bundled = runtime::default_resource_directory() / "projects";
    std::error_code ec;
    if (fs::is_directory(bundled, ec)) return bundled;
    return ready_projects_folder();
}

void editor_workspace::show_save_failed(const fs::path& path, const std::string& reason, std::function<void()> waiting) {
    // The user's choice comes back: the same name, in the chosen folder or the nearest one that exists, with
    // whatever waited for the save waiting for this one.
    const auto choose_again = [w = this, path, reason, waiting] {
        if (w->file_picker == nullptr) return;
        open_project_picker(*w, file_picker_dialog::save_project, nearest_existing_folder(path.parent_path()),
                            path.filename().string(), "SAVE PROJECT");
        w->file_picker->hint_label->set_text("Not saved: " + reason);
        w->after_project_save_ = waiting;
    };
    if (messages == nullptr) {
        choose_again();
        return;
    }
    std::string text = "The project could not be saved to\n" + path.string() + "\n\n" + reason + "\n\n";
    if (waiting && !after_project_save_held_back_.empty()) text += after_project_save_held_back_ + " ";
    text += "OK opens the file picker again to choose another folder or name.";
    messages->show_message("PROJECT NOT SAVED", text);
    // Two open dialogs would share the pointer: the picker comes back once the message is read.
    messages->on_ok = choose_again;
    bring_control_to_front(messages);
}

bool editor_workspace::save_project_as(const fs::path& path) {
    std::function<void()> waiting = std::move(after_project_save_);
    after_project_save_ = nullptr;
    project_lifecycle_controller* lifecycle = app_.lifecycle();
    const std::uint64_t revision = app_.history().revision;
    std::string write_error;
    std::size_t rewritten = 0;
    const bool saved = lifecycle != nullptr && lifecycle->save_project(path, &write_error, &rewritten);
    // The save-time sync may have added a step: the views follow it.
    if (app_.history().revision != revision) refresh_after_edit();
    app_.set_pending_edit(app_.history().has_unsaved_changes());
    if (saved) {
        untitled_ = false;
        last_save_folder_ = last_project_folder_ = absolute_folder_of(path);
        remember_picker_folders();
        show_status(rewritten == 0 ? std::string("Saved to ")
                                   : fmt::format("Saved ({} media path{} rewritten) to ", rewritten,
                                                 rewritten == 1 ? "" : "s"),
                    path.string());
        if (waiting) waiting();
    } else if (!write_error.empty()) {
        // Nothing was written: what waited for the save waits for the next try from the picker.
        show_save_failed(path, write_error, std::move(waiting));
    }
    return saved;
}

void editor_workspace::remember_picker_folders() {
    const fs::path file = editor_settings_file();
    const picker_folders now{last_save_folder_,       last_project_folder_,    last_use_folder_,
                             last_export_folder_,     last_preset_folders_[0], last_preset_folders_[1],
                             last_preset_folders_[2]};
    if (read_picker_folders(file) == now) return;
    std::string error;
    if (!write_picker_folders(file, now, &error))
        core::logger::instance().log(core::log_level::warning, "picker folders not remembered: " + error, true);
}

void editor_workspace::remember_use_folder(const fs::path& chosen) {
    last_use_folder_ = absolute_folder_of(chosen);
    remember_picker_folders();
}

void editor_workspace::remember_export_folder(const fs::path& output) {
    last_export_folder_ = absolute_folder_of(output);
    remember_picker_folders();
}

void editor_workspace::load_project_from(const fs::path& path) {
    last_project_folder_ = absolute_folder_of(path);
    remember_picker_folders();
    playback::runtime_context* ctx = app_.runtime();
    if (ctx != nullptr && ctx->loader) ctx->loader->start(path);
}

void editor_workspace::ask_unsaved_changes_then(std::function<void()> proceed, unsaved_question asked) {
    if (!app_.history().has_unsaved_changes() || messages == nullptr) {
        proceed();
        return;
    }
    show_unsaved_question(std::move(proceed), asked);
}

void editor_workspace::show_unsaved_question(std::function<void()> proceed, const unsaved_question& asked) {
    editor_workspace* const w = this;
    // Save goes through the picker like FILE "Save Project": a new project has no file of its own yet, and
    // the picker asks before it replaces a file.
    message_dialog::choice save{"Save", [w, proceed, held_back = asked.held_back] {
                                    w->request_save_project();
                                    if (w->file_picker == nullptr) return;
                                    w->after_project_save_ = proceed;
                                    w->after_project_save_held_back_ = held_back;
                                }};
    message_dialog::choice discard{asked.discard, proceed};
    messages->show_choices("UNSAVED CHANGES", asked.question, "Cancel", {save, discard});
    bring_control_to_front(messages);
}

void editor_workspace::request_new_project() {
    ask_unsaved_changes_then(
        [w = this] {
            w->app().new_project();
            // The new project's path is the default one, which is not a file of its own.
            w->untitled_ = true;
            w->untitled_path_ = w->app().project_path();
            w->refresh_after_edit();
        },
        {"New project with unsaved changes: save them first, discard them and start the new project, or cancel?",
         "Discard and start new", "The new project waits until this one is saved."});
}

void editor_workspace::request_load_project() {
    if (file_picker == nullptr) return;
    ask_unsaved_changes_then(
        [w = this] {
            if (w->file_picker == nullptr) return;
            open_project_picker(*w, file_picker_dialog::load_project, w->proposed_load_folder(), "", "LOAD PROJECT");
        },
        {"Load another project with unsaved changes: save them first, discard them and load, or cancel?",
         "Discard and load", "Loading another project waits until this one is saved."});
}

void editor_workspace::request_save_project() {
    if (file_picker == nullptr) return;
    after_project_save_ = nullptr;
    after_project_save_held_back_.clear();
    const fs::path proposed = proposed_save_path();
    open_project_picker(*this, file_picker_dialog::save_project, proposed.parent_path(), proposed.filename().string(),
                        "SAVE PROJECT");
}

namespace {

// A quit ends the export running in the background: the question says so.
std::string running_export_notice(const ZudaDedudoApp& app) {
    const bool video = app.video_export_pending(), demo = app.demo_export_pending();
    if (video && demo) return "The running video and demo exports will be cancelled.";
    if (video || demo) return fmt::format("The running {} export will be cancelled.", video ? "video" : "demo");
    return {};
}

std::string with_notice(std::string text, const std::string& notice) {
    return notice.empty() ? text : text + "\n\n" + notice;
}

}  // namespace

void editor_workspace::request_quit() {
    if (messages == nullptr || (!app_.history().has_unsaved_changes() && running_export_notice(app_).empty())) {
        app_.quit();
        return;
    }
    show_quit_question(app_.history().has_unsaved_changes(), {});
}

void editor_workspace::ask_to_quit() {
    if (messages == nullptr) return;
    show_quit_question(false, {});
}

void editor_workspace::show_quit_question(bool unsaved, std::vector<std::string> ended) {
    std::string text = with_notice(unsaved ? "Quit with unsaved changes: save them first, discard them and quit, or cancel?"
                                           : "Are you sure you want to quit ZudaDedudo?",
                                   running_export_notice(app_));
    for (const std::string& message : ended) text += "\n\n" + message;
    editor_workspace* const w = this;
    if (unsaved) {
        show_unsaved_question([w] { w->app().quit(); },
                              {text, "Discard and quit",
                               "The editor stays open until the project is saved, so the changes are not lost."});
    } else {
        messages->show_confirm("QUIT DEMO ENGINE", text, "QUIT", "CANCEL", [w] { w->app().quit(); }, nullptr);
        bring_control_to_front(messages);
    }
    quit_question_ = quit_question{unsaved, std::move(ended), messages->shown_count()};
}

bool editor_workspace::quit_question_open() const {
    return quit_question_ && messages != nullptr && messages->is_open() && messages->shown_count() == quit_question_->shown;
}

void editor_workspace::show_background_message(const std::string& title, const std::string& text) {
    if (messages == nullptr) return;
    if (!quit_question_open()) {
        messages->show_message(title, text);
        return;
    }
    // The question is asked again as it now stands: what it said would be cancelled has ended.
    std::vector<std::string> ended = quit_question_->ended;
    ended.push_back(title + "\n" + text);
    show_quit_question(quit_question_->unsaved, std::move(ended));
}

bool editor_workspace::window_close_requested() {
    const bool asks = app_.history().has_unsaved_changes() || !running_export_notice(app_).empty();
    if (!asks || messages == nullptr) return true;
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
    ask_to_quit();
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

// The application's side of the background exports: the checks before a job starts, its
// progress in the loading dialog, cancelling it and the message at its end.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "engine/app/export_outcome_message.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/export/demo_export_job.h"
#include "engine/export/video_export_job.h"
#include "platform/video_encoder_probe.h"

namespace velmar::gamedev::engine {

namespace fs = std::filesystem;

namespace {

bool video_state_final(std::int32_t state) {
    return state == video_export::complete || state == video_export::cancelled || state == video_export::failed;
}

bool demo_state_final(std::int32_t state) {
    return state == demo_export::complete || state == demo_export::cancelled || state == demo_export::failed;
}

// One poll of an export job: while it runs, its progress and text go to the loading dialog;
// once final, it is joined and dropped, and its last status returned.
template <class Job>
auto take_final_status(std::unique_ptr<Job>& job, editor_services& gui, bool (*is_final)(std::int32_t))
    -> std::optional<decltype(job->status())> {
    if (!job) return std::nullopt;
    auto status = job->status();
    if (!is_final(status.state)) {
        if (gui.has_dialog(editor_dialog::loading)) {
            gui.set_loading_progress(status.progress);
            gui.set_loading_status(status.message);
        }
        return std::nullopt;
    }
    job->join_worker();
    job.reset();
    return status;
}

}  // namespace

void ZudaDedudoApp::set_editor_services(std::unique_ptr<editor_services> services) {
    editor_services_ = services ? std::move(services) : std::make_unique<editor_services>();
}

void ZudaDedudoApp::bring_dialog_to_front(editor_dialog dialog, bool raise) {
    editor_services& gui = *editor_services_;
    if (!gui.has_dialog(dialog)) return;
    if (raise) {
        gui.bring_to_front(dialog);
    } else if (gui.gui_dispatching()) {
        gui.append_pending_front(dialog);
    } else {
        gui.move_to_front(dialog);
    }
}

void ZudaDedudoApp::show_export_message(const std::string& title, const std::string& text, bool raise) {
    if (!editor_services_->has_dialog(editor_dialog::message)) return;
    editor_services_->show_message(title, text);
    bring_dialog_to_front(editor_dialog::message, raise);
}

void ZudaDedudoApp::show_export_progress(const std::string& title, const std::string& status,
                                         std::function<void()> on_cancel) {
    editor_services& gui = *editor_services_;
    if (!gui.has_dialog(editor_dialog::loading)) return;
    gui.set_loading_title(title);
    gui.set_loading_status(status);
    gui.set_loading_progress(0.0f);
    gui.set_loading_visible(true);
    gui.set_loading_cancellable(true);
    gui.set_loading_on_cancel(std::move(on_cancel));
    bring_dialog_to_front(editor_dialog::loading, true);
}

void ZudaDedudoApp::end_export(const export_outcome_message& message) {
    editor_services& gui = *editor_services_;
    if (gui.has_dialog(editor_dialog::loading)) {
        gui.set_loading_visible(false);
        gui.set_loading_on_cancel({});
        gui.set_loading_title("LOADING PROJECT");
    }
    if (!gui.has_dialog(editor_dialog::message)) return;
    gui.show_background_message(message.title, message.text);
    bring_dialog_to_front(editor_dialog::message, true);
}

void ZudaDedudoApp::start_video_export(video_export::options options) { begin_video_export(std::move(options), false); }

void ZudaDedudoApp::begin_video_export(video_export::options options, bool replace_agreed) {
    editor_services& gui = *editor_services_;
    const auto hide_dialog = [&gui] {
        if (gui.has_dialog(editor_dialog::video_export)) gui.hide_dialog(editor_dialog::video_export);
    };
    if (video_job_ && video_job_->is_running()) {
        hide_dialog();
        show_export_message("EXPORT IN PROGRESS", "A video export is already running.", false);
        return;
    }

    // A link at the path counts as something there (even when it leads nowhere), so the writer
    // never follows one without the user agreeing to replace it; the finished movie replaces the link.
    std::error_code ec;
    const fs::file_status existing = fs::symlink_status(options.output_path, ec);
    if (!ec && fs::is_directory(existing)) {
        // No movie can be renamed over a folder: refused before anything is rendered.
        hide_dialog();
        show_export_message("EXPORT FAILED",
                            fmt::format("The output path is a folder:\n\n{}\n\nChoose a file name for the video.",
                                        options.output_path.string()),
                            false);
        return;
    }
    if (!replace_agreed && !ec && existing.type() != fs::file_type::not_found) {
        hide_dialog();
        if (!gui.has_dialog(editor_dialog::message)) return;
        // Nothing is removed here: the old file stays until the finished movie is renamed over it.
        gui.show_replace_question(
            "REPLACE VIDEO",
            fmt::format("The output file already exists:\n\n{}\n\nReplace it?", options.output_path.string()),
            [this, options] { begin_video_export(options, true); },
            [this, options] {
                editor_services& dialogs = *editor_services_;
                if (!dialogs.has_dialog(editor_dialog::video_export)) return;
                dialogs.open_video_export_dialog(options, runtime::query_video_encoders());
                bring_dialog_to_front(editor_dialog::video_export, false);
            });
        bring_dialog_to_front(editor_dialog::message, false);
        return;
    }

    video_job_ = std::make_unique<video_export::video_export_job>();  // the previous one is cancelled and joined
    if (video_export_job_setup) video_export_job_setup(*video_job_);
    std::string error;
    if (!video_job_->start(project_, project_path_, options, &error)) {
        video_job_.reset();
        show_export_message("EXPORT FAILED", error, false);
        return;
    }
    last_video_options_ = std::move(options);
    hide_dialog();
    show_export_progress("EXPORTING VIDEO", "Preparing native video export", [this] {
        if (video_job_) video_job_->cancel_requested = true;
    });
}

void ZudaDedudoApp::poll_video_export() {
    if (const auto status = take_final_status(video_job_, *editor_services_, video_state_final)) {
        editor_services& gui = *editor_services_;
        if (status->state == video_export::complete) gui.export_written(last_video_options_.output_path);
        // The dialog comes back with what the user set, under the message that says why it failed.
        if (status->state == video_export::failed && gui.has_dialog(editor_dialog::video_export))
            gui.open_video_export_dialog(last_video_options_, runtime::query_video_encoders());
        end_export(video_export_outcome(*status, last_video_options_));
    }
}

void ZudaDedudoApp::start_demo_export(fs::path export_path, demo_export::options options) {
    if ((demo_job_ && demo_job_->is_running()) || (video_job_ && video_job_->is_running())) {
        show_export_message("EXPORT IN PROGRESS", "Another export is already running.", false);
        return;
    }
    editor_services_->sync_modeler_scene_to_project();
    // The exported project plays at the size the editor renders at; the job copies it below.
    project_.settings.default_render_width = render_width_;
    project_.settings.default_render_height = render_height_;
    project_.settings.default_output_aspect_ratio =
        static_cast<float>(render_width_) / static_cast<float>(std::max(render_height_, 1));

    demo_job_ = std::make_unique<demo_export::demo_export_job>();  // the previous one is cancelled and joined
    if (demo_export_job_setup) demo_export_job_setup(*demo_job_);
    std::string error;
    last_demo_export_path_ = export_path;
    if (!demo_job_->start(project_, project_path_, std::move(export_path), options, &error)) {
        demo_job_.reset();
        show_export_message("EXPORT FAILED", error, false);
        return;
    }
    last_demo_texture_count_ = static_cast<std::int32_t>(project_.resources.textures.size());
    if (editor_services_->has_dialog(editor_dialog::demo_export)) editor_services_->hide_dialog(editor_dialog::demo_export);
    show_export_progress("EXPORTING DEMO", "Preparing demo export", [this] {
        if (demo_job_) demo_job_->cancel();
    });
}

void ZudaDedudoApp::poll_demo_export() {
    if (const auto status = take_final_status(demo_job_, *editor_services_, demo_state_final)) {
        if (status->state == demo_export::complete) editor_services_->export_written(last_demo_export_path_);
        end_export(demo_export_outcome(*status, last_demo_texture_count_));
    }
}

}  // namespace velmar::gamedev::engine

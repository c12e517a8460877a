/*
 * Lets tests run code that drives the editor's dialogs without a GUI. Each command override
 * appends one text line to a shared list, so a test can compare what was called and in which
 * order. Callbacks are stored instead of run, and the test plays the user by invoking them later.
 * The two query overrides answer from flags the test sets and leave no line.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/app/editor_services.h"

namespace velmar::gamedev::engine::testing {

inline const char* dialog_name(editor_dialog d) {
    switch (d) {
    case editor_dialog::loading: return "loading";
    case editor_dialog::message: return "message";
    case editor_dialog::video_export: return "video_export";
    case editor_dialog::demo_export: return "demo_export";
    }
    // Reached only for a value without a case above, so the recorded line still gets text.
    return "?";
}

// Every dialog and GUI call as one line, in order; keeps the actions it is handed.
struct recording_services : editor_services {
    bool has_dialog(editor_dialog) const override { return dialogs_exist; }
    bool gui_dispatching() const override { return dispatching; }
    void append_pending_front(editor_dialog d) override { calls.push_back(fmt::format("pending_front {}", dialog_name(d))); }
    void move_to_front(editor_dialog d) override { calls.push_back(fmt::format("move_to_front {}", dialog_name(d))); }
    void bring_to_front(editor_dialog d) override { calls.push_back(fmt::format("bring_to_front {}", dialog_name(d))); }
    void set_loading_title(const std::string& t) override { calls.push_back("loading title " + t); }
    void set_loading_status(const std::string& t) override { calls.push_back("loading status " + t); }
    // fmt prints the number, so 0.25f gives "loading progress 0.25".
    void set_loading_progress(float p) override { calls.push_back(fmt::format("loading progress {}", p)); }
    void set_loading_visible(bool v) override { calls.push_back(fmt::format("loading visible {}", v)); }
    void set_loading_cancellable(bool c) override { calls.push_back(fmt::format("loading cancellable {}", c)); }
    void set_loading_on_cancel(std::function<void()> f) override {
        // f is tested before the move below, since a moved-from std::function is in an unspecified
        // state. An empty f also clears on_cancel.
        calls.push_back(f ? "loading on_cancel set" : "loading on_cancel removed");
        on_cancel = std::move(f);
    }
    void show_message(const std::string& title, const std::string& text) override {
        calls.push_back("message " + title + " | " + text);
    }
    void show_confirm(const std::string& title, const std::string& text, const std::string& yes, const std::string& no,
                      std::function<void()> on_yes, std::function<void()> on_no) override {
        calls.push_back("confirm " + title + " | " + text + " | " + yes + " | " + no);
        // The replace question stores into the same pair, so whichever question came last
        // overwrites the earlier actions.
        confirm = std::move(on_yes);
        decline = std::move(on_no);
    }
    void show_replace_question(const std::string& title, const std::string& text, std::function<void()> on_replace,
                               std::function<void()> on_cancel) override {
        calls.push_back("replace question " + title + " | " + text);
        confirm = std::move(on_replace);
        decline = std::move(on_cancel);
    }
    void open_video_export_dialog(const video_export::options& o,
                                  const std::vector<runtime::video_encoder_capability>& encoders) override {
        calls.push_back("open video_export " + o.output_path.string());
        // The line holds only the path; the options and encoders are copied so a test can check
        // them after the call.
        opened_with = o;
        opened_encoders = encoders;
    }
    void hide_dialog(editor_dialog d) override { calls.push_back(fmt::format("hide {}", dialog_name(d))); }
    void export_written(const std::filesystem::path& chosen) override { calls.push_back("export written " + chosen.string()); }
    void sync_modeler_scene_to_project() override { calls.push_back("sync modeler scene"); }

    // The calls since the last look.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    bool dialogs_exist = true;
    bool dispatching = false;

    std::vector<std::string> calls;
    // Empty until a call hands one over; invoking an empty one throws std::bad_function_call.
    std::function<void()> on_cancel, confirm, decline;
    video_export::options opened_with;
    std::vector<runtime::video_encoder_capability> opened_encoders;
};

}  // namespace velmar::gamedev::engine::testing

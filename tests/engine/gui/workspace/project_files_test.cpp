// Scripts of the user saving, loading, starting anew and quitting through the real dialogs: the file written
// is the writer's, a project that would not load again is never written, and unsaved work is never dropped
// without asking.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/resource_directory.h"
#include "core/user_paths.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/gui/dialogs/demo_export_dialog.h"
#include "engine/gui/dialogs/file_picker_dialog.h"
#include "engine/gui/dialogs/loading_project_dialog.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "engine/gui/dialogs/resource_cleanup_dialog.h"
#include "engine/gui/dialogs/scene_manager_dialog.h"
#include "engine/gui/dialogs/video_export_dialog.h"
#include "engine/gui/inspector/property_editor_dialog.h"
#include "engine/gui/workspace/picker_folders.h"
#include "engine/project/app_paths.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_tree_view.h"
#include "gui/gui_button.h"
#include "gui/keyboard_focus.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "platform/keyboard_state.h"
#include "platform/window_loop.h"
#include "platform/test_png_writer.h"
#include "held_exports.h"
#include "project_dialogs_rig.h"

namespace workspace_test {
namespace {

namespace fs = std::filesystem;
namespace rt = velmar::gamedev::runtime;

// A change the user makes: one history step.
void rename_first_scene(dialogs_rig& r, const std::string& name) {
    r.history().execute_edit(r.project(), engine::timeline_change_kind::scene_structure, {}, [&](engine::project& p) {
        p.scenes[0].name = name;
        return engine::timeline_command_result{true, true, engine::timeline_change_kind::none, {}};
    });
}

// The picker open for a project file, the name typed and confirmed with its button.
void pick_project_file(dialogs_rig& r, const fs::path& file) {
    ASSERT_TRUE(r.w->file_picker->is_open());
    EXPECT_EQ(r.w->file_picker_request, 0);
    r.w->file_picker->navigate_to(file.parent_path());
    r.w->file_picker->file_name_box->set_text(file.filename().string());
    r.click(*r.w->file_picker, *r.w->file_picker->confirm_button);
}

// The picker's replace question answered with the button so captioned, after a frame that shows it.
void answer_picker(dialogs_rig& r, const std::string& caption) {
    eg::message_dialog& q = r.w->file_picker->replace_question;
    ASSERT_TRUE(q.is_open());
    r.click(q, caption == "Replace" ? *q.ok_button : *q.cancel_button);
}

// The application's window loop flag, set as a running loop has it and put back afterwards.
struct running_loop {
    running_loop() { rt::window_running = true; }
    ~running_loop() { rt::window_running = false; }
};

TEST(ProjectFiles, SaveThroughThePickerWritesTheWritersBytesAndOnlyThenMovesPathAndSavedState) {
    dialogs_rig r("save", valid_project());
    const fs::path file = r.fixture.home() / "work" / "demo.qdy.txt";
    fs::create_directories(file.parent_path());
    rename_first_scene(r, "Opening");
    ASSERT_TRUE(r.history().has_unsaved_changes());

    r.w->request_save_project();
    EXPECT_EQ(r.w->file_picker->title_override, "SAVE PROJECT");
    pick_project_file(r, file);
    EXPECT_FALSE(r.w->file_picker->is_open());
    EXPECT_EQ(file_bytes(file), engine::write_project(r.project())) << "the file is the writer's text";
    EXPECT_EQ(r.app().project_path(), file);
    EXPECT_FALSE(r.history().has_unsaved_changes());
    EXPECT_FALSE(r.app().pending_edit());

    // Now the project turns invalid (two scenes with one id) and the user saves over the file: it stays as it
    // was, the report says why, and the path and unsaved state do not move.
    const std::string good = file_bytes(file);
    r.history().execute_edit(r.project(), engine::timeline_change_kind::scene_structure, {}, [](engine::project& p) {
        p.scenes.push_back(p.scenes[0]);
        p.scenes[1].start_time = 10.0;
        p.scenes[1].end_time = 20.0;
        return engine::timeline_command_result{true, true, engine::timeline_change_kind::none, {}};
    });
    const fs::path elsewhere = r.fixture.home() / "work" / "other.qdy.txt";
    r.w->request_save_project();
    pick_project_file(r, file);  // its own file: not asked about
    EXPECT_EQ(file_bytes(file), good) << "an invalid save leaves the file byte for byte";
    ASSERT_TRUE(r.w->messages->is_open());
    EXPECT_EQ(r.w->messages->panel.title, "PROJECT VALIDATION ISSUES");
    EXPECT_NE(r.w->messages->message_label->text().find("The project was not saved"), std::string::npos);
    EXPECT_TRUE(r.history().has_unsaved_changes());
    r.answer("OK");
    r.w->request_save_project();
    pick_project_file(r, elsewhere);
    EXPECT_FALSE(fs::exists(elsewhere)) << "nothing is written under a new name either";
    EXPECT_EQ(r.app().project_path(), file) << "the path moves only with a successful write";
}

TEST(ProjectFiles, ALongValidationReportIsCut) {
    dialogs_rig r("report");
    std::vector<engine::project_validation::issue> issues(200);
    for (std::size_t i = 0; i < issues.size(); ++i) issues[i].message = fmt::format("Problem number {}", i);
    r.w->show_save_refused(issues);
    const std::string& text = r.w->messages->message_label->text();
    ASSERT_EQ(text.size(), 1804u);
    EXPECT_EQ(text.substr(1800), "\n...");
}

TEST(ProjectFiles, NewLoadAndQuitAskFirstOnlyWhileChangesAreUnsaved) {
    dialogs_rig r("ask", valid_project());
    const fs::path file = r.fixture.home() / "kept.qdy.txt";
    {
        std::string error;
        ASSERT_TRUE(engine::save_project_file(valid_project("Kept"), file, &error)) << error;
    }

    // Without changes each goes ahead at once.
    r.w->request_new_project();
    EXPECT_EQ(r.project().name, "Untitled Demo");
    EXPECT_FALSE(r.w->messages->is_open());
    r.w->request_load_project();
    EXPECT_EQ(r.w->file_picker->title_override, "LOAD PROJECT");
    EXPECT_FALSE(r.w->messages->is_open());
    r.w->file_picker->close();
    {
        running_loop loop;
        r.w->request_quit();
        EXPECT_FALSE(rt::window_running);
    }

    // With changes: Cancel keeps everything.
    rename_first_scene(r, "Unsaved");
    r.w->request_new_project();
    ASSERT_TRUE(r.w->messages->is_open());
    EXPECT_EQ(r.w->messages->panel.title, "UNSAVED CHANGES");
    r.answer("Cancel");
    EXPECT_FALSE(r.w->messages->is_open());
    EXPECT_EQ(r.project().scenes[0].name, "Unsaved");

    // Discard goes ahead.
    r.w->request_new_project();
    r.answer("Discard and start new");
    EXPECT_EQ(r.project().scenes[0].name, "Scene 1");
    EXPECT_FALSE(r.history().has_unsaved_changes());

    // Load: the question comes before the picker; after Discard the picker's choice starts the loader.
    rename_first_scene(r, "Unsaved again");
    r.w->request_load_project();
    EXPECT_FALSE(r.w->file_picker->is_open());
    r.answer("Discard and load");
    pick_project_file(r, file);
    r.finish_load();
    EXPECT_EQ(r.project().name, "Kept");
    EXPECT_FALSE(r.history().has_unsaved_changes()) << "the loaded project is the saved one";
    EXPECT_FALSE(r.history().can_undo()) << "no step of the project it replaced can be undone into it";

    // Quit: Cancel keeps the loop, Discard ends it.
    rename_first_scene(r, "Unsaved at the end");
    running_loop loop;
    r.w->request_quit();
    r.answer("Cancel");
    EXPECT_TRUE(rt::window_running);
    r.w->request_quit();
    r.answer("Discard and quit");
    EXPECT_FALSE(rt::window_running);
}

TEST(ProjectFiles, SaveInTheQuestionSavesFirstAndGoesAheadOnlyWhenTheSaveSucceeded) {
    dialogs_rig r("ask-save", valid_project());
    const fs::path file = r.fixture.home() / "first.qdy.txt";
    r.w->request_save_project();
    pick_project_file(r, file);
    ASSERT_EQ(r.app().project_path(), file);

    // Save asks for the file, offering the project's own, then what was asked for goes ahead.
    rename_first_scene(r, "Worth keeping");
    r.w->request_new_project();
    r.answer("Save");
    EXPECT_EQ(r.w->file_picker->file_name_box->text, "first.qdy.txt");
    EXPECT_EQ(r.project().scenes[0].name, "Worth keeping") << "nothing goes ahead before the save";
    pick_project_file(r, file);  // its own file: nothing else is replaced, nothing asked
    engine::project back;
    std::string error;
    ASSERT_TRUE(engine::read_project_file(file, &back, &error)) << error;
    EXPECT_EQ(back.scenes[0].name, "Worth keeping");
    EXPECT_EQ(r.project().name, "Untitled Demo") << "the new project came after the save";

    // A save refused for validation errors shows the report and goes nowhere.
    r.history().execute_edit(r.project(), engine::timeline_change_kind::scene_structure, {}, [](engine::project& p) {
        p.scenes.push_back(p.scenes[0]);
        return engine::timeline_command_result{true, true, engine::timeline_change_kind::none, {}};
    });
    const std::string kept = file_bytes(file);
    running_loop loop;
    r.w->request_quit();
    r.answer("Save");
    pick_project_file(r, file);
    answer_picker(r, "Replace");
    EXPECT_TRUE(rt::window_running) << "no quit after a refused save";
    EXPECT_EQ(r.w->messages->panel.title, "PROJECT VALIDATION ISSUES");
    EXPECT_EQ(file_bytes(file), kept);
    // Nor does a cancelled picker, even when a later save succeeds.
    r.answer("OK");
    ASSERT_TRUE(r.w->undo());
    rename_first_scene(r, "Valid again");
    r.w->request_quit();
    r.answer("Save");
    r.escape();
    EXPECT_TRUE(rt::window_running);
    ASSERT_TRUE(r.w->save_project_as(r.fixture.home() / "unrelated.qdy.txt"));
    EXPECT_TRUE(rt::window_running) << "what waited for a cancelled save never runs later";
}

TEST(ProjectFiles, EscapeInTheEditorFrameAsksInsteadOfQuitting) {
    dialogs_rig r("frame-escape", valid_project());
    running_loop loop;
    rt::key_down(rt::keyboard, rt::key_code::escape, 0);
    r.app().on_frame();
    rt::key_up(rt::keyboard, rt::key_code::escape, 0);
    rt::clear_keyboard_frame(rt::keyboard);
    EXPECT_TRUE(rt::window_running);
    ASSERT_TRUE(r.w->messages->is_open());
    EXPECT_EQ(r.w->messages->panel.title, "QUIT DEMO ENGINE");
}

TEST(ProjectFiles, AWindowCloseRequestAsksWhileChangesAreUnsaved) {
    dialogs_rig r("close", valid_project());
    EXPECT_TRUE(r.app().host().on_close_request()) << "nothing unsaved: the window closes";
    rename_first_scene(r, "Unsaved");
    running_loop loop;
    EXPECT_FALSE(r.app().host().on_close_request());
    EXPECT_EQ(r.w->messages->panel.title, "UNSAVED CHANGES");
    r.answer("Discard and quit");
    EXPECT_FALSE(rt::window_running);
}

// The quit question speaks of unsaved changes only while the history has some: not on a project just made,
// saved, or undone back to its saved state.
TEST(ProjectFiles, TheQuitQuestionSpeaksOfUnsavedChangesOnlyWhileThereAreSome) {
    dialogs_rig r("quit-sentence", valid_project());
    running_loop loop;
    const auto escape_asks = [&r](const std::string& title, const std::string& text) {
        r.w->handle_escape();
        ASSERT_TRUE(r.w->messages->is_open());
        EXPECT_EQ(r.w->messages->panel.title, title);
        EXPECT_EQ(r.w->messages->message_label->text(), text);
        r.w->messages->close();
    };
    const std::string plain = "Are you sure you want to quit ZudaDedudo?";
    const std::string unsaved = "Quit with unsaved changes: save them first, discard them and quit, or cancel?";
    escape_asks("QUIT DEMO ENGINE", plain);
    rename_first_scene(r, "Changed");
    escape_asks("UNSAVED CHANGES", unsaved);
    ASSERT_TRUE(r.w->undo());
    escape_asks("QUIT DEMO ENGINE", plain);
    rename_first_scene(r, "Changed again");
    ASSERT_TRUE(r.w->save_project_as(r.fixture.home() / "saved.qdy.txt"));
    escape_asks("QUIT DEMO ENGINE", plain);
    EXPECT_TRUE(rt::window_running);
}

// A video export of the project to `output`, small and silent.
void start_video_export(dialogs_rig& r, const fs::path& output) {
    engine::video_export::options o;
    o.output_path = output;
    o.width = 16;
    o.height = 16;
    o.fps = 10;
    o.include_audio = false;
    r.app().start_video_export(o);
}

// Escape in an export's progress window does what its close button does: the export is cancelled (its own
// message says so) and the Escape is taken, so the editor asks no quit question.
TEST(ProjectFiles, EscapeInAnExportsProgressCancelsTheExportAndAsksNothing) {
    for (const bool video : {true, false}) {
        SCOPED_TRACE(video ? "video" : "demo");
        dialogs_rig r(video ? "escape-video-export" : "escape-demo-export", valid_project());
        running_loop loop;
        held_exports held(r.app());
        const fs::path output = r.fixture.home() / (video ? "take.mp4" : "Demo");
        if (video) start_video_export(r, output);
        else r.app().start_demo_export(output, engine::demo_export::options{});
        ASSERT_TRUE(r.w->loading_dialog->is_open());
        r.escape();
        EXPECT_TRUE(r.manager.key_consumed(rt::key_code::escape));
        r.w->handle_escape();
        EXPECT_FALSE(r.w->messages->is_open()) << r.w->messages->panel.title;
        EXPECT_FALSE(r.w->loading_dialog->is_open());
        held.release_and_finish();
        ASSERT_TRUE(r.w->messages->is_open());
        EXPECT_EQ(r.w->messages->panel.title, "EXPORT CANCELLED");
        EXPECT_TRUE(rt::window_running);
        EXPECT_FALSE(fs::exists(output));
    }
}

// Every way to quit while an export runs asks first and says that the export will be cancelled; Cancel
// keeps the editor and the export, the answer that quits ends both.
TEST(ProjectFiles, AQuitWhileAnExportRunsSaysTheExportWillBeCancelled) {
    dialogs_rig r("quit-while-exporting", valid_project());
    running_loop loop;
    held_exports held(r.app());
    start_video_export(r, r.fixture.home() / "take.mp4");
    ASSERT_TRUE(r.app().video_export_pending());
    const struct {
        const char* what;
        bool unsaved;
        std::function<void()> quit;
    } ways[] = {
        {"window close request", false, [&] { EXPECT_FALSE(r.app().host().on_close_request()); }},
        {"close button or FILE Quit", false, [&] { r.w->request_quit(); }},
        {"Escape", false, [&] { r.w->handle_escape(); }},
        {"window close request, unsaved", true, [&] { EXPECT_FALSE(r.app().host().on_close_request()); }},
        {"Escape, unsaved", true, [&] { r.w->handle_escape(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        if (way.unsaved && !r.history().has_unsaved_changes()) rename_first_scene(r, "Unsaved");
        way.quit();
        ASSERT_TRUE(r.w->messages->is_open());
        EXPECT_EQ(r.w->messages->panel.title, way.unsaved ? "UNSAVED CHANGES" : "QUIT DEMO ENGINE");
        const std::string text = r.w->messages->message_label->text();
        EXPECT_NE(text.find("The running video export will be cancelled."), std::string::npos) << text;
        EXPECT_EQ(text.find("nsaved") != std::string::npos, way.unsaved) << text;
        r.answer(way.unsaved ? "Cancel" : "CANCEL");
        EXPECT_TRUE(rt::window_running);
        EXPECT_TRUE(r.app().video_export_pending());
    }
    r.w->request_quit();
    r.answer("Discard and quit");
    EXPECT_FALSE(rt::window_running);
}

// A project a video export renders to its end (no texture of the test templates, which the export's own
// registry lacks), half a second long.
engine::project exportable_project() {
    engine::project p = valid_project();
    p.resources.textures.clear();
    p.scenes[0].texture_refs.clear();
    p.scenes[0].end_time = 0.5;
    return p;
}

// An export that ends while the quit question is open leaves the question open: asked again, its sentence
// true (no export is said to be cancelled any more), the export's message below it. Its answer still quits or
// stays, in both forms of the question, however the export ended.
TEST(ProjectFiles, AQuitQuestionOpenWhenAnExportEndsStaysAndItsAnswerStillCounts) {
    struct way_to_end {
        const char* what;
        bool video;
        bool cancel;
        const char* output;  // under the home folder, or a full path where nothing can be written
        const char* title;
    };
    const way_to_end ends[] = {
        {"video complete", true, false, "take.mp4", "EXPORT COMPLETE"},
        {"video failed", true, false, "/proc/self/take.mp4", "EXPORT FAILED"},
        {"video cancelled", true, true, "take.mp4", "EXPORT CANCELLED"},
        {"demo failed", false, false, "/proc/self/Demo", "EXPORT FAILED"},
        {"demo cancelled", false, true, "Demo", "EXPORT CANCELLED"},
    };
    int n = 0;
    for (const way_to_end& end : ends) {
        for (const bool unsaved : {false, true}) {
            // Each form answered both ways over the ends.
            const bool quits = (n++ % 3) == 0;
            SCOPED_TRACE(fmt::format("{}, {}, {}", end.what, unsaved ? "unsaved" : "saved", quits ? "quit" : "stay"));
            dialogs_rig r("quit-at-export-end", exportable_project());
            running_loop loop;
            held_exports held(r.app());
            const fs::path output = r.fixture.home() / end.output;
            if (end.video) start_video_export(r, output);
            else r.app().start_demo_export(output, engine::demo_export::options{});
            ASSERT_TRUE(r.app().video_export_pending() || r.app().demo_export_pending());
            // Cancelled in its progress window: the job ends on its own thread, later.
            if (end.cancel) r.escape();
            if (unsaved) rename_first_scene(r, "Unsaved");
            EXPECT_FALSE(r.app().host().on_close_request());
            const std::string title = unsaved ? "UNSAVED CHANGES" : "QUIT DEMO ENGINE";
            const std::string asked = unsaved ? "Quit with unsaved changes: save them first, discard them and quit, or cancel?"
                                              : "Are you sure you want to quit ZudaDedudo?";
            ASSERT_TRUE(r.w->messages->is_open());
            EXPECT_NE(r.w->messages->message_label->text().find("export will be cancelled."), std::string::npos);

            held.release_and_finish();
            ASSERT_TRUE(r.w->messages->is_open()) << "the quit question was dropped";
            EXPECT_EQ(r.w->messages->panel.title, title);
            const std::string text = r.w->messages->message_label->text();
            EXPECT_EQ(text.rfind(asked + "\n\n" + end.title + "\n", 0), 0u) << text;
            EXPECT_EQ(text.find("will be cancelled"), std::string::npos) << text;
            EXPECT_TRUE(rt::window_running);
            r.answer(quits ? (unsaved ? "Discard and quit" : "QUIT") : (unsaved ? "Cancel" : "CANCEL"));
            EXPECT_EQ(rt::window_running, !quits);
            EXPECT_FALSE(r.w->messages->is_open());
            EXPECT_EQ(r.history().has_unsaved_changes(), unsaved) << "the answer changed the project";
        }
    }
}

// With both exports running, the one that ends under the quit question leaves the other's notice, which the
// question still gives; a quit question asked anew forgets what ended under the last one.
TEST(ProjectFiles, AQuitQuestionKeepsTheNoticeOfTheExportStillRunning) {
    dialogs_rig r("quit-two-exports", exportable_project());
    running_loop loop;
    held_exports held(r.app());
    r.app().start_demo_export("/proc/self/Demo", engine::demo_export::options{});
    start_video_export(r, r.fixture.home() / "take.mp4");
    ASSERT_TRUE(r.app().video_export_pending() && r.app().demo_export_pending());
    r.w->request_quit();
    EXPECT_NE(r.w->messages->message_label->text().find("The running video and demo exports will be cancelled."),
              std::string::npos);
    held.release();
    while (r.app().demo_export_pending()) r.app().poll_demo_export();
    ASSERT_TRUE(r.w->messages->is_open());
    const std::string text = r.w->messages->message_label->text();
    EXPECT_EQ(text.rfind("Are you sure you want to quit ZudaDedudo?\n\nThe running video export will be cancelled.\n\n"
                         "EXPORT FAILED\nDemo export failed.",
                         0),
              0u)
        << text;
    held.release_and_finish();
    EXPECT_EQ(r.w->messages->message_label->text().find("will be cancelled"), std::string::npos);
    EXPECT_NE(r.w->messages->message_label->text().find("EXPORT FAILED"), std::string::npos);
    EXPECT_NE(r.w->messages->message_label->text().find("EXPORT COMPLETE"), std::string::npos);
    r.answer("CANCEL");
    r.w->request_quit();
    EXPECT_FALSE(r.w->messages->is_open()) << "nothing runs and nothing is unsaved: the editor closes";
    EXPECT_FALSE(rt::window_running);
}

// Without a question open, an export's end is its message alone; a message the user already has open is not a
// question and gives way to it.
TEST(ProjectFiles, AnExportsEndWithoutAQuitQuestionIsItsMessage) {
    dialogs_rig r("export-end-message", exportable_project());
    running_loop loop;
    held_exports held(r.app());
    start_video_export(r, r.fixture.home() / "take.mp4");
    r.w->request_quit();
    r.answer("CANCEL");
    r.w->show_message("NOTE", "an earlier message");
    held.release_and_finish();
    EXPECT_EQ(r.w->messages->panel.title, "EXPORT COMPLETE");
    EXPECT_EQ(r.w->messages->message_label->text().rfind("Video export completed successfully.", 0), 0u);
    EXPECT_TRUE(rt::window_running);
}

TEST(ProjectFiles, EscapeHidesCleanupClosesTheMessageOrAsksToQuitUnlessADialogTookIt) {
    dialogs_rig r("escape", valid_project());
    running_loop loop;
    // The file picker closes on Escape itself and marks it: the editor's rule leaves that Escape alone.
    r.w->request_load_project();
    r.escape();
    EXPECT_FALSE(r.w->file_picker->is_open());
    EXPECT_TRUE(r.manager.key_consumed(rt::key_code::escape));
    r.w->handle_escape();
    EXPECT_FALSE(r.w->messages->is_open()) << "an Escape a dialog took asks nothing";

    r.frame();  // a pass without Escape
    r.w->cleanup_dialog->open({});
    r.w->handle_escape();
    EXPECT_FALSE(r.w->cleanup_dialog->is_open());
    r.w->handle_escape();
    ASSERT_TRUE(r.w->messages->is_open());
    EXPECT_EQ(r.w->messages->panel.title, "QUIT DEMO ENGINE");
    r.w->handle_escape();
    EXPECT_FALSE(r.w->messages->is_open());
    EXPECT_TRUE(rt::window_running);
    rename_first_scene(r, "Unsaved");
    r.w->handle_escape();
    EXPECT_EQ(r.w->messages->panel.title, "UNSAVED CHANGES");
    r.answer("Discard and quit");
    EXPECT_FALSE(rt::window_running);
}

// Escape over an open context menu or list closes it and is taken: the editor does not also ask to quit.
TEST(ProjectFiles, EscapeClosesAnOpenMenuWithoutAskingToQuit) {
    namespace tk = velmar::gamedev::gui;
    dialogs_rig r("escape-menus", valid_project());
    running_loop loop;
    tk::gui_context_menu* menu = r.manager.add_context_menu();
    tk::gui_dropdown* list = r.manager.add<tk::gui_dropdown>();
    list->set_options({"Layout", "Materials"});
    const struct {
        const char* name;
        std::function<void()> open;
        std::function<bool()> is_open;
    } cases[] = {
        {"context menu", [&] { menu->open_at({{"Add Texture", true, {}}}, 40.0f, 40.0f); }, [&] { return menu->visible; }},
        {"open list", [&] { list->open_popup(); }, [&] { return list->open; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        r.frame();
        ASSERT_TRUE(c.is_open());
        r.escape();
        EXPECT_FALSE(c.is_open());
        EXPECT_TRUE(r.manager.key_consumed(rt::key_code::escape));
        r.w->handle_escape();
        EXPECT_FALSE(r.w->messages->is_open()) << "no quit question";
        EXPECT_TRUE(rt::window_running);
    }
}

// Escape meant for a typed value: an open slider entry or a focused text box takes it and drops what was typed,
// so with unsaved changes no question opens under the user's hand; the next Escape, which nothing takes, asks
// a question that says quit, and a third closes it.
TEST(ProjectFiles, EscapeInATypedValueDropsItAndOnlyTheNextOneAsksToQuit) {
    namespace tk = velmar::gamedev::gui;
    dialogs_rig r("escape-typed", valid_project());
    running_loop loop;
    rename_first_scene(r, "Unsaved");
    tk::gui_panel* window = r.manager.add_panel();
    window->x = 40, window->y = 40;
    window->set_size(400, 200);
    tk::gui_slider* scale = window->add_slider(10, 10);
    scale->set_size(300, 30);
    scale->set_range(0.0f, 10.0f);
    scale->set_value(1.0f);
    tk::gui_input_box* name = window->add_input_box(10, 60);
    name->set_size(200, 24);
    name->set_text("Tunnel");
    r.frame();
    const struct {
        const char* what;
        std::function<void()> type;
        std::function<bool()> dropped;
        int escapes;  // a box's first Escape takes back the typing and keeps the keyboard; the next lets it go
    } cases[] = {
        {"slider entry",
         [&] {
             const float x = window->x + scale->x + 40, y = window->y + scale->y + 15;
             r.ui.press(x, y);
             r.ui.mouse.double_clicked[0] = true;
             r.frame();
             r.ui.release(x, y);
             r.frame();
             ASSERT_TRUE(scale->editing);
             r.ui.type("5");
             r.frame();
         },
         [&] { return !scale->editing && scale->value == 1.0f; }, 1},
        {"text box",
         [&] {
             r.click_at(window->x + name->x + 100, window->y + name->y + 12);
             ASSERT_TRUE(name->focused);
             r.ui.type(" x");
             r.frame();
             ASSERT_EQ(name->text, "Tunnel x");
         },
         [&] { return !name->focused && name->text == "Tunnel" && !tk::has_keyboard_focus(); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.type();
        for (int e = 0; e < c.escapes; ++e) {
            r.escape();
            EXPECT_TRUE(r.manager.key_consumed(rt::key_code::escape));
            r.w->handle_escape();
            EXPECT_FALSE(r.w->messages->is_open()) << "no question under the typing";
            EXPECT_TRUE(rt::window_running);
        }
        EXPECT_TRUE(c.dropped());
    }
    EXPECT_EQ(r.project().scenes[0].name, "Unsaved");

    r.escape();
    EXPECT_FALSE(r.manager.key_consumed(rt::key_code::escape));
    r.w->handle_escape();
    ASSERT_TRUE(r.w->messages->is_open());
    EXPECT_EQ(r.w->messages->panel.title, "UNSAVED CHANGES");
    EXPECT_EQ(r.w->messages->message_label->text(),
              "Quit with unsaved changes: save them first, discard them and quit, or cancel?");
    r.w->handle_escape();
    EXPECT_FALSE(r.w->messages->is_open());
    EXPECT_TRUE(rt::window_running);
    EXPECT_EQ(r.project().scenes[0].name, "Unsaved");
}

// The question before a quit, a new project or a load names that action, and its Discard says what it does.
TEST(ProjectFiles, TheUnsavedChangesQuestionNamesTheActionItHoldsBack) {
    const struct {
        const char* what;
        std::function<void(eg::editor_workspace&)> ask;
        const char* question;
        const char* discard;
    } cases[] = {
        {"quit", [](eg::editor_workspace& w) { w.request_quit(); },
         "Quit with unsaved changes: save them first, discard them and quit, or cancel?", "Discard and quit"},
        {"new", [](eg::editor_workspace& w) { w.request_new_project(); },
         "New project with unsaved changes: save them first, discard them and start the new project, or cancel?",
         "Discard and start new"},
        {"load", [](eg::editor_workspace& w) { w.request_load_project(); },
         "Load another project with unsaved changes: save them first, discard them and load, or cancel?",
         "Discard and load"},
    };
    dialogs_rig r("question-words", valid_project());
    running_loop loop;
    rename_first_scene(r, "Unsaved");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.ask(*r.w);
        ASSERT_TRUE(r.w->messages->is_open());
        EXPECT_EQ(r.w->messages->panel.title, "UNSAVED CHANGES");
        EXPECT_EQ(r.w->messages->message_label->text(), c.question);
        std::vector<std::string> captions;
        for (const auto* b : r.w->messages->choice_buttons)
            if (b != nullptr && b->visible) captions.push_back(b->text);
        EXPECT_EQ(captions, (std::vector<std::string>{"Save", c.discard}));
        EXPECT_EQ(r.w->messages->ok_button->text, "Cancel");
        r.answer("Cancel");
        EXPECT_TRUE(rt::window_running);
        EXPECT_EQ(r.project().scenes[0].name, "Unsaved");
    }
}

// Space typed into a focused box is typing: the editor's Space rule plays and pauses only when no box has the
// keys.
TEST(ProjectFiles, SpaceTypedIntoAFocusedBoxDoesNotPlay) {
    namespace tk = velmar::gamedev::gui;
    dialogs_rig r("space-typed", valid_project());
    running_loop loop;
    tk::gui_panel* window = r.manager.add_panel();
    tk::gui_input_box* name = window->add_input_box(10, 40);
    r.frame();
    ASSERT_TRUE(r.runtime().transport);
    const auto space_frame = [&] {
        rt::key_down(rt::keyboard, rt::key_code::space, 0);
        r.app().run_timeline_effect(0.0f, true);
        rt::key_up(rt::keyboard, rt::key_code::space, 0);
        rt::clear_keyboard_frame(rt::keyboard);
    };
    ASSERT_EQ(r.runtime().playback_state, engine::playback_state::stopped);
    name->gain_focus();
    space_frame();
    EXPECT_EQ(r.runtime().playback_state, engine::playback_state::stopped) << "typed, not played";
    tk::take_keyboard_focus(nullptr);
    space_frame();
    EXPECT_EQ(r.runtime().playback_state, engine::playback_state::playing);
    space_frame();
    EXPECT_EQ(r.runtime().playback_state, engine::playback_state::paused);
}

// Escape with the scene manager open closes it, as its Close button does, and asks nothing.
// Escape over a dialog with a Cancel or Close closes it as that button does, and asks no quit question.
// The dialogs of the FILE menu that close on Escape, by their item.
struct file_menu_dialog {
    const char* name;
    int file_menu_item;
    const eg::modal_dialog& (*dialog)(const eg::editor_workspace&);
};
const file_menu_dialog file_menu_dialogs[] = {
    {"project settings", 3, [](const eg::editor_workspace& w) -> const eg::modal_dialog& { return *w.settings_dialog; }},
    {"scene manager", 4, [](const eg::editor_workspace& w) -> const eg::modal_dialog& { return *w.scene_manager; }},
    {"demo export", 5, [](const eg::editor_workspace& w) -> const eg::modal_dialog& { return *w.demo_dialog; }},
    {"video export", 6, [](const eg::editor_workspace& w) -> const eg::modal_dialog& { return *w.video_dialog; }},
};

TEST(ProjectFiles, EscapeClosesTheOpenDialogWithoutAskingToQuit) {
    for (const file_menu_dialog& c : file_menu_dialogs) {
        SCOPED_TRACE(c.name);
        dialogs_rig r(std::string("escape-") + std::to_string(c.file_menu_item), valid_project());
        running_loop loop;
        r.w->file_menu_command(c.file_menu_item);
        r.frame();
        const eg::modal_dialog& dialog = c.dialog(*r.w);
        ASSERT_TRUE(dialog.is_open());
        // A box of the dialog clicked into first: once hidden, it keeps no keys.
        for (const auto& child : dialog.panel.children)
            if (auto* box = dynamic_cast<velmar::gamedev::gui::gui_input_box*>(child.control.get()); box && box->visible) {
                box->gain_focus();
                break;
            }
        r.escape();
        EXPECT_TRUE(r.manager.key_consumed(rt::key_code::escape));
        EXPECT_FALSE(velmar::gamedev::gui::has_keyboard_focus());
        r.w->handle_escape();
        EXPECT_FALSE(dialog.is_open());
        EXPECT_FALSE(r.w->messages->is_open()) << "no quit question";
        EXPECT_TRUE(rt::window_running);
    }
}

// Escape with a list open in a dialog closes that list alone: the dialog stays with what was typed in it and
// asks nothing. The next Escape closes the dialog, applying nothing.
TEST(ProjectFiles, EscapeWithAListOpenInADialogClosesOnlyTheList) {
    namespace tk = velmar::gamedev::gui;
    for (const file_menu_dialog& c : file_menu_dialogs) {
        SCOPED_TRACE(c.name);
        dialogs_rig r(std::string("list-escape-") + std::to_string(c.file_menu_item), valid_project());
        running_loop loop;
        const std::string before = text_of(r.project());
        r.w->file_menu_command(c.file_menu_item);
        r.frame();
        const eg::modal_dialog& dialog = c.dialog(*r.w);
        ASSERT_TRUE(dialog.is_open());
        tk::gui_input_box* box = nullptr;
        std::vector<tk::gui_dropdown*> lists;
        for (const auto& child : dialog.panel.children) {
            if (!child.control->visible || !child.control->enabled) continue;
            if (auto* b = dynamic_cast<tk::gui_input_box*>(child.control.get()); b && !box && !b->read_only) box = b;
            if (auto* d = dynamic_cast<tk::gui_dropdown*>(child.control.get())) lists.push_back(d);
        }
        ASSERT_FALSE(lists.empty());
        std::string typed;
        if (box != nullptr) {
            r.click(dialog, *box);
            r.ui.tap(rt::key_code::end);
            r.ui.type(" D");
            r.frame();
            typed = box->text;
            ASSERT_EQ(typed.substr(typed.size() - 2), " D");
        }
        for (tk::gui_dropdown* list : lists) {
            r.click(dialog, *list);
            ASSERT_TRUE(list->open);
            r.escape();
            EXPECT_TRUE(r.manager.key_consumed(rt::key_code::escape));
            r.w->handle_escape();
            EXPECT_FALSE(list->open);
            EXPECT_TRUE(dialog.is_open()) << "only the list closed";
            EXPECT_FALSE(r.w->messages->is_open()) << "no quit question";
            if (box != nullptr) {
                EXPECT_EQ(box->text, typed);
            }
        }
        r.escape();
        r.w->handle_escape();
        EXPECT_FALSE(dialog.is_open());
        EXPECT_FALSE(r.w->messages->is_open());
        EXPECT_TRUE(rt::window_running);
        EXPECT_EQ(text_of(r.project()), before) << "the dialog applied nothing";
    }
}

// The picker open on a folder with a name typed in it, confirmed with its button.
void pick_in(dialogs_rig& r, const fs::path& folder, const std::string& name) {
    ASSERT_TRUE(r.w->file_picker->is_open());
    r.w->file_picker->navigate_to(folder);
    ASSERT_EQ(r.w->file_picker->current_folder, folder);
    r.w->file_picker->file_name_box->set_text(name);
    r.click(*r.w->file_picker, *r.w->file_picker->confirm_button);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> listed(const dialogs_rig& r) {
    std::vector<std::string> out;
    for (const auto& node : r.w->file_picker->folder_tree->nodes) out.push_back(node.label);
    return out;
}

// A save that cannot write is no silent success: the message says what failed and why, the picker comes
// back with the user's choice to pick another folder, and nothing moves. A save that works says so.
TEST(ProjectFiles, ASaveThatCannotWriteSaysWhyAndKeepsThePickersChoice) {
    dialogs_rig r("save-fails", valid_project());
    rename_first_scene(r, "Unsaved");
    const fs::path home = r.fixture.home();
    const fs::path before = r.app().project_path();
    struct row {
        fs::path folder;
        std::string name;
        fs::path target;
        std::string reason;
    };
    const row rows[] = {
        // Root may write anywhere on a disk, but not into the process folder.
        // The folder that refused the file is named, not only the file.
        {"/proc/self", "demo.qdy.txt", "/proc/self/demo.qdy.txt",
         "Failed to open '/proc/self/demo.qdy.txt' for writing: cannot create a file in the folder '/proc/self': "},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.target.string());
        r.w->request_save_project();
        pick_in(r, c.folder, c.name);
        ASSERT_TRUE(r.w->messages->is_open()) << "the failure is shown";
        EXPECT_EQ(r.w->messages->panel.title, "PROJECT NOT SAVED");
        const std::string text = r.w->messages->message_label->text();
        EXPECT_TRUE(has(text, c.target.string())) << text;
        EXPECT_TRUE(has(text, c.reason)) << text;
        EXPECT_TRUE(r.history().has_unsaved_changes());
        EXPECT_EQ(r.app().project_path(), before);
        EXPECT_EQ(r.w->status_line, "");
        r.answer("OK");
        ASSERT_TRUE(r.w->file_picker->is_open()) << "the picker comes back for another folder";
        EXPECT_EQ(r.w->file_picker->current_folder, c.folder);
        EXPECT_EQ(r.w->file_picker->file_name_box->text, "demo.qdy.txt");
        EXPECT_EQ(r.w->file_picker->hint_label->text().rfind("Not saved: " + c.reason, 0), 0u)
            << r.w->file_picker->hint_label->text();
        EXPECT_EQ(r.w->file_picker_request, 0);
        r.escape();
        EXPECT_FALSE(r.w->file_picker->is_open());
    }

    // A name whose folder is a plain file: the picker itself refuses it and stays open.
    const fs::path blocker = home / "plain_file";
    std::ofstream(blocker) << "x";
    r.w->request_save_project();
    pick_in(r, home, "plain_file/demo.qdy.txt");
    EXPECT_TRUE(r.w->file_picker->is_open());
    EXPECT_EQ(r.w->file_picker->hint_label->text(), "Folder does not exist: " + blocker.string());
    EXPECT_FALSE(r.w->messages->is_open());
    r.escape();

    // Another folder from the picker that came back: saved, and the status line says where.
    const fs::path good = home / "good" / "demo.qdy.txt";
    fs::create_directories(good.parent_path());
    r.w->request_save_project();
    pick_in(r, "/proc/self", "demo.qdy.txt");
    r.answer("OK");
    pick_in(r, good.parent_path(), "demo.qdy.txt");
    EXPECT_FALSE(r.w->file_picker->is_open());
    EXPECT_FALSE(r.w->messages->is_open());
    EXPECT_TRUE(fs::is_regular_file(good));
    EXPECT_FALSE(r.history().has_unsaved_changes());
    EXPECT_EQ(r.w->status_line, "Saved to " + good.string());
}

// Saved from "UNSAVED CHANGES" on quitting, into another folder: a texture file beside the old project file is
// still the project's, and the status line says its path was rewritten.
TEST(ProjectFiles, SavedElsewhereFromTheQuestionTheTextureFileFollowsAndTheStatusLineSaysSo) {
    engine::project p = valid_project();
    engine::texture_asset logo;
    logo.id = "logo";
    logo.params = {{"template_id", std::string("texture.file")}, {"path", std::string("art/logo.png")}};
    p.resources.textures = {logo};
    p.scenes[0].texture_refs = {"logo"};
    dialogs_rig r("save-elsewhere", p);
    const fs::path home = r.fixture.home();
    // The file texture's template is the full registry's.
    std::string error;
    const fs::path resources = fs::absolute(velmar::gamedev::runtime::default_resource_directory());
    ASSERT_TRUE(r.runtime().templates.load_file(resources / "config" / "asset_templates.qdy.txt", &error)) << error;
    const fs::path first = home / "work" / "first.qdy.txt";
    fs::create_directories(first.parent_path() / "art");
    velmar::gamedev::testing::write_test_png(first.parent_path() / "art" / "logo.png", 1, 1, 2, {200, 100, 50});
    r.w->request_save_project();
    pick_in(r, first.parent_path(), first.filename().string());
    ASSERT_EQ(r.app().project_path(), first);
    EXPECT_EQ(r.w->status_line, "Saved to " + first.string()) << "saved beside its file, nothing moves";

    rename_first_scene(r, "Worth keeping");
    const fs::path second = home / "elsewhere" / "second.qdy.txt";
    fs::create_directories(second.parent_path());
    running_loop loop;
    r.w->request_quit();
    r.answer("Save");
    pick_in(r, second.parent_path(), second.filename().string());
    EXPECT_EQ(r.w->status_line, "Saved (1 media path rewritten) to " + second.string());
    EXPECT_FALSE(rt::window_running) << "the quit came after the save";
    engine::project back;
    ASSERT_TRUE(engine::read_project_file(second, &back, &error)) << error;
    const engine::texture_asset* saved = back.resources.find_texture("logo");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(*engine::file_texture_path(*saved), (first.parent_path() / "art" / "logo.png").string());
}

// Quit, "UNSAVED CHANGES", Save into a folder that cannot be written: the editor says why it stays open,
// and the quit still waits for a save that works.
TEST(ProjectFiles, QuitWithASaveThatCannotWriteSaysWhyTheEditorStaysOpen) {
    dialogs_rig r("quit-save-fails", valid_project());
    rename_first_scene(r, "Unsaved");
    running_loop loop;
    r.w->request_quit();
    r.answer("Save");
    pick_in(r, "/proc/self", "demo.qdy.txt");
    EXPECT_TRUE(rt::window_running);
    ASSERT_TRUE(r.w->messages->is_open());
    EXPECT_EQ(r.w->messages->panel.title, "PROJECT NOT SAVED");
    const std::string text = r.w->messages->message_label->text();
    EXPECT_TRUE(has(text, "The editor stays open until the project is saved")) << text;
    EXPECT_TRUE(has(text, "/proc/self/demo.qdy.txt")) << text;
    r.answer("OK");
    EXPECT_TRUE(rt::window_running);
    const fs::path good = r.fixture.home() / "kept";
    fs::create_directories(good);
    pick_in(r, good, "demo.qdy.txt");
    EXPECT_TRUE(fs::is_regular_file(good / "demo.qdy.txt"));
    EXPECT_FALSE(rt::window_running) << "the quit that waited for the save goes ahead";

    // The message put away with Escape gives the save up: the quit never runs after a later save.
    rt::window_running = true;
    rename_first_scene(r, "Unsaved again");
    r.w->request_quit();
    r.answer("Save");
    pick_in(r, "/proc/self", "demo.qdy.txt");
    ASSERT_TRUE(r.w->messages->is_open());
    r.w->handle_escape();
    EXPECT_FALSE(r.w->messages->is_open());
    EXPECT_FALSE(r.w->file_picker->is_open());
    ASSERT_TRUE(r.w->save_project_as(good / "later.qdy.txt"));
    EXPECT_TRUE(rt::window_running);
}

// The project pickers propose what makes sense: a new project saves into the user's projects folder (never
// the program's own), named after the project, later into the folder last saved to; Load opens where the
// user last was, with no name filled in; each picker lists only the kinds of file it opens (the demo
// export, which makes a folder, folders alone).
TEST(ProjectFiles, PickersProposeTheUsersFoldersAndListTheKindsTheyOpen) {
    dialogs_rig r("proposals", valid_project());
    const fs::path home = r.fixture.home();
    r.w->request_new_project();
    ASSERT_EQ(r.project().name, "Untitled Demo");

    r.w->request_save_project();
    const fs::path user_projects = home / "data" / "tindrel" / "projects";
    EXPECT_EQ(r.w->file_picker->current_folder, user_projects);
    EXPECT_EQ(r.w->file_picker->file_name_box->text, "Untitled Demo.qdy.txt");
    EXPECT_FALSE(has(r.w->file_picker->hint_label->text(), "export")) << r.w->file_picker->hint_label->text();
    EXPECT_TRUE(has(r.w->file_picker->hint_label->text(), "project files (.qdy.txt)"));
    r.escape();

    // Nothing loaded or saved yet: Load shows the bundled projects, with no name filled in.
    r.w->request_load_project();
    EXPECT_EQ(r.w->file_picker->current_folder,
              fs::absolute(velmar::gamedev::runtime::default_resource_directory() / "projects").lexically_normal());
    EXPECT_EQ(r.w->file_picker->file_name_box->text, "");
    EXPECT_EQ(r.w->file_picker->file_name_box->placeholder, "");
    r.escape();

    const fs::path work = home / "work";
    fs::create_directories(work / "sub");
    for (const char* name : {"song.wav", "notes.txt", "other.QDY.TXT", "voice.Mp3"}) std::ofstream(work / name) << "x";
    r.w->request_save_project();
    pick_in(r, work, "first.qdy.txt");
    ASSERT_TRUE(fs::is_regular_file(work / "first.qdy.txt"));

    // A new project proposes the folder last saved to, with its own name.
    r.w->request_new_project();
    r.history().execute_edit(r.project(), engine::timeline_change_kind::scene_structure, {}, [](engine::project& p) {
        p.name = "Tunnel / Intro";
        return engine::timeline_command_result{true, true, engine::timeline_change_kind::none, {}};
    });
    r.w->request_save_project();
    EXPECT_EQ(r.w->file_picker->current_folder, work);
    EXPECT_EQ(r.w->file_picker->file_name_box->text, "Tunnel _ Intro.qdy.txt");
    EXPECT_EQ(listed(r), (std::vector<std::string>{"..", "sub/", "first.qdy.txt", "other.QDY.TXT"}));
    r.escape();

    // Load opens where the user last saved, with no name; it lists project files only.
    r.w->request_load_project();
    r.answer("Discard and load");
    EXPECT_EQ(r.w->file_picker->current_folder, work);
    EXPECT_EQ(r.w->file_picker->file_name_box->text, "");
    EXPECT_EQ(listed(r), (std::vector<std::string>{"..", "sub/", "first.qdy.txt", "other.QDY.TXT"}));
    r.escape();

    // The demo export makes a folder: its picker lists folders, no files.
    r.w->demo_dialog->open(engine::demo_export::options{});
    r.w->demo_dialog->on_export(r.w->demo_dialog->read_options());
    ASSERT_TRUE(r.w->file_picker->is_open());
    EXPECT_TRUE(has(r.w->file_picker->hint_label->text(), "folders only")) << r.w->file_picker->hint_label->text();
    r.w->file_picker->navigate_to(work);
    EXPECT_EQ(listed(r), (std::vector<std::string>{"..", "sub/"}));
    r.escape();
    r.w->demo_dialog->close();

    // Load Audio lists audio, not projects, and fills in no name.
    r.w->open_file_request(9);
    EXPECT_EQ(r.w->file_picker->file_name_box->text, "");
    EXPECT_TRUE(has(r.w->file_picker->hint_label->text(), "audio files")) << r.w->file_picker->hint_label->text();
    r.w->file_picker->navigate_to(work);
    EXPECT_EQ(listed(r), (std::vector<std::string>{"..", "sub/", "song.wav", "voice.Mp3"}));
    r.escape();
}

// The editor of a later session: a new editor object with its own dialogs, under the same HOME.
struct later_session {
    velmar::gamedev::gui::gui_manager manager;
    recording_workspace w;
    explicit later_session(engine::ZudaDedudoApp& app) : w(app) { w.setup_project_dialogs(manager, &ui_font()); }
};

// The folders the pickers remember outlast the session: they are kept in the editor's settings in the
// user's data folder, and a remembered folder removed since is passed over as if none were remembered.
TEST(ProjectFiles, PickerFoldersAreRememberedAcrossSessions) {
    dialogs_rig r("remembered", valid_project());
    const fs::path home = r.fixture.home();
    const fs::path work = home / "work", shelf = home / "shelf";
    fs::create_directories(work);
    fs::create_directories(shelf);
    std::ofstream(shelf / "other.qdy.txt") << engine::write_project(valid_project("Other"));
    r.w->request_save_project();
    pick_in(r, work, "first.qdy.txt");
    ASSERT_TRUE(fs::is_regular_file(work / "first.qdy.txt"));
    r.w->request_load_project();
    pick_in(r, shelf, "other.qdy.txt");
    r.finish_load();
    ASSERT_EQ(r.project().name, "Other");
    EXPECT_TRUE(fs::is_regular_file(home / "data" / "tindrel" / "editor_settings.txt"));

    {
        later_session next(r.app());
        next.w.request_save_project();
        EXPECT_EQ(next.w.file_picker->current_folder, work) << "Save proposes the folder last saved to";
        EXPECT_EQ(next.w.file_picker->file_name_box->text, "Other.qdy.txt");
        next.w.file_picker->close();
        next.w.request_load_project();
        EXPECT_EQ(next.w.file_picker->current_folder, shelf) << "Load opens where the user last loaded";
        next.w.file_picker->close();
    }

    fs::remove_all(work);
    fs::remove_all(shelf);
    later_session next(r.app());
    next.w.request_save_project();
    EXPECT_EQ(next.w.file_picker->current_folder, home / "data" / "tindrel" / "projects");
    next.w.file_picker->close();
    next.w.request_load_project();
    EXPECT_EQ(next.w.file_picker->current_folder,
              fs::absolute(velmar::gamedev::runtime::default_resource_directory() / "projects").lexically_normal());
}

// A name typed without the project extension is saved with it, so that Load lists the file; over a file of
// that name the picker asks first, as for a name typed whole.
TEST(ProjectFiles, ASaveNamedWithoutTheExtensionGetsItAndAsksBeforeReplacing) {
    dialogs_rig r("save-extension", valid_project());
    const fs::path work = r.fixture.home() / "work";
    fs::create_directories(work);
    r.w->request_save_project();
    pick_in(r, work, "walk1");
    EXPECT_FALSE(r.w->file_picker->is_open());
    EXPECT_FALSE(fs::exists(work / "walk1"));
    EXPECT_EQ(file_bytes(work / "walk1.qdy.txt"), engine::write_project(r.project()));
    EXPECT_EQ(r.app().project_path(), work / "walk1.qdy.txt");
    EXPECT_EQ(r.w->status_line, "Saved to " + (work / "walk1.qdy.txt").string());

    r.w->request_load_project();
    EXPECT_EQ(listed(r), (std::vector<std::string>{"..", "walk1.qdy.txt"}));
    r.escape();

    // Over the file it was last saved to, which Save proposes: nothing else is replaced, nothing is asked.
    rename_first_scene(r, "Changed");
    r.w->request_save_project();
    EXPECT_EQ(r.w->file_picker->file_name_box->text, "walk1.qdy.txt");
    pick_in(r, work, "walk1");
    EXPECT_FALSE(r.w->file_picker->replace_question.is_open());
    EXPECT_FALSE(r.w->file_picker->is_open());
    EXPECT_EQ(file_bytes(work / "walk1.qdy.txt"), engine::write_project(r.project()));

    // Another existing file is asked about; once saved there, it is the project's own file and the first
    // one is another file.
    std::ofstream(work / "other.qdy.txt") << "another project";
    for (const char* name : {"other", "walk1"}) {
        SCOPED_TRACE(name);
        const fs::path file = work / (std::string(name) + ".qdy.txt");
        const std::string before = file_bytes(file);
        rename_first_scene(r, std::string("Changed for ") + name);
        r.w->request_save_project();
        pick_in(r, work, name);
        ASSERT_TRUE(r.w->file_picker->is_open()) << "replacing asks first";
        ASSERT_TRUE(r.w->file_picker->replace_question.is_open());
        EXPECT_TRUE(has(r.w->file_picker->replace_question.message_label->text(), file.string()));
        EXPECT_EQ(file_bytes(file), before);
        answer_picker(r, "Replace");
        EXPECT_FALSE(r.w->file_picker->is_open());
        EXPECT_EQ(file_bytes(file), engine::write_project(r.project()));
    }
    EXPECT_FALSE(fs::exists(work / "walk1"));
}

// Every picker that writes a file asks before replacing one, in its own question: Cancel keeps the file and
// the picker as they were, Replace writes.
TEST(ProjectFiles, EveryPickerThatWritesAsksBeforeReplacingAFile) {
    dialogs_rig r("replace-asked", valid_project());
    r.make_editors();
    const fs::path folder = r.fixture.home() / "mine";
    fs::create_directories(folder);
    struct row {
        const char* what;
        std::function<void()> open;
        std::string typed;
        std::string file;
        std::string recorded;  // the rig's record of a write it does not make; empty: the file is written
    };
    const std::vector<row> rows = {
        {"Save Project", [&] { r.w->request_save_project(); }, "other30", "other30.qdy.txt", ""},
        {"Save Texture Preset", [&] { r.w->open_file_request(6); }, "check_orange",
         "check_orange.qdy_texture_preset.txt", ""},
        {"Save Color Preset", [&] { r.w->open_file_request(8); }, "mine", "mine.qdy_color_preset.txt", ""},
        {"Save Mesh...", [&] { r.w->open_file_request(12); }, "keep", "keep.qdmesh.txt", "save mesh keep.qdmesh.txt false"},
        {"Save Mesh Group...", [&] { r.w->open_file_request(13); }, "props", "props.qdmeshgroup.txt",
         "save mesh props.qdmeshgroup.txt true"},
        // The bare name of a file whose suffix is in capitals names that file, not a second one beside it.
        {"Save Project over capitals", [&] { r.w->request_save_project(); }, "Caps", "Caps.QDY.TXT", ""},
        {"Save Texture Preset over capitals", [&] { r.w->open_file_request(6); }, "Caps",
         "Caps.QDY_TEXTURE_PRESET.TXT", ""},
        {"Save Color Preset over capitals", [&] { r.w->open_file_request(8); }, "Caps", "Caps.Qdy_Color_Preset.Txt", ""},
        {"Save Mesh... over capitals", [&] { r.w->open_file_request(12); }, "Caps", "Caps.QDMESH.TXT",
         "save mesh Caps.QDMESH.TXT false"},
        {"Save Mesh Group... over capitals", [&] { r.w->open_file_request(13); }, "Caps", "Caps.QDMESHGROUP.TXT",
         "save mesh Caps.QDMESHGROUP.TXT true"},
    };
    for (const row& k : rows) {
        SCOPED_TRACE(k.what);
        const fs::path file = folder / k.file;
        std::ofstream(file) << "another file";
        k.open();
        pick_in(r, folder, k.typed);
        ASSERT_TRUE(r.w->file_picker->replace_question.is_open());
        EXPECT_EQ(r.w->file_picker->replace_question.panel.title, "REPLACE FILE");
        answer_picker(r, "Cancel");
        EXPECT_TRUE(r.w->file_picker->is_open());
        EXPECT_EQ(r.w->file_picker->file_name_box->text, k.typed);
        EXPECT_EQ(file_bytes(file), "another file");
        EXPECT_FALSE(r.took_prefix("save mesh"));

        r.click(*r.w->file_picker, *r.w->file_picker->confirm_button);
        answer_picker(r, "Replace");
        EXPECT_FALSE(r.w->file_picker->is_open());
        if (k.recorded.empty()) {
            EXPECT_NE(file_bytes(file), "another file");
        } else {
            EXPECT_TRUE(r.took(k.recorded));
        }
        r.w->calls.clear();
    }
    std::set<std::string> files, asked;
    for (const auto& entry : fs::directory_iterator(folder)) files.insert(entry.path().filename().string());
    for (const row& k : rows) asked.insert(k.file);
    EXPECT_EQ(files, asked) << "no file was written beside the one asked about";
}

// A preset that cannot be written is shown as a failed mesh save is: a message with the file and the
// system's reason; nothing else changes.
TEST(ProjectFiles, APresetThatCannotBeWrittenSaysWhyInAMessage) {
    dialogs_rig r("preset-fails", valid_project());
    r.make_editors();
    const fs::path folder = r.fixture.home() / "mine";
    // A folder where the preset file would go: no rename can put a file there.
    for (const auto& [request, name] : {std::pair{6, "check_orange.qdy_texture_preset.txt"},
                                        std::pair{8, "mine.qdy_color_preset.txt"}}) {
        SCOPED_TRACE(name);
        fs::create_directories(folder / name / "inside");
        r.w->open_file_request(request);
        r.w->file_picker_request = request;
        r.w->route_picker_save(folder / name);
        ASSERT_TRUE(r.w->messages->is_open());
        EXPECT_EQ(r.w->messages->panel.title, "PRESET SAVE FAILED");
        const std::string text = r.w->messages->message_label->text();
        EXPECT_TRUE(has(text, (folder / name).string())) << text;
        EXPECT_TRUE(has(text, std::make_error_code(std::errc::is_a_directory).message())) << text;
        EXPECT_TRUE(fs::is_directory(folder / name / "inside"));
        r.w->messages->close();
        r.w->file_picker->close();
    }
}

// The pickers for files the project uses (audio, textures, the icon and splash) start where the user last
// chose one, else in the user's projects folder; never in the program's working folder or its resources
// with a name filled in. The folder outlasts the session; a field that names a file starts at that file.
TEST(ProjectFiles, PickersForFilesTheProjectUsesStartWhereTheUserLastChoseOne) {
    dialogs_rig r("use-folder", valid_project());
    r.make_editors();
    const fs::path home = r.fixture.home();
    const fs::path user_projects = home / "data" / "tindrel" / "projects";
    const fs::path sounds = home / "sounds";
    fs::create_directories(sounds);
    std::ofstream(sounds / "beat.wav") << "RIFF";
    velmar::gamedev::testing::write_test_png(sounds / "logo.png", 1, 1, 2, {200, 100, 50});

    // Each opening of a picker for a file to use: what it shows.
    struct opening {
        const char* name;
        std::function<void()> open;
    };
    const std::vector<opening> openings = {
        {"load audio", [&] { r.w->open_file_request(9); }},
        {"load texture asset", [&] { r.w->open_file_request(4); }},
        {"texture editor browse", [&] { r.w->open_file_request(3); }},
        {"inspector browse", [&] { r.w->inspector->on_browse(); }},
        {"app icon browse",
         [&] {
             r.w->settings_dialog->open(r.w->project_settings_values());
             r.w->settings_dialog->on_browse_icon();
         }},
        {"splash browse",
         [&] {
             r.w->settings_dialog->open(r.w->project_settings_values());
             r.w->settings_dialog->on_browse_splash();
         }},
    };
    const auto expect_all_start_in = [&](const fs::path& folder) {
        for (const opening& o : openings) {
            SCOPED_TRACE(o.name);
            o.open();
            ASSERT_TRUE(r.w->file_picker->is_open());
            EXPECT_EQ(r.w->file_picker->current_folder, folder);
            EXPECT_EQ(r.w->file_picker->file_name_box->text, "");
            r.escape();
            r.w->settings_dialog->close();
        }
    };
    expect_all_start_in(user_projects);

    // An image chosen from the user's own folder: every such picker starts there next time.
    r.w->open_file_request(4);
    pick_in(r, sounds, "logo.png");
    ASSERT_EQ(r.project().resources.textures.size(), 2u);
    const std::string* stored = engine::file_texture_path(r.project().resources.textures[1]);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, (sounds / "logo.png").string());
    expect_all_start_in(sounds);
    {
        later_session next(r.app());
        next.w.open_file_request(4);
        EXPECT_EQ(next.w.file_picker->current_folder, sounds) << "a later session starts there too";
        next.w.file_picker->close();
    }

    // An icon the settings name: its browse starts at that file.
    r.w->settings_dialog->open(r.w->project_settings_values());
    r.w->settings_dialog->icon_box->set_text((sounds / "logo.png").string());
    r.w->settings_dialog->on_browse_icon();
    EXPECT_EQ(r.w->file_picker->current_folder, sounds);
    EXPECT_EQ(r.w->file_picker->file_name_box->text, "logo.png");
    r.escape();
    r.w->settings_dialog->close();

    // A remembered folder removed since: the user's projects folder again.
    fs::remove_all(sounds);
    expect_all_start_in(user_projects);
}

// The preset and mesh pickers start where the user last saved or loaded that kind of file, else in the
// kind's folder among the user's own ("presets/textures" in the user's data folder, made by the first
// save; a load before then opens the user's projects folder), never the working folder or the program's
// resources. A load's name label says what it picks.
TEST(ProjectFiles, PresetAndMeshPickersStartInTheUsersFolders) {
    dialogs_rig r("presets", valid_project());
    r.make_editors();
    const fs::path home = r.fixture.home();
    const fs::path data = home / "data" / "tindrel";
    struct picker {
        std::int32_t request;
        const char* title;
        const char* label;
        const char* folder;
        bool saves;
    };
    const std::vector<picker> pickers = {
        {5, "LOAD TEXTURE PRESET", "Preset File", "presets/textures", false},
        {6, "SAVE TEXTURE PRESET", "File Name", "presets/textures", true},
        {7, "LOAD COLOR PRESET", "Preset File", "presets/colors", false},
        {8, "SAVE COLOR PRESET", "File Name", "presets/colors", true},
        {10, "LOAD MESH", "Mesh File", "presets/meshes", false},
        {11, "LOAD MESH GROUP", "Mesh File", "presets/meshes", false},
        {12, "SAVE MESH", "File Name", "presets/meshes", true},
        {13, "SAVE MESH GROUP", "File Name", "presets/meshes", true},
    };
    // Each picker opened: where it starts (never the working folder or the program's resources) and what
    // its name's label says.
    const auto starts = [&](const picker& k) {
        r.w->open_file_request(k.request, "named.txt");
        const eg::file_picker_dialog& d = *r.w->file_picker;
        EXPECT_TRUE(d.is_open());
        EXPECT_EQ(d.panel.title, k.title);
        EXPECT_EQ(d.file_label->text(), k.label);
        EXPECT_NE(d.current_folder, fs::current_path());
        EXPECT_FALSE(velmar::gamedev::core::inside_program_resources(d.current_folder));
        const fs::path folder = d.current_folder;
        r.escape();
        return folder;
    };
    const auto expect_kind_starts_in = [&](const std::string& kind, const fs::path& folder) {
        for (const picker& k : pickers) {
            if (k.folder != kind) continue;
            SCOPED_TRACE(k.title);
            EXPECT_EQ(starts(k), folder);
        }
    };

    // A first start: the loads open in the user's projects folder, before any preset folder exists.
    ASSERT_FALSE(fs::exists(data / "presets"));
    for (const picker& k : pickers) {
        if (k.saves) continue;
        SCOPED_TRACE(k.title);
        EXPECT_EQ(starts(k), data / "projects");
    }
    // A save opens in the kind's own folder, made for it; the loads follow.
    for (const picker& k : pickers) {
        if (!k.saves) continue;
        SCOPED_TRACE(k.title);
        EXPECT_EQ(starts(k), data / k.folder);
    }
    for (const char* kind : {"presets/textures", "presets/colors", "presets/meshes"})
        expect_kind_starts_in(kind, data / kind);

    // Saved or loaded elsewhere through the picker: that kind's pickers start there, in this session and
    // the next.
    const fs::path textures = home / "mine" / "textures", meshes = home / "mine" / "meshes";
    fs::create_directories(textures);
    fs::create_directories(meshes);
    std::ofstream(meshes / "g.qdmeshgroup.txt") << "x";
    r.w->open_file_request(6);
    pick_in(r, textures, "wood.qdy_texture_preset.txt");
    EXPECT_TRUE(fs::is_regular_file(textures / "wood.qdy_texture_preset.txt"));
    r.w->open_file_request(11);
    pick_in(r, meshes, "g.qdmeshgroup.txt");
    EXPECT_TRUE(r.took("load mesh g.qdmeshgroup.txt true"));
    expect_kind_starts_in("presets/textures", textures);
    expect_kind_starts_in("presets/meshes", meshes);
    expect_kind_starts_in("presets/colors", data / "presets/colors");
    {
        later_session next(r.app());
        next.w.open_file_request(11);
        EXPECT_EQ(next.w.file_picker->current_folder, meshes) << "a later session starts there too";
        next.w.file_picker->close();
    }
    // A remembered folder removed since: the kind's own folder again.
    fs::remove_all(home / "mine");
    expect_kind_starts_in("presets/textures", data / "presets/textures");
    expect_kind_starts_in("presets/meshes", data / "presets/meshes");
}

// A preset or mesh saved under a bare name gets its kind's suffix, as a project does, so its Load picker
// lists it and the message names the file written; a name that has the suffix is kept as typed, and a file
// saved earlier without one still loads when its name is typed.
TEST(ProjectFiles, PresetsAndMeshesSavedUnderABareNameGetTheirKindsSuffix) {
    dialogs_rig r("preset-suffix", valid_project());
    r.make_editors();
    const fs::path folder = r.fixture.home() / "mine";
    fs::create_directories(folder);
    const auto status = [&] { return r.texture_editor->edit_space.info.status_label->text(); };
    struct row {
        std::int32_t save;
        std::int32_t load;
        std::string typed;
        std::string written;
        // What the save says (texture editor) or does (mesh saves, recorded), with {} for the file's name.
        std::string saved;
        std::string loaded;
    };
    const std::vector<row> rows = {
        {6, 5, "check_orange", "check_orange.qdy_texture_preset.txt", "Saved texture preset: {}",
         "Loaded texture preset: {}"},
        {6, 5, "kept.qdy_texture_preset.txt", "kept.qdy_texture_preset.txt", "Saved texture preset: {}",
         "Loaded texture preset: {}"},
        {8, 7, "mycolor", "mycolor.qdy_color_preset.txt", "Saved color preset: {}", "Loaded color preset: {}"},
        {12, 10, "ring", "ring.qdmesh.txt", "save mesh {} false", "load mesh {} false"},
        {12, 10, "Ring.QDMESH.TXT", "Ring.QDMESH.TXT", "save mesh {} false", "load mesh {} false"},
        {13, 11, "props", "props.qdmeshgroup.txt", "save mesh {} true", "load mesh {} true"},
    };
    for (const row& k : rows) {
        SCOPED_TRACE(k.typed);
        const bool mesh = k.save >= 12;
        r.w->open_file_request(k.save);
        pick_in(r, folder, k.typed);
        EXPECT_FALSE(r.w->file_picker->is_open());
        const std::string saved = fmt::format(fmt::runtime(k.saved), k.written);
        if (mesh) {
            EXPECT_TRUE(r.took(saved));
            // The rig records mesh saves without writing: the file stands in for the one written.
            std::ofstream(folder / k.written) << "x";
        } else {
            EXPECT_EQ(status(), saved);
            EXPECT_TRUE(fs::is_regular_file(folder / k.written));
        }
        if (k.typed != k.written) {
            EXPECT_FALSE(fs::exists(folder / k.typed));
        }

        r.w->open_file_request(k.load);
        r.w->file_picker->navigate_to(folder);
        const std::vector<std::string> shown = listed(r);
        EXPECT_NE(std::find(shown.begin(), shown.end(), k.written), shown.end()) << "not listed by its Load picker";
        // Typed by the bare name it was saved under, it loads.
        pick_in(r, folder, k.typed);
        EXPECT_FALSE(r.w->file_picker->is_open()) << r.w->file_picker->hint_label->text();
        const std::string loaded_bare = fmt::format(fmt::runtime(k.loaded), k.written);
        if (mesh) {
            EXPECT_TRUE(r.took(loaded_bare));
        } else {
            EXPECT_EQ(status(), loaded_bare);
        }

        // Saved before under the bare name: typed, it loads.
        const std::string old_name = "old_" + k.typed;
        fs::copy_file(folder / k.written, folder / old_name);
        r.w->open_file_request(k.load);
        pick_in(r, folder, old_name);
        EXPECT_FALSE(r.w->file_picker->is_open());
        const std::string loaded = fmt::format(fmt::runtime(k.loaded), old_name);
        if (mesh) {
            EXPECT_TRUE(r.took(loaded));
        } else {
            EXPECT_EQ(status(), loaded);
        }
    }
}

// After the sample is loaded from the program's own resources, the exports propose the user's projects
// folder (the next build may replace the program's resources), then the folder last exported to; a folder
// the user exported or saved to inside the program's resources is not proposed again.
// An export that failed leaves the proposed export folder as it was: the next export picker opens where an
// export last succeeded (else in the user's projects folder), not in the folder that failed.
TEST(ProjectFiles, AFailedExportsFolderIsNotProposedForTheNext) {
    dialogs_rig r("failed-export-folder", valid_project());
    const fs::path user_projects = r.fixture.home() / "data" / "tindrel" / "projects";
    const fs::path failing = r.fixture.home() / "failing";
    fs::create_directories(failing);
    r.app().demo_export_job_setup = [](engine::demo_export::demo_export_job& job) {
        job.set_thread_launcher([](std::function<void()>) -> std::thread {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no thread");
        });
    };
    r.w->request_demo_export(engine::demo_export::options{});
    pick_in(r, failing, "Demo");
    ASSERT_TRUE(r.w->messages->is_open());
    EXPECT_EQ(r.w->messages->panel.title, "EXPORT FAILED");
    r.answer("OK");
    r.w->file_menu_command(6);
    EXPECT_EQ(r.w->video_dialog->read_options().output_path.parent_path(), user_projects);
    r.w->video_dialog->on_browse();
    EXPECT_EQ(r.w->file_picker->current_folder, user_projects);
    r.escape();
    r.w->video_dialog->close();
    r.w->request_demo_export(engine::demo_export::options{});
    EXPECT_EQ(r.w->file_picker->current_folder, user_projects);
}

TEST(ProjectFiles, ExportsAndSavesAreNeverProposedInTheProgramsResources) {
    dialogs_rig r("export-folder", valid_project());
    const fs::path home = r.fixture.home();
    const fs::path user_projects = home / "data" / "tindrel" / "projects";
    const fs::path resources = fs::absolute(velmar::gamedev::runtime::default_resource_directory()).lexically_normal();
    const fs::path bundled = resources / "projects";
    // The sample's templates are the full registry's.
    std::string error;
    ASSERT_TRUE(r.runtime().templates.load_file(resources / "config" / "asset_templates.qdy.txt", &error)) << error;
    r.w->request_load_project();
    pick_in(r, bundled, "sample_demo.qdy.txt");
    r.finish_load();
    ASSERT_EQ(r.app().project_path().parent_path(), bundled);
    const std::string video_name = r.project().name + ".mp4";

    const auto video_picker_folder = [&r] {
        r.w->file_menu_command(6);
        const fs::path typed = r.w->video_dialog->read_options().output_path;
        r.w->video_dialog->on_browse();
        EXPECT_EQ(r.w->file_picker->title_override, "SELECT VIDEO OUTPUT");
        const fs::path shown = r.w->file_picker->current_folder;
        r.escape();
        r.w->video_dialog->close();
        return std::make_pair(typed, shown);
    };
    const auto demo_picker_folder = [&r] {
        r.w->file_menu_command(5);
        r.w->demo_dialog->on_export(r.w->demo_dialog->read_options());
        EXPECT_EQ(r.w->file_picker->title_override, "EXPORT DEMO");
        const fs::path shown = r.w->file_picker->current_folder;
        r.escape();
        r.w->demo_dialog->close();
        return shown;
    };
    EXPECT_EQ(video_picker_folder(), std::make_pair(user_projects / video_name, user_projects));
    EXPECT_EQ(demo_picker_folder(), user_projects);

    // A video output chosen in the user's folder and exported there: both exports start there, in this
    // session and the next. A folder only chosen is no folder exported to.
    const fs::path exports = home / "exports";
    fs::create_directories(exports);
    r.w->file_menu_command(6);
    r.w->video_dialog->on_browse();
    pick_in(r, exports, "take");
    ASSERT_TRUE(r.w->video_dialog->is_open());
    EXPECT_EQ(r.w->video_dialog->read_options().output_path, exports / "take.mp4");
    r.w->video_dialog->close();
    EXPECT_EQ(demo_picker_folder(), user_projects);
    r.w->export_written(exports / "take.mp4");  // as the application reports the finished movie
    EXPECT_EQ(video_picker_folder(), std::make_pair(exports / video_name, exports));
    EXPECT_EQ(demo_picker_folder(), exports);
    {
        later_session next(r.app());
        next.w.request_demo_export(engine::demo_export::options{});
        EXPECT_EQ(next.w.file_picker->current_folder, exports);
        next.w.file_picker->close();
    }

    // The user exports into the program's own resources: it is not proposed afterwards.
    r.w->file_menu_command(6);
    r.w->video_dialog->on_browse();
    pick_in(r, bundled, "take");
    r.w->video_dialog->close();
    r.w->export_written(bundled / "take.mp4");
    EXPECT_EQ(video_picker_folder(), std::make_pair(user_projects / video_name, user_projects));
    EXPECT_EQ(demo_picker_folder(), user_projects);
    // A video output typed into the program's resources: the picker still opens in the user's folder.
    r.w->file_menu_command(6);
    r.w->video_dialog->output_box->set_text((bundled / "typed.mp4").string());
    r.w->video_dialog->on_browse();
    EXPECT_EQ(r.w->file_picker->current_folder, user_projects);
    r.escape();
    r.w->video_dialog->close();

    r.w->request_save_project();
    EXPECT_EQ(r.w->file_picker->current_folder, user_projects) << "the sample is saved as the user's own copy";
    r.escape();

    // Nor is a save folder remembered there (by an earlier session that saved into them).
    const fs::path settings = home / "data" / "tindrel" / "editor_settings.txt";
    eg::picker_folders remembered = eg::read_picker_folders(settings);
    remembered.last_save = bundled;
    ASSERT_TRUE(eg::write_picker_folders(settings, remembered, &error)) << error;
    later_session next(r.app());
    next.w.request_save_project();
    EXPECT_EQ(next.w.file_picker->current_folder, user_projects);
}

// A project that fails to load says which file, its line, key and what was expected in the editor's load
// as well, with file content's control bytes escaped (a NUL would end the report there).
TEST(ProjectFiles, AFailedLoadSaysTheFileTheLineTheKeyAndWhatWasExpected) {
    using namespace std::string_literals;
    struct failed_load {
        std::string text;
        std::string reason;
    };
    const failed_load cases[] = {
        {"project {\n  name \"Broken\"\n  settings {\n    bloom_intensity = = {\n  }\n}\n",
         "line 4: bloom_intensity expects a number, found '='"},
        {"project {\n  name \"Broken\"\n  na\0me \"x\"\n}\n"s, "Unexpected project token 'na\\0me' at line 3"},
    };
    for (const failed_load& c : cases) {
        SCOPED_TRACE(c.reason);
        dialogs_rig r("load-fails", valid_project());
        const fs::path file = r.fixture.home() / "broken.qdy.txt";
        std::ofstream(file, std::ios::binary) << c.text;
        r.w->request_load_project();
        pick_in(r, file.parent_path(), file.filename().string());
        r.finish_load();
        EXPECT_EQ(r.w->loading_dialog->status_label->text(), "Load failed: " + file.string() + ": " + c.reason);
    }
}

}  // namespace
}  // namespace workspace_test

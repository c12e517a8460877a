// Scripts of the user saving, loading, starting anew and quitting through the real dialogs: the file written
// is the writer's, a project that would not load again is never written, and unsaved work is never dropped
// without asking.
#include <string>

#include "engine/app/zudadedudo_app.h"
#include "engine/gui/dialogs/file_picker_dialog.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "engine/gui/dialogs/resource_cleanup_dialog.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "platform/keyboard_state.h"
#include "platform/window_loop.h"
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
    pick_project_file(r, file);
    // Replacing a file asks a second time.
    r.click(*r.w->file_picker, *r.w->file_picker->confirm_button);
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
    r.answer("Discard");
    EXPECT_EQ(r.project().scenes[0].name, "Scene 1");
    EXPECT_FALSE(r.history().has_unsaved_changes());

    // Load: the question comes before the picker; after Discard the picker's choice starts the loader.
    rename_first_scene(r, "Unsaved again");
    r.w->request_load_project();
    EXPECT_FALSE(r.w->file_picker->is_open());
    r.answer("Discard");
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
    r.answer("Discard");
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
    pick_project_file(r, file);
    r.click(*r.w->file_picker, *r.w->file_picker->confirm_button);  // replacing asks twice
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
    r.click(*r.w->file_picker, *r.w->file_picker->confirm_button);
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
    r.answer("Discard");
    EXPECT_FALSE(rt::window_running);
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
    r.answer("Discard");
    EXPECT_FALSE(rt::window_running);
}

}  // namespace
}  // namespace workspace_test

// The editor's dialogs wired to the application: made once and closed, the file picker's answer routed for
// each of its sixteen requests, the dialogs that gave way to the picker coming back with their values, and
// cleanup and project settings as undoable steps.
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/export/demo_export_job.h"
#include "engine/export/video_export_job.h"
#include "engine/gui/asset_editors/audio_editor.h"
#include "engine/gui/asset_editors/texture_editor.h"
#include "engine/gui/dialogs/demo_export_dialog.h"
#include "engine/gui/dialogs/file_picker_dialog.h"
#include "engine/gui/dialogs/loading_project_dialog.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "engine/gui/dialogs/project_settings_dialog.h"
#include "engine/gui/dialogs/resource_cleanup_dialog.h"
#include "engine/gui/dialogs/scene_manager_dialog.h"
#include "engine/gui/dialogs/video_export_dialog.h"
#include "engine/gui/inspector/property_editor_dialog.h"
#include "engine/playback/project_load_controller.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "platform/font.h"
#include "platform/key_codes.h"
#include "platform/test_png_writer.h"
#include "platform/test_wav_writer.h"
#include "held_exports.h"
#include "project_dialogs_rig.h"

namespace workspace_test {
namespace {

namespace fs = std::filesystem;
using eg::file_picker_dialog;

// Drives the workspace's dialogs through dialogs_rig, partly by calling their callbacks and partly
// by clicks and keys sent through frames of the GUI manager. The path most tests follow is that a
// dialog or editor sets file_picker_request and gives way to the picker, whose callback answers,
// resets the request to 0 and hands control back to whoever asked. Changes to the project are
// judged by comparing text_of(project) and the length of the undo history. Where an export is to
// be asked for but not run, its job gets a thread launcher that throws, so a counter shows the
// attempt.
TEST(ProjectDialogs, NineDialogsAreMadeOnceInOrderClosedWithTheFont) {
    dialogs_rig r("dialogs-made");
    auto& controls = r.manager.controls;
    ASSERT_EQ(controls.size(), 9u);
    EXPECT_EQ(controls[0].get(), r.w->file_picker);
    EXPECT_EQ(controls[1].get(), r.w->loading_dialog);
    EXPECT_EQ(controls[2].get(), r.w->messages);
    EXPECT_EQ(controls[3].get(), r.w->cleanup_dialog);
    EXPECT_EQ(controls[4].get(), r.w->settings_dialog);
    EXPECT_EQ(controls[5].get(), r.w->video_dialog);
    EXPECT_EQ(controls[6].get(), r.w->demo_dialog);
    EXPECT_EQ(controls[7].get(), r.w->inspector);
    EXPECT_EQ(controls[8].get(), r.w->scene_manager);
    // The casts give the braced list one element type, which the loop needs to deduce it. The
    // inspector is checked apart below, by its own visible flag and font.
    for (const eg::modal_dialog* d : {static_cast<eg::modal_dialog*>(r.w->file_picker),
                                      static_cast<eg::modal_dialog*>(r.w->loading_dialog),
                                      static_cast<eg::modal_dialog*>(r.w->messages),
                                      static_cast<eg::modal_dialog*>(r.w->cleanup_dialog),
                                      static_cast<eg::modal_dialog*>(r.w->settings_dialog),
                                      static_cast<eg::modal_dialog*>(r.w->video_dialog),
                                      static_cast<eg::modal_dialog*>(r.w->demo_dialog),
                                      static_cast<eg::modal_dialog*>(r.w->scene_manager)}) {
        EXPECT_FALSE(d->is_open());
        EXPECT_FALSE(d->panel.visible);
        EXPECT_EQ(d->font, &ui_font());
    }
    EXPECT_FALSE(r.w->inspector->visible);
    EXPECT_EQ(r.w->inspector->font, &ui_font());
    r.w->setup_project_dialogs(r.manager, &ui_font());
    EXPECT_EQ(controls.size(), 9u) << "a second setup makes nothing";
    EXPECT_TRUE(r.w->has_dialog(engine::editor_dialog::loading));
    EXPECT_TRUE(r.w->has_dialog(engine::editor_dialog::demo_export));
    // The frame draws them closed without taking the pointer from anything.
    r.frame();
    EXPECT_FALSE(r.manager.blocks_pointer_at(100.0f, 100.0f));
}

// One request, one answer, what it leads to.
struct routing_case {
    // The number held in file_picker_request. 0 stands for the project requests and is also the
    // value left after an answer, so for 0 it is the callback that tells loading (on_select) from
    // saving (on_save).
    std::int32_t request;
    enum answer { save, select, exported, cancel } how;
    const char* file;
    // Runs after the picker's callback has returned and the request is back at 0. It gets the rig
    // and the full path that was answered.
    std::function<void(dialogs_rig&, const fs::path&)> expect;
};

TEST(ProjectDialogs, EveryPickerRequestIsRoutedToWhoAskedAndResetAfterwards) {
    dialogs_rig r("routing");
    r.make_editors();
    const fs::path folder = r.fixture.home() / "picks";
    fs::create_directories(folder);
    // The sound and the images have to be real files, because the picker's answer decodes them and
    // refuses what does not decode. The mesh names in the table need no file: those cases look at
    // nothing but the recorded call.
    velmar::gamedev::testing::write_test_wav(folder / "beat.wav", 44100, 2, std::vector<std::int16_t>(2000, 1000));
    for (const char* image : {"icon.png", "splash.png", "wood.png", "stone.png"})
        velmar::gamedev::testing::write_test_png(folder / image, 1, 1, 2, {200, 100, 50});
    // A project for the loader.
    {
        std::string error;
        ASSERT_TRUE(engine::save_project_file(valid_project("Other"), folder / "other.qdy.txt", &error))
            << error;
    }
    // True when the control both asked for the front and is last in the manager's list, which is
    // the topmost place. Checking the position as well shows that the request had its effect.
    const auto front = [&r](velmar::gamedev::gui::gui_control* c) {
        return c != nullptr && c->front_requested && r.manager.controls.back().get() == c;
    };
    // The cases share one rig and run in this order, and some need an earlier one. Request 6
    // writes look.qdtex.txt before 5 loads it, and 8 writes tint.qdcolor.txt before 7 loads it.
    // The project load comes near the end because it replaces the project whose textures and
    // tracks the earlier cases count.
    const std::vector<routing_case> cases = {
        {1, routing_case::select, "icon.png",
         [&](dialogs_rig& r, const fs::path& p) {
             EXPECT_EQ(r.w->pending_project_settings.app_icon_path, p.string());
             EXPECT_TRUE(r.w->settings_dialog->is_open());
             EXPECT_EQ(r.w->settings_dialog->icon_box->text, p.string());
             EXPECT_FALSE(r.w->return_to_project_settings);
         }},
        {2, routing_case::select, "splash.png",
         [&](dialogs_rig& r, const fs::path& p) {
             EXPECT_EQ(r.w->settings_dialog->splash_box->text, p.string());
         }},
        {3, routing_case::select, "wood.png",
         [&](dialogs_rig& r, const fs::path& p) {
             EXPECT_EQ(r.texture_editor->source.path_field->text, p.string());
             EXPECT_EQ(r.texture_editor->source.path_field->committed_text, p.string());
             EXPECT_TRUE(front(r.texture_editor->window));
         }},
        {4, routing_case::select, "stone.png",
         [&](dialogs_rig& r, const fs::path& p) {
             const auto& textures = r.project().resources.textures;
             // The project starts with one texture, so the loaded one is the second and gets index
             // 1. The texture editor holds a list of its own, which has to follow the project's.
             ASSERT_EQ(textures.size(), 2u);
             EXPECT_EQ(r.w->current_texture_index, 1u);
             EXPECT_EQ(r.texture_editor->textures.size(), 2u);
             EXPECT_TRUE(r.took("open texture 1"));
             (void)p;
         }},
        {6, routing_case::save, "look.qdtex.txt",
         [&](dialogs_rig&, const fs::path& p) { EXPECT_TRUE(fs::exists(p)) << "the texture preset was written"; }},
        {5, routing_case::select, "look.qdtex.txt",
         [&](dialogs_rig& r, const fs::path&) { EXPECT_TRUE(front(r.texture_editor->window)); }},
        {8, routing_case::save, "tint.qdcolor.txt",
         [&](dialogs_rig&, const fs::path& p) { EXPECT_TRUE(fs::exists(p)) << "the colour preset was written"; }},
        {7, routing_case::select, "tint.qdcolor.txt",
         [&](dialogs_rig& r, const fs::path&) { EXPECT_TRUE(front(r.texture_editor->window)); }},
        {9, routing_case::select, "beat.wav",
         [&](dialogs_rig& r, const fs::path&) {
             // As with textures, one track was there before: the new one is index 1, it is
             // selected, and the audio editor's count goes to 2.
             EXPECT_EQ(r.project().resources.audio_tracks.size(), 2u);
             EXPECT_EQ(r.w->current_audio_index, 1u);
             EXPECT_EQ(r.audio_editor->track_count, 2u);
             EXPECT_TRUE(r.took("open audio 1 false true"));
         }},
        {10, routing_case::select, "a.qdmesh.txt",
         [&](dialogs_rig& r, const fs::path&) { EXPECT_TRUE(r.took("load mesh a.qdmesh.txt false")); }},
        {11, routing_case::select, "g.qdmeshgroup.txt",
         [&](dialogs_rig& r, const fs::path&) { EXPECT_TRUE(r.took("load mesh g.qdmeshgroup.txt true")); }},
        {12, routing_case::save, "a.qdmesh.txt",
         [&](dialogs_rig& r, const fs::path&) { EXPECT_TRUE(r.took("save mesh a.qdmesh.txt false")); }},
        {13, routing_case::save, "g.qdmeshgroup.txt",
         [&](dialogs_rig& r, const fs::path&) { EXPECT_TRUE(r.took("save mesh g.qdmeshgroup.txt true")); }},
        {15, routing_case::exported, "clip.avi",
         [&](dialogs_rig& r, const fs::path& p) {
             // The typed ending does not choose the format. The container's extension is appended
             // to the whole name, so "clip.avi" becomes "clip.avi.mp4", and the dialog's box shows
             // the same path as the pending options.
             EXPECT_EQ(r.w->pending_video_options.output_path, folder / "clip.avi.mp4");
             EXPECT_TRUE(r.w->video_dialog->is_open());
             EXPECT_EQ(r.w->video_dialog->output_box->text, (folder / "clip.avi.mp4").string());
             (void)p;
         }},
        {14, routing_case::exported, "Demo",
         [&](dialogs_rig& r, const fs::path&) {
             EXPECT_EQ(r.demo_jobs, 1) << "the demo export was started";
         }},
        {0, routing_case::select, "other.qdy.txt",
         [&](dialogs_rig& r, const fs::path&) {
             // Selecting the file just hands it to the loader, which works in steps. The project's
             // name can be checked once finish_load has stepped the loader until it is no longer
             // busy.
             EXPECT_TRUE(r.runtime().loader->busy()) << "the loader took the project";
             r.finish_load();
             EXPECT_EQ(r.project().name, "Other");
         }},
        {0, routing_case::save, "mine.qdy.txt",
         [&](dialogs_rig& r, const fs::path& p) {
             EXPECT_TRUE(fs::exists(p));
             EXPECT_EQ(r.app().project_path(), p);
         }},
    };
    std::vector<std::int32_t> routed;
    for (const routing_case& c : cases) {
        SCOPED_TRACE(fmt::format("request {} file {}", c.request, c.file));
        // Requests 1, 2, 14 and 15 start in a dialog, so they are raised through that dialog's own
        // callback: it has to close for the picker, and for 1, 2 and 15 the case then checks that
        // it is open again. For the others it is enough to set the request number.
        if (c.request == 1 || c.request == 2) {
            r.w->settings_dialog->open(r.w->project_settings_values());
            if (c.request == 1)
                r.w->settings_dialog->on_browse_icon();
            else
                r.w->settings_dialog->on_browse_splash();
            EXPECT_FALSE(r.w->settings_dialog->is_open()) << "the settings give way to the picker";
        } else if (c.request == 15) {
            engine::video_export::options o;
            o.output_path = folder / "old.mp4";
            r.w->video_dialog->open(o, {});
            r.w->video_dialog->on_browse();
            EXPECT_FALSE(r.w->video_dialog->is_open());
        } else if (c.request == 14) {
            // Counts the job, then gives it a launcher that fails the way std::thread does when
            // the system has no thread left. The export is thus started as far as the count shows,
            // and no thread runs after the case.
            r.app().demo_export_job_setup = [&r](engine::demo_export::demo_export_job& job) {
                ++r.demo_jobs;
                job.set_thread_launcher([](std::function<void()>) -> std::thread {
                    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no");
                });
            };
            r.w->demo_dialog->open(r.w->pending_demo_options);
            r.w->demo_dialog->on_export(r.w->demo_dialog->read_options());
            EXPECT_FALSE(r.w->demo_dialog->is_open());
        } else {
            r.w->file_picker_request = c.request;
        }
        EXPECT_EQ(r.w->file_picker_request, c.request);
        const fs::path path = folder / c.file;
        // Takes out the calls recorded so far, so that the took() checks in this case see what the
        // answer itself caused and not a leftover of an earlier case.
        r.w->take_calls();
        switch (c.how) {
            case routing_case::save: r.w->file_picker->on_save(path); break;
            case routing_case::select: r.w->file_picker->on_select(path); break;
            case routing_case::exported: r.w->file_picker->on_export(path); break;
            case routing_case::cancel: r.w->file_picker->on_cancel(); break;
        }
        // Checked before the case's own expectations: a request left standing would send the
        // picker's next answer to the wrong place.
        EXPECT_EQ(r.w->file_picker_request, 0) << "the request is answered";
        c.expect(r, path);
        routed.push_back(c.request);
    }
    // The table has 17 rows, but request 0 is in it twice, once for loading and once for saving.
    // Sorting and dropping the repeats leaves 16 numbers, so a row removed from the table shows up
    // here.
    std::sort(routed.begin(), routed.end());
    routed.erase(std::unique(routed.begin(), routed.end()), routed.end());
    EXPECT_EQ(routed.size(), 16u) << "every request was routed";
}

// A full path typed or pasted into the name box replaces the shown folder: LOAD PROJECT loads that file and
// EXPORT DEMO exports there (its folder is the one the next export proposes once an export there succeeded).
TEST(ProjectDialogs, AFullPathTypedIntoThePickerLoadsOrExportsThere) {
    dialogs_rig r("typed-path", valid_project());
    const fs::path shelf = r.fixture.home() / "shelf";
    fs::create_directories(shelf);
    std::string error;
    ASSERT_TRUE(engine::save_project_file(valid_project("Typed"), shelf / "typed.qdy.txt", &error)) << error;
    // Puts a full path into the name box and clicks the confirm button. The folder shown must
    // differ from the target's, otherwise the test could pass with the typed folder ignored and
    // the bare name looked up in the current one. If the picker stays open, its hint is printed as
    // the reason.
    const auto type_and_confirm = [&](const fs::path& path) {
        ASSERT_TRUE(r.w->file_picker->is_open());
        EXPECT_NE(r.w->file_picker->current_folder, shelf);
        r.w->file_picker->file_name_box->set_text(path.string());
        r.click(*r.w->file_picker, *r.w->file_picker->confirm_button);
        EXPECT_FALSE(r.w->file_picker->is_open()) << r.w->file_picker->hint_label->text();
    };

    r.w->request_load_project();
    type_and_confirm(shelf / "typed.qdy.txt");
    r.finish_load();
    EXPECT_EQ(r.project().name, "Typed");

    // The launcher throws, so the export gets as far as its job and then fails to start. The next
    // request relies on that: a failed export must not change the folder the picker proposes.
    r.app().demo_export_job_setup = [&r](engine::demo_export::demo_export_job& job) {
        ++r.demo_jobs;
        job.set_thread_launcher([](std::function<void()>) -> std::thread {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no");
        });
    };
    r.w->request_demo_export(engine::demo_export::options{});
    type_and_confirm(shelf / "Typed Demo");
    EXPECT_EQ(r.demo_jobs, 1) << "the demo export was started";
    r.w->request_demo_export(engine::demo_export::options{});
    EXPECT_NE(r.w->file_picker->current_folder, shelf) << "it could not start: no export succeeded there";
    r.escape();
    // Reports a finished export by hand, since no job runs here. From then on the picker opens in
    // the parent of the written path: "shelf/Typed Demo" makes it propose "shelf".
    r.w->export_written(shelf / "Typed Demo");
    r.w->request_demo_export(engine::demo_export::options{});
    EXPECT_EQ(r.w->file_picker->current_folder, shelf);
    r.escape();
}

// ".." typed into LOAD PROJECT steps up, by the Load button and by Return alike: the picker stays open on
// the parent folder, and nothing is loaded or refused.
TEST(ProjectDialogs, DotDotTypedIntoLoadProjectShowsTheParentFolder) {
    dialogs_rig r("typed-parent", valid_project("Open"));
    const fs::path start = r.fixture.home() / "shelf" / "inner";
    fs::create_directories(start);
    r.w->request_load_project();
    eg::file_picker_dialog& picker = *r.w->file_picker;
    ASSERT_TRUE(picker.is_open());
    picker.navigate_to(start);
    // The box has to be empty before typing, or the keys would be added to a name already there
    // and the text would not be just "..".
    ASSERT_EQ(picker.file_name_box->text, "");
    // Checks one step up: the picker shows the parent, its tree has an entry for the folder just
    // left (ids are "dir:" plus the path), the name box is empty again, and neither a message nor
    // a load came of it.
    const auto expect_shown = [&](const fs::path& folder, const fs::path& child) {
        EXPECT_TRUE(picker.is_open());
        EXPECT_EQ(picker.current_folder, folder);
        const auto& nodes = picker.folder_tree->nodes;
        const bool lists_child =
            std::any_of(nodes.begin(), nodes.end(), [&](const auto& n) { return n.id == "dir:" + child.string(); });
        EXPECT_TRUE(lists_child) << "the folder it came from is listed";
        EXPECT_EQ(picker.file_name_box->text, "");
        EXPECT_FALSE(r.w->messages->is_open());
        EXPECT_FALSE(r.runtime().loader->busy());
        EXPECT_EQ(r.project().name, "Open");
    };

    // Typed without clicking the box first, so the name box must already hold the keys when the
    // picker has opened. The second round does click it, because the click on the Load button came
    // in between.
    r.ui.type("..");
    r.click(picker, *picker.confirm_button);
    expect_shown(start.parent_path(), start);

    r.click(picker, *picker.file_name_box);
    r.ui.type("..");
    r.ui.tap(velmar::gamedev::runtime::key_code::return_key);
    r.frame();
    // Second step, in numbers: from shelf/inner the first ".." led to shelf, which lists inner;
    // this one leads to the home folder, which lists shelf.
    expect_shown(start.parent_path().parent_path(), start.parent_path());
    r.escape();
}

// Two clicks on a project file in LOAD PROJECT 15 s apart only select it, however few frames were drawn in
// between (a resting editor draws none); a double-click loads it.
TEST(ProjectDialogs, TwoClicksFarApartInLoadProjectOnlySelectAndADoubleClickLoads) {
    dialogs_rig r("load-two-clicks", valid_project("Open"));
    const fs::path folder = r.fixture.home() / "shelf";
    fs::create_directories(folder);
    std::ofstream(folder / "other.qdy.txt", std::ios::binary) << text_of(valid_project("Other"));
    r.w->request_load_project();
    eg::file_picker_dialog& picker = *r.w->file_picker;
    ASSERT_TRUE(picker.is_open());
    picker.navigate_to(folder);
    r.frame();
    // The rows exist once a frame has laid the tree out, hence the frame after navigate_to.
    const auto& rows = picker.folder_tree->rows;
    const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& e) { return e.node->label == "other.qdy.txt"; });
    ASSERT_NE(row, rows.end());
    // The row's place on screen is the sum of the panel's, the tree's and the row's offsets, less
    // the amount scrolled; half the row's height hits its middle. Both numbers are worked out
    // once, before any click, so the row itself is not looked at again after the tree may have
    // changed.
    const float x = picker.panel.x + picker.folder_tree->x + 100.0f;
    const float y = picker.panel.y + picker.folder_tree->y + row->y - picker.folder_tree->scroll + row->height / 2.0f;
    const auto nothing_loaded = [&] {
        EXPECT_TRUE(picker.is_open());
        EXPECT_FALSE(r.runtime().loader->busy());
        EXPECT_EQ(r.project().name, "Open");
    };

    r.click_at(x, y);
    EXPECT_EQ(picker.file_name_box->text, "other.qdy.txt");
    nothing_loaded();
    // Moves the clock on by 15 seconds without drawing a frame. A test for double clicks that
    // counted frames would take the next click for the second half of one; it has to go by time.
    r.ui.clock += 15.0;
    r.click_at(x, y);
    EXPECT_EQ(picker.file_name_box->text, "other.qdy.txt");
    nothing_loaded();

    {
        // Lasts to the end of the block and makes the frames inside it follow quickly. The two
        // clicks are sent just as before, without the rig's double-click flag, so their spacing in
        // time is what turns them into a double click.
        const gui_test::quick_frames quick(r.ui);
        r.click_at(x, y);
        r.click_at(x, y);
    }
    EXPECT_FALSE(picker.is_open());
    r.finish_load();
    EXPECT_EQ(r.project().name, "Other");
}

TEST(ProjectDialogs, AnAudioFileThatDoesNotDecodeIsRefusedWithTheReasonAndAddsNoTrack) {
    dialogs_rig r("audio-refused");
    r.make_editors();
    const fs::path folder = r.fixture.home() / "picks";
    fs::create_directories(folder);
    // One file that fails for being empty and one with contents that are no sound, so that two
    // different reasons have to make it into the message.
    struct refusal_case {
        const char* file;
        const char* contents;
        const char* reason;
    } cases[] = {
        {"empty.wav", "", "could not be decoded: the file is empty. No track was added."},
        {"notes.mp3", "these are words, not sound", "could not be decoded: cannot decode. No track was added."},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = folder / c.file;
        std::ofstream(file) << c.contents;
        // The whole project is compared as text before and after, which would also show a change
        // outside the list of audio tracks.
        const std::string before = text_of(r.project());
        r.w->file_picker_request = 9;
        r.w->file_picker->on_select(file);
        EXPECT_EQ(r.w->file_picker_request, 0);
        EXPECT_EQ(text_of(r.project()), before) << "no track";
        EXPECT_FALSE(r.history().can_undo());
        ASSERT_TRUE(r.w->messages->is_open());
        EXPECT_EQ(r.w->messages->panel.title, "AUDIO NOT LOADED");
        EXPECT_EQ(r.w->messages->message_label->text(), file.string() + "\n\n" + c.reason);
        // The next case asserts that a message is open. One left over from this case would satisfy
        // that without anything having been shown.
        r.w->messages->close();
    }
}

// Every picker that takes an image into the project refuses one that does not decode, on screen with the
// decoder's reason, and changes nothing: no texture, no path in a box, no history step.
TEST(ProjectDialogs, AnImageThatDoesNotDecodeIsRefusedWithTheReasonAndChangesNothing) {
    dialogs_rig r("image-refused");
    r.make_editors();
    const fs::path folder = r.fixture.home() / "picks";
    fs::create_directories(folder);
    const fs::path fake = folder / "fake.png";
    // The name ends in .png but the contents are text, so the refusal has to come from decoding
    // the file and not from its extension.
    std::ofstream(fake) << "these are words, not a picture";
    velmar::gamedev::gui::gui_input_box* const texture_path = r.texture_editor->source.path_field;
    ASSERT_NE(texture_path, nullptr);
    // Both the shown text and the committed text get a known value, so a refused file that reached
    // either of them would be noticed.
    texture_path->set_text("assets/kept.png");
    texture_path->committed_text = "assets/kept.png";
    // Opens the settings and puts paths into both image boxes that the project does not hold.
    // Because they are unapplied, they can be there afterwards only if the dialog came back with
    // its own values and was not filled again from the project.
    const auto open_settings = [&r] {
        r.w->settings_dialog->open(r.w->project_settings_values());
        r.w->settings_dialog->icon_box->set_text("assets/kept_icon.png");
        r.w->settings_dialog->splash_box->set_text("assets/kept_splash.png");
    };
    const auto texture_path_kept = [&] {
        EXPECT_EQ(texture_path->text, "assets/kept.png");
        EXPECT_EQ(texture_path->committed_text, "assets/kept.png");
    };
    const auto settings_kept = [&r] {
        ASSERT_TRUE(r.w->settings_dialog->is_open()) << "the settings come back";
        EXPECT_EQ(r.w->settings_dialog->icon_box->text, "assets/kept_icon.png");
        EXPECT_EQ(r.w->settings_dialog->splash_box->text, "assets/kept_splash.png");
    };
    // One row per way an image gets in: how it is asked for, the title and last sentence of the
    // refusal, and what has to be unchanged. The inspector's browse shares the texture editor's
    // text and check, since both end in the same path field.
    const struct {
        const char* name;
        std::function<void()> open;
        const char* title;
        const char* unchanged;
        std::function<void()> kept;
    } cases[] = {
        {"load texture asset", [&r] { r.w->open_file_request(4); }, "TEXTURE NOT LOADED", "No texture was added.",
         [&r] { EXPECT_EQ(r.project().resources.textures.size(), 1u); }},
        {"texture editor browse", [&r] { r.w->open_file_request(3); }, "TEXTURE NOT LOADED",
         "The texture's file was not changed.", texture_path_kept},
        {"inspector browse", [&r] { r.w->inspector->on_browse(); }, "TEXTURE NOT LOADED",
         "The texture's file was not changed.", texture_path_kept},
        {"app icon browse",
         [&] {
             open_settings();
             r.w->settings_dialog->on_browse_icon();
         },
         "IMAGE NOT LOADED", "The app icon was not changed.", settings_kept},
        {"splash browse",
         [&] {
             open_settings();
             r.w->settings_dialog->on_browse_splash();
         },
         "IMAGE NOT LOADED", "The splash image was not changed.", settings_kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = text_of(r.project());
        c.open();
        ASSERT_TRUE(r.w->file_picker->is_open());
        r.w->file_picker->on_select(fake);
        EXPECT_EQ(r.w->file_picker_request, 0);
        EXPECT_EQ(text_of(r.project()), before);
        EXPECT_FALSE(r.history().can_undo());
        c.kept();
        ASSERT_TRUE(r.w->messages->is_open());
        EXPECT_EQ(r.w->messages->panel.title, c.title);
        const std::string text = r.w->messages->message_label->text();
        // The start and the end of the message are checked separately, leaving room for further
        // detail from the decoder in between. rfind with position 0 can match at the start alone,
        // so it works as a prefix test.
        EXPECT_EQ(text.rfind(fake.string() + "\n\ncould not be decoded: unknown or damaged image format", 0), 0u) << text;
        EXPECT_TRUE(text.ends_with(std::string(". ") + c.unchanged)) << text;
        EXPECT_EQ(r.manager.controls.back().get(), r.w->messages) << "shown above what it refused";
        // The message and, where a case opened them, the settings are closed, so that the next
        // case starts with neither on screen.
        r.w->messages->close();
        r.w->settings_dialog->close();
    }

    // An icon in the macOS format has no decoder here: it is taken as it is.
    const fs::path icns = folder / "app.icns";
    // Four letters are no usable icon, yet the path is taken without a message. The extension
    // alone lets it through here, unlike the .png above.
    std::ofstream(icns) << "icns";
    open_settings();
    r.w->settings_dialog->on_browse_icon();
    r.w->file_picker->on_select(icns);
    EXPECT_FALSE(r.w->messages->is_open());
    EXPECT_EQ(r.w->settings_dialog->icon_box->text, icns.string());
}

// A message shown over an open dialog takes the pointer and the keys until it is closed, whichever way,
// then gives them back to that dialog, still open with what was typed in it.
TEST(ProjectDialogs, AMessageOverAnOpenDialogHoldsThePointerAndKeysUntilItCloses) {
    namespace key = velmar::gamedev::runtime::key_code;
    using velmar::gamedev::gui::gui_button;
    using velmar::gamedev::gui::gui_input_box;
    // One dialog for the message to appear over, with what the check needs to open it, type into
    // it, close it and read the result. The members take the rig as an argument instead of holding
    // pointers to controls, because a new rig is built for each combination.
    struct beneath {
        const char* name;
        int menu_command;  // opens the dialog as the File menu does
        eg::modal_dialog* (*dialog)(dialogs_rig&);
        gui_input_box* (*name_box)(dialogs_rig&);
        const char* close_caption;
        // Brings the message up over the open dialog; returns its title.
        std::function<std::string(dialogs_rig&)> raise_message;
        // The applied name where the project keeps it.
        std::function<std::string(dialogs_rig&)> applied_name;
    };
    const beneath dialogs[] = {
        {"project settings, a splash that does not decode", 3,
         [](dialogs_rig& r) -> eg::modal_dialog* { return r.w->settings_dialog; },
         [](dialogs_rig& r) { return r.w->settings_dialog->name_box; }, "Cancel",
         [](dialogs_rig& r) {
             const fs::path fake = r.fixture.home() / "fake.png";
             std::ofstream(fake) << "these are words, not a picture";
             // The index counts from 0, so 1 is the second button captioned "Browse" on the panel,
             // the one for the splash image.
             gui_button* browse = button_captioned(*r.w->settings_dialog, "Browse", 1);
             EXPECT_NE(browse, nullptr);
             if (browse != nullptr) r.click(*r.w->settings_dialog, *browse);
             EXPECT_TRUE(r.w->file_picker->is_open());
             // The settings have given way to the picker at this point. Confirming the file closes
             // the picker, brings the settings back and puts the refusal above them, which is the
             // state the check needs: dialog and message open together.
             r.w->file_picker->file_name_box->set_text(fake.string());
             r.click(*r.w->file_picker, *r.w->file_picker->confirm_button);
             return std::string("IMAGE NOT LOADED");
         },
         [](dialogs_rig& r) { return r.project().name; }},
        {"scene manager, a mesh build that failed meanwhile", 4,
         [](dialogs_rig& r) -> eg::modal_dialog* { return r.w->scene_manager; },
         [](dialogs_rig& r) { return r.w->scene_manager->name_box; }, "Close",
         [](dialogs_rig& r) {
             // Called directly in place of a real build. Unlike the case above, the scene manager
             // did nothing to cause this message and stays open throughout.
             r.w->show_mesh_build_failure("The operand is empty.");
             return std::string("MESH BUILD FAILED");
         },
         [](dialogs_rig& r) { return r.project().scenes[0].name; }},
    };
    // Four ways to close the message, two by pointer and two by key. With two dialogs that makes
    // eight runs, each of which must leave the dialog beneath open.
    const std::pair<const char*, std::function<void(dialogs_rig&)>> closers[] = {
        {"OK", [](dialogs_rig& r) { r.click(*r.w->messages, *r.w->messages->ok_button); }},
        {"close button", [](dialogs_rig& r) { r.click_close_box(*r.w->messages); }},
        {"Return", [](dialogs_rig& r) {
             r.ui.tap(key::return_key);
             r.frame();
         }},
        {"Escape", [](dialogs_rig& r) { r.escape(); }},
    };
    // Each case in a rig of its own; a failed ASSERT ends only its case.
    const auto check = [](const beneath& b, const std::function<void(dialogs_rig&)>& close_message) {
        // A new rig per run keeps the history empty at the start, so the single undo step expected
        // at the end must be this run's own.
        dialogs_rig r("message-over-dialog");
        r.w->file_menu_command(b.menu_command);
        eg::modal_dialog& dialog = *b.dialog(r);
        gui_input_box& name = *b.name_box(r);
        ASSERT_TRUE(dialog.is_open());
        r.click(dialog, name);
        // End puts the caret behind the present name, so the typed letters are appended and the
        // text can be recognised by its ending.
        r.ui.tap(key::end);
        r.frame();
        r.ui.type(" Renamed");
        r.frame();
        const std::string typed = name.text;
        // Makes sure the box does take keys before the message is up. Without this, the later
        // check that "x" did not arrive would also pass for a box that ignores typing altogether.
        ASSERT_TRUE(typed.ends_with(" Renamed")) << typed;

        const std::string title = b.raise_message(r);
        r.frame();
        EXPECT_EQ(r.w->messages->panel.title, title);
        ASSERT_TRUE(r.w->messages->is_open());
        ASSERT_TRUE(dialog.is_open());
        // The dialog's own close button, outside the message and under its backdrop, and a key typed.
        gui_button* dialog_close = button_captioned(dialog, b.close_caption);
        ASSERT_NE(dialog_close, nullptr);
        // The click goes to the button's own position on the panel, as if nothing lay over it. If
        // it got through, the dialog would close; if the "x" got through, the name would change.
        r.click(dialog, *dialog_close);
        r.ui.type("x");
        r.frame();
        EXPECT_TRUE(dialog.is_open()) << "a click behind the message reached the dialog";
        EXPECT_TRUE(r.w->messages->is_open());
        EXPECT_EQ(name.text, typed);

        close_message(r);
        EXPECT_FALSE(r.w->messages->is_open());
        ASSERT_TRUE(dialog.is_open()) << "closing the message closed the dialog under it";
        EXPECT_EQ(name.text, typed);
        // Neither the blocked input nor the closing of the message may have applied the typed
        // name.
        EXPECT_FALSE(r.history().can_undo());

        // The dialog answers again: a key into its name, then its Apply as one step.
        r.click(dialog, name);
        r.ui.tap(key::end);
        r.frame();
        r.ui.type("!");
        r.frame();
        EXPECT_EQ(name.text, typed + "!");
        gui_button* apply = button_captioned(dialog, "Apply");
        ASSERT_NE(apply, nullptr);
        // Shows that the dialog is fully usable again: the name now ends in " Renamed!", Apply
        // writes it to the project, and it does so as a single step.
        r.click(dialog, *apply);
        EXPECT_EQ(b.applied_name(r), typed + "!");
        EXPECT_EQ(r.history().undo.size(), 1u);
    };
    for (const beneath& b : dialogs) {
        for (const auto& [how, close_message] : closers) {
            SCOPED_TRACE(std::string(b.name) + ", closed by " + how);
            check(b, close_message);
        }
    }
}

TEST(ProjectDialogs, CancellingThePickerBringsBackTheDialogItReplacedWithItsValues) {
    dialogs_rig r("cancel");
    r.make_editors();
    // Escape and the picker's header close answer alike.
    const std::vector<std::pair<const char*, std::function<void()>>> cancels = {
        {"escape", [&r] { r.escape(); }},
        {"header close", [&r] {
             r.frame();
             r.w->file_picker->panel.on_close();
         }}};
    for (const auto& [how, cancel] : cancels) {
        SCOPED_TRACE(how);
        // Demo export: format, bit rate and the runner log as they were chosen.
        engine::demo_export::options chosen;
        // The chosen values are compared after the cancel, so a dialog opened again with other
        // settings would fail.
        chosen.audio_format = 0;
        chosen.mp3_bitrate_kbps = 256;
        chosen.log_to_file = true;
        r.w->demo_dialog->open(chosen);
        // Export in the demo dialog does not write anything yet; it hands over its options and
        // asks the picker for a place, as request 14.
        r.w->demo_dialog->on_export(r.w->demo_dialog->read_options());
        ASSERT_TRUE(r.w->file_picker->is_open());
        EXPECT_EQ(r.w->file_picker_request, 14);
        cancel();
        EXPECT_FALSE(r.w->file_picker->is_open());
        ASSERT_TRUE(r.w->demo_dialog->is_open());
        const engine::demo_export::options back = r.w->demo_dialog->read_options();
        EXPECT_EQ(back.audio_format, 0);
        EXPECT_EQ(back.mp3_bitrate_kbps, 256);
        EXPECT_TRUE(back.log_to_file);
        EXPECT_TRUE(r.w->demo_dialog->front_requested);
        r.w->demo_dialog->close();

        // Project settings: an unsaved edit of another field survives a cancelled icon choice.
        r.w->settings_dialog->open(r.w->project_settings_values());
        // Goes into the box without being applied, so the project still says "Small". After the
        // cancel, the dialog must show this text and not the project's name.
        r.w->settings_dialog->name_box->set_text("Edited, not applied");
        r.w->settings_dialog->on_browse_icon();
        EXPECT_EQ(r.w->file_picker->title_override, "LOAD ICON");
        cancel();
        ASSERT_TRUE(r.w->settings_dialog->is_open());
        EXPECT_EQ(r.w->settings_dialog->name_box->text, "Edited, not applied");
        EXPECT_EQ(r.project().name, "Small") << "nothing was applied";
        EXPECT_FALSE(r.w->return_to_project_settings);
        r.w->settings_dialog->close();

        // Video export: the options come back as read when the user asked for a file.
        engine::video_export::options video;
        video.output_path = r.fixture.home() / "clips" / "intro.mov";
        // Container 1 goes with the .mov ending, so the picker can propose the current name as it
        // stands.
        video.container = 1;
        video.fps = 30;
        r.w->video_dialog->open(video, {});
        r.w->video_dialog->on_browse();
        EXPECT_EQ(r.w->file_picker->title_override, "SELECT VIDEO OUTPUT");
        EXPECT_EQ(r.w->file_picker->file_name_box->text, "intro.mov");
        cancel();
        ASSERT_TRUE(r.w->video_dialog->is_open());
        EXPECT_EQ(r.w->video_dialog->read_options().output_path, video.output_path);
        EXPECT_EQ(r.w->video_dialog->read_options().fps, 30);
        r.w->video_dialog->close();
    }

    // A resource editor's request: its window comes back to the front.
    r.w->file_picker_request = 5;
    // The picker is moved to the front first. The texture editor's window can then be last in the
    // list only because the cancel put it there.
    r.manager.move_to_front(r.w->file_picker);
    r.w->file_picker->on_cancel();
    EXPECT_EQ(r.manager.controls.back().get(), r.texture_editor->window);
    // A project request cancelled: nothing opens.
    r.w->file_picker_request = 0;
    // A project request has no dialog or editor to go back to, so a cancel has nothing to reopen.
    r.w->file_picker->on_cancel();
    EXPECT_FALSE(r.w->messages->is_open());
}

TEST(ProjectDialogs, AVideoOutputTakesTheContainersExtension) {
    dialogs_rig r("video-ext");
    struct row {
        std::int32_t container;
        const char* picked;
        const char* stored;
    };
    // Added, never put in place of a last part after a dot.
    for (const row& c : {row{0, "clip.avi", "clip.avi.mp4"}, row{1, "clip.avi", "clip.avi.mov"},
                         row{0, "clip", "clip.mp4"}, row{0, "take.1", "take.1.mp4"}, row{0, "take.1.mp4", "take.1.mp4"},
                         row{1, "take.2.mp4", "take.2.mp4.mov"}, row{0, "take.MP4", "take.MP4"},
                         row{1, "Take.Mov", "Take.Mov"}}) {
        SCOPED_TRACE(c.picked);
        engine::video_export::options o;
        // Opened and sent to the picker anew for each row, because the answer depends on a video
        // request being pending and on the options stored with it.
        r.w->video_dialog->open(o, {});
        r.w->video_dialog->on_browse();
        // Without encoders the dialog offers MP4 only: the container is set as the dialog would have read it.
        r.w->pending_video_options.container = c.container;
        // Container 0 adds ".mp4" and 1 adds ".mov", unless the name already ends that way in
        // whatever letter case: "take.MP4" stays, while "take.2.mp4" for container 1 becomes
        // "take.2.mp4.mov".
        r.w->file_picker->on_export(fs::path("/tmp/out") / c.picked);
        EXPECT_EQ(r.w->pending_video_options.output_path, fs::path("/tmp/out") / c.stored);
        EXPECT_TRUE(r.w->video_dialog->is_open());
        r.w->video_dialog->close();
    }
}

// Video output names over a folder that holds an earlier "clip.mp4": the name typed, the one written with
// the container's extension, and whether replacing is asked about.
struct video_name_case {
    const char* typed;
    // The name the video would get inside the folder. The question depends on this one and not on
    // the typed name: there is no file "clip", but "clip.mp4" exists, so typing "clip" is asked
    // about.
    const char* written;
    bool asked;
};
// Used by two tests, one that gives the names to the picker and one that types them into the video
// dialog's own box; both ways have to agree. "take.2" shows that a last part after a dot is not
// taken for an extension: it becomes "take.2.mp4", which is not there, although "take.mp4" is.
const video_name_case video_names[] = {{"clip", "clip.mp4", true},
                                       {"clip.avi", "clip.avi.mp4", false},
                                       {"clip.mp4", "clip.mp4", true},
                                       {"take", "take.mp4", true},
                                       {"take.2", "take.2.mp4", false},
                                       {"new", "new.mp4", false},
                                       // Its extension in capitals is the container's: that file, asked about.
                                       {"Loud.MP4", "Loud.MP4", true},
                                       // A bare name finds that file too, as every picker does.
                                       {"Loud", "Loud.MP4", true}};

// Video exports that start no thread, each counted in *jobs when given: asked for, never run.
void export_jobs_without_threads(dialogs_rig& r, int* jobs = nullptr) {
    // The setup keeps the pointer and not a copy of the number, so the caller's counter has to
    // live for as long as exports can be asked for. The count goes up before the launcher fails,
    // which makes it a count of attempts.
    r.app().video_export_job_setup = [jobs](engine::video_export::video_export_job& job) {
        if (jobs != nullptr) ++*jobs;
        job.set_thread_launcher([](std::function<void()>) -> std::thread {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no");
        });
    };
}

// Video settings a user set by hand, none of them the dialog's first: 640 x 360 at 25 FPS, quality 3, silent.
engine::video_export::options typed_video_settings(const fs::path& output) {
    engine::video_export::options o;
    o.output_path = output;
    o.width = 640;
    o.height = 360;
    o.fps = 25;
    o.quality = 3;
    o.include_audio = false;
    return o;
}

// An earlier "clip.mp4" and earlier takes, "take.mp4" and "Loud.MP4".
fs::path folder_with_an_earlier_clip(dialogs_rig& r) {
    const fs::path folder = r.fixture.home() / "clips";
    fs::create_directories(folder);
    // Each file holds plain words instead of a movie. The tests compare the contents of clip.mp4
    // later, so any write to it would show.
    std::ofstream(folder / "clip.mp4") << "an earlier export";
    std::ofstream(folder / "take.mp4") << "another take";
    std::ofstream(folder / "Loud.MP4") << "a take in capitals";
    return folder;
}

// The picker only names the output: it asks nothing, and the export asks once, about the file the video
// will be written to under the written name.
TEST(ProjectDialogs, AVideoOutputPickedOverAnExistingFileIsAskedAboutOnceOnExport) {
    dialogs_rig r("video-replace");
    const fs::path folder = folder_with_an_earlier_clip(r);
    export_jobs_without_threads(r);
    for (const video_name_case& c : video_names) {
        SCOPED_TRACE(c.typed);
        engine::video_export::options o;
        // The current output decides where the picker opens. With it in the clips folder, a bare
        // name such as "clip" refers to a file there.
        o.output_path = folder / "old.mp4";
        r.w->video_dialog->open(o, {});
        r.w->video_dialog->on_browse();
        file_picker_dialog& picker = *r.w->file_picker;
        ASSERT_TRUE(picker.is_open());
        EXPECT_EQ(picker.file_label->text(), "Output File");
        // The same picker also serves the demo export, so its label and hint must be the ones for
        // a video here.
        EXPECT_EQ(picker.hint_label->text().find("demo"), std::string::npos) << picker.hint_label->text();
        picker.file_name_box->set_text(c.typed);
        picker.confirm();
        // The picker must close at once without its own question about replacing. Otherwise the
        // user would be asked here and again on Export.
        EXPECT_FALSE(picker.replace_question.is_open());
        EXPECT_FALSE(picker.is_open());
        const fs::path written = folder / c.written;
        EXPECT_EQ(r.w->pending_video_options.output_path, written);
        ASSERT_TRUE(r.w->video_dialog->is_open());
        EXPECT_EQ(r.w->video_dialog->output_box->text, written.string());
        EXPECT_FALSE(r.w->messages->is_open());
        r.w->video_dialog->press_export();
        // An open message alone proves nothing: where no question is due the export is tried, and
        // as its thread cannot start, a different message may show. The title tells the two apart.
        EXPECT_EQ(r.w->messages->is_open() && r.w->messages->panel.title == "REPLACE VIDEO", c.asked);
        if (r.w->messages->is_open()) r.w->messages->close();
        r.w->video_dialog->close();
    }
}

// A name typed into the video dialog's own box is written with the container's extension, as a picked one
// is, and an existing file under that name is asked about first; Cancel brings the dialog back as it was.
TEST(ProjectDialogs, AVideoOutputTypedOverAnExistingFileIsAskedAboutUnderTheWrittenName) {
    dialogs_rig r("video-typed-replace");
    const fs::path folder = folder_with_an_earlier_clip(r);
    int jobs = 0;
    export_jobs_without_threads(r, &jobs);
    for (const video_name_case& c : video_names) {
        SCOPED_TRACE(c.typed);
        jobs = 0;
        // Opened without an output path, so the path can come from nowhere but the box filled on
        // the next line.
        r.w->video_dialog->open(typed_video_settings({}), {});
        r.w->video_dialog->output_box->set_text((folder / c.typed).string());
        const fs::path written = folder / c.written;
        r.w->video_dialog->press_export();
        // While the question is open no job may exist yet. Without a question, Export goes
        // straight to the job, so the count is 1.
        EXPECT_EQ(jobs, c.asked ? 0 : 1);
        if (c.asked) {
            ASSERT_TRUE(r.w->messages->is_open());
            EXPECT_EQ(r.w->messages->panel.title, "REPLACE VIDEO");
            EXPECT_NE(r.w->messages->message_label->text().find(written.string()), std::string::npos)
                << r.w->messages->message_label->text();
            r.answer("Cancel");
            ASSERT_TRUE(r.w->video_dialog->is_open());
            // The box comes back with the name as it would be written, not as typed: "clip"
            // returns as "clip.mp4". The remaining settings must be the ones the user had.
            EXPECT_EQ(r.w->video_dialog->output_box->text, written.string());
            const engine::video_export::options back = r.w->video_dialog->read_options();
            EXPECT_EQ(back.width, 640);
            EXPECT_EQ(back.fps, 25);
            EXPECT_EQ(back.quality, 3);
            EXPECT_FALSE(back.include_audio);
            r.w->video_dialog->close();
        } else if (r.w->messages->is_open()) {
            // The attempt failed for want of a thread, and a message about that is fine; a
            // question about replacing is not.
            EXPECT_NE(r.w->messages->panel.title, "REPLACE VIDEO");
            r.w->messages->close();
        }
        // Read after each name, whether asked about or not, since no path through this test may
        // touch the earlier export.
        std::ifstream earlier(folder / "clip.mp4");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "an earlier export");
    }
}

// REPLACE VIDEO is answered only by an act begun after it showed: a Return typed 0.1 s after the Export
// click, out of habit, leaves it open; Escape is its Cancel and brings the dialog back; a Return after a
// pause replaces (the export starts) and the earlier movie is still there as it was.
TEST(ProjectDialogs, ReplaceVideoTakesOnlyADeliberateAnswer) {
    dialogs_rig r("video-replace-gate");
    const fs::path folder = folder_with_an_earlier_clip(r);
    int jobs = 0;
    export_jobs_without_threads(r, &jobs);
    using velmar::gamedev::runtime::key_code::escape;
    using velmar::gamedev::runtime::key_code::return_key;
    double t = 100.0;
    // Moves the test's own time on by dt, sets the clock to it, performs the act and draws one
    // frame. Setting the clock from t each time keeps the gaps exactly as written, whatever the
    // frames themselves add to it.
    const auto frame_after = [&](double dt, const std::function<void()>& act = {}) {
        t += dt;
        r.ui.clock = t;
        if (act) act();
        r.frame();
    };
    eg::message_dialog& question = *r.w->messages;
    // The dialog on clip.mp4, Export clicked (pressed, released 20 ms later).
    const auto click_export = [&] {
        engine::video_export::options o;
        o.output_path = folder / "clip.mp4";
        o.width = 640;
        o.height = 360;
        o.include_audio = false;
        // On the second call the dialog is already open, brought back by Escape. It is not opened
        // again, so that call exports with the options that survived the cancel.
        if (!r.w->video_dialog->is_open()) r.w->video_dialog->open(o, {});
        // One frame places the dialog's controls; the button's position is read after it.
        frame_after(1.0);
        const velmar::gamedev::gui::gui_button& b = *r.w->video_dialog->export_button;
        const float x = r.w->video_dialog->panel.x + b.x + b.w / 2.0f, y = r.w->video_dialog->panel.y + b.y + b.h / 2.0f;
        frame_after(0.5, [&] { r.ui.move(x, y); r.ui.press(x, y); });
        frame_after(0.02, [&] { r.ui.release(x, y); });
        // The question appears with the frame that releases the button, so the delays that follow
        // are counted from the moment it showed.
        ASSERT_TRUE(question.is_open());
        EXPECT_EQ(question.panel.title, "REPLACE VIDEO");
    };

    click_export();
    // 0.1 s after the question appeared is too soon and the key is dropped. The further frame then
    // makes sure that no late effect of the key closes the question.
    frame_after(0.1, [&] { r.ui.tap(return_key); });
    frame_after(0.02);
    EXPECT_TRUE(question.is_open()) << "a Return typed out of habit answered";
    EXPECT_EQ(jobs, 0);
    // Escape after a pause: Cancel, the dialog back with its options.
    frame_after(0.6, [&] { r.ui.tap(escape); });
    EXPECT_FALSE(question.is_open());
    ASSERT_TRUE(r.w->video_dialog->is_open());
    EXPECT_EQ(r.w->video_dialog->output_box->text, (folder / "clip.mp4").string());
    EXPECT_EQ(jobs, 0);

    // Asked once more; a Return after a pause is the answer.
    click_export();
    // The same key as the dropped one, now 0.6 s after the question instead of 0.1 s. The waiting
    // time must therefore lie between the two; a change of that limit has to keep both cases true.
    frame_after(0.6, [&] { r.ui.tap(return_key); });
    EXPECT_EQ(jobs, 1);
    // Agreeing to replace must not remove the old file up front. The job was made but could not
    // run, so the earlier movie has to be intact.
    std::ifstream earlier(folder / "clip.mp4");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "an earlier export");
}

// A video export that fails as it starts (a folder it cannot write into) brings the Export Video dialog back
// as the user set it, under the message that says why: Escape puts the message away and leaves the dialog.
TEST(ProjectDialogs, AVideoExportThatFailsBringsItsDialogBackAsTheUserSetIt) {
    dialogs_rig r("video-fails", valid_project());
    // Holds the export back until release_and_finish, so the test can first see it pending and
    // then let it fail.
    held_exports held(r.app());
    // The project is a valid one, so the export gets as far as its output. On Linux no file can be
    // created under /proc/self, not even by root, which makes the failure dependable.
    const engine::video_export::options o = typed_video_settings("/proc/self/take.mp4");
    r.w->video_dialog->open(o, {});
    r.w->video_dialog->press_export();
    ASSERT_TRUE(r.app().video_export_pending());
    held.release_and_finish();
    ASSERT_TRUE(r.w->messages->is_open());
    EXPECT_EQ(r.w->messages->panel.title, "EXPORT FAILED");
    // Both are open at once, the message above the dialog. The values are those of
    // typed_video_settings, chosen to differ from the dialog's first ones, so a dialog that was
    // merely opened afresh would fail.
    ASSERT_TRUE(r.w->video_dialog->is_open());
    const engine::video_export::options back = r.w->video_dialog->read_options();
    EXPECT_EQ(back.output_path, o.output_path);
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.height, 360);
    EXPECT_EQ(back.fps, 25);
    EXPECT_EQ(back.quality, 3);
    EXPECT_FALSE(back.include_audio);
    // One Escape may close the topmost dialog and no more.
    r.escape();
    EXPECT_FALSE(r.w->messages->is_open());
    EXPECT_TRUE(r.w->video_dialog->is_open());
}

TEST(ProjectDialogs, CleanupRemovesWhatIsStillUnusedAsOneUndoableStep) {
    engine::project p = small_project();
    p.resources.textures.push_back(engine::testing::checker("tex_b"));
    p.resources.textures.push_back(engine::testing::checker("tex_c"));
    dialogs_rig r("cleanup", p);
    r.w->current_texture_index = 2;
    r.w->current_audio_index = 0;
    // Made while neither tex_b nor tex_c is used, so both are in it. The list is deliberately out
    // of date by the time it is handed to the dialog.
    const std::vector<engine::project_validation::unused_resource> list =
        engine::project_validation::find_unused_resources(r.project());
    // Since the list was made, the first scene came to use tex_b: it stays.
    r.project().scenes[0].texture_refs.push_back("tex_b");
    // Starts the history afresh after the direct change to the scene, so the one step counted
    // below is the cleanup's.
    r.history().clear();
    const std::string before = text_of(r.project());

    r.w->cleanup_dialog->open(list);
    r.w->cleanup_dialog->on_remove(list);
    const auto& textures = r.project().resources.textures;
    // Of three textures just tex_c goes, because tex_b is in use by now. The selection was at
    // index 2, which no longer exists, and moves to 1.
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[1].id, "tex_b");
    EXPECT_EQ(r.w->current_texture_index, 1u) << "the selection stays on the new last texture";
    EXPECT_TRUE(r.history().has_unsaved_changes()) << "a cleanup is unsaved work";
    ASSERT_EQ(r.history().undo.size(), 1u);
    ASSERT_TRUE(r.w->messages->is_open());
    EXPECT_EQ(r.w->messages->panel.title, "RESOURCE CLEANUP COMPLETE");
    // Models and audio are counted from the list, so the expected text does not depend on what the
    // small project holds. The texture count is fixed at 1, since tex_b is on the list but stays;
    // the total is models + 1 + audio.
    std::size_t models = 0, audio = 0;
    for (const auto& u : list) {
        models += u.kind == engine::project_validation::resource_kind::model;
        audio += u.kind == engine::project_validation::resource_kind::audio;
    }
    EXPECT_EQ(r.w->messages->message_label->text(),
              fmt::format("Removed {} resources: {} models, 1 textures, {} audio.", models + 1 + audio, models, audio));

    // Undo gives the resources back; an earlier step undone later cannot drop the cleanup silently.
    ASSERT_TRUE(r.w->undo());
    EXPECT_EQ(text_of(r.project()), before);
    ASSERT_TRUE(r.w->redo());
    EXPECT_EQ(r.project().resources.textures.size(), 2u);

    // Nothing left to remove adds no step.
    r.w->remove_unused_resources(list);
    EXPECT_EQ(r.history().undo.size(), 1u);
    EXPECT_EQ(r.w->messages->message_label->text(), "Removed 0 resources: 0 models, 0 textures, 0 audio.");
}

// A texture deleted from the layout's explorer opens no texture editor window (a floating one would sit under
// the menu bar, its close button out of reach); deleted from the editor's own list view, the list shows again.
TEST(ProjectDialogs, ATextureDeletedFromTheLayoutOpensNoEditorWindow) {
    engine::project p = small_project();
    p.resources.textures.push_back(engine::testing::checker("tex_b"));
    dialogs_rig r("delete-texture-window", p);
    r.make_editors();
    r.w->record_dialogs = r.w->auto_confirm = true;
    ASSERT_FALSE(r.texture_editor->window->visible);

    // The first texture goes, so tex_b moves to index 0. The editor's window was hidden and has to
    // stay so, while its list and mode are updated behind the scenes.
    r.w->delete_texture(0);
    ASSERT_EQ(r.project().resources.textures.size(), 1u);
    EXPECT_FALSE(r.texture_editor->window->visible);
    EXPECT_EQ(r.texture_editor->mode, 0) << "the list view, for its next showing";
    ASSERT_EQ(r.texture_editor->textures.size(), 1u) << "the editor's list follows all the same";
    EXPECT_EQ(r.texture_editor->textures[0].id, "tex_b");

    // Now the window is showing its list when the delete comes. Index 0 is the last texture left,
    // so the view must also cope with an empty list without closing.
    r.texture_editor->show_list();
    r.w->delete_texture(0);
    EXPECT_TRUE(r.project().resources.textures.empty());
    EXPECT_TRUE(r.texture_editor->window->visible);
    EXPECT_EQ(r.texture_editor->mode, 0) << "the list view";
}

TEST(ProjectDialogs, CleanupOfTheLastTexturesLeavesTheSelectionAtZero) {
    engine::project p = small_project();
    // With no scene using it, the project's one texture counts as unused and the cleanup empties
    // the list.
    p.scenes[0].texture_refs.clear();
    dialogs_rig r("cleanup-all", p);
    r.w->current_texture_index = 0;
    r.w->remove_unused_resources(engine::project_validation::find_unused_resources(r.project()));
    EXPECT_TRUE(r.project().resources.textures.empty());
    // With no textures there is no last index to move to: size minus one would wrap round for an
    // unsigned number. 0 is what the selection rests at.
    EXPECT_EQ(r.w->current_texture_index, 0u);
}

TEST(ProjectDialogs, ProjectSettingsApplyIsOneUndoableStepAndAPickedSplashWaitsForApply) {
    dialogs_rig r("settings");
    const std::string before = text_of(r.project());
    const fs::path splash = r.fixture.home() / "splash.png";
    // A real image, since the picker refuses one that does not decode and the box would then stay
    // as it was.
    velmar::gamedev::testing::write_test_png(splash, 1, 1, 2, {200, 100, 50});
    r.w->settings_dialog->open(r.w->project_settings_values());
    r.w->settings_dialog->on_browse_splash();
    r.w->file_picker->on_select(splash);
    ASSERT_TRUE(r.w->settings_dialog->is_open());
    EXPECT_EQ(r.project().settings.splash_image_path, "") << "picking alone changes nothing";
    // Cancelling the settings keeps the project as it was.
    r.w->settings_dialog->close();
    EXPECT_EQ(text_of(r.project()), before);
    EXPECT_FALSE(r.history().has_unsaved_changes());

    r.w->settings_dialog->open(r.w->project_settings_values());
    r.w->settings_dialog->on_browse_splash();
    r.w->file_picker->on_select(splash);
    // Reads the values out of the open dialog, changes three and applies them. The splash is not
    // set here: it has to come from the box the picker filled.
    project_settings_values_with(r, [](eg::project_settings_dialog::values& v) {
        v.project_name = "Renamed";
        v.render_width = 854;
        v.render_height = 480;
    });
    EXPECT_EQ(r.project().settings.splash_image_path, splash.string());
    EXPECT_EQ(r.project().name, "Renamed");
    // The aspect follows the size that was applied: 854 / 480 is about 1.7792, not exactly 16:9,
    // so a ratio taken from a fixed list would fail.
    EXPECT_EQ(r.project().settings.default_output_aspect_ratio, 854.0f / 480.0f);
    EXPECT_TRUE(r.history().has_unsaved_changes());
    ASSERT_EQ(r.history().undo.size(), 1u);
    EXPECT_TRUE(r.app().pending_edit());

    // The same values again add no step.
    r.w->apply_project_settings(r.w->project_settings_values());
    EXPECT_EQ(r.history().undo.size(), 1u);

    ASSERT_TRUE(r.w->undo());
    // The picture, the name and the size were one step, so a single undo restores all of the text,
    // and the project counts as unchanged again.
    EXPECT_EQ(text_of(r.project()), before);
    EXPECT_FALSE(r.history().has_unsaved_changes());
}

TEST(ProjectDialogs, ProjectSettingsRenameKeepsASizeAndQualityTheListsDoNotHold) {
    dialogs_rig r("settings-kept");
    // A reference into the rig's project, so the checks after each Apply read the current settings
    // and not a copy from before.
    engine::project_settings& s = r.project().settings;
    s.default_render_width = 1920;
    s.default_render_height = 804;
    // Differs on purpose from the size's own ratio: 1920 / 804 is about 2.388. If a rename worked
    // the aspect out again, the stored 2.39 would be lost, which the exact comparison below
    // detects.
    s.default_output_aspect_ratio = 2.39f;
    s.shadow_map_scale = 0.6f;
    s.app_icon_path.clear();  // a new project has none
    r.w->settings_dialog->open(r.w->project_settings_values());
    r.w->settings_dialog->name_box->set_text("Renamed");
    // A click on the button instead of a call to on_apply, so the dialog's own checks run too; if
    // one of them stops it, the status text is printed.
    r.click(*r.w->settings_dialog, *r.w->settings_dialog->apply_button);
    EXPECT_FALSE(r.w->settings_dialog->is_open()) << r.w->settings_dialog->status_label->text();
    EXPECT_EQ(r.project().name, "Renamed");
    EXPECT_EQ(s.default_render_width, 1920);
    EXPECT_EQ(s.default_render_height, 804);
    EXPECT_EQ(s.default_output_aspect_ratio, 2.39f) << "the stored aspect keeps its bits";
    EXPECT_EQ(s.shadow_map_scale, 0.6f);
    EXPECT_EQ(r.history().undo.size(), 1u);

    // Another size picked: the size and its aspect follow.
    r.w->settings_dialog->open(r.w->project_settings_values());
    // This time the size does change, so the stored 2.39 gives way to 1280 / 720, about 1.778.
    project_settings_values_with(r, [](eg::project_settings_dialog::values& v) {
        v.render_width = 1280;
        v.render_height = 720;
    });
    EXPECT_EQ(s.default_output_aspect_ratio, 1280.0f / 720.0f);
}

TEST(ProjectDialogs, SceneManagerAndInspectorAnswersReachTheEditor) {
    dialogs_rig r("manager");
    // The refresh expected after adding a scene depends on the manager counting as visible.
    r.w->manager_visible = true;
    r.w->scene_manager->on_add_scene();
    EXPECT_EQ(r.project().scenes.size(), 3u);
    EXPECT_TRUE(r.took_prefix("manager ")) << "a visible scene manager is refreshed";
    // The new scene is remembered by its id, because its index changes with the move.
    const std::string added = r.project().scenes[2].id;
    // Moves the scene at index 2 one place up, to index 1. The delete that follows uses the new
    // index and takes the project back to two scenes.
    r.w->scene_manager->on_move_scene(2, -1);
    EXPECT_EQ(r.project().scenes[1].id, added);
    r.w->scene_manager->on_delete_scene(1);
    EXPECT_EQ(r.project().scenes.size(), 2u);
    // The inspector's browse asks for a texture file in the user's resources.
    r.w->inspector->on_browse();
    EXPECT_EQ(r.w->file_picker_request, 3);
    EXPECT_TRUE(r.w->file_picker->is_open());
    EXPECT_EQ(r.w->file_picker->mode, file_picker_dialog::select_file);
    EXPECT_EQ(r.w->file_picker->title_override, "LOAD TEXTURE");
}

}  // namespace
}  // namespace workspace_test

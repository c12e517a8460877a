// The file picker on a folder tree made in the temporary folder: listing order, hidden entries, links
// with their targets, a name that is not UTF-8, deferred navigation, single against double click, the
// confirm rules per mode and typed names that lead out of the shown folder.
#include "engine/gui/dialogs/file_picker_dialog.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include <fmt/format.h>

#include "dialog_test_util.h"
#include "gui/gui_button.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_tree_view.h"
#include "gui/keyboard_focus.h"

namespace {

using namespace dialog_test;
using engine_gui::file_picker_dialog;
namespace fs = std::filesystem;

const std::string bad_name = "bad\xff.txt";

struct picker_fixture : dialog_fixture {
    fs::path root;
    fs::path shown;
    file_picker_dialog* dialog = nullptr;
    std::vector<std::string> calls;

    void SetUp() override {
        ui = ui_driver(800, 560);
        root = fs::temp_directory_path() / ("tindrel_picker_" + std::to_string(::getpid()));
        fs::remove_all(root);
        shown = root / "shown";
        for (const char* d : {"shown/A", "shown/z", "shown/.git", "shown/sub", "shown/locked", "outside", "Resources"})
            fs::create_directories(root / d);
        for (const char* f : {"shown/a.txt", "shown/b.txt", "shown/.hidden", "shown/sub/x.txt", "outside/secret.txt"})
            std::ofstream(root / f) << "x";
        std::ofstream(shown / bad_name) << "x";
        fs::create_directory_symlink("../outside", shown / "out_link");
        fs::create_symlink("../outside/secret.txt", shown / "file_link");
        dialog = manager.add<file_picker_dialog>();
        dialog->set_on_save([this](const fs::path& p) { calls.push_back("save " + p.string()); });
        dialog->set_on_select([this](const fs::path& p) { calls.push_back("select " + p.string()); });
        dialog->set_on_export([this](const fs::path& p) { calls.push_back("export " + p.string()); });
        dialog->set_on_cancel([this] { calls.push_back("cancel"); });
    }
    void TearDown() override {
        gui::drop_keyboard_focus(dialog->file_name_box);
        fs::permissions(shown / "locked", fs::perms::owner_all);
        fs::remove_all(root);
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& n : dialog->folder_tree->nodes) out.push_back(n.label);
        return out;
    }
    std::string confirm_with(const std::string& name) {
        dialog->file_name_box->set_text(name);
        dialog->confirm();
        return dialog->hint_label->text();
    }
    struct confirm_row {
        int mode;
        std::string name;
        std::string call;  // empty: none, the picker stays open
        std::string hint;  // checked when not empty
    };
    // Each row: the picker opened on `shown` in the row's mode and the name confirmed.
    void expect_confirms(const std::vector<confirm_row>& rows) {
        for (const confirm_row& w : rows) {
            SCOPED_TRACE(fmt::format("mode {} name {}", w.mode, w.name));
            calls.clear();
            dialog->open(w.mode, shown.string(), "", "");
            const std::string hint = confirm_with(w.name);
            if (!w.hint.empty()) {
                EXPECT_EQ(hint, w.hint);
            }
            EXPECT_EQ(calls, w.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{w.call});
            EXPECT_EQ(dialog->visible, w.call.empty());
        }
    }
    // A frame that shows the picker's question after a pause, then a click on its button so captioned.
    void answer_replace(const std::string& caption) {
        ASSERT_TRUE(dialog->replace_question.is_open());
        frame();
        engine_gui::message_dialog& q = dialog->replace_question;
        for (gui::gui_button* b : {q.ok_button, q.cancel_button}) {
            if (b->text == caption) return click(q, *b);
        }
        ADD_FAILURE() << "no button " << caption;
    }
    // The frame position of tree row i.
    float row_x() const { return dialog->panel.x + dialog->folder_tree->x + 100.0f; }
    float row_y(int i) const { return dialog->panel.y + dialog->folder_tree->y + 22.0f * static_cast<float>(i) + 11.0f; }
    int row_of(const std::string& label) const {
        const auto l = labels();
        return static_cast<int>(std::find(l.begin(), l.end(), label) - l.begin());
    }
};

TEST_F(picker_fixture, ListingOrderHiddenEntriesLinksAndNames) {
    dialog->open(file_picker_dialog::save_project, shown.string(), "", "");
    EXPECT_EQ(dialog->current_folder, shown);
    EXPECT_EQ(labels(), (std::vector<std::string>{"..", "A/", "locked/", "out_link/ -> ../outside", "sub/", "z/", "a.txt",
                                                  "b.txt", "bad\xEF\xBF\xBD.txt", "file_link -> ../outside/secret.txt"}));
    const auto& nodes = dialog->folder_tree->nodes;
    EXPECT_EQ(nodes[0].id, "parent:" + root.string());
    EXPECT_EQ(nodes[1].id, "dir:" + (shown / "A").string());
    EXPECT_EQ(nodes[6].id, "file:" + (shown / "a.txt").string());
    EXPECT_EQ(nodes[8].id, "file:" + (shown / bad_name).string()) << "ids keep the exact bytes";
    EXPECT_TRUE(nodes[0].has_label_color);
    EXPECT_EQ(nodes[0].label_color, (std::array<std::uint8_t, 3>{255, 214, 120}));
    EXPECT_EQ(nodes[1].label_color, (std::array<std::uint8_t, 3>{140, 190, 255}));
    EXPECT_EQ(nodes[6].label_color, (std::array<std::uint8_t, 3>{225, 225, 232}));
    EXPECT_EQ(dialog->folder_label->text(), "Folder\n" + shown.string());
    EXPECT_EQ(dialog->hint_label->text(), "Choose a folder and a file name to save to.");
    EXPECT_EQ(file_picker_dialog::path_of_id("no colon"), fs::path());
    EXPECT_EQ(dialog->file_name_box->placeholder, "") << "no name that is not there shows in the box";
}

// A picker given the kinds it opens lists folders and those files only (suffixes in any case), or folders
// alone when it lists no files, and says so.
TEST_F(picker_fixture, KindsLimitTheListedFiles) {
    std::ofstream(shown / "c.TXT") << "x";
    std::ofstream(shown / "d.txt.png") << "x";
    dialog->open(file_picker_dialog::load_project, shown.string(), "", "", {"text files (.txt)", {".txt"}});
    EXPECT_EQ(labels(), (std::vector<std::string>{"..", "A/", "locked/", "out_link/ -> ../outside", "sub/", "z/", "a.txt",
                                                  "b.txt", "bad\xEF\xBF\xBD.txt", "c.TXT"}));
    EXPECT_EQ(dialog->hint_label->text(), "Choose a project file to load. Listed: text files (.txt).");
    // Opened again without kinds: every file.
    dialog->open(file_picker_dialog::load_project, shown.string(), "", "");
    EXPECT_EQ(labels().size(), 12u);
    EXPECT_EQ(dialog->hint_label->text(), "Choose a project file to load.");
    // Kinds without files: the folders alone.
    dialog->open(file_picker_dialog::export_demo, shown.string(), "", "", {"folders only", {}, false});
    EXPECT_EQ(labels(), (std::vector<std::string>{"..", "A/", "locked/", "out_link/ -> ../outside", "sub/", "z/"}));
    EXPECT_EQ(dialog->hint_label->text(),
              "Choose a folder and app bundle name for the demo export. Listed: folders only.");
}

TEST_F(picker_fixture, ModeTextsAndTitleOverride) {
    struct row {
        int mode;
        const char* title;
        const char* file_label;
        const char* confirm;
    };
    const row rows[] = {{0, "SAVE PROJECT", "File Name", "Save"},
                        {1, "LOAD PROJECT", "Project File", "Load"},
                        {2, "SELECT FILE", "File", "Select"},
                        {3, "EXPORT DEMO", "App Bundle Name", "Export"},
                        {4, "SELECT OUTPUT", "Output File", "Select"}};
    for (const row& r : rows) {
        dialog->open(r.mode, shown.string(), "n", "");
        EXPECT_EQ(dialog->panel.title, r.title);
        EXPECT_EQ(dialog->file_label->text(), r.file_label);
        EXPECT_EQ(dialog->confirm_button->text, r.confirm);
        EXPECT_EQ(dialog->file_name_box->text, "n");
        EXPECT_TRUE(dialog->file_name_box->focused);
    }
    dialog->open(2, shown.string(), "", "PICK ICON");
    EXPECT_EQ(dialog->panel.title, "PICK ICON");
}

TEST_F(picker_fixture, ConfirmRulesPerMode) {
    const std::string s = shown.string();
    expect_confirms({
        {0, "new.qdy.txt", "save " + s + "/new.qdy.txt", ""},
        {0, "sub/new.txt", "save " + s + "/sub/new.txt", ""},
        {0, "sub/../n.txt", "save " + s + "/n.txt", ""},
        {0, "", "", "File name is required."},
        {0, "a.txt", "", ""},  // asked first, in a question of its own
        {0, "out_link/x.qdy.txt", "", s + "/out_link is a link to ../outside. Confirm again to use it."},
        {1, "a.txt", "select " + s + "/a.txt", ""},
        {1, "missing.qdy.txt", "", "Project file does not exist: " + s + "/missing.qdy.txt"},
        {1, "sub/x.txt", "select " + s + "/sub/x.txt", ""},
        {2, "missing.png", "", "File does not exist: " + s + "/missing.png"},
        {2, "file_link", "", s + "/file_link is a link to ../outside/secret.txt. Confirm again to use it."},
        {3, "bundle", "export " + s + "/bundle", ""},
        // A plain file of the bundle's name is refused as a folder of that name is: nothing to replace.
        {3, "a.txt", "", s + "/a.txt already exists: the demo is written as a new folder, so choose another name."},
        {3, s + "/a.txt", "", s + "/a.txt already exists: the demo is written as a new folder, so choose another name."},
        {3, "A", "", s + "/A already exists: the demo is written as a new folder, so choose another name."},
        // An output is only named here: whoever writes it asks before replacing what is there.
        {4, "a.txt", "export " + s + "/a.txt", ""},
        {4, "new.mp4", "export " + s + "/new.mp4", ""},
        {4, "nowhere/x.mp4", "", "Folder does not exist: " + s + "/nowhere"},
    });
}

// A typed or pasted name joins the shown folder as paths join: a full path replaces the folder, ".." steps
// up as Up does. A name that is no folder is checked as a picked name is: a load needs an existing file, a
// save or an export an existing folder to write into and a name in it; links on the way still ask first.
TEST_F(picker_fixture, TypedPathsJoinTheShownFolder) {
    const std::string s = shown.string(), r = root.string();
    expect_confirms({
        {1, r + "/outside/secret.txt", "select " + r + "/outside/secret.txt", ""},
        {2, r + "//outside/./secret.txt", "select " + r + "/outside/secret.txt", ""},
        {1, r + "/outside/none.qdy.txt", "", "Project file does not exist: " + r + "/outside/none.qdy.txt"},
        {1, r + "/missing/", "", "Project file does not exist: " + r + "/missing/"},
        {2, "../outside/secret.txt", "select " + r + "/outside/secret.txt", ""},
        {1, "sub/../a.txt", "select " + s + "/a.txt", ""},
        {2, "../missing.png", "", "File does not exist: " + r + "/missing.png"},
        {0, r + "/outside/new.qdy.txt", "save " + r + "/outside/new.qdy.txt", ""},
        {0, "../outside/x", "save " + r + "/outside/x", ""},
        {0, "sub/../../x", "save " + r + "/x", ""},
        {0, r + "/outside/secret.txt", "", ""},
        {0, r + "/missing/new.qdy.txt", "", "Folder does not exist: " + r + "/missing"},
        {0, "nowhere/x.txt", "", "Folder does not exist: " + s + "/nowhere"},
        {3, r + "/outside/Demo", "export " + r + "/outside/Demo", ""},
        {3, r + "/missing/Demo", "", "Folder does not exist: " + r + "/missing"},
        {3, "nowhere/", "", "A name is needed after the folder: " + s + "/nowhere/"},
    });

    // A link on a full path typed elsewhere asks first, as one in the shown folder does.
    calls.clear();
    dialog->open(0, r + "/outside", "", "");
    EXPECT_EQ(confirm_with(s + "/out_link/y.txt"), s + "/out_link is a link to ../outside. Confirm again to use it.");
    confirm_with(s + "/out_link/y.txt");
    EXPECT_EQ(calls, std::vector<std::string>{"save " + s + "/out_link/y.txt"});

    // A full path replaces a folder chosen in the list too; the extension a picker gives still goes on.
    calls.clear();
    dialog->open(4, s, "", "SELECT VIDEO OUTPUT", {}, ".mp4");
    dialog->selected_folder = shown / "sub";
    confirm_with(r + "/outside/clip.mov");
    EXPECT_EQ(calls, std::vector<std::string>{"export " + r + "/outside/clip.mov.mp4"});
}

// The extension a picker gives is added, never put in place of a last part after a dot.
TEST_F(picker_fixture, TheExtensionIsAddedUnlessTheNameEndsWithIt) {
    const std::string s = shown.string();
    for (const auto& [typed, written] : std::vector<std::pair<std::string, std::string>>{
             {"take.1", "take.1.mp4"},
             {"take.1.mp4", "take.1.mp4"},
             {"take", "take.mp4"},
             {"v1.2.3", "v1.2.3.mp4"},
             {"clip.mov", "clip.mov.mp4"},
             {"sub/take.2", "sub/take.2.mp4"}}) {
        SCOPED_TRACE(typed);
        calls.clear();
        dialog->open(4, s, "", "SELECT VIDEO OUTPUT", {}, ".mp4");
        confirm_with(typed);
        EXPECT_EQ(calls, std::vector<std::string>{"export " + s + "/" + written});
    }
}

// A typed name that is a folder shows that folder as a double-click on it does, in every kind of picker:
// nothing is chosen or refused, no extension or suffix is put on, and the name box empties for a load while
// a save keeps the name it had.
TEST_F(picker_fixture, TypedFoldersAreShownInEveryPicker) {
    const std::string s = shown.string(), r = root.string();
    struct picker {
        const char* what;
        int mode;
        file_picker_dialog::file_kinds kinds;
        std::string extension;
    };
    const std::vector<picker> pickers = {
        {"save project", file_picker_dialog::save_project, {"project files (.qdy.txt)", {".qdy.txt"}, true, true}, ""},
        {"save preset", file_picker_dialog::save_project, {"texture presets (.preset.txt)", {".preset.txt"}}, ""},
        {"load project", file_picker_dialog::load_project, {"project files (.qdy.txt)", {".qdy.txt"}}, ""},
        {"load mesh", file_picker_dialog::load_project,
         {"meshes (.mesh.txt)", {".mesh.txt"}, true, false, "Mesh File"}, ""},
        {"use file", file_picker_dialog::select_file, {}, ""},
        {"export demo", file_picker_dialog::export_demo, {"folders only", {}, false}, ""},
        {"video output", file_picker_dialog::choose_output, {"videos (.mp4)", {".mp4"}}, ".mp4"},
    };
    struct typed {
        std::string name;
        fs::path folder;
    };
    const std::vector<typed> names = {
        {"..", root},
        {"../", root},
        {"sub", shown / "sub"},
        {"sub/", shown / "sub"},
        {"../outside", root / "outside"},
        {r + "/outside", root / "outside"},
        {r + "/outside/", root / "outside"},
        {s + "/../outside", root / "outside"},
        {s + "/sub/..", shown},
    };
    for (const picker& p : pickers) {
        // What a double-click shows of each folder in this picker.
        std::map<fs::path, std::vector<std::string>> listed;
        for (const typed& t : names) {
            dialog->open(p.mode, t.folder.string(), "", "", p.kinds, p.extension);
            listed[t.folder] = labels();
        }
        const bool saves = p.mode == file_picker_dialog::save_project || p.mode == file_picker_dialog::export_demo ||
                           p.mode == file_picker_dialog::choose_output;
        const bool demo = p.mode == file_picker_dialog::export_demo && p.extension.empty();
        for (const typed& t : names) {
            // A demo's bare name is the new folder to write, never one to go into (below).
            if (demo && t.name == "sub") continue;
            SCOPED_TRACE(fmt::format("{}: {}", p.what, t.name));
            calls.clear();
            dialog->open(p.mode, s, "draft", "", p.kinds, p.extension);
            EXPECT_EQ(confirm_with(t.name), "Selected folder: " + t.folder.string());
            EXPECT_EQ(dialog->current_folder, t.folder);
            EXPECT_EQ(labels(), listed[t.folder]);
            EXPECT_EQ(dialog->file_name_box->text, saves ? "draft" : "");
            EXPECT_TRUE(calls.empty());
            EXPECT_TRUE(dialog->visible);
        }
    }
    // An earlier demo of the same name is not gone into (the next export would land inside it): the
    // name kept from the opening is refused where it stands.
    calls.clear();
    dialog->open(file_picker_dialog::export_demo, s, "sub", "", pickers[5].kinds);
    dialog->confirm();
    EXPECT_EQ(dialog->hint_label->text(),
              s + "/sub already exists: the demo is written as a new folder, so choose another name.");
    EXPECT_EQ(dialog->current_folder, shown);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(dialog->visible);
    dialog->open(file_picker_dialog::select_file, s, "", "");
    confirm_with("../outside");
    EXPECT_EQ(labels(), (std::vector<std::string>{"..", "secret.txt"}));

    // The save goes on from the folder shown, under the name kept.
    calls.clear();
    dialog->open(file_picker_dialog::save_project, s, "draft", "", pickers[0].kinds);
    confirm_with("..");
    dialog->confirm();
    EXPECT_EQ(calls, std::vector<std::string>{"save " + r + "/draft.qdy.txt"});

    // A linked folder is followed after the second request, as in the list.
    calls.clear();
    dialog->open(file_picker_dialog::load_project, s, "", "");
    EXPECT_EQ(confirm_with("out_link"), s + "/out_link is a link to ../outside. Confirm again to use it.");
    EXPECT_EQ(dialog->current_folder, shown);
    confirm_with("out_link");
    EXPECT_EQ(dialog->current_folder, shown / "out_link");
    EXPECT_EQ(labels(), (std::vector<std::string>{"..", "secret.txt"}));
}

// A load whose kinds name what it picks says so in its label, hint and refusal; saves keep "File Name".
TEST_F(picker_fixture, ALoadNamesWhatItPicks) {
    const file_picker_dialog::file_kinds presets{"texture presets (.preset.txt)", {".preset.txt"}, true, false,
                                                 "Preset File"};
    dialog->open(file_picker_dialog::load_project, shown.string(), "", "LOAD TEXTURE PRESET", presets);
    EXPECT_EQ(dialog->file_label->text(), "Preset File");
    EXPECT_EQ(dialog->hint_label->text(), "Choose a preset file to load. Listed: texture presets (.preset.txt).");
    EXPECT_EQ(confirm_with("none.preset.txt"), "Preset file does not exist: " + (shown / "none.preset.txt").string());
    dialog->open(file_picker_dialog::save_project, shown.string(), "", "SAVE TEXTURE PRESET", presets);
    EXPECT_EQ(dialog->file_label->text(), "File Name");
    EXPECT_EQ(dialog->hint_label->text(),
              "Choose a folder and a file name to save to. Listed: texture presets (.preset.txt).");
}

// Kinds saved with their suffix (project files): a save names the file so that the matching load lists
// it, and asks about the file under that name; other modes and other kinds take the name as typed.
TEST_F(picker_fixture, ASaveGetsTheKindsSuffixWhenTheNameHasNone) {
    const std::string s = shown.string();
    std::ofstream(shown / "walk.qdy.txt") << "x";
    std::ofstream(shown / "Upper.QDY.TXT") << "x";
    const file_picker_dialog::file_kinds projects{"project files (.qdy.txt)", {".qdy.txt"}, true, true};
    struct row {
        int mode;
        bool saved_with_suffix;
        std::string name;
        std::string call;  // empty: none
        std::string hint;  // checked when not empty
    };
    const std::vector<row> rows = {
        {0, true, "walk1", "save " + s + "/walk1.qdy.txt", ""},
        {0, true, "walk1.QDY.TXT", "save " + s + "/walk1.QDY.TXT", ""},
        {0, true, "walk1.txt", "save " + s + "/walk1.txt.qdy.txt", ""},
        {0, true, "sub/walk1", "save " + s + "/sub/walk1.qdy.txt", ""},
        {0, true, "walk", "", ""},  // asked about under the name written
        {0, false, "walk1", "save " + s + "/walk1", ""},
        {1, true, "walk", "select " + s + "/walk.qdy.txt", ""},
        // A listed file whose suffix is in capitals is found by its bare name too.
        {1, true, "Upper", "select " + s + "/Upper.QDY.TXT", ""},
        {1, true, "upper", "", "Project file does not exist: " + s + "/upper"},
        {1, true, "walk.qdy", "", "Project file does not exist: " + s + "/walk.qdy"},
        {1, false, "walk", "", "Project file does not exist: " + s + "/walk"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        calls.clear();
        file_picker_dialog::file_kinds kinds = projects;
        kinds.saved_with_suffix = r.saved_with_suffix;
        dialog->open(r.mode, s, "", "", kinds);
        const std::string hint = confirm_with(r.name);
        if (!r.hint.empty()) {
            EXPECT_EQ(hint, r.hint);
        }
        EXPECT_EQ(calls, r.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{r.call});
    }
    // The question names the file written, and Replace writes that one.
    calls.clear();
    dialog->open(0, s, "", "", projects);
    confirm_with("walk");
    ASSERT_TRUE(dialog->replace_question.is_open());
    EXPECT_NE(dialog->replace_question.message_label->text().find(s + "/walk.qdy.txt"), std::string::npos);
    answer_replace("Replace");
    EXPECT_EQ(calls, std::vector<std::string>{"save " + s + "/walk.qdy.txt"});
    // A bare name that is also a file of its own: the load takes what a save of that name wrote.
    std::ofstream(shown / "walk") << "x";
    calls.clear();
    dialog->open(1, s, "", "", projects);
    confirm_with("walk");
    EXPECT_EQ(calls, std::vector<std::string>{"select " + s + "/walk.qdy.txt"});
    fs::remove(shown / "walk");
}

// Every kind saved with its suffix: a name ending with it in capitals keeps it, and a bare name finds the
// file whose suffix is in capitals both ways, so a save asks about that file and replaces it instead of
// writing a second one beside it. The video output keeps its extension in any case as well.
TEST_F(picker_fixture, ASuffixInCapitalsIsTheKindsSuffixInEveryPicker) {
    const std::string s = shown.string();
    const char* const suffixes[] = {".qdy.txt", ".qdy_texture_preset.txt", ".qdy_color_preset.txt", ".qdmesh.txt",
                                    ".qdmeshgroup.txt"};
    for (const std::string suffix : suffixes) {
        SCOPED_TRACE(suffix);
        std::string upper = suffix;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::ofstream(shown / ("Caps" + upper)) << "old";
        const file_picker_dialog::file_kinds kinds{"kind", {suffix}, true, true};
        const auto confirm_in = [&](int mode, const std::string& name) {
            calls.clear();
            dialog->open(mode, s, "", "", kinds);
            confirm_with(name);
        };
        confirm_in(file_picker_dialog::save_project, "take" + upper);
        EXPECT_EQ(calls, std::vector<std::string>{"save " + s + "/take" + upper});
        confirm_in(file_picker_dialog::load_project, "Caps");
        EXPECT_EQ(calls, std::vector<std::string>{"select " + s + "/Caps" + upper});
        confirm_in(file_picker_dialog::save_project, "Caps");
        EXPECT_TRUE(calls.empty());
        ASSERT_TRUE(dialog->replace_question.is_open());
        EXPECT_NE(dialog->replace_question.message_label->text().find(s + "/Caps" + upper), std::string::npos)
            << dialog->replace_question.message_label->text();
        answer_replace("Replace");
        EXPECT_EQ(calls, std::vector<std::string>{"save " + s + "/Caps" + upper});
        // The kinds' own spelling, when that file is there too, is what both find.
        std::ofstream(shown / ("Caps" + suffix)) << "x";
        confirm_in(file_picker_dialog::load_project, "Caps");
        EXPECT_EQ(calls, std::vector<std::string>{"select " + s + "/Caps" + suffix});
        fs::remove(shown / ("Caps" + suffix));
        fs::remove(shown / ("Caps" + upper));
    }
    struct video_row {
        std::string extension, name, written;
    };
    const std::vector<video_row> videos = {
        {".mp4", "take.MP4", "take.MP4"}, {".mp4", "take.Mp4", "take.Mp4"}, {".mp4", "take", "take.mp4"},
        {".mov", "take.MOV", "take.MOV"}, {".mov", "take.MP4", "take.MP4.mov"},
    };
    for (const video_row& v : videos) {
        SCOPED_TRACE(v.name + " as " + v.extension);
        calls.clear();
        dialog->open(file_picker_dialog::choose_output, s, "", "SELECT VIDEO OUTPUT", {"videos", {".mp4", ".mov"}},
                     v.extension);
        confirm_with(v.name);
        EXPECT_EQ(calls, std::vector<std::string>{"export " + s + "/" + v.written});
    }
}

TEST_F(picker_fixture, ReplaceAnswersTheQuestionOrTheSecondConfirmFollowsTheLink) {
    dialog->open(0, shown.string(), "", "");
    confirm_with("a.txt");
    EXPECT_TRUE(calls.empty());
    answer_replace("Cancel");
    confirm_with("b.txt");  // another file asks again
    EXPECT_TRUE(calls.empty());
    answer_replace("Replace");
    EXPECT_EQ(calls, std::vector<std::string>{"save " + (shown / "b.txt").string()});

    // An output named over an existing file is handed back unasked: its export asks, once.
    calls.clear();
    dialog->open(4, shown.string(), "", "SELECT VIDEO OUTPUT");
    confirm_with("a.txt");
    EXPECT_FALSE(dialog->replace_question.is_open());
    EXPECT_EQ(calls, std::vector<std::string>{"export " + (shown / "a.txt").string()});

    calls.clear();
    dialog->open(2, shown.string(), "", "");
    confirm_with("file_link");
    confirm_with("file_link");
    EXPECT_EQ(calls, std::vector<std::string>{"select " + (shown / "file_link").string()});

    // A link and an existing file: each asks once.
    calls.clear();
    dialog->open(0, shown.string(), "", "");
    confirm_with("file_link");
    EXPECT_NE(dialog->hint_label->text().find("is a link to"), std::string::npos);
    EXPECT_FALSE(dialog->replace_question.is_open());
    confirm_with("file_link");
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(dialog->replace_question.is_open());
    answer_replace("Replace");
    EXPECT_EQ(calls, std::vector<std::string>{"save " + (shown / "file_link").string()});
}

// Replacing a file is asked in a question of its own over the picker, which no key or click begun before
// it showed answers: the second Return of a burst, the second click of a double-click (even one landing
// on Replace), a press held from before. One act after a pause answers it; Cancel leaves the picker as it was.
TEST_F(picker_fixture, ReplacingIsAskedAndOnlyAnActAfterThePauseAnswers) {
    const auto return_key = velmar::gamedev::runtime::key_code::return_key;
    engine_gui::message_dialog& question = dialog->replace_question;
    double t = 100.0;
    // One frame at t + dt seconds; `act` sets up its input.
    const auto frame_after = [&](double dt, const std::function<void()>& act = {}) {
        t += dt;
        ui.clock = t;
        if (act) act();
        frame();
    };
    const auto centre_x = [](const engine_gui::modal_dialog& d, const gui::gui_control& c) {
        return d.panel.x + c.x + c.w / 2.0f;
    };
    const auto centre_y = [](const engine_gui::modal_dialog& d, const gui::gui_control& c) {
        return d.panel.y + c.y + c.h / 2.0f;
    };
    // The picker on "a.txt", placed.
    const auto open_on_a = [&] {
        calls.clear();
        dialog->open(file_picker_dialog::save_project, shown.string(), "a.txt", "");
        frame_after(1.0);
    };
    const auto tap_return = [&] { ui.tap(return_key); };

    struct burst {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<burst> bursts = {
        {"Return Return 30 ms apart", [&] { frame_after(0.0, tap_return); frame_after(0.03, tap_return); }},
        {"Return Return 60 ms apart",
         [&] {
             frame_after(0.0, tap_return);
             frame_after(0.02);
             frame_after(0.02);
             frame_after(0.02, tap_return);
         }},
        {"Return Return 120 ms apart, frames between",
         [&] {
             frame_after(0.0, tap_return);
             for (int i = 0; i < 5; ++i) frame_after(0.02);
             frame_after(0.02, tap_return);
             frame_after(0.02);
         }},
        {"a burst of Returns, each within the interval of the last",
         [&] {
             for (int i = 0; i < 6; ++i) frame_after(i == 0 ? 0.0 : 0.25, tap_return);
         }},
        {"a double-click on Save, the second click landing on Replace",
         [&] {
             const float x = centre_x(*dialog, *dialog->confirm_button), y = centre_y(*dialog, *dialog->confirm_button);
             frame_after(0.0, [&] { ui.move(x, y); ui.press(x, y); });
             frame_after(0.01, [&] { ui.release(x, y); });
             ASSERT_TRUE(question.is_open());
             const float rx = centre_x(question, *question.ok_button), ry = centre_y(question, *question.ok_button);
             frame_after(0.07, [&] { ui.move(rx, ry); ui.press(rx, ry); });
             frame_after(0.01, [&] { ui.release(rx, ry); });
         }},
        {"a press held from before the question, released on Replace a second later",
         [&] {
             // Pressed on the name box, so it keeps the typing that the Return confirms.
             const float bx = centre_x(*dialog, *dialog->file_name_box), by = centre_y(*dialog, *dialog->file_name_box);
             frame_after(0.0, [&] { ui.move(bx, by); ui.press(bx, by); tap_return(); });
             ASSERT_TRUE(question.is_open());
             const float rx = centre_x(question, *question.ok_button), ry = centre_y(question, *question.ok_button);
             for (int i = 0; i < 10; ++i) frame_after(0.1, [&] { ui.move(rx, ry); });
             frame_after(0.1, [&] { ui.release(rx, ry); });
         }},
    };
    for (const burst& b : bursts) {
        SCOPED_TRACE(b.what);
        open_on_a();
        b.run();
        EXPECT_TRUE(calls.empty()) << "answered by an act begun before the question was seen";
        EXPECT_TRUE(dialog->visible);
        ASSERT_TRUE(question.is_open());
        EXPECT_EQ(question.panel.title, "REPLACE FILE");
        EXPECT_EQ(question.message_label->text(),
                  "The file already exists:\n\n" + (shown / "a.txt").string() + "\n\nReplace it?");
        EXPECT_EQ(question.ok_button->text, "Replace");
        EXPECT_EQ(question.cancel_button->text, "Cancel");
        // One Return after a pause is the answer.
        frame_after(0.4, tap_return);
        EXPECT_EQ(calls, std::vector<std::string>{"save " + (shown / "a.txt").string()});
        EXPECT_FALSE(dialog->visible);
        EXPECT_FALSE(question.is_open());
    }

    // A click after the pause answers too; the picker under the question takes nothing meanwhile.
    open_on_a();
    frame_after(0.0, tap_return);
    frame_after(0.5);
    const float rx = centre_x(question, *question.ok_button), ry = centre_y(question, *question.ok_button);
    frame_after(0.01, [&] { ui.move(rx, ry); ui.press(rx, ry); });
    frame_after(0.01, [&] { ui.release(rx, ry); });
    EXPECT_EQ(calls, std::vector<std::string>{"save " + (shown / "a.txt").string()});

    // Cancel, or Escape, leaves the picker as it was: its folder, name, hint and the name box's focus.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        open_on_a();
        const std::string hint = dialog->hint_label->text();
        frame_after(0.0, tap_return);
        frame_after(0.5);
        if (escape) {
            frame_after(0.01, [&] { ui.tap(velmar::gamedev::runtime::key_code::escape); });
        } else {
            const float cx = centre_x(question, *question.cancel_button), cy = centre_y(question, *question.cancel_button);
            frame_after(0.01, [&] { ui.move(cx, cy); ui.press(cx, cy); });
            frame_after(0.01, [&] { ui.release(cx, cy); });
        }
        EXPECT_FALSE(question.is_open());
        EXPECT_TRUE(dialog->visible);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(dialog->current_folder, shown);
        EXPECT_EQ(dialog->file_name_box->text, "a.txt");
        EXPECT_EQ(dialog->hint_label->text(), hint);
        EXPECT_TRUE(dialog->file_name_box->focused);
        // Typing goes on in the name box; closing the picker closes nothing else.
        frame_after(0.5, [&] { ui.type("x"); });
        EXPECT_EQ(dialog->file_name_box->text, "a.txtx");
    }
}

// A held key never answers the question: Return held over it, its auto-repeats falling several to a slow frame,
// leaves the file as it was, and so does its release. On a view whose frames take 2 s, a second Return 30 ms or
// 250 ms after the first (recorded once the slow frame that raised the question ended) is no answer either: the
// pause is measured from when the question was shown to the key's own time, not by the frames' clock. A Return
// after a pause, held or not, answers.
TEST_F(picker_fixture, AHeldReturnOrOneOnASlowFrameNeverAnswers) {
    const auto return_key = velmar::gamedev::runtime::key_code::return_key;
    engine_gui::message_dialog& question = dialog->replace_question;
    const auto open_on_a = [&] {
        calls.clear();
        ui.busy = 0.0;
        dialog->open(file_picker_dialog::save_project, shown.string(), "a.txt", "");
        ui.clock += 1.0;
        frame();
    };
    const auto answered_after_a_pause = [&] {
        EXPECT_TRUE(calls.empty()) << "answered by a key begun before the question was seen";
        ASSERT_TRUE(question.is_open());
        ui.busy = 0.0;
        ui.clock = ui.shown + 1.0;  // a second after the last frame was shown
        ui.tap(return_key);
        frame();
        EXPECT_EQ(calls, std::vector<std::string>{"save " + (shown / "a.txt").string()});
        EXPECT_FALSE(question.is_open());
    };
    for (const double frame_time : {0.033, 0.1, 0.27}) {
        SCOPED_TRACE(fmt::format("Return held 1.5 s on frames of {} s", frame_time));
        open_on_a();
        // The Return that asks, then, half a second on, its repeats every 33 ms; a frame every frame_time.
        const double start = ui.clock;
        ui.key(return_key);
        frame();
        ASSERT_TRUE(question.is_open());
        double next_repeat = 0.5;
        for (double t = frame_time; t < 1.5; t += frame_time) {
            for (; next_repeat <= t; next_repeat += 0.033) {
                ui.clock = start + next_repeat;
                ui.key(return_key, 0, true);
            }
            ui.clock = start + t;
            frame();
        }
        ui.clock = start + 1.5;
        ui.let_go(return_key);
        frame();
        answered_after_a_pause();
    }
    for (const double apart : {0.03, 0.25}) {
        SCOPED_TRACE(fmt::format("Return Return {} s apart on frames of 2 s", apart));
        open_on_a();
        ui.busy = 2.0;
        const double start = ui.clock;
        ui.tap(return_key);
        frame();
        ASSERT_TRUE(question.is_open());
        // Read when the next frame begins, just after the slow one was presented.
        ui.clock = start + 2.0 + 0.001;
        ui.tap(return_key);
        frame();
        answered_after_a_pause();
    }
    {
        SCOPED_TRACE("Return Return within one slow frame");
        open_on_a();
        ui.busy = 2.0;
        ui.key(return_key);
        ui.let_go(return_key);
        ui.clock += 0.03;
        ui.key(return_key);
        ui.let_go(return_key);
        frame();
        answered_after_a_pause();
    }
}

// While the editor catches up, what the user does is judged by its own time, not by the late frame that reads
// it: Return held 1.5 s over the question, then, 15 s on, a click on Cancel (or Escape, or a click on a row of
// the list behind), all read by one frame whose clock is 20 s later. The held Return answers nothing, the act
// after the pause does, and a Return 2 s after it replaces nothing.
TEST_F(picker_fixture, AnActWhileTheEditorCatchesUpIsJudgedByItsOwnTime) {
    const auto return_key = velmar::gamedev::runtime::key_code::return_key;
    engine_gui::message_dialog& question = dialog->replace_question;
    const auto press_on = [&](const gui::gui_control& c, float ox, float oy) {
        const float x = ox + c.x + c.w / 2.0f, y = oy + c.y + c.h / 2.0f;
        ui.move(x, y);
        ui.press(x, y);
        ui.clock += 0.08;
        ui.release(x, y);
    };
    struct row {
        const char* what;
        std::function<void()> act;
        bool repeats_in_their_own_frame;
    };
    const std::vector<row> rows = {
        {"a click on Cancel", [&] { press_on(*question.cancel_button, question.panel.x, question.panel.y); }, false},
        {"Escape", [&] { ui.tap(velmar::gamedev::runtime::key_code::escape); }, false},
        {"a click on Cancel, the repeats read by a slow frame of their own",
         [&] { press_on(*question.cancel_button, question.panel.x, question.panel.y); }, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        calls.clear();
        ui.busy = 0.0;
        dialog->open(file_picker_dialog::save_project, shown.string(), "a.txt", "");
        ui.clock += 1.0;
        frame();
        const double start = ui.clock;
        ui.key(return_key);
        frame();
        ASSERT_TRUE(question.is_open());
        // The view is slow from here: each frame's clock is 20 s after the events it reads.
        ui.busy = 20.0;
        for (double t = 0.5; t < 1.5; t += 0.033) {
            ui.clock = start + t;
            ui.key(return_key, 0, true);
        }
        ui.clock = start + 1.5;
        ui.let_go(return_key);
        if (r.repeats_in_their_own_frame) frame();
        ui.clock = start + 16.5;
        r.act();
        frame();
        EXPECT_FALSE(question.is_open()) << "the act after the pause was dropped";
        EXPECT_TRUE(calls.empty());
        // A Return 2 s later asks again and replaces nothing.
        ui.clock = start + 18.5;
        ui.tap(return_key);
        frame();
        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(question.is_open());
        ui.busy = 0.0;
        question.close();
        dialog->close();
        frame();
    }
}

TEST_F(picker_fixture, NameThatIsNotUtf8IsShownReplacedAndHandedBackExactly) {
    dialog->open(1, shown.string(), "", "");
    const auto& node = dialog->folder_tree->nodes[8];
    dialog->folder_tree->on_select(node);
    EXPECT_EQ(dialog->file_name_box->text, "bad\xEF\xBF\xBD.txt");
    dialog->confirm();
    EXPECT_EQ(calls, std::vector<std::string>{"select " + (shown / bad_name).string()});
    EXPECT_EQ(engine_gui::displayable_utf8("ok \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"), "ok \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(engine_gui::displayable_utf8("\xC0\xAF|\xED\xA0\x80|\xE2\x82"),
              "\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(picker_fixture, SingleClickSelectsDoubleClickEntersAfterThePass) {
    dialog->open(0, shown.string(), "", "");
    frame();
    const int sub = row_of("sub/");
    click_at(row_x(), row_y(sub));
    EXPECT_EQ(dialog->selected_folder, shown / "sub");
    EXPECT_EQ(dialog->current_folder, shown) << "a single click does not enter";
    // Confirming saves into the selected folder without entering it.
    confirm_with("n.txt");
    EXPECT_EQ(calls, std::vector<std::string>{"save " + (shown / "sub" / "n.txt").string()});

    dialog->open(0, shown.string(), "", "");
    frames(40);
    {
        const quick_frames quick(ui);
        click_at(row_x(), row_y(sub));
        click_at(row_x(), row_y(sub));
    }
    EXPECT_EQ(dialog->current_folder, shown / "sub");
    EXPECT_EQ(labels(), (std::vector<std::string>{"..", "x.txt"}));
    EXPECT_FALSE(dialog->pending_folder.has_value());
    EXPECT_EQ(dialog->hint_label->text(), "Selected folder: " + (shown / "sub").string());

    // Up lists the parent; double-clicking a file in save mode only fills the name.
    click(*dialog, *dialog->up_button);
    EXPECT_EQ(dialog->current_folder, shown);
    frames(40);
    const int a = row_of("a.txt");
    {
        const quick_frames quick(ui);
        click_at(row_x(), row_y(a));
        click_at(row_x(), row_y(a));
    }
    EXPECT_EQ(dialog->file_name_box->text, "a.txt");
    EXPECT_TRUE(dialog->visible);
    EXPECT_EQ(calls.size(), 1u);

    // In load mode a double-click on a file confirms at once.
    calls.clear();
    dialog->open(1, shown.string(), "", "");
    frames(40);
    {
        const quick_frames quick(ui);
        click_at(row_x(), row_y(a));
        click_at(row_x(), row_y(a));
    }
    EXPECT_EQ(calls, std::vector<std::string>{"select " + (shown / "a.txt").string()});
    EXPECT_FALSE(dialog->visible);
}

TEST_F(picker_fixture, FollowingALinkAsksFirst) {
    dialog->open(0, shown.string(), "", "");
    const auto node = dialog->folder_tree->nodes[static_cast<std::size_t>(row_of("out_link/ -> ../outside"))];
    dialog->folder_tree->on_activate(node);
    EXPECT_FALSE(dialog->pending_folder.has_value());
    EXPECT_EQ(dialog->hint_label->text(), "out_link is a link to ../outside. Open it again to follow it.");
    dialog->folder_tree->on_activate(node);
    frame();
    EXPECT_EQ(dialog->current_folder, shown / "out_link");
    EXPECT_EQ(labels(), (std::vector<std::string>{"..", "secret.txt"}));
}

TEST_F(picker_fixture, FailedNavigationKeepsTheListing) {
    dialog->open(0, shown.string(), "", "");
    const auto before = labels();
    dialog->navigate_to(shown / "nowhere");
    EXPECT_EQ(dialog->hint_label->text(), "Folder does not exist: " + (shown / "nowhere").string());
    dialog->navigate_to(shown / "a.txt");
    EXPECT_EQ(dialog->hint_label->text(), "Folder does not exist: " + (shown / "a.txt").string());
    EXPECT_EQ(dialog->current_folder, shown);
    EXPECT_EQ(labels(), before);
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: every folder is readable";
    fs::permissions(shown / "locked", fs::perms::none);
    dialog->selected_folder = shown / "A";
    dialog->navigate_to(shown / "locked");
    EXPECT_EQ(dialog->hint_label->text(), "Could not open folder: " + (shown / "locked").string());
    EXPECT_EQ(dialog->current_folder, shown);
    EXPECT_EQ(dialog->selected_folder, shown);
    EXPECT_EQ(labels(), before);
    // Typed, such a folder leaves the name in the box to correct.
    dialog->open(file_picker_dialog::save_project, shown.string(), "draft", "");
    EXPECT_EQ(confirm_with("locked"), "Could not open folder: " + (shown / "locked").string());
    EXPECT_EQ(dialog->current_folder, shown);
    EXPECT_EQ(labels(), before);
    EXPECT_EQ(dialog->file_name_box->text, "locked");
    EXPECT_TRUE(calls.empty());
}

TEST_F(picker_fixture, InitialFolderFallbacksAndTheRoot) {
    const fs::path old = fs::current_path();
    fs::current_path(shown);
    dialog->open(0, "", "", "");
    EXPECT_EQ(dialog->current_folder, root / "Resources");
    dialog->open(0, (root / "missing").string(), "", "");
    EXPECT_EQ(dialog->current_folder, shown);
    dialog->open(0, "sub", "", "");
    EXPECT_EQ(dialog->current_folder, shown / "sub");
    fs::current_path(old);

    dialog->open(0, "/", "", "");
    EXPECT_EQ(dialog->current_folder, fs::path("/"));
    ASSERT_FALSE(dialog->folder_tree->nodes.empty());
    EXPECT_EQ(dialog->folder_tree->nodes[0].id, "parent:/");
    frame();
    click(*dialog, *dialog->up_button);
    EXPECT_EQ(dialog->current_folder, fs::path("/"));
    EXPECT_EQ(dialog->folder_tree->nodes[0].label, "..");
}

TEST_F(picker_fixture, EscapeCancelButtonAndHeaderCloseAllCancel) {
    dialog->open(0, shown.string(), "draft", "");
    frame();
    ui.tap(velmar::gamedev::runtime::key_code::escape);
    frame();
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"});
    EXPECT_FALSE(dialog->visible);
    EXPECT_TRUE(manager.key_consumed(velmar::gamedev::runtime::key_code::escape));
    EXPECT_FALSE(dialog->file_name_box->focused);
    frame();
    EXPECT_FALSE(manager.key_consumed(velmar::gamedev::runtime::key_code::escape));

    calls.clear();
    dialog->open(0, shown.string(), "", "");
    frame();
    dialog->panel.on_close();
    EXPECT_FALSE(dialog->visible);
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"}) << "the header's close answers as Cancel does";
    calls.clear();
    dialog->open(0, shown.string(), "", "");
    frame();
    click(*dialog, *dialog->cancel_button);
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"});
}

// Return in the name box answers as the confirm button does, with what was typed in the same frame.
TEST_F(picker_fixture, ReturnInTheNameBoxConfirms) {
    const auto return_key = velmar::gamedev::runtime::key_code::return_key;
    dialog->open(file_picker_dialog::load_project, shown.string(), "", "");
    frame();
    ui.type("..");
    ui.tap(return_key);
    frame();
    EXPECT_EQ(dialog->current_folder, root);
    EXPECT_TRUE(manager.key_consumed(return_key)) << "the editor's own keys leave it alone";
    ui.type("outside/secret.txt");
    ui.tap(return_key);
    frame();
    EXPECT_EQ(calls, std::vector<std::string>{"select " + (root / "outside" / "secret.txt").string()});
    EXPECT_FALSE(dialog->visible);
}

TEST_F(picker_fixture, CallbackMayReopenThePicker) {
    dialog->set_on_save([this](const fs::path&) { dialog->open(2, shown.string(), "", "NEXT"); });
    dialog->open(0, shown.string(), "", "");
    confirm_with("new.txt");
    EXPECT_TRUE(dialog->visible);
    EXPECT_EQ(dialog->panel.title, "NEXT");
}

// Long file names in a list longer than the view: the last row shown is cut at the list's edge, clear of the
// "File Name" label below it.
TEST_F(picker_fixture, GoldenLongNamesStayInTheList) {
    const fs::path folder = fs::temp_directory_path() / "tindrel_picker_long_names";
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int i = 0; i < 14; ++i)
        std::ofstream(folder / fmt::format("{:02} a soundtrack recorded for the second part of the long demo, final "
                                           "mix of the evening.wav",
                                           i))
            << "x";
    dialog->set_font(&ui_font());
    dialog->open(2, folder.string(), "", "");
    paint_background();
    frame();
    frame();
    expect_dialog_golden(*ui.surface, "file_picker_long_names");
    // Nothing of the list lies between its bottom edge and the name's label and box.
    const float list_bottom = dialog->panel.y + dialog->folder_tree->y + dialog->folder_tree->h;
    const float label_top = dialog->panel.y + std::min(dialog->file_label->y, dialog->file_name_box->y);
    const int x0 = static_cast<int>(dialog->panel.x + dialog->folder_tree->x) + 2;
    const auto gap_colour = pixel(x0, static_cast<int>(list_bottom) + 2);
    for (int y = static_cast<int>(list_bottom) + 2; y < static_cast<int>(label_top); ++y)
        for (int x = x0; x < x0 + 600; ++x) ASSERT_EQ(pixel(x, y), gap_colour) << x << "," << y;
    fs::remove_all(folder);
}

// The demo export's picker: "App Bundle Name" whole beside its box and the hint with its listed kinds
// wrapped; a hint longer than its two lines moves the buttons and the dialog's bottom down.
TEST_F(picker_fixture, GoldenExportDemoNamesAndHintWhole) {
    const fs::path folder = fs::temp_directory_path() / "tindrel_picker_export_demo";
    fs::remove_all(folder);
    fs::create_directories(folder / "Demo_projects");
    dialog->set_font(&editor_font());
    dialog->open(file_picker_dialog::export_demo, folder.string(), "Jumpy_Demo", "",
                 {"folders only (the demo is written as a new folder)", {}, false});
    paint_background();
    frame();
    frame();
    expect_dialog_golden(*ui.surface, "file_picker_export_demo_texts");
    const gui::gui_label& label = *dialog->file_label;
    EXPECT_GE(label.w - 2.0f * label.padding_x, editor_font().measure_text("App Bundle Name").w) << "the name's label whole";
    EXPECT_GE(dialog->file_name_box->x, label.x + label.w) << "the box right of it";
    EXPECT_EQ(dialog->file_name_box->x + dialog->file_name_box->w, label.x + 670.0f) << "and as far right as before";
    EXPECT_LE(dialog->hint_label->text_height(), dialog->hint_label->h);
    EXPECT_EQ(dialog->panel.h, 462.0f) << "two lines fit the dialog as it is";

    dialog->hint_label->set_text("Could not check /" + std::string(300, 'g') + ": Permission denied");
    frame();
    const gui::gui_label& hint = *dialog->hint_label;
    EXPECT_LE(hint.text_height(), hint.h) << "every line of the hint has its room";
    EXPECT_GT(dialog->panel.h, 462.0f);
    EXPECT_GE(dialog->confirm_button->y, hint.y + hint.h) << "the buttons below the hint";
    EXPECT_GE(dialog->cancel_button->y, hint.y + hint.h);
    EXPECT_LE(dialog->cancel_button->y + dialog->cancel_button->h, dialog->panel.h);
    fs::remove_all(folder);
}

TEST_F(picker_fixture, GoldenAndPlacement) {
    dialog->open(0, shown.string(), "", "");
    paint_background();
    frame();
    EXPECT_EQ(dialog->panel.w, 700.0f);
    EXPECT_EQ(dialog->panel.h, 462.0f);
    EXPECT_EQ(dialog->panel.y, std::max((560.0f - 462.0f) / 2.0f + 18.0f, 46.0f));
    expect_dialog_golden(*ui.surface, "file_picker");
}

}  // namespace

namespace {

TEST_F(picker_fixture, FailedStatusCheckInConfirmGoesToTheHintLine) {
    // A name longer than the file system allows: the status query fails with an error, not "missing".
    const std::string name(300, 'n');
    for (int mode : {0, 1}) {
        dialog->open(mode, shown.string(), "", "");
        EXPECT_EQ(confirm_with(name).rfind("Could not check " + shown.string() + "/" + name + ": ", 0), 0u) << mode;
        EXPECT_TRUE(dialog->visible);
        EXPECT_TRUE(calls.empty());
    }
}

}  // namespace

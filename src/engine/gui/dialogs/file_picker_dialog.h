#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/gui/dialogs/deliberate_answer_gate.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "engine/gui/dialogs/modal_dialog.h"
#include "gui/gui_tree_view.h"

namespace velmar::gamedev::engine::gui {

// The files a picker lists besides the folders: names ending in one of the suffixes, in any case. No suffix
// lists every file; no files lists none (a picker whose answer names a folder to make). The hint names them
// ("Listed: project files (.qdy.txt).").
struct listed_file_kinds {
    std::string name;
    std::vector<std::string> suffixes;
    bool files = true;
    // A name saved in save mode that ends in none of the suffixes gets the first, so that the picker
    // that opens such files lists it.
    bool saved_with_suffix = false;
    // What a load picks, for its name's label ("Preset File"); empty: a project.
    std::string picked{};
    bool lists(const std::string& file_name) const;
};

// The editor's own file chooser: one folder at a time (a ".." entry, sub-folders, files; names starting
// with '.' left out), a file name box and a confirm button whose meaning depends on the mode. A typed
// name joins the shown folder as paths join (a full path replaces it, ".." steps up); a folder so named is
// shown as a double-click shows it (but a demo's bare name is the new folder it writes), else the name is
// checked as a picked one is: a load needs an existing file (a name without the kinds' suffix finds the
// file saved under it with the suffix in any case, and a save of that name goes over that file), a save an existing folder to write into. Return in the name box
// confirms. Links show their targets and are followed or used only after a second request. In save mode
// an existing file is replaced only on Replace in a question of its own over the picker, which no key or
// click begun before it showed can answer; Cancel leaves the picker as it was. File-system queries never
// throw out of it; problems go to the hint line. The chosen path leaves through a callback.
class file_picker_dialog : public modal_dialog {
public:
    // choose_output names a file to write later (a video): its owner asks before replacing one.
    enum picker_mode : int { save_project = 0, load_project = 1, select_file = 2, export_demo = 3, choose_output = 4 };

    using file_kinds = listed_file_kinds;

    file_picker_dialog();

    // A non-empty `extension` (".mp4") is added to every confirmed name that does not end with it, before the
    // replace question.
    void open(int mode, const std::string& initial_folder, const std::string& file_name, const std::string& title,
              file_kinds kinds = {}, std::string extension = {});
    void navigate_to(const std::filesystem::path& path);
    // Lists current_folder again; the listing changes only when the whole folder could be read.
    void list_folder();
    void confirm();
    // Hides without any callback (its question too); the name box commits and loses the focus.
    void close();

    void set_on_save(std::function<void(const std::filesystem::path&)> f) { on_save = std::move(f); }
    void set_on_select(std::function<void(const std::filesystem::path&)> f) { on_select = std::move(f); }
    void set_on_export(std::function<void(const std::filesystem::path&)> f) { on_export = std::move(f); }
    void set_on_cancel(std::function<void()> f) { on_cancel = std::move(f); }

    void update_and_draw(const toolkit::frame_context& ctx) override;

    toolkit::gui_label* folder_label = nullptr;
    toolkit::gui_tree_view* folder_tree = nullptr;
    toolkit::gui_label* file_label = nullptr;
    toolkit::gui_input_box* file_name_box = nullptr;
    toolkit::gui_label* hint_label = nullptr;
    toolkit::gui_button* up_button = nullptr;
    toolkit::gui_button* confirm_button = nullptr;
    toolkit::gui_button* cancel_button = nullptr;

    std::function<void(const std::filesystem::path&)> on_save;
    std::function<void(const std::filesystem::path&)> on_select;
    std::function<void(const std::filesystem::path&)> on_export;
    std::function<void()> on_cancel;

    std::filesystem::path current_folder;
    std::filesystem::path selected_folder;
    std::filesystem::path selected_file;
    std::optional<std::filesystem::path> pending_folder;
    int mode = save_project;
    std::string title_override;
    file_kinds kinds;
    std::string extension;
    // The name the picker last put in the box (given at open, or a listed file's); a save keeps it when a
    // typed folder is gone into.
    std::string file_name;
    // In save mode, the file a save goes over without the replace question (the record's own file, which it
    // was loaded from or last saved to); cleared by open.
    std::filesystem::path own_file;
    // Listed links by their path: what each points to, as written.
    std::unordered_map<std::string, std::filesystem::path> listed_links;
    // A request that waits for its second confirmation: the link to follow or use.
    std::filesystem::path armed_follow;
    std::filesystem::path armed_link;
    // "REPLACE FILE": the file named, Replace and Cancel; drawn over the picker while open.
    message_dialog replace_question;
    deliberate_answer_gate replace_gate;

    // Node ids and their paths: "parent:", "dir:" or "file:" and the path's exact bytes.
    static bool is_parent_id(const std::string& id);
    static bool is_file_id(const std::string& id);
    static std::filesystem::path path_of_id(const std::string& id);

protected:
    void layout(float surface_w, float surface_h) override;
    bool handle_keys(const toolkit::frame_context& ctx) override;

private:
    struct listing {
        std::vector<toolkit::gui_tree_view::tree_node> nodes;
        std::unordered_map<std::string, std::filesystem::path> links;
        std::size_t folders = 0, files = 0;
    };
    // The whole listing of `folder`, or false with the error that stopped it.
    bool read_listing(const std::filesystem::path& folder, listing& out, std::error_code& ec) const;
    void show_listing(const std::filesystem::path& folder, listing&& list);
    void navigation_failed(const std::string& hint);
    void select_node(const toolkit::gui_tree_view::tree_node& node);
    void activate_node(const toolkit::gui_tree_view::tree_node& node);
    void set_name_from(const std::filesystem::path& file);
    void go_into_typed_folder(const std::filesystem::path& folder);
    void ask_to_replace(const std::filesystem::path& target);
    // Hands a path to write over to whoever asked, closing the picker.
    void write_to(const std::filesystem::path& target);
    // The question over the picker this frame, its keys and pointer held back while the gate is shut.
    void draw_question(const toolkit::frame_context& ctx);
    void disarm();
    // The file in `bare`'s folder named `bare` plus the kinds' first suffix, else plus one of the suffixes
    // in any case; empty when none.
    std::filesystem::path listed_with_suffix(const std::filesystem::path& bare) const;
    // The name the box stands for: the selected file's own bytes when the box shows its name.
    std::filesystem::path typed_name() const;
    // The clock of the frame now running (or the last one), for the question's gate.
    double frame_now_ = 0.0;
    bool typing_when_asked_ = false;
};

// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string displayable_utf8(const std::string& bytes);

}  // namespace velmar::gamedev::engine::gui

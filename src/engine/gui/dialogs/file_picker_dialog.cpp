#include "engine/gui/dialogs/file_picker_dialog.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <system_error>

#include <fmt/format.h>

#include "core/current_directory.h"
#include "core/file_name_extension.h"
#include "core/logger.h"
#include "gui/gui_button.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "platform/key_codes.h"
#include "platform/keyboard_state.h"

namespace velmar::gamedev::engine::gui {

namespace fs = std::filesystem;
using tree_node = toolkit::gui_tree_view::tree_node;

namespace {

struct mode_texts {
    const char* title;
    const char* file_label;
    const char* confirm;
    const char* hint;
};

const mode_texts& texts_of(int mode) {
    static const mode_texts table[5] = {
        {"SAVE PROJECT", "File Name", "Save", "Choose a folder and a file name to save to."},
        {"LOAD PROJECT", "Project File", "Load", "Choose a project file to load."},
        {"SELECT FILE", "File", "Select", "Choose a file."},
        {"EXPORT DEMO", "App Bundle Name", "Export", "Choose a folder and app bundle name for the demo export."},
        {"SELECT OUTPUT", "Output File", "Select", "Choose a folder and a file name to write to."},
    };
    return table[mode >= 0 && mode < 5 ? mode : 0];
}

void log_line(core::log_level level, const std::string& text) {
    core::logger::instance().log(level, "file_picker_dialog: " + text, true);
}

std::string shown(const fs::path& p) { return displayable_utf8(p.string()); }

std::string lower_case(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// "Project File" -> "Project file": a label read in a sentence.
std::string sentence_case(const std::string& label) {
    return label.empty() ? label : label.front() + lower_case(label.substr(1));
}

// Lexically normal, without the trailing separator that normalising "a/b/.." leaves.
fs::path normal_folder(const fs::path& p) {
    fs::path n = p.lexically_normal();
    if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
    return n;
}

fs::path absolute_normal(const fs::path& p) {
    if (p.empty()) return p;
    if (p.is_absolute()) return normal_folder(p);
    return normal_folder(core::current_directory_or_empty() / p);
}

bool missing_error(const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

tree_node make_node(const char* prefix, const fs::path& path, std::string label, std::uint8_t r, std::uint8_t g,
                    std::uint8_t b) {
    tree_node node;
    node.id = prefix + path.string();
    node.label = std::move(label);
    node.has_label_color = true;
    node.label_color = {r, g, b};
    return node;
}

}  // namespace

std::string displayable_utf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto continuation = [&](std::size_t i) { return i < bytes.size() && (byte(i) & 0xC0) == 0x80; };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = byte(i);
        std::size_t len = 0;
        if (c < 0x80) {
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = continuation(i + 1) ? 2 : 0;
        } else if (c >= 0xE0 && c <= 0xEF) {
            const bool second_ok = continuation(i + 1) && (c != 0xE0 || byte(i + 1) >= 0xA0) &&
                                   (c != 0xED || byte(i + 1) < 0xA0);
            len = second_ok && continuation(i + 2) ? 3 : 0;
        } else if (c >= 0xF0 && c <= 0xF4) {
            const bool second_ok = continuation(i + 1) && (c != 0xF0 || byte(i + 1) >= 0x90) &&
                                   (c != 0xF4 || byte(i + 1) < 0x90);
            len = second_ok && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
        }
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes, i, len);
            i += len;
        }
    }
    return out;
}

bool file_picker_dialog::is_parent_id(const std::string& id) { return id.rfind("parent:", 0) == 0; }
bool file_picker_dialog::is_file_id(const std::string& id) { return id.rfind("file:", 0) == 0; }

fs::path file_picker_dialog::path_of_id(const std::string& id) {
    const std::size_t colon = id.find(':');
    return colon == std::string::npos ? fs::path() : fs::path(id.substr(colon + 1));
}

file_picker_dialog::file_picker_dialog() : modal_dialog("SAVE PROJECT", 700.0f, 440.0f, 240) {
    backdrop_alpha = 120;
    top_offset = 18.0f;
    min_top = 46.0f;
    // The header's close button is a cancel: whoever asked for a file gets its answer.
    panel.set_on_close([this] {
        pending_folder.reset();
        close();
        call_copy(on_cancel);
    });
    folder_label = add_fixed_label(0.0f, 34.0f, 560.0f, 52.0f, "Folder");
    folder_label->padding_x = folder_label->padding_y = folder_label->line_spacing = 0.0f;
    up_button = add_fixed_button(580.0f, 34.0f, 90.0f, 26.0f, "Up", [this] {
        if (current_folder.has_parent_path()) pending_folder = normal_folder(current_folder.parent_path());
    });
    folder_tree = panel.add_tree_view(0.0f, 90.0f);
    folder_tree->set_size(670.0f, 220.0f);
    folder_tree->row_height = 22.0f;
    folder_tree->icon_size = 16.0f;
    folder_tree->background = 14u | (14u << 8) | (20u << 16) | (230u << 24);
    folder_tree->on_select = [this](const tree_node& node) { select_node(node); };
    folder_tree->on_activate = [this](const tree_node& node) { activate_node(node); };
    panel.set_child_fixed(folder_tree, true);
    file_label = add_fixed_label(0.0f, 326.0f, 110.0f, 20.0f, "File Name");
    file_name_box = add_fixed_input_box(120.0f, 322.0f, 550.0f, 24.0f);
    // No placeholder: a dimmed name in an empty box reads as a name filled in.
    hint_label = add_fixed_label(0.0f, 360.0f, 670.0f, 32.0f, texts_of(save_project).hint);
    hint_label->set_text_color(0.85f, 0.85f, 0.90f, 1.0f);
    hint_label->padding_x = hint_label->padding_y = hint_label->line_spacing = 0.0f;
    hint_label->wrap = true;
    confirm_button = add_fixed_button(470.0f, 396.0f, 90.0f, 26.0f, "Save", [this] { confirm(); });
    cancel_button = add_fixed_button(580.0f, 396.0f, 90.0f, 26.0f, "Cancel", [this] {
        close();
        call_copy(on_cancel);
    });
}

void file_picker_dialog::disarm() {
    armed_follow.clear();
    armed_link.clear();
}

bool listed_file_kinds::lists(const std::string& file_name) const {
    if (!files) return false;
    if (suffixes.empty()) return true;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const std::string& suffix : suffixes) {
        if (suffix.size() > file_name.size()) continue;
        const std::size_t at = file_name.size() - suffix.size();
        bool same = true;
        for (std::size_t i = 0; same && i < suffix.size(); ++i) same = lower(file_name[at + i]) == lower(suffix[i]);
        if (same) return true;
    }
    return false;
}

void file_picker_dialog::open(int new_mode, const std::string& initial_folder, const std::string& name,
                              const std::string& title, file_kinds shown_kinds, std::string name_extension) {
    mode = new_mode;
    title_override = title;
    kinds = std::move(shown_kinds);
    extension = std::move(name_extension);
    own_file.clear();
    replace_question.close();
    open_frame();
    pending_folder.reset();
    selected_file.clear();
    disarm();
    const mode_texts& t = texts_of(mode);
    panel.set_title(title_override.empty() ? t.title : title_override);
    // A load names what it picks when its kinds say ("Preset File"), else it picks a project.
    const bool names_picked = mode == load_project && !kinds.picked.empty();
    file_label->set_text(names_picked ? kinds.picked : t.file_label);
    confirm_button->set_text(t.confirm);
    const std::string hint = names_picked ? "Choose a " + lower_case(kinds.picked) + " to load." : t.hint;

    const fs::path folder = absolute_normal(initial_folder.empty() ? fs::path("../Resources") : fs::path(initial_folder));
    log_line(core::log_level::info, "requested initial folder = " + folder.string());
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        navigate_to(folder);
    } else {
        if (ec) log_line(core::log_level::warning, "initial folder check failed: " + ec.message());
        const fs::path fallback = core::current_directory_or_empty();
        log_line(core::log_level::info, "falling back to current path = " + fallback.string());
        navigate_to(fallback);
    }
    file_name_box->set_text(name);
    file_name = name;
    file_name_box->gain_focus();
    hint_label->set_text(kinds.name.empty() ? hint : fmt::format("{} Listed: {}.", hint, kinds.name));
}

void file_picker_dialog::close() {
    replace_question.close();
    close_frame();
    file_name_box->lose_focus();
}

bool file_picker_dialog::read_listing(const fs::path& folder, listing& out, std::error_code& ec) const {
    if (folder.has_parent_path())
        out.nodes.push_back(make_node("parent:", normal_folder(folder.parent_path()), "..", 255, 214, 120));
    // Names alone: within one folder they sort as their paths do, at a fraction of the cost.
    std::vector<std::string> folders, files;
    fs::directory_iterator it(folder, ec);  // an unreadable folder is an error, not an empty one
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        std::error_code type_ec;
        const bool is_folder = entry.is_directory(type_ec);
        bool is_file = false;
        if (!type_ec && !is_folder) is_file = entry.is_regular_file(type_ec);
        if (type_ec) {
            log_line(core::log_level::warning,
                     "entry inspection failed for " + entry.path().string() + ": " + type_ec.message());
            continue;
        }
        if (!is_folder && !(is_file && kinds.lists(name))) continue;
        std::error_code link_ec;
        if (entry.is_symlink(link_ec)) {
            fs::path target = fs::read_symlink(entry.path(), link_ec);
            out.links[(folder / name).string()] = link_ec ? fs::path("?") : target;
        }
        (is_folder ? folders : files).push_back(std::move(name));
    }
    if (ec) return false;
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    const auto add = [&](const char* prefix, const std::string& name, const char* mark, std::uint8_t r,
                         std::uint8_t g, std::uint8_t b) {
        const fs::path p = folder / name;
        std::string label = displayable_utf8(name) + mark;
        if (const auto found = out.links.find(p.string()); found != out.links.end())
            label += " -> " + shown(found->second);
        out.nodes.push_back(make_node(prefix, p, std::move(label), r, g, b));
    };
    out.nodes.reserve(out.nodes.size() + folders.size() + files.size());
    for (const std::string& name : folders) add("dir:", name, "/", 140, 190, 255);
    for (const std::string& name : files) add("file:", name, "", 225, 225, 232);
    out.folders = folders.size();
    out.files = files.size();
    return true;
}

void file_picker_dialog::show_listing(const fs::path& folder, listing&& list) {
    current_folder = folder;
    folder_tree->set_nodes(std::move(list.nodes));
    listed_links = std::move(list.links);
    selected_folder = current_folder;
    selected_file.clear();
    disarm();
    folder_label->set_text("Folder\n" + shown(current_folder.lexically_normal()));
    log_line(core::log_level::info, fmt::format("entries loaded, dirs={}, files={}", list.folders, list.files));
}

void file_picker_dialog::navigation_failed(const std::string& hint) {
    hint_label->set_text(hint);
    pending_folder.reset();
    selected_folder = current_folder;
    selected_file.clear();
}

void file_picker_dialog::list_folder() {
    log_line(core::log_level::info, "enumerating folder = " + current_folder.string());
    listing list;
    std::error_code ec;
    if (read_listing(current_folder, list, ec))
        show_listing(current_folder, std::move(list));
    else
        navigation_failed("Could not open folder: " + shown(current_folder));
}

void file_picker_dialog::navigate_to(const fs::path& path) {
    try {
        const fs::path target = absolute_normal(path);
        log_line(core::log_level::info, "navigate_to " + target.string());
        std::error_code ec;
        if (!fs::is_directory(target, ec)) {
            if (ec && !missing_error(ec))
                log_line(core::log_level::error, "navigate_to failed for " + target.string() + ": " + ec.message());
            hint_label->set_text("Folder does not exist: " + shown(target));
            return;
        }
        log_line(core::log_level::info, "enumerating folder = " + target.string());
        listing list;
        if (!read_listing(target, list, ec)) {
            log_line(core::log_level::warning, "navigate_to denied for " + target.string() + ": " + ec.message());
            navigation_failed("Could not open folder: " + shown(target));
            return;
        }
        show_listing(target, std::move(list));
        hint_label->set_text("Selected folder: " + shown(current_folder));
    } catch (const std::exception& e) {
        log_line(core::log_level::error, "navigate_to exception for " + path.string() + ": " + e.what());
        navigation_failed("Could not open folder: " + shown(path));
    } catch (...) {
        log_line(core::log_level::error, "navigate_to unknown exception for " + path.string());
        navigation_failed("Could not open folder: " + shown(path));
    }
}

void file_picker_dialog::set_name_from(const fs::path& file) {
    file_name_box->set_text(shown(file.filename()));
    file_name = file_name_box->text;
}

void file_picker_dialog::go_into_typed_folder(const fs::path& folder) {
    navigate_to(folder);
    if (current_folder != absolute_normal(folder)) return;  // not listed: the typed path stays to correct
    // A save keeps the name it would write, as after a double-click; a load has nothing left to name.
    file_name_box->set_text(mode == load_project || mode == select_file ? std::string() : file_name);
}

void file_picker_dialog::select_node(const tree_node& node) {
    const fs::path path = path_of_id(node.id);
    if (!is_file_id(node.id)) {
        selected_folder = path;
        selected_file.clear();
        return;
    }
    selected_folder = current_folder;
    selected_file = path;
    set_name_from(path);
}

void file_picker_dialog::activate_node(const tree_node& node) {
    const fs::path path = path_of_id(node.id);
    if (!is_file_id(node.id)) {
        const auto link = listed_links.find(path.string());
        if (link != listed_links.end() && armed_follow != path) {
            armed_follow = path;
            hint_label->set_text(fmt::format("{} is a link to {}. Open it again to follow it.", shown(path.filename()),
                                             shown(link->second)));
            return;
        }
        pending_folder = path;
        return;
    }
    set_name_from(path);
    if (mode == load_project || mode == select_file) {
        selected_folder = current_folder;
        selected_file = path;
        confirm();
    }
}

fs::path file_picker_dialog::listed_with_suffix(const fs::path& bare) const {
    // What a save of the bare name writes comes first, even when it is no plain file: a save asks
    // about it, a load says what it is.
    fs::path suffixed = bare;
    suffixed += kinds.suffixes.front();
    std::error_code ec;
    if (fs::symlink_status(suffixed, ec).type() != fs::file_type::not_found && !ec) return suffixed;
    // Else as the listing shows them: a suffix in any case ("Upper.QDY.TXT" for "Upper").
    return core::find_with_extension(bare, kinds.suffixes);
}

fs::path file_picker_dialog::typed_name() const {
    const std::string& text = file_name_box->text;
    if (!selected_file.empty() && text == shown(selected_file.filename())) return selected_file.filename();
    return fs::path(text);
}

void file_picker_dialog::confirm() {
    if (file_name_box->text.empty()) {
        hint_label->set_text("File name is required.");
        return;
    }
    const fs::path folder = selected_folder.empty() ? current_folder : selected_folder;
    if (folder.empty()) {
        hint_label->set_text("Folder selection is required.");
        return;
    }
    // Joined as paths join: a full path replaces the folder and ".." steps up as Up does.
    const fs::path typed = typed_name();
    fs::path target = (folder / typed).lexically_normal();
    // A demo is written as a new folder: a bare name in its box names that folder, never one to go into
    // (an earlier export of the same name would otherwise swallow the next one).
    const bool names_new_folder = mode == export_demo && extension.empty() && typed.has_filename() &&
                                  !typed.has_parent_path() && typed != "." && typed != "..";
    const auto refuse_taken_name = [&] {
        hint_label->set_text(shown(target) + " already exists: the demo is written as a new folder, so choose "
                                             "another name.");
    };
    // Anything there, a plain file too, would stop the folder being made: refused before any question.
    if (std::error_code exists_ec;
        names_new_folder && fs::symlink_status(target, exists_ec).type() != fs::file_type::not_found && !exists_ec)
        return refuse_taken_name();
    const bool writes = mode == save_project || mode == export_demo || mode == choose_output;
    // A folder typed is gone into below, as a double-click goes: no extension or suffix turns it into a file.
    std::error_code folder_ec;
    if (!fs::is_directory(target, folder_ec)) {
        const bool names_file = target.has_filename();
        if (writes && !names_file) {
            hint_label->set_text("A name is needed after the folder: " + shown(target));
            return;
        }
        // The extension goes on before any check, so that the file asked about is the file written; a bare
        // name whose file is there with the extension in capitals is that file.
        if (names_file) target = core::with_existing_extension(target, extension);
        if (names_file && kinds.saved_with_suffix && !kinds.suffixes.empty() &&
            !kinds.lists(target.filename().string())) {
            // A save and a load of the same bare name find the same file, its suffix in any case, so a
            // save never writes a second file beside it; a load takes a file of the bare name only
            // when there is none, a save names a new one with the kinds' own suffix.
            fs::path suffixed = listed_with_suffix(target);
            if (mode == save_project && suffixed.empty()) {
                suffixed = target;
                suffixed += kinds.suffixes.front();
            }
            if (mode == save_project || (!writes && !suffixed.empty())) target = std::move(suffixed);
        }
    }

    // A link on the way below the shown folder (or anywhere on a full path typed) leads elsewhere: say
    // where first. The shown folder and those above it are already in view.
    const fs::path shown_folder = normal_folder(current_folder);
    fs::path step;
    for (const fs::path& part : target) {
        if (part.empty()) continue;
        step /= part;
        const fs::path within = step.lexically_relative(shown_folder);
        const bool above_shown = !within.empty() && std::all_of(within.begin(), within.end(), [](const fs::path& p) {
            return p == ".." || p == ".";
        });
        if (above_shown) continue;
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(step, ec);
        if (ec) {
            if (missing_error(ec)) break;
            hint_label->set_text("Could not check " + shown(step) + ": " + ec.message());
            return;
        }
        if (!fs::is_symlink(st)) continue;
        if (armed_link == target) break;
        const fs::path link_target = fs::read_symlink(step, ec);
        armed_link = target;
        hint_label->set_text(fmt::format("{} is a link to {}. Confirm again to use it.", shown(step),
                                         ec ? std::string("?") : shown(link_target)));
        return;
    }

    std::error_code ec;
    const fs::file_status st = fs::status(target, ec);
    if (ec && !missing_error(ec)) {
        hint_label->set_text("Could not check " + shown(target) + ": " + ec.message());
        return;
    }
    const bool regular_file = !ec && fs::is_regular_file(st);

    if (!ec && fs::is_directory(st)) {
        go_into_typed_folder(target);
        return;
    }
    if (writes) {
        const fs::path parent = target.parent_path();
        if (!fs::is_directory(parent, ec)) {
            hint_label->set_text("Folder does not exist: " + shown(parent));
            return;
        }
        // A demo never goes over a file: its folder could not be made there.
        if (regular_file && mode == export_demo && extension.empty()) return refuse_taken_name();
        // An output chosen is not yet written: whoever writes it asks before replacing the file.
        const bool own = !own_file.empty() && absolute_normal(target) == absolute_normal(own_file);
        if (regular_file && mode != choose_output && !own) {
            ask_to_replace(target);
            return;
        }
        write_to(target);
        return;
    }
    if (!regular_file) {
        hint_label->set_text(sentence_case(file_label->text()) + " does not exist: " + shown(target));
        return;
    }
    if (!on_select) return;
    const auto copy = on_select;
    disarm();
    close();
    copy(target);
}

void file_picker_dialog::ask_to_replace(const fs::path& target) {
    replace_question.show_confirm("REPLACE FILE",
                                  fmt::format("The file already exists:\n\n{}\n\nReplace it?", shown(target)),
                                  "Replace", "Cancel", [this, target] { write_to(target); }, {});
    replace_gate.shut(frame_now_);
    typing_when_asked_ = file_name_box->focused;
}

void file_picker_dialog::write_to(const fs::path& target) {
    const auto copy = mode == save_project ? on_save : on_export;
    disarm();
    close();
    if (copy) copy(target);
}

void file_picker_dialog::draw_question(const toolkit::frame_context& ctx) {
    if (replace_question.font != font) replace_question.set_font(font);
    toolkit::frame_context asked = ctx;
    if (!replace_gate.lets_through(ctx)) {
        asked.pointer = nullptr;
        asked.keyboard = nullptr;
    }
    replace_question.update_and_draw(asked);
    // Cancelled (its button, Escape): the name goes on being typed where it was, whatever press came between.
    if (!replace_question.is_open() && is_open() && typing_when_asked_) file_name_box->gain_focus();
}

void file_picker_dialog::layout(float surface_w, float surface_h) {
    // The name's label as wide as its text ("App Bundle Name"), the box taking the rest of the row.
    const float text_w = font ? std::ceil(font->measure_text(file_label->text()).w) : 0.0f;
    const float label_w = std::max(110.0f, text_w + 2.0f * file_label->padding_x);
    file_label->set_size(label_w, 20.0f);
    file_name_box->set_size(670.0f - label_w - 10.0f, 24.0f);
    panel.set_child_position(file_name_box, label_w + 10.0f, 322.0f);
    // The hint wraps; lines past its two move the buttons and the dialog's bottom down.
    hint_label->set_size(670.0f, 32.0f);
    const float grow =
        std::clamp(hint_label->text_height() - 32.0f, 0.0f, std::max(surface_h - 40.0f - 462.0f, 0.0f));
    hint_label->set_size(670.0f, 32.0f + grow);
    panel.set_child_position(confirm_button, 470.0f, 396.0f + grow);
    panel.set_child_position(cancel_button, 580.0f, 396.0f + grow);
    panel.set_size(700.0f, 462.0f + grow);
    panel.set_min_size(700.0f, 462.0f + grow);
    modal_dialog::layout(surface_w, surface_h);
}

bool file_picker_dialog::handle_keys(const toolkit::frame_context& ctx) {
    if (!ctx.keyboard || !runtime::is_key_pressed(*ctx.keyboard, runtime::key_code::escape)) return false;
    toolkit::consume_key(runtime::key_code::escape);
    pending_folder.reset();
    close();
    call_copy(on_cancel);
    return true;
}

void file_picker_dialog::update_and_draw(const toolkit::frame_context& ctx) {
    frame_now_ = ctx.now;
    if (replace_question.is_open()) {
        // The picker stays as it was under its question, which takes the pointer and the keys.
        toolkit::frame_context under = ctx;
        under.pointer = nullptr;
        under.keyboard = nullptr;
        modal_dialog::update_and_draw(under);
        if (is_open()) draw_question(ctx);
        return;
    }
    modal_dialog::update_and_draw(ctx);
    // Return in the name box answers as the confirm button does; after the panel, so the box has taken the
    // frame's typing first.
    if (is_open() && !replace_question.is_open() && file_name_box->focused && ctx.keyboard &&
        runtime::is_key_pressed(*ctx.keyboard, runtime::key_code::return_key)) {
        toolkit::consume_key(runtime::key_code::return_key);
        confirm();
    }
    // Asked in this frame: the question shows at once, and this frame's keys and clicks are not its answer.
    if (replace_question.is_open()) {
        draw_question(ctx);
        return;
    }
    if (!pending_folder) return;
    const fs::path path = *pending_folder;
    pending_folder.reset();
    try {
        navigate_to(path);
    } catch (const std::exception& e) {
        log_line(core::log_level::error, "deferred navigate_to exception for " + path.string() + ": " + e.what());
        hint_label->set_text("Could not open folder: " + shown(path));
    } catch (...) {
        log_line(core::log_level::error, "deferred navigate_to unknown exception for " + path.string());
        hint_label->set_text("Could not open folder: " + shown(path));
    }
}

}  // namespace velmar::gamedev::engine::gui

// Every dialog and editor window of the started editor, at its usual content with the sample project
// loaded and at the editor's own interface font: each label, check box caption, slider caption and button
// caption shows its text whole, and no label lies over another control.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "engine/app/editor_app_fixture.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/gui/dialogs/demo_export_dialog.h"
#include "engine/gui/dialogs/file_picker_dialog.h"
#include "engine/gui/dialogs/loading_project_dialog.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "engine/gui/dialogs/modal_dialog.h"
#include "engine/gui/dialogs/resource_cleanup_dialog.h"
#include "engine/gui/inspector/property_editor_dialog.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/timeline/keyframe_editor_base.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/playback/project_load_controller.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project.h"
#include "engine/project/resource_usage.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "gui/gui_test_util.h"
#include "platform/font.h"
#include "renderer/geometry/csg_records.h"
#include "property_window_pointer.h"
#include "real_editor_rig.h"

namespace {

namespace fs = std::filesystem;
namespace engine = velmar::gamedev::engine;
namespace eg = velmar::gamedev::engine::gui;
namespace tk = velmar::gamedev::gui;
namespace core = velmar::gamedev::core;

// Opens the editor's windows one after another and measures the text in them against the room
// their controls give it. The test first collects rows, each with a function that opens a window,
// then runs them in turn: open, two frames, audit, close, undo. sample_editor holds the running
// editor and closes what a row opened, panels_of finds the panels on show, and label_audit turns
// their children into captions with boxes and gathers the findings, which are reported together at
// the end. The rows share one editor, so each has to leave it as it found it.
struct box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Apart when they only touch.
bool overlap(const box& a, const box& b) {
    // Boxes must share more than half a pixel on both axes to count. With a ending at 10, a b
    // starting at 9.6 is apart (9.6 + 0.5 is past 10), while one starting at 9.4 overlaps on that
    // axis.
    constexpr float e = 0.5f;
    return a.x0 + e < b.x1 && b.x0 + e < a.x1 && a.y0 + e < b.y1 && b.y0 + e < a.y1;
}

box box_of(const tk::gui_control& c) { return {c.x, c.y, c.x + c.w, c.y + c.h}; }

std::string describe(const box& b) { return fmt::format("{},{} to {},{}", b.x0, b.y0, b.x1, b.y1); }

std::string kind_of(const tk::gui_control& c) {
    // The first cast that matches gives the name, so a class derived from another one in this list
    // has to be asked for before its base. The name is used in the finding's text alone.
    if (dynamic_cast<const tk::gui_label*>(&c)) return "label";
    if (dynamic_cast<const tk::gui_panel*>(&c)) return "panel";
    if (dynamic_cast<const tk::gui_slider*>(&c)) return "slider";
    if (dynamic_cast<const tk::gui_checkbox*>(&c)) return "check box";
    if (dynamic_cast<const tk::gui_button*>(&c)) return "button";
    return "control";
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // An empty line in the middle counts, a line break at the end adds none: "a\n\nb" gives "a",
    // "" and "b", while "a\n" gives just "a". An empty text gives no lines.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// What a visible control shows of its own text, and where, in its panel's coordinates.
struct caption {
    const tk::gui_control* control = nullptr;
    // Empty for a control without a caption: it is still kept, as something a label may lie over,
    // but is not checked itself.
    std::string text;
    box area;           // the control's whole box, its caption included
    bool label = false;  // a label: it must lie over no other control
    bool draws = true;   // false for a control that only watches the pointer
};

bool inside(const box& inner, const box& outer) {
    // Shared edges count as inside, so a label exactly as large as its frame still has that frame
    // as its backdrop.
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

// The findings, each said once however many windows show it.
struct label_audit {
    std::set<std::string> said;
    std::vector<std::string> findings;

    void find(const std::string& where, const std::string& what) {
        // The key leaves out the row's name, so a fault that stays on show through many rows is
        // listed once, under the first row that met it. The measurements are part of the key: the
        // same label at another width is a new finding.
        if (said.insert(what).second) findings.push_back(where + ": " + what);
    }

    void check_label(const std::string& where, const std::string& panel, const tk::gui_label& l) {
        // The font is used without a check here; check_panel hands over only labels that have a
        // font and a text.
        const core::font& f = *l.font;
        const float room = l.w - 2.0f * l.padding_x;
        const float line_h = std::max(12.0f, f.measure_text("Hg").h);
        std::size_t lines = 0;
        if (l.wrap) {
            // Works the number of lines back from the height, taken as two paddings, n lines and n
            // - 1 gaps. With padding 4, lines of 16 and a spacing of 2, a height of 60 gives (60 -
            // 8 + 2) / 18 = 3. The added 0.5 rounds to the nearest count, so a small float error
            // does not lose a line.
            lines = static_cast<std::size_t>((l.text_height() - 2.0f * l.padding_y + l.line_spacing) /
                                                 (line_h + l.line_spacing) + 0.5f);
        } else {
            // Without wrapping a line ends only at a line break, so each one has to fit the column
            // by itself. A wrapped label is judged by its number of lines alone.
            for (const std::string& line : lines_of(l.text())) {
                ++lines;
                const float tw = f.measure_text(line).w;
                if (tw > room + 0.01f)
                    find(where, fmt::format("[{}] label \"{}\" is cut: its text is {} px wide in a column of {}", panel,
                                            line, tw, room));
            }
        }
        // Only lines whose top fits inside the padding are drawn.
        const float last_top = l.padding_y + static_cast<float>(lines == 0 ? 0 : lines - 1) * (line_h + l.line_spacing);
        // With padding 4, lines of 16 and a spacing of 2, the third line starts at 4 + 2 * 18 =
        // 40, so the box must be at least 44 high. The test for zero lines above keeps the
        // unsigned subtraction from wrapping round to a huge count.
        if (last_top > l.h - l.padding_y + 0.01f)
            find(where, fmt::format("[{}] label \"{}\" loses lines: {} lines in a box {} px high", panel, l.text(), lines,
                                    l.h));
    }

    // The text a check box, slider or button draws outside its room.
    void check_caption(const std::string& where, const std::string& panel, const tk::gui_control& c, caption& out) {
        // Set before the early returns below, so a control without a font or caption still has a
        // box that labels can be checked against.
        out.control = &c;
        out.area = box_of(c);
        if (const auto* check = dynamic_cast<const tk::gui_checkbox*>(&c)) {
            if (!check->font || check->label.empty()) return;
            out.text = check->label;
            const float right = check->geometry(false).right + 10.0f + check->font->measure_text(check->label).w;
            // The caption starts 10 px right of the check mark's geometry and may run out of the
            // control. Widening the area to its end lets check_panel see a caption that reaches a
            // label or the window's edge.
            out.area.x1 = std::max(out.area.x1, right);
            if (right > c.x + c.w + 0.01f)
                find(where, fmt::format("[{}] check box caption \"{}\" ends {} px past its box", panel, check->label,
                                        right - (c.x + c.w)));
        } else if (const auto* slider = dynamic_cast<const tk::gui_slider*>(&c)) {
            if (!slider->font || slider->label.empty()) return;
            out.text = slider->label;
            const core::text_size size = slider->font->measure_text(slider->label);
            const tk::gui_slider::layout g = slider->geometry();
            // For this orientation the caption is compared with the slider's width alone, with 2
            // px to spare; the track and value boxes below are not used.
            if (slider->orientation == 1) {
                if (size.w + 2.0f > c.w + 0.01f)
                    find(where, fmt::format("[{}] slider caption \"{}\" is {} px wide on a slider of {}", panel,
                                            slider->label, size.w, c.w));
                return;
            }
            // Drawn at the top left: clear of the track, its handle and the value box.
            const box text{c.x + 2.0f, c.y + 2.0f, c.x + 2.0f + size.w, c.y + 2.0f + size.h};
            // Half the handle's height, with a full height of at least 14: a slider 20 high gives
            // 14 / 2 = 7, one 40 high gives 22.4 / 2 = 11.2. The track's box takes this above and
            // below its centre line and 8 px more at both ends, so it covers the handle at either
            // end of its travel.
            const float handle = std::max(0.56f * c.h, 14.0f) / 2.0f;
            const box track{g.track_left - 8.0f, g.centre_y - handle, g.track_right + 8.0f, g.centre_y + handle};
            const box value{g.value_x, c.y + 4.0f, g.value_x + g.value_w, c.y + c.h - 4.0f};
            if (overlap(text, track) || overlap(text, value))
                find(where, fmt::format("[{}] slider caption \"{}\" is drawn over its own track", panel, slider->label));
        } else if (const auto* button = dynamic_cast<const tk::gui_button*>(&c)) {
            if (!button->font || button->text.empty()) return;
            out.text = button->text;
            const float tw = button->font->measure_text(button->text).w;
            // The caption may use the button's width less 4 px: on a button of 60 a text of 56
            // passes and one of 57 is reported.
            if (tw > c.w - 4.0f + 0.01f)
                find(where, fmt::format("[{}] button \"{}\" is cut: its text is {} px wide on a button of {}", panel,
                                        button->text, tw, c.w));
        }
    }

    void check_panel(const std::string& where, const tk::gui_panel& p) {
        if (!p.visible) return;
        const std::string panel = p.title;
        std::vector<caption> shown;
        for (const tk::gui_panel::child& child : p.children) {
            const tk::gui_control& c = *child.control;
            // The header is one of the panel's children but no part of its content, so it is
            // neither measured nor taken as something a label covers.
            if (!c.visible || &c == static_cast<const tk::gui_control*>(p.header)) continue;
            // A nested panel is audited under its own title, then also goes into this panel's list
            // as a control that a label beside it must not cover.
            if (const auto* nested = dynamic_cast<const tk::gui_panel*>(&c)) check_panel(where, *nested);
            caption cap;
            if (const auto* l = dynamic_cast<const tk::gui_label*>(&c)) {
                if (l->text().empty() || l->font == nullptr) {
                    // A label with nothing to draw is left out, since no other label can hide it
                    // or be hidden by it. With a background it stays in the list without text, as
                    // a frame or an obstacle.
                    if (!l->draw_background) continue;
                    cap.control = &c;
                    cap.area = box_of(c);
                } else {
                    check_label(where, panel, *l);
                    cap.control = &c;
                    cap.text = l->text();
                    cap.area = box_of(c);
                    cap.label = true;
                }
            } else {
                check_caption(where, panel, c, cap);
                // A control that hides nothing beneath it cannot spoil a label, so the overlap
                // loop passes over it.
                cap.draws = c.hides_siblings_beneath();
            }
            shown.push_back(cap);
        }
        const tk::gui_panel::viewport v = p.compute_viewport();
        // A vertical scroll bar takes 6 px off the room: a panel 300 wide with padding 10 ends at
        // 290 without it and at 284 with it. When the panel scrolls sideways, content past this
        // edge can be reached, so the check below is skipped.
        const float right = p.w - p.padding - (v.need_v ? 6.0f : 0.0f);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const caption& a = shown[i];
            if (a.text.empty()) continue;
            if (!v.need_h && a.area.x1 > right + 0.01f)
                find(where, fmt::format("[{}] \"{}\" reaches {} px past the window's right edge", panel, a.text,
                                        a.area.x1 - right));
            if (!a.label) continue;
            for (std::size_t j = 0; j < shown.size(); ++j) {
                const caption& b = shown[j];
                // Two labels over each other are met twice, once from each side; leaving out the
                // earlier label here reports the pair once. Other controls are compared whether
                // they come before or after the label.
                if (i == j || (b.label && j < i) || !b.draws) continue;
                // A frame drawn before the label and around it is its backdrop.
                if (j < i && inside(a.area, b.area)) continue;
                // Order matters for a surrounding frame: at an index before the label it was
                // passed over above, but one that comes after the label is drawn on top of it and
                // is reported.
                if (overlap(a.area, b.area))
                    find(where, fmt::format("[{}] label \"{}\" ({}) lies over {} \"{}\" ({})", panel, a.text,
                                            describe(a.area), kind_of(*b.control), b.text, describe(b.area)));
            }
        }
    }
};

// The panels a top-level control shows.
void panels_of(tk::gui_control& c, std::vector<tk::gui_panel*>& out) {
    // A hidden control gives no panel even if the panel inside it is still marked visible. The two
    // dialog classes are no panels themselves but hold one, so that member is handed out; controls
    // of other kinds are ignored.
    if (!c.visible) return;
    if (auto* p = dynamic_cast<tk::gui_panel*>(&c)) out.push_back(p);
    else if (auto* d = dynamic_cast<eg::modal_dialog*>(&c)) out.push_back(&d->panel);
    else if (auto* i = dynamic_cast<eg::property_editor_dialog*>(&c)) out.push_back(&i->panel);
}

// The real editor started in the application, the sample project loaded through its loader.
struct sample_editor {
    engine::testing::editor_app_fixture fixture{"whole-labels"};
    eg::editor_workspace* w = nullptr;
    gui_test::ui_driver ui{1920, 1080};

    sample_editor() {
        w = real_editor_rig::start(fixture, true);
        // EXPECT and not ASSERT, because gtest's fatal assertions return from the function and
        // cannot be used in a constructor. A wrong project is reported here and the test goes on.
        EXPECT_EQ(fixture.app->project_path().filename(), "sample_demo.qdy.txt");
    }
    engine::project& project() { return fixture.app->project(); }

    void frames() {
        // The layout runs again before the second frame, so sizes that the first frame changed are
        // settled by the time the panels are measured.
        for (int i = 0; i < 2; ++i) {
            w->layout_editor_panels();
            ui.frame(*w->manager);
        }
    }
    std::vector<tk::gui_panel*> shown_panels() {
        std::vector<tk::gui_panel*> out;
        for (const auto& c : w->manager->controls) panels_of(*c, out);
        return out;
    }
    // Every window the row opened closed again, back in the layout workspace.
    void close_all(const std::vector<const tk::gui_control*>& first) {
        if (w->mesh_editor != nullptr) {
            // The modeler's inner windows are no entries of the manager's list, so the loop below
            // would not reach them. The flag is cleared along with the panels, as the CSG tuning
            // row sets both.
            w->mesh_editor->show_csg_tuning = false;
            for (tk::gui_panel* inner : {w->mesh_editor->csg_tuning.panel, w->mesh_editor->debug_triangle_dialog.panel})
                if (inner != nullptr) inner->visible = false;
        }
        // The loop below only hides controls and shows none, so the return to the layout workspace
        // is what has to bring back the windows another workspace put away.
        w->switch_workspace_mode(0);
        for (const auto& c : w->manager->controls) {
            if (std::find(first.begin(), first.end(), c.get()) != first.end()) continue;
            // A dialog and the panel inside it have separate visible flags; both are cleared, so
            // that the next row starts with the dialog fully closed.
            if (auto* d = dynamic_cast<eg::modal_dialog*>(c.get())) d->panel.visible = false;
            if (auto* i = dynamic_cast<eg::property_editor_dialog*>(c.get())) i->panel.visible = false;
            c->visible = false;
        }
        frames();
    }
};

// The cleanup dialog's list: the first record of each kind, as if nothing used it.
std::vector<engine::project_validation::unused_resource> unused_list(const engine::project& p) {
    namespace kind = engine::project_validation::resource_kind;
    // A kind the project has no record of is left out, so the list holds at most three entries and
    // may be empty.
    std::vector<engine::project_validation::unused_resource> out;
    if (!p.resources.object_assets.empty())
        out.push_back({kind::model, p.resources.object_assets[0].id, p.resources.object_assets[0].name});
    if (!p.resources.textures.empty())
        out.push_back({kind::texture, p.resources.textures[0].id, p.resources.textures[0].name});
    if (!p.resources.audio_tracks.empty())
        out.push_back({kind::audio, p.resources.audio_tracks[0].id, p.resources.audio_tracks[0].name});
    return out;
}

TEST(EditorLabels, EveryLabelIsWholeAndCoversNoControl) {
    sample_editor e;
    eg::editor_workspace& w = *e.w;
    const engine::project& p = e.project();
    ASSERT_FALSE(p.scenes.empty());
    // The measured widths depend on the font's size, so at another size the findings would say
    // nothing about the editor as users see it.
    ASSERT_EQ(w.ui_font->size(), 13.0f);

    struct row {
        // Rows are built first and run later, so what a row's functions capture must still be
        // valid then. Most rows give just a name and open; the other members keep their defaults.
        std::string name;
        std::function<void()> open;
        // A window inside another that the row must show.
        std::function<const tk::gui_panel*()> inner = nullptr;
        // Run once the row's windows are closed: what it changed in the project undone.
        std::function<void()> after = nullptr;
        // The property window alone: the edits the row makes there refresh the statistics, whose project
        // path is as long as the checkout's.
        bool inspector_only = false;
    };
    // The first row opens nothing: it audits the windows that stand in the layout workspace by
    // themselves. Capturing by reference is fine for this test's own variables, because the rows
    // run before it returns.
    std::vector<row> rows = {
        {"layout windows", [] {}},
        {"project settings", [&] { w.file_menu_command(3); }},
        {"scene manager", [&] { w.file_menu_command(4); }},
        {"video export", [&] { w.file_menu_command(6); }},
        {"demo export", [&] { w.file_menu_command(5); }},
        {"file picker: load project", [&] { w.request_load_project(); }},
        {"file picker: save project",
         [&] { w.file_picker->open(eg::file_picker_dialog::save_project, e.fixture.home().string(), "demo.qdy.txt", "SAVE PROJECT"); }},
        {"file picker: select file", [&] { w.open_file_request(3); }},
        {"file picker: export demo", [&] { w.request_demo_export(w.pending_demo_options); }},
        {"message", [&] { w.show_message("PROJECT SAVED", "Saved to /home/user/projects/demo.qdy.txt"); }},
        {"confirmation", [&] { w.show_confirm("UNSAVED CHANGES", "Save the changes to the project first?", "Save", "Cancel", [] {}, [] {}); }},
        {"validation report", [&] { w.show_validation_report(); }},
        {"about", [&] { w.file_menu_command(7); }},
        {"loading",
         [&] {
             w.set_loading_title("LOADING PROJECT");
             w.set_loading_status("Building textures (3/12)...");
             w.set_loading_progress(0.4f);
             w.set_loading_cancellable(true);
             w.set_loading_visible(true);
         }},
        {"resource cleanup", [&] { w.cleanup_dialog->open(unused_list(p)); }},
        {"texture list", [&] { w.switch_workspace_mode(1); }},
        {"modeler list", [&] { w.switch_workspace_mode(2); }},
        {"audio list", [&] { w.switch_workspace_mode(3); }},
        {"audio editor", [&] { w.open_audio_editor(0, true, false); }},
    };
    // The index is captured by value: the loop is long over when the row runs, and a reference to
    // i would point to nothing. The same goes for the other rows made in loops.
    for (std::size_t i = 0; i < p.resources.textures.size(); ++i)
        rows.push_back({fmt::format("texture editor on {}", p.resources.textures[i].id), [&w, i] { w.open_texture_editor(i); }});
    for (std::size_t i = 0; i < p.resources.object_assets.size(); ++i)
        rows.push_back({fmt::format("modeler on {}", p.resources.object_assets[i].id), [&w, i] { w.open_mesh_editor(i, true); }});

    // The modeler's inspector on every operator of the sample's recipes, and on their operands.
    for (std::size_t a = 0; a < p.resources.object_assets.size(); ++a) {
        const engine::object_asset& asset = p.resources.object_assets[a];
        const auto select = [&](const std::string& node) {
            rows.push_back({fmt::format("modeler on {} {}", asset.id, node), [&w, a, node] {
                                w.open_mesh_editor(a, true);
                                w.mesh_editor->recipe_tree.on_node_selected(node);
                            }});
        };
        // An operator with two operands and no secondary mesh gives four rows: "mesh/operators/1",
        // then the same with "/source", "/source/operators/0" and "/source/operators/1". One with
        // neither gives the first row alone, since it has no source to select.
        for (std::size_t i = 0; i < asset.recipe.operators.size(); ++i) {
            const std::string op = fmt::format("mesh/operators/{}", i);
            select(op);
            const auto& operands = asset.recipe.operators[i].operand_operators;
            if (!asset.recipe.operators[i].secondary_mesh_id.empty() || !operands.empty()) select(op + "/source");
            for (std::size_t j = 0; j < operands.size(); ++j) select(fmt::format("{}/source/operators/{}", op, j));
        }
    }

    // The modeler's own windows over the first mesh.
    rows.push_back({"modeler CSG tuning", [&w] {
                        // The modeler has to be open first, as the tuning panel belongs to it.
                        // After the frames the row's last function checks that the panel is still
                        // visible; without that, an audit of the modeler alone would pass
                        // unnoticed.
                        w.open_mesh_editor(0, true);
                        w.mesh_editor->show_csg_tuning = true;
                        w.mesh_editor->csg_tuning.panel->visible = true;
                    },
                    [&w] { return w.mesh_editor->csg_tuning.panel; }});
    rows.push_back({"modeler picked triangle", [&w] {
                        w.open_mesh_editor(0, true);
                        w.mesh_editor->debug_triangle_dialog.show(velmar::gamedev::renderer::csg::debug_triangle{});
                    },
                    [&w] { return w.mesh_editor->debug_triangle_dialog.panel; }});

    // The keyframe windows on the first key of each kind.
    const auto first_key = [&](int kind, const auto& open) {
        for (const engine::scene_record& s : p.scenes) {
            // Kind 0 is the camera, 1 the light and any other value the object. Tracks without
            // keys are passed over, so the window opens on key 0 of the first track that has one.
            const std::size_t tracks = kind == 0 ? s.camera_tracks.size() : kind == 1 ? s.light_tracks.size() : s.object_tracks.size();
            for (std::size_t t = 0; t < tracks; ++t) {
                const std::size_t keys = kind == 0   ? s.camera_tracks[t].keyframes.size()
                                         : kind == 1 ? s.light_tracks[t].keyframes.size()
                                                     : s.object_tracks[t].keyframes.size();
                // The scene's id and the track index are copied, since s and t end with the loops.
                // The lambda is wrapped in std::function because both returns must have the same
                // type for the result type to be deduced.
                if (keys > 0) return std::function<void()>([&w, open, id = s.id, t] { (w.*open)(id, t, 0); });
            }
        }
        // The missing key fails the test, but the empty function keeps the row usable, so the
        // remaining windows are still audited.
        ADD_FAILURE() << "the sample has no key of kind " << kind;
        return std::function<void()>([] {});
    };
    rows.push_back({"camera keyframe window", first_key(0, &eg::editor_workspace::open_camera_keyframe_editor)});
    rows.push_back({"light keyframe window", first_key(1, &eg::editor_workspace::open_light_keyframe_editor)});
    rows.push_back({"object keyframe window", first_key(2, &eg::editor_workspace::open_object_keyframe_editor)});

    // The inspector on the first record of each kind, and on a layer of each source and effect.
    std::set<std::string> kinds;
    const auto inspect = [&](std::int32_t kind, std::size_t scene, std::size_t item, std::size_t sub, const std::string& what) {
        // One row for each name, on the first record that gives it. The set is also read further
        // down to check what the sample covers, so the names are more than labels for messages.
        if (!kinds.insert(what).second) return;
        eg::property_editor_target_ref t;
        t.kind = kind;
        t.scene_index = scene;
        t.item_index = item;
        t.sub_index = sub;
        rows.push_back({"inspector on " + what, [&w, t] { w.open_property_editor(t); }});
    };
    if (!p.resources.textures.empty()) inspect(0, 0, 0, 0, "texture");
    if (!p.resources.object_assets.empty()) inspect(1, 0, 0, 0, "mesh");
    for (std::size_t s = 0; s < p.scenes.size(); ++s) {
        const engine::scene_record& scene = p.scenes[s];
        for (std::size_t i = 0; i < scene.camera_tracks.size(); ++i) {
            inspect(2, s, i, 0, "camera");
            if (!scene.camera_tracks[i].modifiers.empty()) inspect(5, s, i, 0, "camera modifier");
        }
        for (std::size_t i = 0; i < scene.light_tracks.size(); ++i) {
            inspect(3, s, i, 0, "light");
            if (!scene.light_tracks[i].modifiers.empty()) inspect(6, s, i, 0, "light modifier");
        }
        for (std::size_t i = 0; i < scene.object_tracks.size(); ++i) {
            inspect(4, s, i, 0, "object");
            if (!scene.object_tracks[i].modifiers.empty()) inspect(7, s, i, 0, "object modifier");
            if (!scene.object_tracks[i].material_keyframes.empty()) inspect(15, s, i, 0, "material key");
        }
        for (std::size_t i = 0; i < scene.framebuffer_layers.size(); ++i) {
            const engine::framebuffer_layer& layer = scene.framebuffer_layers[i];
            // Source and effect together make the name, so two layers with the same source but
            // different effects each get a row, while a repeated pair is opened once.
            const std::string source = fmt::format("layer {} {}", layer.source_type, layer.effect_id);
            inspect(11, s, i, 0, source);
            if (!layer.keyframes.empty()) inspect(12, s, i, 0, source + " key");
            if (!layer.modifiers.empty()) inspect(8, s, i, 0, "layer modifier");
        }
        for (std::size_t i = 0; i < scene.audio_clips.size(); ++i) {
            inspect(9, s, i, 0, "audio clip");
            if (!scene.audio_clips[i].control_keyframes.empty()) inspect(10, s, i, 0, "audio key");
        }
        for (std::size_t i = 0; i < scene.postprocess_tracks.size(); ++i)
            if (!scene.postprocess_tracks[i].keyframes.empty()) inspect(13, s, i, 0, "post-processing key");
        if (!scene.settings_keyframes.empty()) inspect(14, s, 0, 0, "scene settings key");
    }
    // The layer window's tabs, clicked: GENERAL after a look at EXPANDED on every layer source and effect,
    // and EXPANDED on every effect, chosen in the Effect list of the sample's first effect layer.
    workspace_test::property_window_pointer pointer{e.ui, *w.inspector, [&e] { e.ui.frame(*e.w->manager); }};
    std::optional<eg::property_editor_target_ref> effect_layer;
    {
        // A set of its own: these names are already in kinds from the loops above, so asking there
        // would leave out each of these rows.
        std::set<std::string> sources;
        for (std::size_t s = 0; s < p.scenes.size(); ++s)
            for (std::size_t i = 0; i < p.scenes[s].framebuffer_layers.size(); ++i) {
                const engine::framebuffer_layer& layer = p.scenes[s].framebuffer_layers[i];
                eg::property_editor_target_ref t;
                t.kind = 11;
                t.scene_index = s;
                t.item_index = i;
                const std::string source = fmt::format("layer {} {}", layer.source_type, layer.effect_id);
                if (sources.insert(source).second)
                    rows.push_back({source + " GENERAL after EXPANDED", [&w, &pointer, t] {
                                        // The window goes to EXPANDED and back before the audit,
                                        // so what is measured is the GENERAL tab after its
                                        // controls were put away and shown again, not as first
                                        // opened.
                                        w.open_property_editor(t);
                                        pointer.frame();
                                        pointer.click_tab(true);
                                        pointer.click_tab(false);
                                    },
                                    nullptr, nullptr, true});
                if (!effect_layer && layer.source_type == engine::framebuffer_layer_source_type::procedural_effect)
                    effect_layer = t;
            }
    }
    // Fatal, because the rows below read the value of effect_layer straight away.
    ASSERT_TRUE(effect_layer);
    // Shared by the two functions of each effect row: open notes the depth of the undo history
    // here and the clean-up reads it. One variable is enough, since a row is cleaned up before the
    // next one opens.
    std::size_t steps = 0;
    for (const auto& definition : engine::playback::procedural_effect_registry())
        rows.push_back({fmt::format("{} EXPANDED", definition.id),
                        [&, at = *effect_layer, name = definition.name] {
                            steps = e.fixture.app->history().undo.size();
                            w.open_property_editor(at);
                            pointer.frame();
                            // The row before ended on EXPANDED, and the window may still come up
                            // that way. The effect is chosen on GENERAL, so the tab is switched
                            // back first if needed.
                            if (w.inspector->expanded_view) pointer.click_tab(false);
                            pointer.pick(*w.inspector->primary_dropdown, name);
                            pointer.click_tab(true);
                        },
                        nullptr,
                        [&] {
                            // Takes back what picking the effect added: noted at 3 and now at 5,
                            // the history is undone twice. If the layer already had the effect and
                            // nothing was added, the loop does not run; it also ends when undo
                            // reports that nothing could be undone.
                            while (e.fixture.app->history().undo.size() > steps && w.undo()) {}
                        },
                        true});

    // Guards against a sample that has lost some of its content, where rows would be missing
    // without a word. The names are compared as prefixes; the space after "layer 1" keeps a source
    // numbered 10 from standing in for it.
    for (const char* needed : {"camera", "light", "object", "mesh", "texture", "audio clip", "post-processing key",
                               "scene settings key", "layer 0 ", "layer 1 "})
        EXPECT_TRUE(std::any_of(kinds.begin(), kinds.end(), [&](const std::string& k) { return k.rfind(needed, 0) == 0; }))
            << "the sample shows the inspector on " << needed;

    // What shows before any row: the layout windows (a message the load left is closed).
    std::vector<const tk::gui_control*> first;
    // No row has been opened yet, so what is visible here comes from the start and the load.
    // Dialogs are left out on purpose, which makes close_all shut one that the load left open.
    for (const auto& c : w.manager->controls)
        if (c->visible && !dynamic_cast<eg::modal_dialog*>(c.get()) && !dynamic_cast<eg::property_editor_dialog*>(c.get()))
            first.push_back(c.get());
    e.close_all(first);

    // One audit for the whole run, so that a finding repeated by a later row is recognised.
    label_audit audit;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        r.open();
        // The panels are gathered after the frames, since opening a window may change which others
        // are shown. They must also be checked before close_all, which hides them.
        e.frames();
        if (r.inner) {
            EXPECT_TRUE(r.inner()->visible) << "the row shows its window";
        }
        const std::vector<tk::gui_panel*> panels = e.shown_panels();
        for (tk::gui_panel* panel : panels)
            if (!r.inspector_only || panel == &w.inspector->panel) audit.check_panel(r.name, *panel);
        // Closing comes before the row's clean-up, so the undo steps run with the editing window
        // shut and the next row starts from the layout workspace.
        e.close_all(first);
        if (r.after) r.after();
    }
    // Joined into one message, so that a single failure lists the findings of the whole run
    // instead of stopping at the first.
    std::string all;
    for (const std::string& f : audit.findings) all += f + "\n";
    EXPECT_TRUE(audit.findings.empty()) << audit.findings.size() << " findings:\n" << all;
}

}  // namespace

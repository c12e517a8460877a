// The layer properties window's two tabs on the shipped sample, clicked as the user clicks them: after any
// sequence of switches a tab shows what a window freshly opened on it shows, and a list writes the field its
// caption names.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/gui/components/texture_color_swatch_control.h"
#include "engine/gui/dialogs/dialog_test_util.h"
#include "engine/gui/inspector/property_editor_dialog.h"
#include "engine/project/property_target.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "property_window_pointer.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

namespace tk = velmar::gamedev::gui;
using dialog = eg::property_editor_dialog;

std::string joined(const std::vector<tk::gui_dropdown::item>& items) {
    std::string out;
    for (const tk::gui_dropdown::item& it : items) out += (out.empty() ? "" : "|") + it.label + (it.checked ? "*" : "");
    return out;
}

// What one control of the window shows, and where: its kind, its text or choice, its box in the content.
std::string shown(const tk::gui_control& c, float x, float y) {
    if (!c.visible) return "hidden";
    std::string what;
    if (const auto* l = dynamic_cast<const tk::gui_label*>(&c)) what = fmt::format("label \"{}\"", l->text());
    else if (const auto* b = dynamic_cast<const tk::gui_button*>(&c)) what = fmt::format("button \"{}\"", b->text);
    else if (const auto* f = dynamic_cast<const tk::gui_input_box*>(&c))
        what = fmt::format("field \"{}\"{}", f->text, f->read_only ? " read only" : "");
    else if (const auto* d = dynamic_cast<const tk::gui_dropdown*>(&c))
        what = fmt::format("list {} of [{}]", d->selected_index, joined(d->items));
    else if (const auto* s = dynamic_cast<const tk::gui_slider*>(&c)) what = fmt::format("slider {}", s->value);
    else if (const auto* k = dynamic_cast<const tk::gui_checkbox*>(&c)) what = fmt::format("check {}", k->checked);
    else if (const auto* w = dynamic_cast<const eg::TextureColorSwatchControl*>(&c))
        what = fmt::format("swatch {} {} {}", w->hue, w->saturation, w->value);
    else what = "control";
    return fmt::format("{} at {},{} size {}x{}", what, x, y, c.w, c.h);
}

// The whole window as it shows now: its size, then every control of its content in order.
std::vector<std::string> rows_of(const dialog& d) {
    std::vector<std::string> out = {fmt::format("window {}x{} scroll {}", d.dialog_width, d.dialog_height,
                                                d.content->scroll_y)};
    for (const tk::gui_panel::child& c : d.content->children) out.push_back(shown(*c.control, c.x, c.y));
    return out;
}

// The differing lines, numbered, for the failure message.
std::string differences(const std::vector<std::string>& fresh, const std::vector<std::string>& now) {
    std::string out;
    for (std::size_t i = 0; i < std::max(fresh.size(), now.size()); ++i) {
        const std::string a = i < fresh.size() ? fresh[i] : "-", b = i < now.size() ? now[i] : "-";
        if (a != b) out += fmt::format("  #{}: fresh {}\n       now   {}\n", i, a, b);
    }
    return out;
}

// The lines one project text has and the other has not, for the failure message.
std::string changed_lines(const std::string& expected, const std::string& now) {
    const auto lines = [](const std::string& text) {
        std::multiset<std::string> out;
        std::size_t start = 0;
        for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
            out.insert(text.substr(start, end - start));
        return out;
    };
    const std::multiset<std::string> a = lines(expected), b = lines(now);
    std::vector<std::string> missing, extra;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(missing));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(extra));
    std::string out;
    for (const std::string& l : missing) out += "  expected:" + l + "\n";
    for (const std::string& l : extra) out += "  written: " + l + "\n";
    return out;
}

// The shipped sample in the editor object, and the layer properties window on a 1280 x 800 surface wired as
// the editor wires it.
struct tab_rig : rig {
    tk::gui_manager manager;
    dialog* d = manager.add<dialog>();
    gui_test::ui_driver ui{1280, 800};
    property_window_pointer pointer{ui, *d, [this] { frame(); }};
    std::vector<std::string> refusals;

    explicit tab_rig(const std::string& name) : rig(name, shipped_sample_project()) {
        d->set_font(&dialog_test::editor_font());
        d->on_apply = [this](const eg::property_editor_values& v) {
            const engine::timeline_command_result r = w->apply_property_editor_values(v);
            if (!r.ok) {
                refusals.push_back(r.message);
                d->refuse(r.message);
            }
        };
    }
    void frame() { ui.frame(manager); }
    // Opened on the tab, as the window opens on the tab it showed last.
    void open(const eg::property_editor_target_ref& t, bool expanded) {
        w->open_property_editor(t);
        d->expanded_view = expanded;
        d->open(project(), t);
        frame();
    }
    // What a window opened afresh on the record shows on that tab.
    std::vector<std::string> fresh_rows(const eg::property_editor_target_ref& t, bool expanded) {
        dialog fresh;
        fresh.set_font(&dialog_test::editor_font());
        fresh.expanded_view = expanded;
        fresh.open(project(), t);
        return rows_of(fresh);
    }
    // The scene and position of the layer with this name or id.
    std::optional<std::pair<std::size_t, std::size_t>> layer_named(const std::string& name) {
        for (std::size_t s = 0; s < project().scenes.size(); ++s)
            for (std::size_t i = 0; i < project().scenes[s].framebuffer_layers.size(); ++i) {
                const engine::framebuffer_layer& l = project().scenes[s].framebuffer_layers[i];
                if (l.name == name || l.id == name) return std::pair{s, i};
            }
        return std::nullopt;
    }
    const dialog::row_slot* slot_of(const std::string& name) const {
        for (std::size_t i = 0; i < d->rows.size() && i < d->slots.size(); ++i)
            if (d->rows[i].name == name) return &d->slots[i];
        ADD_FAILURE() << "no row " << name;
        return &d->slots[0];
    }
    // The shown list on the caption's line, as the user finds it.
    tk::gui_dropdown* list_captioned(const std::string& caption) {
        const tk::gui_label* label = nullptr;
        for (const tk::gui_panel::child& c : d->content->children) {
            const auto* l = dynamic_cast<const tk::gui_label*>(c.control.get());
            if (l != nullptr && l->visible && l->text() == caption) label = l;
        }
        if (label == nullptr) return nullptr;
        const float middle = label->y + label->h / 2.0f;
        for (const tk::gui_panel::child& c : d->content->children) {
            auto* list = dynamic_cast<tk::gui_dropdown*>(c.control.get());
            if (list != nullptr && list->visible && list->x > label->x && list->y <= middle && middle <= list->y + list->h)
                return list;
        }
        return nullptr;
    }
};

eg::property_editor_target_ref layer_target(const engine::project& p, std::int32_t kind, std::size_t scene,
                                            std::size_t layer) {
    eg::property_editor_target_ref t;
    t.kind = kind;
    t.scene_index = scene;
    t.item_index = layer;
    t.sub_index = 0;
    EXPECT_TRUE(engine::bind_property_target(p, t));
    return t;
}

// The window on every layer source and effect of the sample, and on a key of each source.
TEST(layer_tabs, every_tab_shows_after_any_switches_what_a_fresh_window_shows) {
    tab_rig r("layer-tabs-fresh");
    struct target {
        std::string what;
        eg::property_editor_target_ref at;
    };
    std::vector<target> targets;
    std::set<std::string> seen;
    const engine::project& p = r.project();
    for (std::size_t s = 0; s < p.scenes.size(); ++s) {
        for (std::size_t i = 0; i < p.scenes[s].framebuffer_layers.size(); ++i) {
            const engine::framebuffer_layer& layer = p.scenes[s].framebuffer_layers[i];
            const std::string what = fmt::format("layer {} {}", static_cast<int>(layer.source_type), layer.effect_id);
            if (seen.insert(what).second) targets.push_back({what, layer_target(p, 11, s, i)});
            if (!layer.keyframes.empty() && seen.insert(fmt::format("key {}", static_cast<int>(layer.source_type))).second)
                targets.push_back({what + " key", layer_target(p, 12, s, i)});
        }
    }
    ASSERT_GE(targets.size(), 4u);

    // G is the GENERAL tab, E the EXPANDED one; each sequence starts on a window opened on its first tab.
    const char* const sequences[] = {"GEG", "EGE", "GEEG", "GGEGE", "EEGGE"};
    for (const target& t : targets) {
        SCOPED_TRACE(t.what);
        const std::vector<std::string> fresh[2] = {r.fresh_rows(t.at, false), r.fresh_rows(t.at, true)};
        for (const std::string sequence : sequences) {
            SCOPED_TRACE(sequence);
            r.open(t.at, sequence[0] == 'E');
            for (std::size_t step = 0; step < sequence.size(); ++step) {
                const bool expanded = sequence[step] == 'E';
                if (step > 0) r.pointer.click_tab(expanded);
                ASSERT_EQ(r.d->expanded_view, expanded);
                const std::vector<std::string> now = rows_of(*r.d);
                EXPECT_TRUE(now == fresh[expanded ? 1 : 0])
                    << "after " << sequence.substr(0, step + 1) << ":\n" << differences(fresh[expanded ? 1 : 0], now);
            }
        }
    }
    EXPECT_TRUE(r.refusals.empty());
}

// The Title layer shows its alpha source after a look at its EXPANDED tab, and every texture list of the
// layers writes the field its caption names, nothing else.
TEST(layer_tabs, each_list_writes_the_field_its_caption_names) {
    struct list_case {
        const char* layer;    // the layer's name or id
        const char* tabs;     // clicked after opening on GENERAL
        const char* caption;  // the list's caption
        const char* shown;    // the item it shows, as the layer is drawn
        const char* field;    // the layer parameter the pick of Wood Floor writes
    };
    const list_case cases[] = {
        {"Title", "EG", "Alpha Channel Source Texture", "None", "alpha_source_texture_id"},
        {"Title", "EGEG", "Alpha Channel Source Texture", "None", "alpha_source_texture_id"},
        {"fb_layer_glitch_breakup", "E", "Effect Texture", "Checker", "effect_texture_id"},
        {"fb_layer_glitch_breakup", "EGE", "Alpha Texture", "None", "alpha_source_texture_id"},
        {"fb_layer_textured_sphere", "EGE", "Effect Texture", "Checker", "effect_texture_id"},
    };
    for (const list_case& c : cases) [&] {
        SCOPED_TRACE(fmt::format("{} {} {}", c.layer, c.tabs, c.caption));
        tab_rig r("layer-tabs-lists");
        const auto found = r.layer_named(c.layer);
        ASSERT_TRUE(found);
        const auto [scene, item] = *found;
        const eg::property_editor_target_ref t = layer_target(r.project(), 11, scene, item);
        r.open(t, false);
        for (const char* tab = c.tabs; *tab != '\0'; ++tab) r.pointer.click_tab(*tab == 'E');
        tk::gui_dropdown* list = r.list_captioned(c.caption);
        ASSERT_NE(list, nullptr) << "no list captioned " << c.caption;
        const std::vector<std::string> fresh = r.fresh_rows(t, r.d->expanded_view);
        EXPECT_TRUE(rows_of(*r.d) == fresh) << differences(fresh, rows_of(*r.d));
        ASSERT_GE(list->selected_index, 0);
        EXPECT_EQ(list->items[static_cast<std::size_t>(list->selected_index)].label, c.shown);

        engine::project expected = r.project();
        engine::framebuffer_layer& layer = expected.scenes[scene].framebuffer_layers[item];
        engine::set_parameter(layer.params, c.field, std::string("texture_1"));
        r.pointer.pick(*list, "Wood Floor");
        EXPECT_EQ(r.d->notice->text(), "Applied.");
        EXPECT_TRUE(text_of(r.project()) == text_of(expected)) << changed_lines(text_of(expected), text_of(r.project()));
        EXPECT_TRUE(r.refusals.empty());
    }();
}

// Edits made on either tab show on it after switches, and a later edit on the other tab keeps them.
TEST(layer_tabs, an_edit_shows_after_switches_and_later_edits_keep_it) {
    tab_rig r("layer-tabs-edit");
    const auto found = r.layer_named("fb_layer_glitch_breakup");
    ASSERT_TRUE(found);
    const auto [scene, item] = *found;
    const eg::property_editor_target_ref t = layer_target(r.project(), 11, scene, item);
    // The layer's value, -1 when it holds none.
    const auto stored = [&](const std::string& name) {
        return engine::parameter_float(r.project().scenes[scene].framebuffer_layers[item].params, name, -1.0f);
    };
    const auto expect_fresh = [&](const char* when) {
        const std::vector<std::string> fresh = r.fresh_rows(t, r.d->expanded_view);
        EXPECT_TRUE(rows_of(*r.d) == fresh) << when << ":\n" << differences(fresh, rows_of(*r.d));
    };

    r.open(t, false);
    tk::gui_input_box* width = r.slot_of("framebuffer_width")->field;
    width->text = "640";
    width->commit_text();
    ASSERT_EQ(stored("framebuffer_width"), 640.0f);

    r.pointer.click_tab(true);
    expect_fresh("on EXPANDED");
    const std::string effect_row = r.d->rows[0].name;
    tk::gui_slider& slider = *r.d->slots[0].slider;
    ASSERT_TRUE(slider.visible);
    const float lowest = slider.min_value;
    ASSERT_NE(stored(effect_row), lowest);
    // The track's left end: the lowest value.
    r.pointer.click_at(slider, slider.geometry().track_left - slider.x, slider.geometry().centre_y - slider.y);
    ASSERT_EQ(stored(effect_row), lowest) << effect_row;

    r.pointer.click_tab(false);
    expect_fresh("back on GENERAL");
    EXPECT_EQ(r.slot_of("framebuffer_width")->field->text, "640");
    tk::gui_dropdown* blend = r.list_captioned("Blend");
    ASSERT_NE(blend, nullptr);
    r.pointer.pick(*blend, "Screen");
    EXPECT_EQ(stored("framebuffer_width"), 640.0f);
    EXPECT_EQ(stored(effect_row), lowest);

    r.pointer.click_tab(true);
    expect_fresh("back on EXPANDED");
    EXPECT_EQ(stored("framebuffer_width"), 640.0f);
    EXPECT_TRUE(r.refusals.empty());
}

}  // namespace
}  // namespace workspace_test

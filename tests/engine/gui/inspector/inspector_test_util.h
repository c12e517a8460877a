#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/inspector/property_editor_dialog.h"
#include "engine/project/every_record_project.h"
#include "engine/project/project.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_slider.h"
#include "engine/gui/dialogs/dialog_test_util.h"

namespace inspector_test {

using namespace gui_test;
using dialog_test::dialog_fixture;
namespace engine = velmar::gamedev::engine;
namespace egui = velmar::gamedev::engine::gui;
using dialog = egui::property_editor_dialog;

inline dialog::target_ref ref(int kind, std::size_t scene, std::size_t item, std::size_t sub,
                              std::string focus = {}) {
    dialog::target_ref t;
    t.kind = kind;
    t.scene_index = scene;
    t.item_index = item;
    t.sub_index = sub;
    t.focus_key = std::move(focus);
    return t;
}

// The dialogs' manager and 800 x 600 surface holding one inspector, the fixture project, and a
// recording apply callback.
struct inspector_fixture : dialog_fixture {
    engine::project project = project_test::every_record_project();
    dialog* d = manager.add<dialog>();
    std::vector<dialog::values> applied;

    inspector_fixture() {
        d->on_apply = [this](const dialog::values& v) { applied.push_back(v); };
    }
    void open(int kind, std::size_t scene, std::size_t item, std::size_t sub, std::string focus = {}) {
        d->open(project, ref(kind, scene, item, sub, std::move(focus)));
    }

    // Where a child of the content panel sits, in content coordinates (as open placed it).
    std::pair<float, float> at(const gui::gui_control* c) const {
        for (const auto& child : d->content->children)
            if (child.control.get() == c) return {child.x, child.y};
        ADD_FAILURE() << "not a child of the content panel";
        return {-1.0f, -1.0f};
    }
    // The frame position of the centre of a content child after the last frame.
    std::pair<float, float> centre(const gui::gui_control* c) const {
        return {d->panel.x + d->content->x + c->x + c->w / 2.0f, d->panel.y + d->content->y + c->y + c->h / 2.0f};
    }
    // What the user does to a field: type a new text and commit it.
    static void type_into(gui::gui_input_box* box, const std::string& text) {
        box->text = text;
        box->caret = text.size();
        box->commit_text();
    }
    // A slider dragged to `value` and released.
    static void drag(gui::gui_slider* slider, float value) {
        slider->set_value(value);
        if (slider->on_change) slider->on_change(slider->value);
        if (slider->on_release) slider->on_release(slider->value);
    }
    // The shown parameter rows' names, in slot order.
    std::vector<std::string> shown_rows() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < d->rows.size() && i < d->slots.size(); ++i)
            if (d->slots[i].label->visible) out.push_back(d->rows[i].name);
        return out;
    }
    const dialog::row_slot* slot_of(const std::string& name) const {
        for (std::size_t i = 0; i < d->rows.size() && i < d->slots.size(); ++i)
            if (d->rows[i].name == name) return &d->slots[i];
        return nullptr;
    }
    static const engine::parameter* param(const dialog::values& v, const std::string& name) {
        return engine::find_parameter(v.params, name);
    }
};

}  // namespace inspector_test

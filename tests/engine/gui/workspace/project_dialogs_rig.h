#pragma once

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui/asset_editors/audio_editor.h"
#include "engine/gui/asset_editors/texture_editor.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "engine/gui/dialogs/modal_dialog.h"
#include "engine/gui/dialogs/project_settings_dialog.h"
#include "engine/playback/project_load_controller.h"
#include "gui/gui_button.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "platform/font.h"
#include "platform/key_codes.h"
#include "workspace_rig.h"

namespace workspace_test {

// The bundled face at the editor's UI size, made once.
inline const velmar::gamedev::core::font& ui_font() {
    static const velmar::gamedev::core::font font =
        velmar::gamedev::core::font::from_file(velmar::gamedev::core::bundled_font_path(), 14.0f);
    return font;
}

// A project that passes validation: one scene, one texture it uses.
inline engine::project valid_project(const std::string& name = "Valid") {
    engine::project p;
    p.version = 3;
    p.generator = "zuda_dedudo";
    p.name = name;
    p.resources.textures = {engine::testing::checker("tex_a")};
    engine::scene_record scene;
    scene.id = "scene_1";
    scene.name = "Scene 1";
    scene.end_time = 10.0;
    scene.texture_refs = {"tex_a"};
    p.scenes.push_back(scene);
    return p;
}

// The recording editor with its nine real dialogs on a GUI manager, a frame loop to drive them and, on
// request, real texture and audio editors.
struct dialogs_rig : rig {
    velmar::gamedev::gui::gui_manager manager;
    gui_test::ui_driver ui{1280, 800};
    std::unique_ptr<eg::TextureEditor> texture_editor;
    std::unique_ptr<eg::AudioEditor> audio_editor;
    int demo_jobs = 0;

    explicit dialogs_rig(const std::string& name, engine::project p = small_project()) : rig(name, std::move(p)) {
        w->setup_project_dialogs(manager, &ui_font());
    }
    ~dialogs_rig() {
        w->texture_editor = nullptr;
        w->audio_editor = nullptr;
    }

    void make_editors() {
        texture_editor = std::make_unique<eg::TextureEditor>(manager, manager.add_panel());
        texture_editor->set_font(&ui_font());
        texture_editor->set_textures(project().resources.textures);
        audio_editor = std::make_unique<eg::AudioEditor>(manager, manager.add_panel());
        audio_editor->set_font(&ui_font());
        w->texture_editor = texture_editor.get();
        w->audio_editor = audio_editor.get();
    }

    void frame() { ui.frame(manager); }
    // Escape through a frame of the manager, as the user presses it.
    void escape() {
        ui.tap(velmar::gamedev::runtime::key_code::escape);
        frame();
    }
    // A left click at (x, y): pressed in one frame, released in the next; `twice` makes it a double click.
    void click_at(float x, float y, bool twice = false) {
        ui.move(x, y);
        ui.press(x, y);
        if (twice) ui.mouse.double_clicked[0] = true;
        frame();
        ui.release(x, y);
        frame();
    }
    // A left click on a child of a dialog's panel, after a frame that places it.
    void click(const eg::modal_dialog& d, const velmar::gamedev::gui::gui_control& c) {
        frame();
        click_at(d.panel.x + c.x + c.w / 2.0f, d.panel.y + c.y + c.h / 2.0f);
    }
    // A left click on the close button in a dialog's header, after a frame that places it.
    void click_close_box(const eg::modal_dialog& d) {
        frame();
        const velmar::gamedev::gui::gui_menu_bar& header = *d.panel.header;
        const auto& close = header.entries[static_cast<std::size_t>(d.panel.close_entry)];
        click_at(d.panel.x + header.x + close.x + close.width / 2.0f, d.panel.y + header.y + header.h / 2.0f);
    }
    // The message dialog's button with this caption, clicked.
    void answer(const std::string& caption);

    bool took(const std::string& call) const { return std::find(w->calls.begin(), w->calls.end(), call) != w->calls.end(); }
    bool took_prefix(const std::string& prefix) const {
        return std::any_of(w->calls.begin(), w->calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }

    // Steps the runtime's loader until it is done.
    void finish_load() {
        for (int i = 0; i < 20000 && runtime().loader->busy(); ++i) {
            runtime().loader->process_step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(runtime().loader->busy());
    }
};

inline void dialogs_rig::answer(const std::string& caption) {
    eg::message_dialog& m = *w->messages;
    ASSERT_TRUE(m.is_open());
    std::vector<velmar::gamedev::gui::gui_button*> buttons = {m.ok_button, m.cancel_button};
    buttons.insert(buttons.end(), m.choice_buttons.begin(), m.choice_buttons.end());
    for (velmar::gamedev::gui::gui_button* b : buttons) {
        if (b != nullptr && b->visible && b->text == caption) {
            click(m, *b);
            return;
        }
    }
    ADD_FAILURE() << "no button " << caption;
}

// The `nth` button of the dialog's panel with this caption, or null.
inline velmar::gamedev::gui::gui_button* button_captioned(const eg::modal_dialog& d, const std::string& caption,
                                                          int nth = 0) {
    for (const auto& c : d.panel.children) {
        auto* b = dynamic_cast<velmar::gamedev::gui::gui_button*>(c.control.get());
        if (b != nullptr && b->text == caption && nth-- == 0) return b;
    }
    return nullptr;
}

// The settings dialog's current values, changed by `change`, applied as the dialog's Apply hands them over.
template <typename Change>
void project_settings_values_with(dialogs_rig& r, Change&& change) {
    eg::project_settings_dialog::values v = r.w->settings_dialog->read_values();
    change(v);
    r.w->settings_dialog->on_apply(v);
}

inline std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace workspace_test

// The status line of the top row: what the editor did that leaves no other trace, such as a save.
#include <string>

#include "engine/gui/workspace/editor_workspace.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Between the menus and the time label, above the menu bar (layer 100) like the transport row.
constexpr float status_x = 1000.0f, status_w = 620.0f;
constexpr int status_layer = 200;

// The text cut from the front after `keep` bytes, with "..." in place of what went, until it fits.
std::string fitted(const core::font* font, const std::string& text, std::size_t keep, float width) {
    if (font == nullptr || font->measure_text(text).w <= width) return text;
    const std::string head = text.substr(0, keep) + "...";
    for (std::size_t cut = keep + 1; cut < text.size(); ++cut) {
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) continue;  // inside a UTF-8 character
        std::string candidate = head + text.substr(cut);
        if (font->measure_text(candidate).w <= width) return candidate;
    }
    return head;
}

}  // namespace

void editor_workspace::setup_status_line(toolkit::gui_manager& manager, const core::font* font) {
    status_label = manager.add<toolkit::gui_label>();
    status_label->x = status_x;
    status_label->y = 0.0f;
    status_label->set_size(status_w, 24.0f);
    status_label->base_layer = status_layer;
    status_label->font = font;
    status_label->draw_background = false;
    status_label->set_text_color(0.80f, 0.92f, 0.80f, 1.0f);
    status_label->set_text(status_line);
}

void editor_workspace::show_status(const std::string& prefix, const std::string& detail) {
    status_line = prefix + detail;
    if (status_label == nullptr) return;
    const float room = status_label->w - 2.0f * status_label->padding_x;
    status_label->set_text(fitted(status_label->font, status_line, prefix.size(), room));
}

}  // namespace velmar::gamedev::engine::gui

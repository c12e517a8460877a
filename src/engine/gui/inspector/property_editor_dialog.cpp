/*
 * Builds a property window whose controls are created together in the constructor and afterwards
 * shown, hidden, moved and refilled to suit the record being inspected. Edits to the fixed fields,
 * the opacity slider, the key checkbox and most colours end in live_apply, which commits at once
 * for target kinds 11 and 12; for other kinds they wait until the Apply button calls commit. Each
 * colour group is kept both as HSV for the picker and, until the user changes it, as the exact
 * bytes it was filled with. The frame update lays out the outer panel, draws it, then takes back
 * the position a drag may have given it.
 */
#include "engine/gui/inspector/property_editor_dialog.h"

#include <algorithm>
#include <cmath>

#include "core/pixel_data.h"
#include "engine/gui/components/editor_component_context.h"
#include "engine/gui/components/texture_color_swatch_control.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_slider.h"

namespace velmar::gamedev::engine::gui {

namespace {

// The parent keeps the label among its children, so the returned pointer is borrowed and is valid
// only as long as the parent holds it.
toolkit::gui_label* make_label(toolkit::gui_panel& parent, float x, float y, float w, float h, const std::string& text) {
    toolkit::gui_label* l = parent.add_label(x, y);
    l->set_size(w, h);
    l->set_text(text);
    l->draw_background = false;
    l->padding_x = 2.0f;
    l->padding_y = 1.0f;
    return l;
}

toolkit::gui_dropdown* make_dropdown(toolkit::gui_panel& parent, float x, float y, float w,
                                     const std::vector<std::string>& options) {
    toolkit::gui_dropdown* d = parent.add_dropdown(x, y);
    d->set_size(w, 24.0f);
    d->set_options(options);
    return d;
}

// Every header starts hidden at the same spot, so each has to be placed before it is shown or two
// of them would overlap.
toolkit::gui_label* make_header(toolkit::gui_panel& parent, const std::string& text) {
    toolkit::gui_label* l = make_label(parent, 20.0f, 48.0f, 220.0f, 18.0f, text);
    l->set_text_color(0.45f, 0.62f, 1.0f, 1.0f);
    l->visible = false;
    return l;
}

// Opacity percent of the slider, rounded half away from zero, as the Alpha text.
std::string percent_text(float value) { return std::to_string(static_cast<int>(std::lround(value))); }

}  // namespace

// reading_of_record constructs a whole extra dialog just to read a record back through its
// controls, and one commit can do that several times. Whatever is added to the constructor or to
// build is paid for on each of those reads, and must work with no project open.
property_editor_dialog::property_editor_dialog() {
    visible = false;
    build();
}

// The pickers were built into the panel. The destructor body runs before any member is destroyed,
// so both sides still exist while each picker detaches.
property_editor_dialog::~property_editor_dialog() {
    for (colour_group& g : colours) g.picker.detach();
}

// The positions given here are starting points, and some coincide: Flags and Alpha both start at
// 236, Env Texture and Caustics both at 332. Controls that share a spot must not be shown together
// without being moved first.
void property_editor_dialog::build() {
    panel.set_title("PROPERTIES");
    panel.set_size(620.0f, 640.0f);
    panel.set_min_size(620.0f, 640.0f);
    panel.padding = 10.0f;
    panel.background = {12, 12, 18, 242};
    panel.border_color = {140, 140, 170, 255};
    panel.resizable = false;
    panel.set_scrollable(false);
    panel.movable = true;
    panel.visible = false;
    // The panel's own close control goes through close() too, so the dialog's visible flag and the
    // pickers follow the panel.
    panel.set_on_close([this] { close(); });

    // Only this inner panel scrolls. The status line and the Apply and Close buttons sit on the
    // outer panel, so they stay in place while the rows move.
    content = panel.add_panel(8.0f, 34.0f);
    panel.set_child_fixed(content, true);
    content->set_header_visible(false);
    content->movable = false;
    content->resizable = false;
    content->set_scrollable(true);
    content->padding = 6.0f;
    content->background = {12, 12, 18, 0};
    content->border_color = {45, 45, 60, 0};

    // A running row position that hides the dialog's own y member inside this method.
    float y = 44.0f;
    // Places one row, then advances y by 32, so code after a call that wants the same row has to
    // step back.
    const auto add_field_row = [&](field_row& row, const std::string& caption) {
        row.label = make_label(*content, 20.0f, y, 130.0f, 18.0f, caption);
        row.field = content->add_input_box(160.0f, y - 2.0f);
        row.field->set_size(300.0f, 24.0f);
        y += 32.0f;
    };
    add_field_row(id_row, "ID");
    add_field_row(name_row, "Name");
    add_field_row(primary_row, "Primary");
    // Lies exactly over the Primary input box: that row is at 108, the call above moved y on to
    // 140, and 140 - 34 gives 106, the box's own top. Which of the two counts is decided by
    // primary_uses_dropdown in read_controls.
    primary_dropdown = make_dropdown(*content, 160.0f, y - 34.0f, 300.0f, {});
    primary_dropdown->visible = false;
    add_field_row(secondary_row, "Secondary");
    // Narrower than the other boxes to leave room for Browse: the box ends at 160 + 240 = 400 and
    // the button starts at 410.
    secondary_row.field->set_size(240.0f, 24.0f);
    secondary_dropdown = make_dropdown(*content, 160.0f, y - 34.0f, 240.0f, {});
    secondary_dropdown->visible = false;
    browse_button = content->add_button(410.0f, y - 34.0f);
    browse_button->set_size(80.0f, 28.0f);
    browse_button->set_text("Browse");
    browse_button->visible = false;
    browse_button->set_on_click([this] {
        if (on_browse) {
            // Runs a copy, because the callback may assign a new on_browse, which would destroy
            // the function while it is still executing.
            const std::function<void()> callback = on_browse;
            callback();
        }
    });

    interpolation_label = make_label(*content, 20.0f, y, 130.0f, 18.0f, "Interpolation");
    // read_controls stores the selected index itself, and for kinds 5 to 8 also sends it as
    // channel_index. Reordering these items would change the meaning of stored values; the
    // distorter list below is sent by index as well.
    interpolation_dropdown = make_dropdown(*content, 160.0f, y - 2.0f, 160.0f,
                                           {"Step", "Linear", "Ease In", "Ease Out", "Ease In/Out", "Smoothstep",
                                            "Hermite"});
    y += 32.0f;
    distorter_label = make_label(*content, 20.0f, y, 130.0f, 18.0f, "Distorter");
    distorter_dropdown = make_dropdown(*content, 160.0f, y - 2.0f, 160.0f, {"None", "Sine", "Shake", "Pulse"});
    distorter_label->visible = distorter_dropdown->visible = false;
    y += 32.0f;
    add_field_row(alpha_row, "Alpha");
    add_field_row(glow_row, "Glow");
    opacity_slider = content->add_slider(160.0f, 44.0f);
    opacity_slider->set_size(220.0f, 24.0f);
    opacity_slider->set_range(0.0f, 100.0f);
    opacity_slider->visible = false;
    // While dragging, only the Alpha text changes, because read_controls takes the opacity from
    // that text and never from the slider. Setting committed_text along with it keeps the slider's
    // value from standing as typing not yet committed.
    opacity_slider->set_on_change([this](float v) {
        if (alpha_row.field == nullptr) return;
        alpha_row.field->set_text(percent_text(v));
        alpha_row.field->committed_text = alpha_row.field->text;
    });
    // The apply waits for the release, so a drag does not commit at each step. The text is written
    // first because commit reads it: a slider at 49.5 is sent as 50.
    opacity_slider->set_on_release([this](float v) {
        if (alpha_row.field != nullptr) {
            alpha_row.field->set_text(percent_text(v));
            alpha_row.field->committed_text = alpha_row.field->text;
        }
        live_apply();
    });

    // Each slot owns both an input box and a slider in the same place. read_row uses the slider
    // whenever it is visible, so showing both would make it ignore the text.
    for (row_slot& s : slots) {
        s.label = make_label(*content, 20.0f, y, 130.0f, 18.0f, "");
        s.field = content->add_input_box(160.0f, y - 2.0f);
        s.field->set_size(160.0f, 24.0f);
        s.slider = content->add_slider(160.0f, y - 2.0f);
        s.slider->set_size(220.0f, 24.0f);
        s.label->visible = s.field->visible = s.slider->visible = false;
        y += 32.0f;
    }

    // Created before build_colour_group, which keeps a label that already exists; that is why the
    // key group passes an empty caption below.
    colours[key_colour].label = make_label(*content, 20.0f, y, 106.0f, 18.0f, "Color");
    key_enabled_label = make_label(*content, 20.0f, y + 32.0f, 106.0f, 18.0f, "Enabled");
    key_checkbox = content->add_checkbox(160.0f, y + 30.0f);
    key_checkbox->set_size(94.0f, 24.0f);
    key_checkbox->on_change = [this](bool) { live_apply(); };
    key_enabled_label->visible = key_checkbox->visible = false;
    build_colour_group(colours[key_colour], "", "Key Color", 106.0f, y);
    // Must follow build_colour_group, which sets the swatch to 96 wide.
    colours[key_colour].swatch->set_size(76.0f, 24.0f);
    build_colour_group(colours[fog_colour], "Fog Color", "Fog Color", 118.0f, y + 64.0f);
    build_colour_group(colours[effect_colour], "Effect Color", "Effect Color", 118.0f, y + 96.0f);
    build_colour_group(colours[fade_colour], "Fade Color", "Fade Color", 118.0f, y + 128.0f);

    flags_label = make_label(*content, 20.0f, 236.0f, 130.0f, 18.0f, "Flags");
    // read_controls takes items 0 to 2 as the three flags, and for kinds 11 and 12 also sends item
    // 2 as loop_transform, so the order of the items matters.
    flags_dropdown = make_dropdown(*content, 160.0f, 234.0f, 220.0f, {});
    filter_label = make_label(*content, 20.0f, 268.0f, 130.0f, 18.0f, "Filter");
    filter_dropdown = make_dropdown(*content, 160.0f, 266.0f, 220.0f, {"Nearest", "Bilinear"});
    filter_label->visible = filter_dropdown->visible = false;
    env_label = make_label(*content, 20.0f, 332.0f, 130.0f, 18.0f, "Env Texture");
    env_dropdown = make_dropdown(*content, 160.0f, 330.0f, 300.0f, {});
    env_label->visible = env_dropdown->visible = false;
    // The order must match the parameter names in read_controls, which pairs them with these
    // dropdowns by index. The first dropdown also supplies alpha_source_texture_id for the two
    // glitch effects.
    const char* const blob_captions[4] = {"Path 1 Texture", "Path 2 Texture", "Path 3 Texture", "Environment"};
    for (std::size_t k = 0; k < 4; ++k) {
        const float by = 364.0f + 32.0f * static_cast<float>(k);
        blob_labels[k] = make_label(*content, 20.0f, by, 130.0f, 18.0f, blob_captions[k]);
        blob_dropdowns[k] = make_dropdown(*content, 160.0f, by - 2.0f, 300.0f, {});
        blob_labels[k]->visible = blob_dropdowns[k]->visible = false;
    }
    caustics_label = make_label(*content, 20.0f, 332.0f, 130.0f, 18.0f, "Caustics");
    caustics_checkbox = content->add_checkbox(160.0f, 330.0f);
    caustics_checkbox->set_size(32.0f, 24.0f);
    caustics_texture_label = make_label(*content, 20.0f, 364.0f, 130.0f, 18.0f, "Caustics Texture");
    caustics_texture_dropdown = make_dropdown(*content, 160.0f, 362.0f, 300.0f, {});
    caustics_projection_label = make_label(*content, 20.0f, 396.0f, 130.0f, 18.0f, "Caustics Projection");
    // read_controls turns index 1 into world_xz, 2 into world_xy and anything else into uv, so
    // this order has to stay in step with it.
    caustics_projection_dropdown = make_dropdown(*content, 160.0f, 394.0f, 220.0f, {"UV", "World XZ", "World XY"});
    for (toolkit::gui_control* c : std::initializer_list<toolkit::gui_control*>{
             caustics_label, caustics_checkbox, caustics_texture_label, caustics_texture_dropdown,
             caustics_projection_label, caustics_projection_dropdown})
        c->visible = false;

    general_header = make_header(*content, "GENERAL");
    position_header = make_header(*content, "POSITION & SIZE");
    crop_header = make_header(*content, "CROP");
    key_header = make_header(*content, "KEY COLOR");
    effect_header = make_header(*content, "EFFECT PARAMETERS");
    expanded_notice = make_label(*content, 20.0f, 72.0f, 520.0f, 18.0f, "Selected effect has no expanded parameters.");
    expanded_notice->visible = false;
    id_caption = make_label(*content, 160.0f, 44.0f, 300.0f, 18.0f, "");
    id_caption->visible = false;
    general_button = content->add_button(20.0f, 10.0f);
    general_button->set_size(126.0f, 26.0f);
    general_button->set_text("GENERAL");
    // Switching tabs refills the controls from the record instead of merely changing which rows
    // are visible.
    general_button->set_on_click([this] { show_layer_tab(false); });
    expanded_button = content->add_button(154.0f, 10.0f);
    expanded_button->set_size(126.0f, 26.0f);
    expanded_button->set_text("EXPANDED");
    expanded_button->set_on_click([this] { show_layer_tab(true); });
    general_button->visible = expanded_button->visible = false;

    // update_and_draw repositions this line and both buttons every frame, so a lasting layout
    // change belongs there.
    notice = make_label(panel, 20.0f, 558.0f, 460.0f, 18.0f, "");
    panel.set_child_fixed(notice, true);
    apply_button = panel.add_button(430.0f, 594.0f);
    apply_button->set_size(72.0f, 28.0f);
    apply_button->set_text("Apply");
    apply_button->set_on_click([this] { commit(); });
    panel.set_child_fixed(apply_button, true);
    close_button = panel.add_button(516.0f, 594.0f);
    close_button->set_size(72.0f, 28.0f);
    close_button->set_text("Close");
    close_button->set_on_click([this] { close(); });
    panel.set_child_fixed(close_button, true);

    // All six fields report here whatever the target is; live_apply decides whether that leads to
    // a commit.
    for (field_row* r : {&id_row, &name_row, &primary_row, &secondary_row, &alpha_row, &glow_row})
        r->field->set_on_commit([this](const std::string&) { live_apply(); });
}

// The callbacks keep a reference to the group and the dialog's address, so neither may move in
// memory after this call.
void property_editor_dialog::build_colour_group(colour_group& group, const std::string& caption,
                                                const std::string& title, float label_w, float y) {
    if (group.label == nullptr) group.label = make_label(*content, 20.0f, y, label_w, 18.0f, caption);
    group.label->visible = false;
    group.title = title;
    group.swatch = add_color_swatch(*content, 160.0f, y - 2.0f);
    group.swatch->set_size(96.0f, 24.0f);
    group.swatch->visible = false;
    group.swatch->set_on_click([this, &group] { show_picker(group); });
    editor_component_context context;
    context.font = font;
    // Built on the outer panel, so the picker does not scroll with the rows; set_font therefore
    // has to reach it separately.
    group.picker.build(panel, context);
    group.picker.hide();
    group.picker.set_on_color_changed(
        [this, &group](float h, float s, float v, bool commit) { on_colour_changed(group, h, s, v, commit); });
}

void property_editor_dialog::show_picker(colour_group& group) {
    // Loaded on each showing, since set_colour changes the group and its swatch but not the
    // picker.
    group.picker.set_color(group.title, group.colour.h, group.colour.s, group.colour.v);
    group.picker.show_at(250.0f, 156.0f);
}

void property_editor_dialog::on_colour_changed(colour_group& group, float h, float s, float v, bool commit) {
    // std::clamp passes a NaN through, because every comparison with it is false. The three checks
    // that follow replace it with 0.
    group.colour = {std::clamp(h, 0.0f, 1.0f), std::clamp(s, 0.0f, 1.0f), std::clamp(v, 0.0f, 1.0f)};
    if (std::isnan(h)) group.colour.h = 0.0f;
    if (std::isnan(s)) group.colour.s = 0.0f;
    if (std::isnan(v)) group.colour.v = 0.0f;
    // The colour is now the user's: colour_bytes converts from HSV from here on, and read_controls
    // no longer takes an effect colour for an untouched default.
    group.filled.reset();
    if (group.swatch != nullptr) group.swatch->set_hsv(group.colour.h, group.colour.s, group.colour.v);
    group.picker.set_color(group.title, group.colour.h, group.colour.s, group.colour.v);
    // The fade colour belongs to post-processing keyframes, which wait for Apply.
    if (commit && &group != &colours[fade_colour]) live_apply();
}

// Keeps the bytes beside the HSV value, since converting to HSV and back may round to a
// neighbouring byte. Out-of-range channels are clamped for the bytes, so 300 is kept as 255.
void property_editor_dialog::set_colour(colour_group& group, std::int32_t r, std::int32_t g, std::int32_t b) {
    group.colour = inspector_rgb8_to_hsv(r, g, b);
    group.filled = rgb8{static_cast<std::uint8_t>(std::clamp(r, 0, 255)), static_cast<std::uint8_t>(std::clamp(g, 0, 255)),
                        static_cast<std::uint8_t>(std::clamp(b, 0, 255))};
    if (group.swatch != nullptr) group.swatch->set_hsv(group.colour.h, group.colour.s, group.colour.v);
}

// An untouched colour goes back with the same bytes it was filled with, so applying some other
// edit does not alter it.
rgb8 property_editor_dialog::colour_bytes(const colour_group& group) const {
    if (group.filled) return *group.filled;
    return hsv_to_rgb8(group.colour.h, group.colour.s, group.colour.v);
}

// Fonts are handed to each control separately. Only direct children of content are visited, so the
// controls on the outer panel are set by hand below, and a new kind of control needs its own
// branch.
void property_editor_dialog::set_font(const core::font* value) {
    font = value;
    if (panel.header) panel.header->set_font(value);
    for (auto& child : content->children) {
        toolkit::gui_control* c = child.control.get();
        if (auto* l = dynamic_cast<toolkit::gui_label*>(c)) l->font = value;
        else if (auto* b = dynamic_cast<toolkit::gui_button*>(c)) b->font = value;
        else if (auto* f = dynamic_cast<toolkit::gui_input_box*>(c)) f->font = value;
        else if (auto* d = dynamic_cast<toolkit::gui_dropdown*>(c)) d->font = value;
        else if (auto* cb = dynamic_cast<toolkit::gui_checkbox*>(c)) cb->font = value;
        else if (auto* s = dynamic_cast<toolkit::gui_slider*>(c)) {
            s->font = value;
            // A slider draws its number in a nested box that is not among content's children.
            s->value_box.font = value;
        }
    }
    for (toolkit::gui_label* l : {notice}) l->font = value;
    for (toolkit::gui_button* b : {apply_button, close_button}) b->font = value;
    for (colour_group& g : colours) g.picker.set_font(value);
}

// Hides the window without committing, so typing that still waits for Apply is not sent.
void property_editor_dialog::close() {
    visible = false;
    panel.visible = false;
    for (colour_group& g : colours) g.picker.hide();
}

void property_editor_dialog::set_status(const std::string& text) {
    if (notice != nullptr) notice->set_text(text);
}

// Meant to be called from within on_apply. commit clears the flag just before that callback and
// checks it just after; when set, commit stops there, leaving this reason on display and the typed
// values in the controls.
void property_editor_dialog::refuse(const std::string& reason) {
    apply_refused = true;
    set_status(reason);
}

// Lets through kinds 11 and 12 alone; a kind 13 edit, for example, returns here and waits for
// Apply.
void property_editor_dialog::live_apply() {
    if (!visible || live_apply_suppressed || (target.kind != 11 && target.kind != 12)) return;
    commit();
}

void property_editor_dialog::update_and_draw(const toolkit::frame_context& ctx) {
    // Returning before the placement below keeps place_on_next_frame set until there is a surface
    // with a size to centre on.
    if (!visible || !core::has_pixels(ctx.surface)) return;
    const float sw = static_cast<float>(ctx.surface->width);
    const float sh = static_cast<float>(ctx.surface->height);
    const float W = dialog_width;
    const float H = dialog_height;
    float px = panel.x;
    float py = panel.y;
    if (place_on_next_frame) {
        if (target.kind == 11 || target.kind == 12) {
            // The inner max keeps the upper bound from falling under 8, as std::clamp requires.
            // With a window 620 wide, a surface of 1000 gives 190 within 8 to 372; a surface of
            // 500 gives -60, and both bounds are 8, so the window starts at 8.
            px = std::clamp((sw - W) / 2.0f, 8.0f, std::max(sw - W - 8.0f, 8.0f));
            py = std::clamp((sh - H) / 2.0f - 12.0f, 8.0f, std::max(sh - H - 8.0f, 8.0f));
        } else {
            px = (sw - W) / 2.0f;
            // Other kinds keep at least 72 above the window: with a height of 640 on a surface of
            // 700, centring gives 18, so 72 is used.
            py = std::max((sh - H) / 2.0f - 12.0f, 72.0f);
        }
        // Placement happens once per request; later frames start from the panel's own position, so
        // a drag is kept.
        place_on_next_frame = false;
    }
    x = panel.x = px;
    y = panel.y = py;
    w = W;
    h = H;
    panel.set_size(W, H);
    panel.set_child_position(content, 8.0f, 34.0f);
    content->set_size(W - 32.0f, H - 124.0f);
    notice->set_size(W - 240.0f, 18.0f);
    panel.set_child_position(notice, 20.0f, H - 82.0f);
    panel.set_child_position(apply_button, W - 190.0f, H - 46.0f);
    panel.set_child_position(close_button, W - 104.0f, H - 46.0f);
    panel.update_and_draw(ctx);
    // The panel may have been dragged this frame.
    x = panel.x;
    y = panel.y;
    // A press on the window asks to raise it: the manager raises this control, which holds the panel.
    if (panel.front_requested) {
        // Cleared once passed on, so one press leads to one request.
        panel.front_requested = false;
        front_requested = true;
    }
}

void property_editor_dialog::place_child(toolkit::gui_control* control, float cx, float cy) {
    if (control != nullptr) content->set_child_position(control, cx, cy);
}

void property_editor_dialog::place_field_row(int row, toolkit::gui_label* label, toolkit::gui_control* field,
                                             float field_x) {
    // The same grid as build uses: row 0 is at 44 and row 3 at 140, with the field 2 higher than
    // its label.
    const float ry = 32.0f * static_cast<float>(row) + 44.0f;
    place_child(label, 20.0f, ry);
    place_child(field, field_x, ry - 2.0f);
}

// Changes visibility only. read_controls still reads the ID, Name, Alpha and Glow boxes while they
// are hidden, so a row that should not count needs its text cleared too.
void property_editor_dialog::show_field_row(toolkit::gui_label* label, toolkit::gui_control* field, bool shown) {
    if (label != nullptr) label->visible = shown;
    if (field != nullptr) field->visible = shown;
}

// Returns false for a missing or hidden box, leaving focus and status as they were.
bool property_editor_dialog::focus_input_box(toolkit::gui_input_box* box, const std::string& label) {
    if (box == nullptr || !box->visible) return false;
    // The text may have been replaced by a shorter one since the caret was set: a caret at 9 in
    // "0.5" moves to 3.
    box->caret = std::min(box->caret, box->text.size());
    box->gain_focus();
    box->update_scroll();
    set_status("Focused " + label);
    return true;
}

}  // namespace velmar::gamedev::engine::gui

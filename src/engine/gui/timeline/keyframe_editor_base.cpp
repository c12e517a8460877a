/*
 * Builds and runs a panel form for one keyframe and works out which of its fields the user has
 * changed. A load starts with begin_load, fills the fields through load_common and show_rows, and
 * ends with finish_load, which records every text and selection as the baseline. The changed
 * functions compare the controls with that baseline, so untouched fields yield no value to write.
 * After a successful write, written moves the baseline on, while refusals appear on a message line
 * that place_message keeps below the lowest visible row.
 */
#include "engine/gui/timeline/keyframe_editor_base.h"

#include <cmath>

#include <fmt/format.h>

#include "core/typed_number.h"
#include "engine/project/parameter.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

// The position in this list is the stored mode number: keyframe_interpolation_index and
// changed_interpolation pass between the two without a table. Reordering the names would relabel
// existing keys.
const std::array<const char*, 7> keyframe_interpolation_names = {
    "step", "linear", "ease_in", "ease_out", "ease_in_out", "smoothstep", "hermite"};

namespace {

// Labels end at 118 and controls start at 126, a gap of 8. Rows advance by 26 for controls 22
// high, which leaves 4 between them.
constexpr float label_width = 118.0f;
constexpr float label_height = 16.0f;
constexpr float control_x = 126.0f;
constexpr float control_height = 22.0f;
constexpr float row_step = 26.0f;

// One search serves both the const and the mutable project, the constness of the result following
// from the argument. The pointer refers into p.scenes and must not be kept beyond a change to that
// list.
template <typename Project>
auto* find_scene(Project& p, const std::string& scene_id) {
    // An id wins over a name, so a scene named like another's id is not edited in its place.
    for (std::size_t i = 0; i < p.scenes.size(); ++i)
        if (effective_scene_id(p.scenes[i].id, i) == scene_id) return &p.scenes[i];
    // Names are tried only after every id has failed; among scenes with the same name the first
    // one wins.
    for (auto& s : p.scenes)
        if (s.name == scene_id) return &s;
    // A bare nullptr would not fit the deduced pointer type, so it is cast. The index inside
    // decltype is never evaluated, which makes this fine for an empty list.
    return static_cast<decltype(&p.scenes[0])>(nullptr);
}

}  // namespace

const scene_record* find_scene_for_keyframe_editor(const project& p, const std::string& scene_id) {
    return find_scene(p, scene_id);
}

scene_record* find_scene_for_keyframe_editor(project& p, const std::string& scene_id) {
    return find_scene(p, scene_id);
}

// The fallback comes back for a missing box as well as for text that is not a finite number, so
// the caller cannot tell a bad entry from a good one that equals the fallback.
float parse_float_or(const toolkit::gui_input_box* input, float fallback) {
    if (!input) return fallback;
    float value = fallback;
    return core::parse_finite_float(input->text, value) ? value : fallback;
}

void set_input_number(toolkit::gui_input_box* input, float value) {
    if (!input) return;
    input->set_text(fmt::format("{:.3f}", value));
    // With both texts equal the box counts as having nothing uncommitted. The baseline is left
    // alone, so a later remember_baseline has to pick the new text up.
    input->committed_text = input->text;
    input->update_scroll();
}

// Modes 1 to 6 map to themselves and anything else, such as -1 or 7, to 0, so the result is always
// a valid position among the seven names.
int keyframe_interpolation_index(std::int32_t mode) { return mode >= 1 && mode <= 6 ? mode : 0; }

// A null panel is accepted: no form is built, and begin_load then returns false to stop the rest
// of a load. The handlers set here and in wire_inputs capture this, so the object has to stay at
// its address while the panel can call them.
KeyframeEditorBase::KeyframeEditorBase(toolkit::gui_manager& manager, toolkit::gui_panel* panel)
    : manager_(manager), panel_(panel) {
    if (!panel_) return;
    // Kept as the normal height; place_message grows the panel beyond it for a message and later
    // returns to it.
    panel_height_ = panel_->h;
    panel_->set_min_size(240.0f, 240.0f);
    // Set before build_form, which takes the padding off the width twice to size the controls.
    panel_->padding = 6.0f;
    panel_->background = {12, 12, 18, 220};
    panel_->border_color = {120, 120, 140, 240};
    panel_->resizable = false;
    panel_->resize_top = false;
    panel_->resize_left = false;
    panel_->resize_corner = false;
    panel_->set_visible(false);
    panel_->set_on_close([this] {
        panel_->set_visible(false);
        if (on_close) {
            // Runs from a copy, so a callback that replaces on_close does not destroy the function
            // being executed.
            const auto callback = on_close;
            callback();
        }
    });
    build_form();
}

KeyframeEditorBase::~KeyframeEditorBase() = default;

toolkit::gui_label* KeyframeEditorBase::add_row_label(float y, const char* text, bool shown) {
    toolkit::gui_label* label = panel_->add_label(0.0f, y);
    label->set_size(label_width, label_height);
    label->draw_background = false;
    label->set_text(text);
    label->set_visible(shown);
    return label;
}

// Creates every row once, including those only some keys use, and show_rows later switches their
// visibility. Each row keeps its own slot: time at 42, vectors from 146, scalars from 224, extras
// from 276. Hidden rows leave their space empty.
void KeyframeEditorBase::build_form() {
    const float cw = std::max(panel_->w - 2.0f * panel_->padding, 0.0f);
    const float control_w = std::max(cw - control_x, 0.0f);
    // The 8 stands for two gaps of 4 between three boxes. A panel 400 wide with padding 6 has cw =
    // 388, which gives boxes of about 84.7; max keeps a very narrow panel from producing negative
    // widths.
    const float w3 = std::max((cw - control_x - 8.0f) / 3.0f, 0.0f);
    const auto add_input = [&](float x, float label_y, float width, bool shown) {
        toolkit::gui_input_box* box = panel_->add_input_box(x, label_y - 2.0f);
        box->set_size(width, control_height);
        box->set_visible(shown);
        // Creation order becomes tab order and also the index into baseline_texts_. The time box
        // has to be created first, because end_time_entry and written address it as entry 0.
        tab_list.push_back(box);
        return box;
    };
    const auto add_dropdown = [&](float label_y, const std::vector<std::string>& options, bool shown) {
        toolkit::gui_dropdown* d = panel_->add_dropdown(control_x, label_y - 2.0f);
        d->set_size(control_w, control_height);
        d->set_options(options);
        d->set_visible(shown);
        return d;
    };

    // The header lines stand at the top of their boxes: with a row label's inset the item line's
    // descenders would fall under the time box below it.
    title_label = add_row_label(6.0f, "Edit Keyframe", true);
    title_label->set_size(cw, label_height);
    title_label->padding_y = 0.0f;
    item_label = add_row_label(22.0f, "Item: -", true);
    item_label->set_size(cw, label_height);
    item_label->padding_y = 0.0f;
    float y = 42.0f;
    time_label = add_row_label(y, "Time (s)", true);
    time_input = add_input(control_x, y, control_w, true);
    y += row_step;
    interp_label = add_row_label(y, "Interp", true);
    interp_dropdown = add_dropdown(y, {keyframe_interpolation_names.begin(), keyframe_interpolation_names.end()}, true);
    y += row_step;
    light_type_label = add_row_label(y, "Light Type", false);
    light_type_dropdown = add_dropdown(y, {"Point", "Directional", "Spotlight"}, false);
    y += row_step;
    casts_shadows_label = add_row_label(y, "Casts Shadows", false);
    casts_shadows_dropdown = add_dropdown(y, {"Off", "On"}, false);
    y += row_step;
    const std::array<const char*, 3> vector_names = {"Position", "Target", "Rotation (YPR)"};
    for (std::size_t r = 0; r < 3; ++r, y += row_step) {
        vector_labels[r] = add_row_label(y, vector_names[r], true);
        for (std::size_t i = 0; i < 3; ++i)
            vector_inputs[r][i] = add_input(control_x + static_cast<float>(i) * (w3 + 4.0f), y, w3, true);
    }
    const std::array<const char*, 2> scalar_names = {"FOV", "Near"};
    for (std::size_t r = 0; r < 2; ++r, y += row_step) {
        scalar_labels[r] = add_row_label(y, scalar_names[r], true);
        scalar_inputs[r] = add_input(control_x, y, control_w, true);
    }
    for (std::size_t r = 0; r < 4; ++r, y += row_step) {
        extra_labels[r] = add_row_label(y, "", false);
        extra_inputs[r] = add_input(control_x, y, control_w, false);
    }
    message_label = add_row_label(y, "", false);
    message_label->set_size(cw, label_height);
    message_label->padding_y = 2.0f;
    message_label->wrap = true;
    message_label->set_text_color(1.0f, 0.45f, 0.4f, 1.0f);
    // Comes last because the tab ring needs the final number of boxes.
    wire_inputs();
}

void KeyframeEditorBase::set_font(const core::font* f) {
    font_ = f;
    if (!panel_) return;
    // Called first so that a header exists to receive the font.
    panel_->ensure_header_menu();
    if (panel_->header) panel_->header->set_font(f);
    for (toolkit::gui_label* l :
         {title_label, item_label, time_label, interp_label, light_type_label, casts_shadows_label, message_label})
        l->font = f;
    for (toolkit::gui_label* l : vector_labels) l->font = f;
    for (toolkit::gui_label* l : scalar_labels) l->font = f;
    for (toolkit::gui_label* l : extra_labels) l->font = f;
    for (toolkit::gui_input_box* box : tab_list) box->font = f;
    for (toolkit::gui_dropdown* d : {interp_dropdown, light_type_dropdown, casts_shadows_dropdown}) d->font = f;
}

// Links the boxes into a closed tab ring and routes every change to on_edit. The time box has
// extra handling, since its entry is ended on commit and forgotten on a drop.
void KeyframeEditorBase::wire_inputs() {
    const std::size_t n = tab_list.size();
    const auto edited = [this] {
        if (!on_edit) return;
        const auto callback = on_edit;
        callback();
    };
    for (std::size_t i = 0; i < n; ++i) {
        toolkit::gui_input_box* box = tab_list[i];
        box->tab_index = static_cast<int>(i);
        box->next_tab = tab_list[(i + 1) % n];
        // With 16 boxes the one before box 0 is (0 + 16 - 1) % 16 = 15. Adding n first keeps the
        // unsigned index from going below zero.
        box->previous_tab = tab_list[(i + n - 1) % n];
        box->on_change = [this, box, edited](const std::string&) {
            // Set only while the callback runs, so code called from on_edit can tell which box is
            // being typed in. A dropdown change leaves it null.
            typed_box_ = box;
            edited();
            typed_box_ = nullptr;
        };
        box->on_drop = [this, box, edited] {
            if (box == time_input) time_entry_start_.reset();
            // When on_put_back is set it is called in place of on_edit and is given the box;
            // otherwise a drop is reported like any other edit.
            if (!on_put_back) return edited();
            const auto callback = on_put_back;
            callback(box);
        };
    }
    if (time_input) time_input->on_commit = [this](const std::string&) { end_time_entry(); };
    for (toolkit::gui_dropdown* d : {interp_dropdown, light_type_dropdown, casts_shadows_dropdown})
        if (d) d->set_on_change([edited](int) { edited(); });
}

// Records which key the form stands for even when there is no panel. False tells the caller that
// there are no controls to fill and the load should stop.
bool KeyframeEditorBase::begin_load(const std::string& scene_id, std::uint64_t track_index,
                                    std::uint64_t keyframe_index, const char* title) {
    scene_id_ = scene_id;
    track_index_ = track_index;
    keyframe_index_ = keyframe_index;
    last_error_.clear();
    time_entry_start_.reset();
    if (!panel_) return false;
    set_error({});
    title_label->set_text(title);
    return true;
}

void KeyframeEditorBase::bring_to_front() {
    if (panel_) manager_.bring_to_front(panel_);
}

void KeyframeEditorBase::hide() {
    if (panel_) panel_->set_visible(false);
}

void KeyframeEditorBase::load_common(const std::string& track_name, const std::string& track_id, double time,
                                     std::int32_t interpolation) {
    track_id_ = track_id;
    // Keeps the full double, while the box shows three decimals: 1.23456 appears as "1.235". An
    // unchanged box gives no time back, so this rounding never reaches the stored key.
    keyframe_time_ = time;
    item_label->set_text(fmt::format("Item: {}", track_name));
    time_label->set_text("Time (s)");
    interp_label->set_text("Interp");
    time_input->set_text(fmt::format("{:.3f}", time));
    time_input->committed_text = time_input->text;
    time_input->update_scroll();
    interp_dropdown->set_selected_index(keyframe_interpolation_index(interpolation));
}

// Adapts the fixed set of rows to one kind of key. A null scalar name hides that label and its
// box, while the three vector rows stay visible and only change their names.
void KeyframeEditorBase::show_rows(bool light_rows, const std::array<const char*, 3>& vectors, const char* scalar1,
                                   const char* scalar2, bool extra_rows) {
    light_type_label->set_visible(light_rows);
    light_type_dropdown->set_visible(light_rows);
    casts_shadows_label->set_visible(light_rows);
    casts_shadows_dropdown->set_visible(light_rows);
    for (std::size_t r = 0; r < 3; ++r) vector_labels[r]->set_text(vectors[r]);
    const std::array<const char*, 2> scalars = {scalar1, scalar2};
    for (std::size_t r = 0; r < 2; ++r) {
        const bool shown = scalars[r] != nullptr;
        scalar_labels[r]->set_text(shown ? scalars[r] : "");
        scalar_labels[r]->set_visible(shown);
        scalar_inputs[r]->set_visible(shown);
    }
    const std::array<const char*, 4> extras = {"Fill", "Wrap", "Decay", "Shine"};
    for (std::size_t r = 0; r < 4; ++r) {
        extra_labels[r]->set_text(extra_rows ? extras[r] : "");
        extra_labels[r]->set_visible(extra_rows);
        extra_inputs[r]->set_visible(extra_rows);
    }
    // The lowest visible row may have changed, and the message line hangs below it.
    place_message();
}

// Finds the bottom of the lowest visible control, leaving out fixed children, the header and the
// message itself, and puts the message 4 below it. Must run after any change to row visibility or
// to the message.
void KeyframeEditorBase::place_message() {
    float below = 0.0f;
    for (const toolkit::gui_panel::child& c : panel_->children)
        if (c.control->visible && !c.fixed && c.control.get() != message_label && c.control.get() != panel_->header)
            below = std::max(below, c.y + c.control->h);
    panel_->set_child_position(message_label, 0.0f, below + 4.0f);
    message_label->set_size(message_label->w, std::max(label_height, message_label->text_height()));
    const float needed = 2.0f * panel_->padding + panel_->content_top + below + 4.0f + message_label->h;
    // Only a visible message may enlarge the panel. With padding 6, content_top 20, below 270 and
    // a message 16 high, 12 + 20 + 270 + 4 + 16 = 322 is needed; a normal height of 300 then grows
    // to 322 and comes back once the message is hidden.
    const float height = message_label->visible ? std::max(panel_height_, needed) : panel_height_;
    if (panel_->h != height) panel_->set_size(panel_->w, height);
}

// Texts are stored in tab_list order and selections as interpolation, light type, shadows. Both
// changed functions look entries up by these positions, so the orders must agree.
void KeyframeEditorBase::remember_baseline() {
    baseline_texts_.clear();
    for (const toolkit::gui_input_box* box : tab_list) baseline_texts_.push_back(box->text);
    baseline_selections_ = {interp_dropdown->selected_index, light_type_dropdown->selected_index,
                            casts_shadows_dropdown->selected_index};
}

// Call only after all fields are filled, since a value set later would look like a change made by
// the user.
void KeyframeEditorBase::finish_load() {
    remember_baseline();
    panel_->reset_scroll();
    panel_->set_visible(true);
}

// Moves the baseline of this one box to its present text, after which changed reports false for
// it. A box outside tab_list has no effect.
void KeyframeEditorBase::take_text_as_stored(const toolkit::gui_input_box* box) {
    for (std::size_t i = 0; i < tab_list.size() && i < baseline_texts_.size(); ++i)
        if (tab_list[i] == box) baseline_texts_[i] = box->text;
}

bool KeyframeEditorBase::shown() const { return panel_ && panel_->visible; }

// Compares with the committed text, not the baseline. The two can differ: written moves the
// baseline while the user is still typing, and the box counts as edited here until its committed
// text catches up.
bool KeyframeEditorBase::time_box_edited() const { return time_input && time_input->text != time_input->committed_text; }

// Runs load to refill the form without disturbing the user: the scroll position is kept, and so is
// the box being typed in, unless stored_wins asks for the stored values everywhere. Needs a panel,
// as it is used without a test.
void KeyframeEditorBase::reload(bool stored_wins, const std::function<void()>& load) {
    const float scroll_x = panel_->scroll_x, scroll_y = panel_->scroll_y;
    toolkit::gui_input_box* typing = nullptr;
    std::string text, committed, baseline;
    std::size_t caret = 0;
    std::size_t at = 0;
    for (; !stored_wins && at < tab_list.size() && at < baseline_texts_.size(); ++at)
        if (tab_list[at]->focused) {
            typing = tab_list[at];
            text = typing->text;
            committed = typing->committed_text;
            caret = typing->caret;
            baseline = baseline_texts_[at];
            break;
        }
    load();
    panel_->scroll_x = scroll_x;
    panel_->scroll_y = scroll_y;
    // The load may have hidden the panel, for example through lost, and then there is no typing to
    // bring back.
    if (!typing || !panel_->visible || at >= baseline_texts_.size()) return;
    typing->text = text;
    typing->committed_text = committed;
    // The caret is held within the text and the selection collapsed onto it, so no stale range
    // from the refilled text survives.
    typing->caret = std::min(caret, text.size());
    typing->selection_anchor = typing->selection_end = typing->caret;
    typing->update_scroll();
    // The old baseline returns with the typed text; otherwise the box would be compared with the
    // newly loaded value instead of the one the typing started from.
    baseline_texts_[at] = baseline;
}

void KeyframeEditorBase::end_time_entry() {
    time_entry_start_.reset();
    // An accepted time has already become the baseline, so there is nothing to put back.
    if (!changed(time_input)) return;
    // What was not taken gives way to the time the key has; a refusal stays on the message line.
    time_input->set_text(fmt::format("{:.3f}", keyframe_time_));
    // The baseline follows the restored text, or putting the time back would itself count as a
    // change.
    if (!baseline_texts_.empty()) baseline_texts_[0] = time_input->text;
}

// Returns false so that a caller can report the loss and leave in one statement. The message also
// stays in last_error_, which remains readable after the panel is hidden.
bool KeyframeEditorBase::lost() {
    set_error("The keyframe no longer exists.");
    hide();
    return false;
}

// Stores the message even when no form exists; an empty one hides the line. Placement comes last
// because it measures the new text and depends on its visibility.
void KeyframeEditorBase::set_error(std::string message) {
    last_error_ = std::move(message);
    if (!message_label) return;
    message_label->set_text(last_error_);
    message_label->set_visible(!last_error_.empty());
    place_message();
}

// Unlike lost, this leaves the panel open so the entry can be corrected.
bool KeyframeEditorBase::refuse(std::string message) {
    set_error(std::move(message));
    return false;
}

// Compares texts, not numbers, so "1.0" against a baseline of "1.000" is a change. A box that is
// null or not in the list gives false.
bool KeyframeEditorBase::changed(const toolkit::gui_input_box* input) const {
    for (std::size_t i = 0; i < tab_list.size() && i < baseline_texts_.size(); ++i)
        if (tab_list[i] == input) return input->text != baseline_texts_[i];
    return false;
}

bool KeyframeEditorBase::changed(const toolkit::gui_dropdown* dropdown) const {
    const std::array<const toolkit::gui_dropdown*, 3> all = {interp_dropdown, light_type_dropdown, casts_shadows_dropdown};
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == dropdown) return dropdown->selected_index != baseline_selections_[i];
    return false;
}

// Empty both for an untouched box and for text that is not a finite number, so a half-typed entry
// is never written. Testing changed first also keeps a null box from being read.
std::optional<float> KeyframeEditorBase::changed_number(const toolkit::gui_input_box* input) const {
    float value = 0.0f;
    if (!changed(input) || !core::parse_finite_float(input->text, value)) return std::nullopt;
    return value;
}

std::optional<double> KeyframeEditorBase::changed_time(double current) const {
    const std::optional<float> t = changed_number(time_input);
    if (!t) return std::nullopt;
    // A text that reads as the shown time leaves the stored bits alone.
    if (*t == static_cast<float>(current)) return std::nullopt;
    return static_cast<double>(*t);
}

// An unknown stored mode is displayed as "step", but as long as the selection is not touched
// nothing is returned and the stored number survives.
std::optional<std::int32_t> KeyframeEditorBase::changed_interpolation() const {
    if (!changed(interp_dropdown)) return std::nullopt;
    return interpolation_mode_from_int(interp_dropdown->selected_index);
}

// Takes over the key's new place after a write, which may have moved it, and makes the present
// contents the baseline. With a refusal the time box alone keeps its old baseline, so the refused
// time still counts as changed and end_time_entry can put the real one back.
void KeyframeEditorBase::written(std::uint64_t track_index, double time, std::uint64_t keyframe_index,
                                 const std::optional<std::string>& refusal) {
    track_index_ = track_index;
    keyframe_time_ = time;
    keyframe_index_ = keyframe_index;
    // Has to be read before remember_baseline overwrites it.
    const std::string pending_time_baseline = baseline_texts_.empty() ? std::string() : baseline_texts_[0];
    remember_baseline();
    if (refusal && !baseline_texts_.empty()) baseline_texts_[0] = pending_time_baseline;
    set_error(refusal.value_or(std::string()));
}

// Orders NaN after every number and treats two NaNs as equal, which plain < does not do: (1, NaN)
// is true, (NaN, 1) and (NaN, NaN) are false. That makes it a valid ordering for standard sorting
// and searching.
bool KeyframeEditorBase::time_ordered(double a, double b) {
    if (std::isnan(a)) return false;
    return std::isnan(b) || a < b;
}

// Only builds the text, for example "Keyframe time -0.500s must not be negative."; the test of the
// time is up to the caller.
std::string KeyframeEditorBase::refused_negative_time(double time) {
    return fmt::format("Keyframe time {:.3f}s must not be negative.", time);
}

std::string KeyframeEditorBase::refused_taken_time(double time) {
    return fmt::format("Another keyframe already has time {:.3f}s.", time);
}

}  // namespace velmar::gamedev::engine::gui

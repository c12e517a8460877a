#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/project/keyframe_identity.h"
#include "engine/project/keyframe_time_key.h"
#include "engine/project/project.h"
#include "engine/project/record_ids.h"

namespace velmar::gamedev::core {
class font;
}
namespace velmar::gamedev::gui {
class gui_dropdown;
class gui_input_box;
class gui_label;
class gui_manager;
class gui_panel;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

namespace toolkit = ::velmar::gamedev::gui;

// The Interp dropdown's options, index = interpolation mode.
extern const std::array<const char*, 7> keyframe_interpolation_names;

// The scene a keyframe window names: by effective id first over every scene, then by name.
const scene_record* find_scene_for_keyframe_editor(const project& p, const std::string& scene_id);
scene_record* find_scene_for_keyframe_editor(project& p, const std::string& scene_id);
// The input's leading finite number; the fallback for no input, no number, NaN, infinities or out of range.
float parse_float_or(const toolkit::gui_input_box* input, float fallback);
// "{:.3f}" as shown and committed text, caret at the end; no callback.
void set_input_number(toolkit::gui_input_box* input, float value);
// 1..6 kept, anything else 0.
int keyframe_interpolation_index(std::int32_t mode);

// The floating form shared by the camera, light and object keyframe windows. It fills a panel it does not
// own, keeps to the keyframe it loaded (scene id, track id, the key's identity) and writes back only
// the inputs whose text changed since the last load or apply, so untouched values keep their stored bits.
class KeyframeEditorBase {
public:
    KeyframeEditorBase(toolkit::gui_manager& manager, toolkit::gui_panel* panel);
    virtual ~KeyframeEditorBase();
    KeyframeEditorBase(const KeyframeEditorBase&) = delete;
    KeyframeEditorBase& operator=(const KeyframeEditorBase&) = delete;

    // Fills and shows the form, or hides the panel when the keyframe does not exist. Never calls on_edit.
    virtual void load(const project& p, const std::string& scene_id, std::uint64_t track_index,
                      std::uint64_t keyframe_index) = 0;
    // Writes the changed inputs into the loaded keyframe, found again by its ids. False, with nothing
    // written, when it is gone (the panel hides). A refused time (taken by another keyframe, or negative)
    // is kept as typed and shown on the window's message line while the other changed inputs are written;
    // false when nothing else changed (last_error says why in both cases). While the Time box is being
    // typed in (its text not yet committed), a refused time also puts the key back at the time it had
    // when that typing began, and committing the refused text shows that time again.
    virtual bool apply(project& p) = 0;
    // Shows the keyframe as the project now holds it, found again by its ids wherever its time went, or hides
    // as apply does when it is gone. With `stored_wins` false the box holding the keyboard focus keeps what is
    // typed in it. False when the window is hidden now.
    virtual bool refresh(const project& p, bool stored_wins) = 0;

    void set_font(const core::font* f);
    // Tab ring over all sixteen inputs (hidden ones included) and the change callbacks.
    void wire_inputs();

    toolkit::gui_panel* panel() const { return panel_; }
    // Raises the panel through the manager (after the pass while one runs).
    void bring_to_front();
    // Whether the last successful apply changed a stored value.
    bool last_apply_changed() const { return last_apply_changed_; }
    const std::string& last_error() const { return last_error_; }
    const std::string& scene_id() const { return scene_id_; }
    const std::string& track_id() const { return track_id_; }
    double keyframe_time() const { return keyframe_time_; }
    std::uint64_t track_index() const { return track_index_; }
    std::uint64_t keyframe_index() const { return keyframe_index_; }
    // Whether the last apply put the key back where the Time box's entry began.
    bool time_entry_put_back() const { return time_entry_put_back_; }

    // While on_edit runs for a box's keystroke, that box; null for any other edit.
    const toolkit::gui_input_box* typed_box() const { return typed_box_; }
    // The box's text now stands for the stored value (its typing was taken back): later edits compare with it.
    void take_text_as_stored(const toolkit::gui_input_box* box);

    std::function<void()> on_close;
    std::function<void()> on_edit;
    // A box's entry was dropped (Escape): the owner puts back what the entry wrote. Without one, the text the
    // box shows again is written as any edit is.
    std::function<void(const toolkit::gui_input_box*)> on_put_back;

    // The form, built once; null without a panel.
    toolkit::gui_label* title_label = nullptr;
    toolkit::gui_label* item_label = nullptr;
    toolkit::gui_label* time_label = nullptr;
    toolkit::gui_label* interp_label = nullptr;
    toolkit::gui_label* light_type_label = nullptr;
    toolkit::gui_label* casts_shadows_label = nullptr;
    std::array<toolkit::gui_label*, 3> vector_labels{};
    std::array<toolkit::gui_label*, 2> scalar_labels{};
    std::array<toolkit::gui_label*, 4> extra_labels{};
    // Below the last shown row: why the typed time was not taken; hidden while there is nothing to say, and
    // always in view while shown.
    toolkit::gui_label* message_label = nullptr;
    toolkit::gui_input_box* time_input = nullptr;
    toolkit::gui_dropdown* interp_dropdown = nullptr;
    toolkit::gui_dropdown* light_type_dropdown = nullptr;
    toolkit::gui_dropdown* casts_shadows_dropdown = nullptr;
    std::array<std::array<toolkit::gui_input_box*, 3>, 3> vector_inputs{};
    std::array<toolkit::gui_input_box*, 2> scalar_inputs{};
    std::array<toolkit::gui_input_box*, 4> extra_inputs{};
    std::vector<toolkit::gui_input_box*> tab_list;

protected:
    // Stores the scene id and sets the title; false without a form.
    bool begin_load(const std::string& scene_id, std::uint64_t track_index, std::uint64_t keyframe_index,
                    const char* title);
    void hide();
    // Item, time and interp rows of a found keyframe, then the keyframe's identity.
    void load_common(const std::string& track_name, const std::string& track_id, double time,
                     std::int32_t interpolation);
    // Labels and visibility of the rows below Interp.
    void show_rows(bool light_rows, const std::array<const char*, 3>& vectors, const char* scalar1,
                   const char* scalar2, bool extra_rows);
    // Remembers every input's text and every selection as the new baseline, resets scroll, shows.
    void finish_load();
    // The keyframe is gone: hide, write nothing.
    bool lost();

    bool changed(const toolkit::gui_input_box* input) const;
    bool changed(const toolkit::gui_dropdown* dropdown) const;
    // The input's number when its text changed and reads as one.
    std::optional<float> changed_number(const toolkit::gui_input_box* input) const;
    // The new time when the time text changed to a number, read in single precision.
    std::optional<double> changed_time(double current) const;
    // The Interp selection as a mode when it changed.
    std::optional<std::int32_t> changed_interpolation() const;
    // After a successful write: the keyframe's new identity and the form as the new baseline, except a
    // refused time, which stays pending (and shown) until it is corrected or the window closes.
    void written(std::uint64_t track_index, double time, std::uint64_t keyframe_index,
                 const std::optional<std::string>& refusal);
    // Why a typed time cannot be taken: before zero (a project holding it would not save) or taken by
    // another keyframe than `self` to the microsecond.
    template <typename Keyframe>
    std::optional<std::string> time_refusal(const std::vector<Keyframe>& keyframes, std::size_t self,
                                            double time) const {
        if (time < 0.0) return refused_negative_time(time);
        const std::int64_t key = keyframe_time_key(time);
        for (std::size_t i = 0; i < keyframes.size(); ++i)
            if (i != self && keyframe_time_key(keyframes[i].time) == key) return refused_taken_time(time);
        return std::nullopt;
    }

    // The stored keyframe of the stored track in the scene's `tracks_of` list after the common rows are
    // filled; null, with the panel hidden, when any of them is missing.
    template <typename Track>
    const auto* load_keyframe(const project& p, std::vector<Track> scene_record::*tracks_of, std::string_view prefix) {
        const scene_record* s = find_scene_for_keyframe_editor(p, scene_id_);
        const std::vector<Track>* tracks = s ? &(s->*tracks_of) : nullptr;
        if (!tracks || track_index_ >= tracks->size() || keyframe_index_ >= (*tracks)[track_index_].keyframes.size()) {
            hide();
            return static_cast<decltype(&(*tracks)[0].keyframes[0])>(nullptr);
        }
        const Track& track = (*tracks)[track_index_];
        const auto* k = &track.keyframes[keyframe_index_];
        load_common(track.name, effective_item_id(track.id, prefix, track_index_), k->time, track.interpolation);
        keyframe_identity_ = k->identity.value();
        return k;
    }

    // `refresh` of a window whose keyframes are the scenes' `tracks_of` lists.
    template <typename Track>
    bool refresh_form(const project& p, std::vector<Track> scene_record::*tracks_of, std::string_view prefix,
                      bool stored_wins) {
        if (!shown()) return false;
        const scene_record* s = find_scene_for_keyframe_editor(p, scene_id_);
        const std::optional<std::size_t> ti = s ? find_track(s->*tracks_of, prefix) : std::nullopt;
        const std::optional<std::size_t> ki =
            ti ? find_loaded_keyframe((s->*tracks_of)[*ti].keyframes.get()) : std::nullopt;
        if (!ki) return lost();
        reload(stored_wins, [&] { load(p, scene_id_, *ti, *ki); });
        return shown();
    }

    // Finds the keyframe again, takes the time and interpolation when changed, lets `write` take the rest
    // into a copy, then stores it and re-sorts the track, following the keyframe.
    template <typename Track, typename Write>
    bool apply_form(project& p, std::vector<Track> scene_record::*tracks_of, std::string_view prefix, Write&& write) {
        last_apply_changed_ = false;
        if (!panel_) return false;
        scene_record* s = find_scene_for_keyframe_editor(p, scene_id_);
        if (!s) return lost();
        std::vector<Track>& tracks = s->*tracks_of;
        const std::optional<std::size_t> ti = find_track(tracks, prefix);
        if (!ti) return lost();
        Track& track = tracks[*ti];
        const std::optional<std::size_t> ki = find_loaded_keyframe(track.keyframes.get());
        if (!ki) return lost();
        auto k = track.keyframes[*ki];
        time_entry_put_back_ = false;
        if (!time_entry_start_ && time_box_edited()) time_entry_start_ = k.time;
        std::optional<std::string> refused_time;
        if (const std::optional<double> t = changed_time(k.time)) {
            refused_time = time_refusal(track.keyframes.get(), *ki, *t);
            if (!refused_time) {
                k.time = *t;
            } else if (time_entry_start_ && k.time != *time_entry_start_ &&
                       !time_refusal(track.keyframes.get(), *ki, *time_entry_start_)) {
                // The partial text before this one moved the key: the refused entry leaves it where it began.
                k.time = *time_entry_start_;
                time_entry_put_back_ = true;
            }
        }
        write(k);
        const std::optional<std::int32_t> mode = changed_interpolation();
        const bool changes = !(k == track.keyframes[*ki]) || (mode && track.interpolation != *mode);
        if (refused_time && !changes) return refuse(*refused_time);
        last_apply_changed_ = changes;
        if (mode) track.interpolation = *mode;
        track.keyframes[*ki] = k;
        written(*ti, k.time, sort_following(track.keyframes.write(), *ki), refused_time);
        return true;
    }

    template <typename Track>
    std::optional<std::size_t> find_track(const std::vector<Track>& tracks, std::string_view prefix) const {
        if (track_index_ < tracks.size() && effective_item_id(tracks[track_index_].id, prefix, track_index_) == track_id_)
            return static_cast<std::size_t>(track_index_);
        for (std::size_t i = 0; i < tracks.size(); ++i)
            if (effective_item_id(tracks[i].id, prefix, i) == track_id_) return i;
        return std::nullopt;
    }

    // The loaded key wherever its time went; none when it is gone.
    template <typename Keyframe>
    std::optional<std::size_t> find_loaded_keyframe(const std::vector<Keyframe>& keyframes) const {
        return find_keyframe_by_identity(keyframes, keyframe_identity_, keyframe_time_);
    }

    // Stable sort by time, NaN last; where `follow` went.
    template <typename Keyframe>
    static std::size_t sort_following(std::vector<Keyframe>& keyframes, std::size_t follow) {
        const auto before = [](const Keyframe& a, const Keyframe& b) { return time_ordered(a.time, b.time); };
        if (std::is_sorted(keyframes.begin(), keyframes.end(), before)) return follow;
        std::vector<std::size_t> order(keyframes.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return time_ordered(keyframes[a].time, keyframes[b].time);
        });
        std::vector<Keyframe> sorted;
        sorted.reserve(keyframes.size());
        std::size_t at = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (order[i] == follow) at = i;
            sorted.push_back(std::move(keyframes[order[i]]));
        }
        keyframes = std::move(sorted);
        return at;
    }

private:
    static bool time_ordered(double a, double b);
    static std::string refused_negative_time(double time);
    static std::string refused_taken_time(double time);
    // Shows the message (empty: none) on the window's message line and keeps it as last_error.
    void set_error(std::string message);
    // The message line right below the last row shown, as high as its wrapped text; the window grows to
    // show it whole and goes back to its own height without one.
    void place_message();
    bool refuse(std::string message);
    // Runs `load` for a refresh: the panel keeps its scroll and, unless `stored_wins`, the focused box its
    // text, caret and baseline.
    void reload(bool stored_wins, const std::function<void()>& load);
    // The Time box committed: its entry ends, and a text that was not taken gives way to the key's time.
    void end_time_entry();
    bool shown() const;
    // The Time box's text differs from what it last committed (or was given).
    bool time_box_edited() const;
    void build_form();
    toolkit::gui_label* add_row_label(float y, const char* text, bool shown);
    void remember_baseline();

    toolkit::gui_manager& manager_;
    toolkit::gui_panel* panel_ = nullptr;
    float panel_height_ = 0.0f;
    const core::font* font_ = nullptr;
    std::string scene_id_;
    std::uint64_t track_index_ = 0;
    std::uint64_t keyframe_index_ = 0;
    std::string track_id_;
    double keyframe_time_ = 0.0;
    std::string last_error_;
    bool last_apply_changed_ = false;
    std::vector<std::string> baseline_texts_;
    std::array<int, 3> baseline_selections_{};
    // The loaded key itself, found by it wherever its time goes.
    std::uint64_t keyframe_identity_ = 0;
    // The key's time when the Time box's current entry (its edits up to their commit) began.
    std::optional<double> time_entry_start_;
    bool time_entry_put_back_ = false;
    const toolkit::gui_input_box* typed_box_ = nullptr;
};

}  // namespace velmar::gamedev::engine::gui

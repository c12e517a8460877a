/*
 * Applies the scene commands to a project: the dispatcher at the end picks a handler by the
 * command's kind. Each handler makes all its checks before its first write to the project, so a
 * failed result leaves the scenes as they were. Handlers that move a scene's start by trimming,
 * duplicating or re-timing first ask whether its keys can follow, then shift them by the same
 * amount. Create, update, trim and duplicate finish by sorting the list.
 */
#include "engine/editing/scene_commands.h"

#include "engine/editing/command_support.h"
#include "engine/editing/scene_key_shift.h"
#include "engine/timeline/keyframe_order.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

namespace velmar::gamedev::engine {

using namespace editing_detail;

namespace {

bool starts_before(const scene_record& a, const scene_record& b) { return time_before(a.start_time, b.start_time); }

// Stability keeps scenes with equal starts in their present order, so a scene just appended stands
// after those that share its start.
void sort_scenes(std::vector<scene_record>& scenes) { std::stable_sort(scenes.begin(), scenes.end(), starts_before); }

// A project holding a non-finite scene time would not load again.
bool scene_times_finite(const scene_record& s) {
    return finite(s.start_time) && finite(s.end_time) && finite(s.transition_in_duration) &&
           finite(s.transition_out_duration);
}

constexpr const char* k_times_not_finite = "Scene times must be finite";

timeline_command_result create_scene(project& p, const timeline_command::scene_args& a) {
    if (is_blank_id(a.record.id)) return failed("Cannot create scene with empty ID");
    if (find_by_stored_id(p.scenes, a.record.id) >= 0) {
        return failed(fmt::format("Scene '{}' already exists", a.record.id));
    }
    if (!scene_times_finite(a.record)) return failed(k_times_not_finite);
    p.scenes.push_back(a.record);
    sort_scenes(p.scenes);
    return succeeded();
}

timeline_command_result update_scene(project& p, const timeline_command::scene_args& a) {
    const std::ptrdiff_t at = find_by_stored_id(p.scenes, a.scene_id);
    if (at < 0) return failed(fmt::format("No target scene '{}' for update_scene", a.scene_id));
    if (!scene_times_finite(a.record)) return failed(k_times_not_finite);
    // A blank id keeps the addressed one; another scene's id is refused.
    const std::string& new_id = is_blank_id(a.record.id) ? a.scene_id : a.record.id;
    // The scene's own position is passed along so that keeping its id is not taken for a clash.
    if (stored_id_taken(p.scenes, new_id, at)) return failed(fmt::format("Scene '{}' already exists", new_id));
    scene_record copy = a.record;
    if (is_blank_id(copy.id)) copy.id = a.scene_id;
    // The record replaces the scene whole and no keys are shifted here: a record with a new start
    // must bring its keys already in place.
    p.scenes[static_cast<std::size_t>(at)] = std::move(copy);
    sort_scenes(p.scenes);
    return succeeded();
}

timeline_command_result delete_scene(project& p, const timeline_command::scene_args& a) {
    // Tested before the lookup, so with one scene left an unknown id gets this message too.
    if (p.scenes.size() <= 1) return failed("Cannot delete the last scene");
    const std::ptrdiff_t at = find_by_stored_id(p.scenes, a.scene_id);
    if (at < 0) return failed(fmt::format("No target scene '{}' for delete_scene", a.scene_id));
    p.scenes.erase(p.scenes.begin() + at);
    return succeeded();
}

timeline_command_result reorder_scene(project& p, const timeline_command::scene_args& a) {
    const std::ptrdiff_t found = find_by_stored_id(p.scenes, a.scene_id);
    if (found < 0) return failed(fmt::format("No target scene '{}' for reorder_scene", a.scene_id));
    // Where the scene stands once the list is in time order; decided before anything moves,
    // so a refused reorder leaves the list as it was.
    std::vector<std::size_t> order(p.scenes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return starts_before(p.scenes[x], p.scenes[y]); });
    // `order` lists stored indices by time: starts 5, 0, 3 give 1, 2, 0, so the scene stored at
    // index 0 has position 2.
    const auto position =
        static_cast<std::size_t>(std::find(order.begin(), order.end(), static_cast<std::size_t>(found)) - order.begin());
    // An index past the end means the last place. The list is not empty here, since the scene was
    // found, so the subtraction cannot wrap.
    const std::size_t destination = std::min<std::uint64_t>(a.index, p.scenes.size() - 1);
    if (destination == position) return failed("Scene already at requested index");

    // Only the list order changes here, so it may disagree with the start times until a later
    // command sorts the scenes again.
    if (a.keep_times != 0) {
        sort_scenes(p.scenes);
        move_record(p.scenes, position, destination);
        return succeeded();
    }
    // Re-timed back to back; each scene's keys move with its start. Worked out on a copy so that a refusal
    // leaves the project as it was.
    std::vector<scene_record> scenes = p.scenes;
    sort_scenes(scenes);
    move_record(scenes, position, destination);
    // Scenes A 0-2, B 2-5 and C 5-6 with C moved to the front become C 0-1, A 1-3 and B 3-6; their
    // keys move by -5, +1 and +1. Gaps and overlaps between scenes disappear, and the first scene
    // starts at 0.
    double sum = 0.0;
    for (scene_record& s : scenes) {
        const double length = s.end_time - s.start_time;
        // A reversed or NaN span counts as empty.
        const double duration = length > 0.0 ? length : 0.0;
        // Taken before start_time is overwritten. A start that is not finite gives a delta that is
        // not finite, which moves no keys.
        const double delta = sum - s.start_time;
        if (auto refusal = scene_key_shift_refusal(s, delta)) return failed(std::move(*refusal));
        shift_scene_keys(s, delta);
        s.start_time = sum;
        sum += duration;
        s.end_time = sum;
    }
    // Reached only when no scene refused, so the project takes either the complete new timing or
    // none of it.
    p.scenes = std::move(scenes);
    return succeeded();
}

timeline_command_result trim_scene(project& p, const timeline_command::scene_args& a) {
    const std::ptrdiff_t at = find_by_stored_id(p.scenes, a.scene_id);
    if (at < 0) return failed(fmt::format("No target scene '{}' for trim_scene", a.scene_id));
    const double start = a.record.start_time;
    const double end = a.record.end_time;
    if (!finite(start) || !finite(end)) return failed("Scene trim range must be finite");
    // Written as a negation in step with the check below; equal ends are refused as well as
    // reversed ones.
    if (!(start < end)) return failed("Scene trim range must have positive duration");
    // The start stops at 0 s: a range wholly before it would end before its start.
    if (!(end > 0.0)) return failed("Scene trim range must end after 0 s");
    // This reference points into the list, so all edits through it are done before the sort moves
    // the records.
    scene_record& s = p.scenes[static_cast<std::size_t>(at)];
    // A range of -1 to 4 is stored as 0 to 4.
    const double new_start = start < 0.0 ? 0.0 : start;
    // Its keys move with its start, as its clips (timed from the start) do.
    const double delta = new_start - s.start_time;
    if (auto refusal = scene_key_shift_refusal(s, delta)) return failed(std::move(*refusal));
    shift_scene_keys(s, delta);
    s.start_time = new_start;
    s.end_time = end;
    sort_scenes(p.scenes);
    return succeeded();
}

timeline_command_result duplicate_scene(project& p, const timeline_command::scene_args& a) {
    const std::ptrdiff_t at = find_by_stored_id(p.scenes, a.scene_id);
    if (at < 0) return failed(fmt::format("No source scene '{}' for duplicate_scene", a.scene_id));
    if (is_blank_id(a.record.id)) return failed("Cannot duplicate scene with empty destination ID");
    if (find_by_stored_id(p.scenes, a.record.id) >= 0) {
        return failed(fmt::format("Scene '{}' already exists", a.record.id));
    }
    if (!scene_times_finite(a.record)) return failed(k_times_not_finite);
    // The content comes from the command's record; the source scene supplies only the fallback
    // name and the start to measure from.
    scene_record copy = a.record;
    const scene_record& source = p.scenes[static_cast<std::size_t>(at)];
    if (copy.name.empty()) copy.name = fmt::format("{} Copy", source.name);
    // The copy's keys stand where its start puts them, as its clips do.
    const double delta = copy.start_time - source.start_time;
    if (auto refusal = scene_key_shift_refusal(copy, delta)) return failed(std::move(*refusal));
    shift_scene_keys(copy, delta);
    // push_back may reallocate the list and invalidate `source`, so nothing reads it from here on.
    p.scenes.push_back(std::move(copy));
    sort_scenes(p.scenes);
    return succeeded();
}

}  // namespace

timeline_command_result apply_scene_command(project& p, const timeline_command& command) {
    const timeline_command::scene_args& a = command.scene;
    switch (command.kind) {
        case timeline_command_kind::create_scene: return create_scene(p, a);
        case timeline_command_kind::update_scene: return update_scene(p, a);
        case timeline_command_kind::delete_scene: return delete_scene(p, a);
        case timeline_command_kind::reorder_scene: return reorder_scene(p, a);
        case timeline_command_kind::trim_scene: return trim_scene(p, a);
        case timeline_command_kind::duplicate_scene: return duplicate_scene(p, a);
        default:
            return failed(fmt::format("Unsupported scene command '{}'", timeline_command_kind_name(command.kind)));
    }
}

}  // namespace velmar::gamedev::engine

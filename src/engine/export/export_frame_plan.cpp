/*
 * Turns a timeline export request into one self-contained item per output frame, then condenses
 * the audio of those items into runs. build_export_frame_plan receives the evaluated samples one
 * by one and plan_item strips each of them into an item. collect_export_audio_clips works on the
 * finished plan alone and relies on its items standing in rising frame order.
 */
#include "engine/export/export_frame_plan.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/export/export_timeline_sampling.h"
#include "engine/project/project.h"
#include "engine/project/record_ids.h"

namespace velmar::gamedev::engine::playback {

namespace {

// A layer without an id is named by its place in this list: an unnamed third layer becomes
// "framebuffer_layer_2".
std::vector<std::string> layer_ids(const std::vector<framebuffer_layer>& layers) {
    std::vector<std::string> ids;
    ids.reserve(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        ids.push_back(layers[i].id.empty() ? fmt::format("framebuffer_layer_{}", i) : layers[i].id);
    }
    return ids;
}

std::vector<std::string> clip_ids(const std::vector<evaluated_clip>& clips) {
    std::vector<std::string> ids;
    ids.reserve(clips.size());
    for (const evaluated_clip& c : clips) ids.push_back(c.id);
    return ids;
}

// Uses up the sample: clip lists, blends and transition labels are moved out of its state, so the
// caller must not read them afterwards.
export_frame_plan_item plan_item(const project& p, timeline_export_sample&& sample, std::int32_t width,
                                 std::int32_t height, const std::string& prefix, const std::string& extension) {
    evaluated_scene_state& state = sample.state;
    export_frame_plan_item item;
    item.index = sample.index;
    item.time = sample.time;
    item.width = width;
    item.height = height;
    item.file_name = export_frame_file_name(prefix, extension, sample.index);
    // Without a scene, or with an index past the project's scenes, the label stays empty.
    if (state.has_scene && state.scene_index < p.scenes.size()) {
        item.scene_label = effective_scene_id(p.scenes[static_cast<std::size_t>(state.scene_index)].id,
                                              state.scene_index);
    }
    const scene_transition_state& tr = state.transition;
    item.in_transition = tr.active;
    item.transition_kind = tr.type;
    item.transition_timing[0] = tr.progress;
    item.transition_timing[1] = tr.from_weight;
    item.transition_timing[2] = tr.to_weight;
    item.transition_timing[3] = tr.duration;
    // Kind and timing above are copied in any case; the two labels are filled only while a
    // transition runs.
    if (tr.active) {
        item.outgoing_scene_label = std::move(state.timeline.transition_from_scene_id);
        item.incoming_scene_label = std::move(state.timeline.transition_to_scene_id);
    }
    item.scene_settings = state.settings;
    item.post_levels = state.post;
    item.audio_clip_ids.reserve(state.audio_clips.size());
    item.audio_clips.reserve(state.audio_clips.size());
    for (const evaluated_audio_clip& c : state.audio_clips) {
        item.audio_clip_ids.push_back(c.id);
        item.audio_clips.push_back(to_export_audio_clip(c));
    }
    // The ids have to be read before the next line moves the clips away. The material clips below
    // need the same order.
    item.animation_clip_ids = clip_ids(state.animation_clips);
    item.animation_clips = std::move(state.animation_clips);
    item.material_clip_ids = clip_ids(state.material_clips);
    item.material_clips = std::move(state.material_clips);
    item.clip_applications = std::move(state.clip_blends);
    item.active_layer_ids = layer_ids(sample.active_layers);
    item.outgoing_layer_ids = layer_ids(sample.outgoing_layers);
    item.incoming_layer_ids = layer_ids(sample.incoming_layers);
    return item;
}

// Both ends must start at the first value of the run, as a new span sets them, or the zero
// defaults would count as values. A NaN v changes neither end, because both comparisons with it
// are false.
template <typename T>
void widen(T& low, T& high, T v) {
    low = std::min(low, v);
    high = std::max(high, v);
}

}  // namespace

std::string export_frame_file_name(const std::string& prefix, const std::string& extension, std::int32_t index) {
    // The conditional yields a new string in both cases, and binding it to the reference keeps it
    // alive to the end of the function.
    const std::string& stem = prefix.empty() ? std::string("frame") : prefix;
    std::string ext = extension.empty() ? std::string(".png") : extension;
    // ext cannot be empty here, so front() is valid. Prefix "", extension "jpg" and index 42 give
    // "frame_000042.jpg"; an index above 999999 makes the number longer and is not cut.
    if (ext.front() != '.') ext.insert(ext.begin(), '.');
    return fmt::format("{}_{:06d}{}", stem, index, ext);
}

std::vector<export_frame_plan_item> build_export_frame_plan(const project& p, const timeline_export_request& request) {
    // Each side falls back on its own: a request of 1920 by 0 keeps the width and takes the
    // project's height.
    const std::int32_t width = request.output_width >= 1 ? request.output_width : p.settings.default_render_width;
    const std::int32_t height = request.output_height >= 1 ? request.output_height : p.settings.default_render_height;
    std::vector<export_frame_plan_item> plan;
    // Each sample becomes its item at once: the evaluated states, with every
    // object of the scene, are never all held together.
    for_each_export_sample(p, request, [&](timeline_export_sample&& sample) {
        plan.push_back(plan_item(p, std::move(sample), width, height, request.file_prefix, request.file_extension));
    });
    return plan;
}

// A clip heard on frames 3, 4, 5 and 9 gives two spans, 3 to 5 with a count of 3 and 9 to 9 with a
// count of 1, because a gap of one frame ends a run.
std::vector<export_audio_clip_span> collect_export_audio_clips(const std::vector<export_frame_plan_item>& plan) {
    std::vector<export_audio_clip_span> spans;
    for (const export_frame_plan_item& item : plan) {
        for (const export_audio_clip_descriptor& d : item.audio_clips) {
            export_audio_clip_span* run = nullptr;
            for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
                // A run goes on only if it ended on the frame just before. Two equal clips on one
                // frame therefore stay apart: the first moves its run to this frame, so the second
                // no longer matches that run and takes another or opens its own. The sum is done
                // in 64 bits so that the largest frame number cannot overflow.
                if (it->clip_id == d.clip_id && it->source_audio_id == d.source_audio_id && it->path == d.path &&
                    it->loop == d.loop && static_cast<std::int64_t>(it->last_frame) + 1 == item.index) {
                    // The pointer is good only until the next emplace_back, which may move the
                    // spans; it is used up before that.
                    run = &*it;
                    break;
                }
            }
            if (run != nullptr) {
                run->last_frame = item.index;
                ++run->frame_count;
                run->last_time = item.time;
                run->last_source_position = d.source_position;
                widen(run->min_playback_speed, run->max_playback_speed, d.playback_speed);
                widen(run->min_gain, run->max_gain, d.gain);
                widen(run->min_pan, run->max_pan, d.pan);
                widen(run->min_eq_low_gain, run->max_eq_low_gain, d.eq_low_gain);
                widen(run->min_eq_mid_gain, run->max_eq_mid_gain, d.eq_mid_gain);
                widen(run->min_eq_high_gain, run->max_eq_high_gain, d.eq_high_gain);
                continue;
            }
            // Name and clip times are kept from the first frame of the run. A later change in them
            // does not split it, as they are not among the fields compared above.
            export_audio_clip_span& s = spans.emplace_back();
            s.clip_id = d.clip_id;
            s.source_audio_id = d.source_audio_id;
            s.name = d.name;
            s.path = d.path;
            s.first_frame = s.last_frame = item.index;
            s.frame_count = 1;
            s.first_time = s.last_time = item.time;
            s.first_source_position = s.last_source_position = d.source_position;
            s.clip_start_time = d.clip_start_time;
            s.clip_end_time = d.clip_end_time;
            s.min_playback_speed = s.max_playback_speed = d.playback_speed;
            s.min_gain = s.max_gain = d.gain;
            s.min_pan = s.max_pan = d.pan;
            s.min_eq_low_gain = s.max_eq_low_gain = d.eq_low_gain;
            s.min_eq_mid_gain = s.max_eq_mid_gain = d.eq_mid_gain;
            s.min_eq_high_gain = s.max_eq_high_gain = d.eq_high_gain;
            s.loop = d.loop;
        }
    }
    return spans;
}

}  // namespace velmar::gamedev::engine::playback

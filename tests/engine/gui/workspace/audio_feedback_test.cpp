/*
 * Steps the workspace's audio feedback by hand over a project with three tracks. Each step writes
 * playback state and position into the runtime context, calls audio_feedback with the timeline's
 * end, then reads the playlist index or the widget's times. The steps form one sequence: the index
 * carries over, and going back to 5 s makes the next stop at the end count as a new one.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/app/zudadedudo_app.h"
#include "engine/playback/runtime_context.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

engine::project three_track_project() {
    engine::project p = small_project();
    // Both added tracks are copies that differ in their id alone, giving playlist indices 0 to 2.
    engine::audio_track second = p.resources.audio_tracks[0];
    second.id = "audio_2";
    engine::audio_track third = second;
    third.id = "audio_3";
    p.resources.audio_tracks.push_back(second);
    p.resources.audio_tracks.push_back(third);
    return p;
}

// Frame after frame outside the composer: stopped at the timeline's end, the next project audio
// track starts playing once; the timeline follows the frame's end time and the playhead.
TEST(AudioFeedback, TheTimelineEndPlaysTheNextTrackOnce) {
    rig r("audio-feedback", three_track_project());
    engine::playback::runtime_context& ctx = r.runtime();
    const auto stopped_at = [&](float t) {
        ctx.playback_state = engine::playback_state::stopped;
        ctx.position = t;
    };

    stopped_at(3.0f);
    r.w->audio_feedback(20.0f);
    EXPECT_EQ(r.widget.duration, 20.0f);
    EXPECT_EQ(r.widget.current_time, 3.0f);
    EXPECT_EQ(r.w->playlist.index, 0u);

    // 0.1 s short of the end already counts as the end.
    stopped_at(19.9f);
    r.w->audio_feedback(20.0f);
    EXPECT_EQ(r.w->playlist.index, 1u);
    EXPECT_EQ(ctx.playback_state, engine::playback_state::playing) << "the next track plays";

    stopped_at(20.0f);
    r.w->audio_feedback(20.0f);
    EXPECT_EQ(r.w->playlist.index, 1u) << "still at the same end: no second start";
    EXPECT_EQ(ctx.playback_state, engine::playback_state::stopped);

    stopped_at(5.0f);
    r.w->audio_feedback(20.0f);
    stopped_at(20.0f);
    r.w->audio_feedback(20.0f);
    EXPECT_EQ(r.w->playlist.index, 2u) << "a new end starts the third";

    stopped_at(5.0f);
    r.w->audio_feedback(20.0f);
    stopped_at(20.0f);
    r.w->audio_feedback(20.0f);
    EXPECT_EQ(r.w->playlist.index, 2u) << "there is no fourth";
    EXPECT_EQ(r.widget.current_time, 20.0f);
}

}  // namespace
}  // namespace workspace_test

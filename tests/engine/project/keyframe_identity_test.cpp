// A key's runtime identity: every key made or read has its own, copies of a project (undo snapshots) keep
// them, files never hold them and a key's value ignores them; keys that share one in a list are told apart
// without copying the lists that need nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/project/distinct_key_identities.h"
#include "engine/project/project.h"
#include "engine/project/project_file.h"

namespace velmar::gamedev::engine {
namespace {

project two_keyed_tracks() {
    project p;
    scene_record s;
    s.id = "s";
    s.end_time = 10.0;
    camera_track shared;  // both keys copied from one
    shared.id = "shared";
    camera_keyframe k;
    k.time = 1.0;
    shared.keyframes.push_back(k);
    k.time = 2.0;
    shared.keyframes.push_back(k);
    camera_track apart;  // each key made on its own
    apart.id = "apart";
    apart.keyframes.resize(2);
    apart.keyframes[1].time = 3.0;
    s.camera_tracks = {shared, apart};
    p.scenes = {s};
    return p;
}

TEST(keyframe_identity, copies_keep_it_and_files_and_values_ignore_it) {
    const project p = two_keyed_tracks();
    const auto& keys = p.scenes[0].camera_tracks[1].keyframes;
    EXPECT_NE(keys[0].identity.value(), 0u);
    EXPECT_NE(keys[0].identity.value(), keys[1].identity.value());
    const project copy = p;
    EXPECT_EQ(copy.scenes[0].camera_tracks[1].keyframes[1].identity.value(), keys[1].identity.value());

    const std::string text = write_project(p);
    project back;
    std::string error;
    ASSERT_TRUE(read_project_text(text, &back, &error)) << error;
    EXPECT_NE(back.scenes[0].camera_tracks[1].keyframes[1].identity.value(), keys[1].identity.value())
        << "a key read is a key made";
    EXPECT_TRUE(back.scenes[0].camera_tracks == p.scenes[0].camera_tracks) << "the identity is no part of the value";
    EXPECT_EQ(write_project(back), text);
}

TEST(keyframe_identity, keys_sharing_one_are_told_apart_and_lists_that_need_nothing_stay_shared) {
    project p = two_keyed_tracks();
    const auto& shared = p.scenes[0].camera_tracks[0].keyframes;
    const std::uint64_t first = shared[0].identity.value();
    ASSERT_EQ(shared[1].identity.value(), first);
    const project snapshot = p;

    make_key_identities_distinct(p);
    EXPECT_EQ(shared[0].identity.value(), first) << "the first keeps it";
    EXPECT_NE(shared[1].identity.value(), first);
    EXPECT_EQ(snapshot.scenes[0].camera_tracks[0].keyframes[1].identity.value(), first) << "the snapshot keeps its own";
    EXPECT_EQ(p.scenes[0].camera_tracks[1].keyframes.get().data(),
              snapshot.scenes[0].camera_tracks[1].keyframes.get().data())
        << "a list whose keys are apart is not copied";
    EXPECT_TRUE(p.scenes[0].camera_tracks == snapshot.scenes[0].camera_tracks);
}

// Lists in every order of identities: keys made in turn, in reverse, and with one repeated next to its
// twin or after others. Only the repeats are told apart, and a list without any stays shared.
TEST(keyframe_identity, repeats_are_found_in_any_order) {
    const camera_keyframe a, b, c;  // made in turn: rising identities
    struct order {
        const char* what;
        std::vector<camera_keyframe> keys;
        bool repeated;
    };
    const order orders[] = {
        {"rising", {a, b, c}, false},
        {"falling", {c, b, a}, false},
        {"a twin next to it", {a, b, b}, true},
        {"a twin after a rise", {a, b, c, a}, true},
        {"a twin after a fall", {c, a, c}, true},
        {"one key", {a}, false},
    };
    for (const order& o : orders) {
        SCOPED_TRACE(o.what);
        project p;
        p.scenes.resize(1);
        p.scenes[0].camera_tracks.resize(1);
        p.scenes[0].camera_tracks[0].keyframes = o.keys;
        const project snapshot = p;
        make_key_identities_distinct(p);
        const std::vector<camera_keyframe>& keys = p.scenes[0].camera_tracks[0].keyframes;
        std::vector<std::uint64_t> ids;
        for (const camera_keyframe& k : keys) ids.push_back(k.identity.value());
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "every key its own";
        EXPECT_EQ(keys.data() != snapshot.scenes[0].camera_tracks[0].keyframes.get().data(), o.repeated)
            << "copied exactly when a key was told apart";
        EXPECT_EQ(keys[0].identity.value(), o.keys[0].identity.value()) << "the first keeps its own";
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine

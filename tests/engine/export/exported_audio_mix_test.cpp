// The demo export's timeline mix: each format's file, the exported project's
// audio rewrite, and every way the mix can fail.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "engine/project/app_paths.h"
#include "core/pcm_int16.h"
#include "demo_export_test_util.h"
#include "engine/export/export_audio_mix.h"
#include "engine/export/exported_audio_mix.h"
#include "engine/export/wav_file_writer.h"
#include "platform/audio_decoding.h"

namespace {

namespace e = velmar::gamedev::engine;
namespace de = velmar::gamedev::engine::demo_export;
namespace pb = velmar::gamedev::engine::playback;
namespace fs = std::filesystem;
using de::testing::read_file;
using de::testing::write_file;

// The request the demo export mixes with: the whole timeline at 60 samples a second.
pb::export_audio_mix expected_mix(const e::project& p, const fs::path& project_file, int rate, int channels) {
    // Rate and channel count come from the caller and must match the options given to the export,
    // or the comparison is between two different mixes. Request fields not set here keep their
    // defaults.
    pb::timeline_export_request request;
    request.output_width = p.settings.default_render_width;
    request.output_height = p.settings.default_render_height;
    return pb::render_project_audio_mix(p, request, project_file, {rate, channels});
}

// The bit rate of every MPEG-1 layer III frame after the first (which carries the summary).
std::vector<int> mp3_frame_bitrates(const std::string& b) {
    // The four-bit index in a frame header picks the bit rate and a two-bit one the sample rate.
    // The zeros stand at indexes that name no fixed rate (0 and 15, and 3 for the sample rate),
    // and the walk below stops on them instead of dividing by zero.
    static const int kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int rates[4] = {44100, 48000, 32000, 0};
    // Where char is signed, a byte such as 0xFF reads as -1 and would never equal 0xFF, so each
    // byte goes through unsigned char first.
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    std::size_t p = 0;
    // An ID3v2 tag has a ten-byte header whose last four bytes hold the size, seven bits in each.
    // Size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the first frame is at 267.
    if (b.size() > 10 && b.compare(0, 3, "ID3") == 0)
        p = 10 + ((at(6) & 0x7F) << 21 | (at(7) & 0x7F) << 14 | (at(8) & 0x7F) << 7 | (at(9) & 0x7F));
    std::vector<int> found;
    // The mask drops the lowest bit, which only tells whether a checksum follows, so 0xFA and 0xFB
    // both pass as MPEG-1 layer III. The walk ends at the first bytes that are no such header, so
    // a lost position shows up as a short list.
    while (p + 4 <= b.size() && at(p) == 0xFF && (at(p + 1) & 0xFE) == 0xFA) {
        const int rate = rates[(at(p + 2) >> 2) & 3];
        const int bitrate = kbps[at(p + 2) >> 4];
        if (rate == 0 || bitrate == 0) break;
        found.push_back(bitrate);
        // A frame is 144 * bit rate / sample rate bytes, rounded down, plus one if the padding bit
        // is set. At 192 kbit/s and 48000 Hz that is 576 bytes, and the next header must start
        // right there.
        p += 144 * bitrate * 1000 / rate + ((at(p + 2) >> 1) & 1);
    }
    if (!found.empty()) found.erase(found.begin());
    return found;
}

// Adds the export's resource folder to the shared world. Nothing here creates that folder, so the
// export has to make the path below it.
class ExportedAudioMix : public de::testing::demo_export_world {
protected:
    fs::path resources() const { return root / "export" / "Resources"; }
};

// The three blocks share one project and one resource folder. They don't disturb each other
// because each format has a file name of its own.
TEST_F(ExportedAudioMix, EachFormatWritesTheProjectsMix) {
    const e::project p = full_project();

    {  // WAV: byte for byte what the WAV writer makes of the same mix.
        de::options o;
        o.audio_format = 2;
        fs::path mix_path;
        de::export_resource_counts counts;
        std::string error;
        ASSERT_TRUE(de::render_exported_audio_mix(p, project_file, resources(), o, &mix_path, &counts, &error))
            << error;
        EXPECT_EQ(mix_path, "exports/audio/timeline_mix.wav");
        EXPECT_EQ(counts.mixes, 1);
        EXPECT_EQ(counts.mix_format, "WAV");
        const pb::export_audio_mix mix = expected_mix(p, project_file, 48000, 2);
        // Two seconds at 48000 samples a second in two channels: 192000 values. A change to the
        // length of the shared project has to be followed here.
        ASSERT_EQ(mix.samples.size(), 2u * 48000u * 2u);
        ASSERT_TRUE(pb::write_wav_file(mix, root / "expected.wav"));
        EXPECT_EQ(read_file(resources() / mix_path), read_file(root / "expected.wav"));
        EXPECT_EQ(fs::status(resources() / mix_path).permissions() & fs::perms::others_read, fs::perms::others_read)
            << "a published mix has the mode of a new file, not the temporary's 0600";
        EXPECT_TRUE(fs::is_empty(temporary)) << "the temporary WAV is gone";
    }
    {  // FLAC: decodes to the 16-bit rule of every mixed sample, exactly.
        de::options o;
        o.audio_format = 1;
        o.sample_rate = 44100;  // the decoder's own rate, so nothing is resampled
        fs::path mix_path;
        de::export_resource_counts counts;
        std::string error;
        ASSERT_TRUE(de::render_exported_audio_mix(p, project_file, resources(), o, &mix_path, &counts, &error))
            << error;
        EXPECT_EQ(mix_path, "exports/audio/timeline_mix.flac");
        EXPECT_EQ(counts.mix_format, "FLAC");
        const pb::export_audio_mix mix = expected_mix(p, project_file, 44100, 2);
        velmar::gamedev::runtime::decoded_audio audio;
        ASSERT_EQ(velmar::gamedev::runtime::decode_audio_file(&audio, (resources() / mix_path).c_str()), 0);
        // Two bytes for each sample. This has to stop the test on a mismatch, because the loop
        // below indexes the decoded bytes by the mix's length.
        ASSERT_EQ(audio.clip->data.size(), mix.samples.size() * 2);
        int loud = 0;
        for (std::size_t i = 0; i < mix.samples.size(); ++i) {
            // The low byte comes first: 0x34 and 0x12 give 0x1234, which is 4660, while 0xFF and
            // 0xFF make 65535 and become -1 in the cast to 16 bits.
            const auto s = static_cast<std::int16_t>(audio.clip->data[2 * i] | (audio.clip->data[2 * i + 1] << 8));
            ASSERT_EQ(s, velmar::gamedev::core::float_to_int16(mix.samples[i])) << i;
            // Two silent mixes would also match sample for sample, so samples beyond roughly a
            // tenth of full scale are counted to prove there is sound.
            loud += std::abs(s) > 3000;
        }
        EXPECT_GT(loud, 1000) << "the clips are in the mix";
    }
    {  // MP3: the bit rate asked for, clamped to what the encoder offers.
        // Pairs of the rate asked for and the rate expected: 128 is raised to 192, 256 is kept and
        // 999 is lowered to 320.
        for (const auto& [asked, used] : {std::pair{128, 192}, {256, 256}, {999, 320}}) {
            de::options o;
            o.audio_format = 0;
            o.mp3_bitrate_kbps = asked;
            fs::path mix_path;
            de::export_resource_counts counts;
            std::string error;
            ASSERT_TRUE(de::render_exported_audio_mix(p, project_file, resources(), o, &mix_path, &counts, &error))
                << error;
            // All three rounds write this same name, so the later ones also need the export to
            // replace an existing mix; a file left from the round before would show the wrong bit
            // rate.
            EXPECT_EQ(mix_path, "exports/audio/timeline_mix.mp3");
            EXPECT_EQ(counts.mix_format, "MP3");
            const std::vector<int> frames = mp3_frame_bitrates(read_file(resources() / mix_path));
            // The loop below would pass on an empty list. Two seconds at 48000 Hz are about 83
            // frames of 1152 samples, so 20 leaves ample room while still catching a walk that
            // broke off early.
            ASSERT_GT(frames.size(), 20u) << asked;
            for (int r : frames) ASSERT_EQ(r, used) << asked;
        }
    }
}

TEST_F(ExportedAudioMix, ATimelineWithoutAudioWritesNothing) {
    e::project p;
    p.scenes.push_back(velmar::gamedev::engine::scene_record{});
    p.scenes[0].id = "s";
    p.scenes[0].end_time = 2.0;
    // The track is listed in the resources but no scene plays it, and its file doesn't exist. The
    // export must neither try to read it nor fail because of it.
    e::audio_track unused;
    unused.id = "unused";
    unused.path = "nowhere.wav";
    p.resources.audio_tracks.push_back(unused);
    de::options o;
    o.audio_format = 2;
    // Filled beforehand to show that the call clears it. It returns true here too, so an empty
    // path is how a caller learns that there is no mix.
    fs::path mix_path = "stale";
    de::export_resource_counts counts;
    std::string error;
    ASSERT_TRUE(de::render_exported_audio_mix(p, project_file, resources(), o, &mix_path, &counts, &error)) << error;
    EXPECT_TRUE(mix_path.empty());
    EXPECT_EQ(counts.mixes, 0);
    EXPECT_EQ(counts.mix_format, "");
    EXPECT_FALSE(fs::exists(resources() / "exports"));
}

TEST_F(ExportedAudioMix, FailuresSayWhyAndLeaveNoTemporaryFile) {
    // One way to fail: prepare damages the project, the options or the disk before the export
    // runs, and check then receives the error text.
    struct failure {
        const char* name;
        int format;
        std::function<void(e::project&, de::options&)> prepare;
        std::function<void(const std::string&)> check;
    };
    const fs::path target_folder = resources() / "exports" / "audio";
    const failure cases[] = {
        // The source's file and why it gave no sound.
        {"missing audio source", 2,
         [&](e::project& p, de::options&) { p.resources.audio_tracks[1].path = "audio/gone.wav"; },
         [&](const std::string& error) {
             // The message names the track as 'two' and gives the resolved path, not the relative
             // one stored in the project, followed by the system's reason.
             EXPECT_EQ(error, "could not render export audio mix; missing audio source 'two' (" +
                                  velmar::gamedev::core::resolve_project_resource_path(project_file, "audio/gone.wav").string() +
                                  ": No such file or directory)");
         }},
        {"undecodable audio source", 2,
         [&](e::project& p, de::options&) {
             // This file can be opened, so the failure comes from the decoder and there is no
             // system error to quote.
             write_file(project_folder / "audio" / "text.wav", "a text, not a sound");
             p.resources.audio_tracks[1].path = "audio/text.wav";
         },
         [&](const std::string& error) {
             EXPECT_EQ(error, "could not render export audio mix; missing audio source 'two' (" +
                                  (project_folder / "audio" / "text.wav").string() + ": cannot decode)");
         }},
        {"audio folder cannot be made", 2, [&](e::project&, de::options&) { write_file(resources() / "exports", "x"); },
         [&](const std::string& error) {
             // A plain file sits where the folder "exports" should go, so nothing can be created
             // beneath it.
             EXPECT_EQ(error, "could not prepare export audio directory " + (resources() / "exports" / "audio").string() +
                                  ": Not a directory");
         }},
        {"mix the WAV writer refuses", 2,
         [&](e::project&, de::options& o) {
             // The low rate keeps the buffer small: two seconds of 40000 channels are 8 million
             // samples at 100 a second, but 3.84 billion at 48000.
             o.sample_rate = 100;
             o.channels = 40000;  // past the 16-bit channel field
         },
         [&](const std::string& error) {
             const std::string prefix =
                 "could not render temporary export audio mix: " + (temporary / "tindrel_export_mix_").string();
             // Searching backwards from position 0 can only match at the very start, so this is a
             // starts-with test. The random part of the name rules out comparing the whole text.
             EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
             EXPECT_EQ(error.size(), prefix.size() + 10) << "six random characters and .wav: " << error;
             EXPECT_EQ(error.substr(error.size() - 4), ".wav");
         }},
        {"WAV cannot be published", 2,
         [&](e::project&, de::options&) { write_file(target_folder / "timeline_mix.wav" / "occupied", "x"); },
         [&](const std::string& error) {
             // The target name is taken by a folder with a file in it, which a file cannot
             // replace.
             EXPECT_EQ(error, "could not publish WAV audio mix to " + (target_folder / "timeline_mix.wav").string() +
                                  ": Is a directory");
         }},
        {"encoder fails", 1,
         [&](e::project&, de::options&) { write_file(target_folder / "timeline_mix.flac" / "occupied", "x"); },
         [&](const std::string& error) {
             // The same obstacle as in the WAV case, but here it is reported as a failed write to
             // the target, not as a failed publish.
             EXPECT_EQ(error, "could not write " + (target_folder / "timeline_mix.flac").string() + ": Is a directory");
         }},
    };
    for (const failure& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases leave files and folders in the way of the export, so each case starts
        // without them, and with a fresh project and options.
        fs::remove_all(root / "export");
        e::project p = full_project();
        de::options o;
        o.audio_format = c.format;
        // Runs after the format is set and may still change any option.
        c.prepare(p, o);
        fs::path mix_path;
        de::export_resource_counts counts;
        std::string error;
        EXPECT_FALSE(de::render_exported_audio_mix(p, project_file, resources(), o, &mix_path, &counts, &error));
        c.check(error);
        EXPECT_EQ(counts.mixes, 0);
        EXPECT_TRUE(fs::is_empty(temporary));
        // In the case where "exports" is a plain file this path runs through a file; exists() then
        // answers false and doesn't throw.
        EXPECT_FALSE(fs::exists(target_folder / "timeline_mix.wav.partial"));
    }
}

TEST_F(ExportedAudioMix, TheTemporaryWavNeverWritesThroughSomeoneElsesFile) {
    // Whatever sits in the temporary folder under the old predictable names stays untouched.
    write_file(root / "victim", "precious");
    // Each link leads to the victim file, so opening one of these names for writing without
    // refusing links would overwrite "precious".
    for (int n : {0, 1, 32767}) {
        fs::create_symlink(root / "victim", temporary / ("tindrel_export_mix_" + std::to_string(n) + ".wav"));
    }
    const e::project p = full_project();
    de::options o;
    o.audio_format = 2;
    fs::path mix_path;
    de::export_resource_counts counts;
    std::string error;
    ASSERT_TRUE(de::render_exported_audio_mix(p, project_file, resources(), o, &mix_path, &counts, &error)) << error;
    EXPECT_EQ(read_file(root / "victim"), "precious");
    std::size_t left = 0;
    // is_symlink() looks at the entry itself and doesn't follow it, so a link that was deleted or
    // replaced by a regular file lowers the count.
    for (const auto& entry : fs::directory_iterator(temporary)) left += entry.is_symlink();
    EXPECT_EQ(left, 3u) << "only the links that were there before";
}

TEST_F(ExportedAudioMix, AWavFromAnotherFileSystemIsCopiedIntoPlace) {
    // A temporary folder on another file system: the rename cannot move the file, the copy must.
    std::string pattern = "/dev/shm/tindrel-mix-test-XXXXXX";
    struct stat shm {}, here {};
    // mkdtemp comes last in the condition, so a skip for any earlier reason leaves no folder
    // behind. It writes the name it chose into the pattern.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(root.c_str(), &here) != 0 || shm.st_dev == here.st_dev ||
        ::mkdtemp(pattern.data()) == nullptr) {
        GTEST_SKIP() << "no second file system for the temporary folder";
    }
    const fs::path other_temporary = pattern;
    ::setenv("TMPDIR", other_temporary.c_str(), 1);
    const e::project p = full_project();
    de::options o;
    o.audio_format = 2;
    fs::path mix_path;
    de::export_resource_counts counts;
    std::string error;
    // The result and the state of the folder are only recorded here. The assertions wait until the
    // folder is deleted, because a failed ASSERT returns at once and would leave it in /dev/shm.
    const bool ok = de::render_exported_audio_mix(p, project_file, resources(), o, &mix_path, &counts, &error);
    const bool temporary_left = !fs::is_empty(other_temporary);
    fs::remove_all(other_temporary);
    ASSERT_TRUE(ok) << error;
    EXPECT_FALSE(temporary_left);
    ASSERT_TRUE(pb::write_wav_file(expected_mix(p, project_file, 48000, 2), root / "expected.wav"));
    EXPECT_EQ(read_file(resources() / mix_path), read_file(root / "expected.wav"));
    EXPECT_FALSE(fs::exists(resources() / "exports" / "audio" / "timeline_mix.wav.partial"));
}

TEST(ExportedMixInProject, EveryEnabledSceneWithTimePlaysItsStretchOfTheMix) {
    e::project p;
    e::audio_track old;
    old.id = "old";
    old.path = "music.mp3";
    // Two old entries, and below two old clips in each scene, show that the rewrite replaces the
    // lists and doesn't add to them.
    p.resources.audio_tracks = {old, old};
    const auto scene = [](const char* id, double start, double end, bool enabled) {
        e::scene_record s;
        s.id = id;
        s.start_time = start;
        s.end_time = end;
        s.enabled = enabled;
        e::audio_track clip;
        clip.id = std::string("clip_") + id;
        s.audio_clips = {clip, clip};
        return s;
    };
    // After three ordinary scenes come the odd ones: disabled, of zero length, ending before its
    // start, and starting before time zero.
    p.scenes = {scene("a", 0, 10, true),   scene("b", 10, 25, true),  scene("c", 25, 30, true),
                scene("off", 30, 40, false), scene("empty", 30, 30, true), scene("backwards", 31, 29, true),
                scene("early", -2, 3, true)};
    de::use_exported_mix_in_project(p, fs::path("exports/audio/timeline_mix.mp3"));

    ASSERT_EQ(p.resources.audio_tracks.size(), 1u);
    const e::audio_track& entry = p.resources.audio_tracks[0];
    EXPECT_EQ(entry.id, "exported_timeline_mix");
    EXPECT_EQ(entry.name, "Exported Timeline Mix");
    EXPECT_EQ(entry.path, "exports/audio/timeline_mix.mp3");
    EXPECT_EQ(entry.clip_start_time, 0.0);
    EXPECT_EQ(entry.clip_end_time, 30.0) << "the disabled scene's end does not count";

    struct expected {
        const char* scene;
        bool has_clip;
        double end;
        double offset;
    };
    // In the order of p.scenes, since both are read with the same index. Scene b runs from 10 to
    // 25, so its clip is 15 long and starts 10 into the mix. Scene early runs from -2 to 3 and is
    // 5 long, but its offset stays at 0 because a mix has nothing before its start.
    const expected rows[] = {{"a", true, 10, 0},     {"b", true, 15, 10},        {"c", true, 5, 25},
                             {"off", false, 0, 0},   {"empty", false, 0, 0},     {"backwards", false, 0, 0},
                             {"early", true, 5, 0}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].scene);
        const e::scene_record& s = p.scenes[i];
        ASSERT_EQ(s.audio_clips.size(), rows[i].has_clip ? 1u : 0u);
        if (!rows[i].has_clip) continue;
        const e::audio_track& clip = s.audio_clips[0];
        EXPECT_EQ(clip.id, "exported_timeline_mix_" + s.id);
        EXPECT_EQ(clip.source_audio_id, "exported_timeline_mix");
        EXPECT_EQ(clip.name, "Exported Timeline Mix");
        EXPECT_EQ(clip.path, "exports/audio/timeline_mix.mp3");
        // Clip times count from the start of the scene, so even scene b, which begins at 10, has 0
        // here; the place in the mix is in source_offset.
        EXPECT_EQ(clip.clip_start_time, 0.0);
        EXPECT_EQ(clip.clip_end_time, rows[i].end);
        EXPECT_EQ(clip.source_offset, rows[i].offset);
        EXPECT_EQ(clip.gain, 1.0f);
        EXPECT_FALSE(clip.loop);
    }
}

}  // namespace

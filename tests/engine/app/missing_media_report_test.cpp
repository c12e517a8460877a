/*
 * Checks the report on a project's media files that are absent or cannot be decoded, and the
 * message built from it. The scan for missing files makes the report, the scan for undecoded files
 * adds to that same report, and the message function turns its counts and examples into text. The
 * fixture gives each test a fresh folder with two tiny files, and asset paths are relative to the
 * project file there. The message test needs no files: it fills reports by hand and compares whole
 * texts.
 */
#include "engine/app/missing_media_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "engine/app/sample_runner.h"
#include "fifo_guard.h"
#include "engine/project/parameter.h"
#include "engine/project/project.h"
#include "engine/project/test_folder.h"

namespace velmar::gamedev::engine {
namespace {

namespace fs = std::filesystem;

texture_asset texture(const std::string& id, const std::string& template_id, const std::string& path) {
    texture_asset t;
    t.id = id;
    t.name = id;
    // The scan goes by these two parameters: the template decides whether the path means a file at
    // all.
    t.params = {{"template_id", template_id}, {"path", path}};
    return t;
}

class MissingMedia : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps test processes that run at the same time out of
        // each other's files.
        folder = project_test::fresh_test_folder("tindrel-missing-media-" + std::to_string(::getpid()) + "-");
        fs::create_directories(folder / "assets");
        // One byte is enough to count as present. It is no picture or sound, though, so the
        // decoding scan would still complain about these files.
        std::ofstream(folder / "assets" / "present.png") << "x";
        std::ofstream(folder / "assets" / "present.wav") << "x";
        // The tests never create this file; its path serves to resolve the assets and to head the
        // message.
        project_file = folder / "demo.qdy.txt";
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    fs::path project_file;
};

TEST_F(MissingMedia, CountsEachKindAndKeepsThreeExamplesInOrder) {
    project p;
    for (int i = 1; i <= 5; ++i) {
        p.resources.textures.push_back(
            texture("t" + std::to_string(i), "texture.file", "assets/gone_" + std::to_string(i) + ".png"));
    }
    p.resources.textures.push_back(texture("here", "texture.file", "assets/present.png"));
    // Not an image file texture: its path is never looked at.
    p.resources.textures.push_back(texture("noise", "texture.procedural.noise", "assets/not_a_file.png"));
    // An empty path means no file was chosen, so it counts neither as missing nor as an example.
    p.resources.textures.push_back(texture("empty", "texture.file", ""));
    audio_track gone;
    gone.path = "assets/gone.wav";
    audio_track here;
    here.path = "assets/present.wav";
    // The default track at the end has no path and must add nothing, which leaves one missing
    // sound.
    p.resources.audio_tracks = {gone, here, audio_track{}};

    const missing_media_report report = scan_missing_media(p, project_file);
    // Of the eight textures, the five gone ones count; the present file, the procedural one and
    // the empty path do not.
    EXPECT_EQ(report.textures, 5);
    EXPECT_EQ(report.audio, 1);
    EXPECT_EQ(report.presentation, 0);
    EXPECT_TRUE(report.any());
    // Counts go on past the limit of three examples: the textures fill the list, so gone.wav is
    // counted but not named.
    EXPECT_EQ(report.examples,
              (std::vector<std::string>{"assets/gone_1.png", "assets/gone_2.png", "assets/gone_3.png"}));

    const std::string message = missing_media_message(report, project_file);
    EXPECT_NE(message.find("Loaded project:\n" + project_file.string() + "\n\n5 texture(s), 1 audio file(s), and 0 "
                           "presentation asset(s) could not be resolved."),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("Examples:\n  assets/gone_1.png\n  assets/gone_2.png\n  assets/gone_3.png\n\nLoad the"),
              std::string::npos)
        << message;
}

TEST_F(MissingMedia, PresentationAssetsComeFirst) {
    project p;
    p.settings.app_icon_path = "assets/icon_gone.png";
    // This image exists, so of the two presentation paths just the icon is counted.
    p.settings.splash_image_path = "assets/present.png";
    p.resources.textures.push_back(texture("t", "texture.file", "assets/gone.png"));
    const missing_media_report report = scan_missing_media(p, project_file);
    EXPECT_EQ(report.presentation, 1);
    EXPECT_EQ(report.textures, 1);
    // The order goes by kind, presentation before textures, so a long list of textures cannot push
    // a missing icon out of the examples.
    EXPECT_EQ(report.examples, (std::vector<std::string>{"assets/icon_gone.png", "assets/gone.png"}));
}

TEST_F(MissingMedia, FilesThatDoNotDecodeAreCountedBesideTheMissingOnesWithTheDecodersReason) {
    const fs::path shipped = runner_test::source_dir() / "Resources" / "projects";
    // A real picture and a real sound show that the second scan passes good files; with broken
    // ones alone, a decoder that refused everything would pass this test too.
    fs::copy_file(shipped / "textures" / "tindrel_logo.png", folder / "assets" / "logo.png");
    fs::copy_file(shipped / "audio" / "sample_theme.wav", folder / "assets" / "theme.wav");
    std::ofstream(folder / "assets" / "text.png") << "not a picture";
    std::ofstream(folder / "assets" / "empty.wav").close();
    project p;
    p.resources.textures = {texture("gone", "texture.file", "assets/gone.png"),
                            texture("logo", "texture.file", "assets/logo.png"),
                            texture("text", "texture.file", "assets/text.png")};
    audio_track theme;
    theme.path = "assets/theme.wav";
    audio_track empty;
    empty.path = "assets/empty.wav";
    audio_track junk;
    junk.path = "assets/present.wav";  // one byte
    p.resources.audio_tracks = {theme, empty, junk};

    missing_media_report report = scan_missing_media(p, project_file);
    ASSERT_EQ(report.textures, 1);
    // Runs on the report of the first scan, so its examples land behind the missing ones. The
    // absent gone.png stays a missing file and is not counted again as undecoded.
    scan_undecoded_media(p, project_file, report);
    EXPECT_EQ(report.textures, 1);
    EXPECT_EQ(report.undecoded_textures, 1) << "the real picture decodes";
    EXPECT_EQ(report.undecoded_audio, 2) << "the real sound decodes";
    // Four files are in trouble: gone.png, text.png, empty.wav and present.wav. The list stops at
    // three, so present.wav shows up in the count of 2 sounds alone.
    ASSERT_EQ(report.examples.size(), 3u);
    EXPECT_EQ(report.examples[0], "assets/gone.png");
    // A result of 0 from rfind with start 0 means the text begins with this prefix. The reason
    // after it comes from the decoder and is left open.
    EXPECT_EQ(report.examples[1].rfind("assets/text.png (could not be decoded: ", 0), 0u) << report.examples[1];
    EXPECT_EQ(report.examples[2], "assets/empty.wav (could not be decoded: the file is empty)");
    const std::string message = missing_media_message(report, project_file);
    EXPECT_NE(message.find("1 texture(s), 0 audio file(s), and 0 presentation asset(s) could not be resolved. 1 "
                           "texture(s) and 2 audio file(s) could not be decoded. Missing textures"),
              std::string::npos)
        << message;

    // Nothing that fails to decode: the message is as it was.
    missing_media_report only_missing = scan_missing_media(p, project_file);
    // Drops text.png, and the next line keeps the theme alone, so one missing texture remains and
    // every file that exists decodes.
    p.resources.textures.pop_back();
    p.resources.audio_tracks.resize(1);
    scan_undecoded_media(p, project_file, only_missing);
    EXPECT_EQ(only_missing.undecoded_textures + only_missing.undecoded_audio, 0);
    EXPECT_NE(missing_media_message(only_missing, project_file)
                  .find("could not be resolved. Missing textures are displayed as magenta checkerboards."),
              std::string::npos);
}

// Each kind of trouble gets its own advice and only its own: moving the project mends a missing file,
// not one that is there but does not decode.
TEST(MissingMediaMessage, AdviceFollowsWhatWentWrong) {
    const std::string head = "Loaded project:\n/p/demo.qdy.txt\n\n";
    const std::string repair = "\n\nLoad the portable project file from the directory that contains its assets "
                               "folder, or repair these paths before evaluating rendering quality.";
    // There is no parameter for missing sounds, so that count keeps its default, and the expected
    // texts show it as 0.
    const auto report = [](std::int32_t textures, std::int32_t presentation, std::int32_t undecoded_textures,
                           std::int32_t undecoded_audio, std::vector<std::string> examples) {
        missing_media_report r;
        r.textures = textures;
        r.presentation = presentation;
        r.undecoded_textures = undecoded_textures;
        r.undecoded_audio = undecoded_audio;
        r.examples = std::move(examples);
        return r;
    };
    // The rows pin which parts appear together. The repair advice needs a missing file; the advice
    // to re-save needs an undecoded one and names images, sounds or both. The checkerboard
    // sentence concerns textures, so the row with sounds alone lacks it, and with both troubles it
    // appears once, in its wording for missing textures.
    const struct {
        const char* name;
        missing_media_report report;
        std::string expected;
    } rows[] = {
        {"only missing", report(2, 1, 0, 0, {"assets/a.png", "assets/b.png"}),
         head + "2 texture(s), 0 audio file(s), and 1 presentation asset(s) could not be resolved. Missing textures are "
                "displayed as magenta checkerboards.\n\nExamples:\n  assets/a.png\n  assets/b.png" + repair},
        {"only an undecodable image", report(0, 0, 1, 0, {"assets/fake.png (could not be decoded: why)"}),
         head + "1 texture(s) and 0 audio file(s) could not be decoded. Textures that do not decode are displayed as "
                "magenta checkerboards.\n\nExamples:\n  assets/fake.png (could not be decoded: why)\n\nThe files "
                "that could not be decoded exist but are not images this tool can read: re-save them as PNG or JPEG, "
                "or replace them."},
        {"only undecodable sounds", report(0, 0, 0, 2, {"a.wav (could not be decoded: x)", "b.mp3 (could not be decoded: y)"}),
         head + "0 texture(s) and 2 audio file(s) could not be decoded.\n\nExamples:\n  a.wav (could not be decoded: "
                "x)\n  b.mp3 (could not be decoded: y)\n\nThe files that could not be decoded exist but are not "
                "sounds this tool can read: re-save them as WAV, OGG or MP3, or replace them."},
        {"both", report(1, 0, 1, 1, {"gone.png", "fake.png (could not be decoded: why)"}),
         head + "1 texture(s), 0 audio file(s), and 0 presentation asset(s) could not be resolved. 1 texture(s) and 1 "
                "audio file(s) could not be decoded. Missing textures are displayed as magenta checkerboards.\n\n"
                "Examples:\n  gone.png\n  fake.png (could not be decoded: why)" + repair +
                "\n\nThe files that could not be decoded exist but are not images or sounds this tool can read: "
                "re-save the images as PNG or JPEG and the sounds as WAV, OGG or MP3, or replace them."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Compares the whole text, so a change in order, spacing or blank lines fails as well as a
        // change of wording.
        EXPECT_EQ(missing_media_message(row.report, "/p/demo.qdy.txt"), row.expected);
    }
}

TEST_F(MissingMedia, NothingMissingReportsNothing) {
    project p;
    p.settings.splash_image_path = "assets/present.png";
    // Both uses of present.png are one byte that would not decode, but the missing scan looks no
    // further than existence, so any() stays false.
    p.resources.textures.push_back(texture("here", "texture.file", "assets/present.png"));
    audio_track here;
    here.path = "assets/present.wav";
    p.resources.audio_tracks = {here};
    const missing_media_report report = scan_missing_media(p, project_file);
    EXPECT_FALSE(report.any());
    EXPECT_TRUE(report.examples.empty());
}

// A FIFO (or a folder) in a sound's place is found, and named with the reason it is not read, at once.
TEST_F(MissingMedia, WhatIsNoRegularFileIsNamedWithItsReason) {
    // Opening a FIFO to read normally blocks until something opens it to write, so a scan that
    // simply opened the file would hang here.
    velmar::gamedev::testing::fifo_guard fifo(folder / "assets" / "pipe.wav");
    ASSERT_TRUE(fifo.made());
    fs::create_directories(folder / "assets" / "folder.png");
    project p;
    p.resources.textures = {texture("folder", "texture.file", "assets/folder.png")};
    audio_track pipe;
    pipe.path = "assets/pipe.wav";
    p.resources.audio_tracks = {pipe};

    missing_media_report report = scan_missing_media(p, project_file);
    // Both paths exist, so the first scan has nothing to report; the file type matters to the
    // second scan alone.
    EXPECT_FALSE(report.missing_any());
    scan_undecoded_media(p, project_file, report);
    EXPECT_EQ(report.examples, (std::vector<std::string>{"assets/folder.png (could not be decoded: not a regular file)",
                                                         "assets/pipe.wav (could not be decoded: not a regular file)"}));
    EXPECT_FALSE(fifo.had_to_release()) << "the check waited for a writer";
}

}  // namespace
}  // namespace velmar::gamedev::engine

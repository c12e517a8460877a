// The shipped sample saved into the user's own folder: its media paths follow, so the copy, its history and
// its exports still find the logo and the music.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/resource_directory.h"
#include "engine/app/editor_app_fixture.h"
#include "engine/app/recording_services.h"
#include "engine/app/project_lifecycle_controller.h"
#include "engine/app/sample_runner.h"
#include "engine/editing/edit_history.h"
#include "engine/export/archive_reader.h"
#include "engine/export/demo_export_job.h"
#include "engine/project/app_paths.h"
#include "engine/project/project.h"
#include "engine/project/project_file.h"

namespace velmar::gamedev::engine {
namespace {

namespace fs = std::filesystem;

std::string file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every occurrence of `from` replaced; `count` receives how many there were.
std::string replaced(std::string text, const std::string& from, const std::string& to, int& count) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
        ++count;
    }
    return text;
}

// The media paths of the project that reach no file from `project_file`.
std::vector<std::string> unreached_media(const project& p, const fs::path& project_file) {
    std::vector<std::string> out;
    const auto check = [&](const std::string& path) {
        if (!path.empty() && !project_file_exists(project_file, path)) out.push_back(path);
    };
    check(p.settings.app_icon_path);
    check(p.settings.splash_image_path);
    for (const texture_asset& t : p.resources.textures) {
        if (const std::string* path = file_texture_path(t)) check(*path);
    }
    for (const audio_track& a : p.resources.audio_tracks) check(a.path);
    for (const scene_record& s : p.scenes) {
        for (const audio_track& clip : s.audio_clips) check(clip.path);
    }
    return out;
}

// The editor over a copy of the program's resources (the sample beside its media, the asset templates and a
// runner to export with), and the user's projects folder apart from it.
struct program_editor : testing::editor_app_fixture {
    explicit program_editor(const std::string& name) : editor_app_fixture(name) {
        auto services = std::make_unique<testing::recording_services>();
        gui = services.get();
        app->set_editor_services(std::move(services));
        const fs::path shipped = runner_test::source_dir() / "Resources";
        resources = home() / "program" / "Resources";
        projects = resources / "projects";
        for (const char* file : {"config/asset_templates.qdy.txt", "projects/sample_demo.qdy.txt",
                                 "projects/textures/tindrel_logo.png", "projects/audio/sample_theme.wav"}) {
            fs::create_directories((resources / file).parent_path());
            fs::copy_file(shipped / file, resources / file);
        }
        fs::create_directories(resources / "RunnerTemplate");
        std::ofstream(resources / "RunnerTemplate" / "RovoRozuda") << "#!/bin/sh\nexit 0\n";
        fs::permissions(resources / "RunnerTemplate" / "RovoRozuda", fs::perms(0755));
        runtime::set_resource_directory_override(resources.c_str());
        std::string error;
        EXPECT_TRUE(runtime().templates.load_file(resources / "config" / "asset_templates.qdy.txt", &error)) << error;
        sample = projects / "sample_demo.qdy.txt";
        user_projects = home() / "projects";
    }
    ~program_editor() { runtime::set_resource_directory_override(nullptr); }

    bool save(const fs::path& file, std::size_t* rewritten = nullptr) {
        bool ok = false;
        logged([&] { ok = app->lifecycle()->save_project(file, nullptr, rewritten); });
        return ok;
    }
    // The dialogs the last load opened.
    bool media_reported_missing() {
        for (const std::string& call : gui->take()) {
            if (call.rfind("message PROJECT MEDIA MISSING", 0) == 0) return true;
        }
        return false;
    }

    testing::recording_services* gui = nullptr;
    fs::path resources, projects, sample, user_projects;
};

TEST(SaveAsMedia, TheSampleSavedElsewhereWritesOnlyItsPathsAnewAndKeepsItsMediaThroughUndoAndReload) {
    program_editor e("save-as-media");
    e.load(e.sample);
    ASSERT_FALSE(e.runtime().loader->busy());
    ASSERT_FALSE(e.media_reported_missing());
    std::size_t rewritten = 99;
    ASSERT_TRUE(e.save(e.sample, &rewritten));
    EXPECT_EQ(rewritten, 0u) << "saved in place, nothing moves";
    const std::string in_place = file_bytes(e.sample);

    // A change the user makes before saving elsewhere: its undo step holds the project as loaded.
    edit_history& history = e.app->history();
    history.execute_edit(e.app->project(), timeline_change_kind::scene_structure, {}, [](project& p) {
        p.scenes[0].name = "Renamed";
        return timeline_command_result{true, true, timeline_change_kind::none, {}};
    });
    const fs::path copy = e.user_projects / "s0.qdy.txt";
    ASSERT_TRUE(e.save(copy, &rewritten));
    EXPECT_EQ(rewritten, 5u) << "the logo, the project audio and the scenes' three clips";
    EXPECT_EQ(e.app->project_path(), copy);
    EXPECT_FALSE(history.has_unsaved_changes());
    EXPECT_EQ(unreached_media(e.app->project(), copy), std::vector<std::string>{});
    const std::string saved_as = file_bytes(copy);
    ASSERT_TRUE(e.save(copy, &rewritten));
    EXPECT_EQ(rewritten, 0u);
    EXPECT_EQ(file_bytes(copy), saved_as) << "the project in memory is the file written";

    // Undone and saved: the file is the sample's as saved in place, but for its media paths, now absolute.
    ASSERT_TRUE(history.undo_last(e.app->project()));
    EXPECT_EQ(unreached_media(e.app->project(), copy), std::vector<std::string>{});
    ASSERT_TRUE(e.save(copy));
    int paths = 0;
    std::string expected = replaced(in_place, "\"textures/tindrel_logo.png\"",
                                    "\"" + (e.projects / "textures" / "tindrel_logo.png").generic_string() + "\"",
                                    paths);
    expected = replaced(expected, "\"audio/sample_theme.wav\"",
                        "\"" + (e.projects / "audio" / "sample_theme.wav").generic_string() + "\"", paths);
    EXPECT_EQ(paths, 5);
    EXPECT_EQ(file_bytes(copy), expected);
    ASSERT_TRUE(history.redo_last(e.app->project()));
    ASSERT_TRUE(e.save(copy));
    EXPECT_EQ(file_bytes(copy), saved_as);

    // Loaded again from its own folder: nothing is missing.
    e.gui->take();
    e.load(copy);
    ASSERT_FALSE(e.runtime().loader->busy());
    EXPECT_EQ(e.app->project_path(), copy);
    EXPECT_EQ(e.app->project().scenes[0].name, "Renamed");
    EXPECT_FALSE(e.media_reported_missing());
    EXPECT_EQ(unreached_media(e.app->project(), copy), std::vector<std::string>{});
}

// Projects kept in data/projects/2026, reached through the link projects_link, with the sample in it as
// demo.qdy.txt whose five media paths read "../media/..." and its media in `media`.
struct linked_projects {
    fs::path real, linked, media;
    std::string text;  // the project file as written
    linked_projects(program_editor& e, const fs::path& media_folder)
        : real(e.home() / "data" / "projects" / "2026"), linked(e.home() / "projects_link"), media(media_folder) {
        fs::create_directories(real);
        fs::create_directories(media);
        fs::create_directory_symlink(real, linked);
        fs::copy_file(e.projects / "textures" / "tindrel_logo.png", media / "tindrel_logo.png");
        fs::copy_file(e.projects / "audio" / "sample_theme.wav", media / "sample_theme.wav");
        int paths = 0;
        text = replaced(file_bytes(e.sample), "\"textures/tindrel_logo.png\"", "\"../media/tindrel_logo.png\"", paths);
        text = replaced(text, "\"audio/sample_theme.wav\"", "\"../media/sample_theme.wav\"", paths);
        EXPECT_EQ(paths, 5);
        std::ofstream(real / "demo.qdy.txt", std::ios::binary) << text;
    }
};

// Projects kept in a folder reached through a link, media one level up from the link. Loaded through the
// link and saved to the same file by its real path: the paths that no longer reach their media from the real
// path are rewritten, so it reloads from there with all of them; a save by the name it was loaded by writes the
// same bytes.
TEST(SaveAsMedia, TheSameFileSavedByItsRealPathThroughALinkedFolderKeepsItsMedia) {
    program_editor e("save-as-linked");
    const linked_projects l(e, e.home() / "media");
    const fs::path through_link = l.linked / "demo.qdy.txt", by_real_path = l.real / "demo.qdy.txt";
    e.load(through_link);
    ASSERT_FALSE(e.runtime().loader->busy());
    ASSERT_FALSE(e.media_reported_missing());
    std::size_t rewritten = 99;
    ASSERT_TRUE(e.save(through_link, &rewritten));
    EXPECT_EQ(rewritten, 0u) << "by the name it was loaded by";
    const std::string in_place = file_bytes(through_link);

    ASSERT_TRUE(e.save(by_real_path, &rewritten));
    EXPECT_EQ(rewritten, 5u);
    EXPECT_EQ(e.app->project_path(), by_real_path);
    EXPECT_EQ(unreached_media(e.app->project(), by_real_path), std::vector<std::string>{});
    e.gui->take();
    e.load(by_real_path);
    ASSERT_FALSE(e.runtime().loader->busy());
    EXPECT_FALSE(e.media_reported_missing());
    EXPECT_EQ(unreached_media(e.app->project(), by_real_path), std::vector<std::string>{});
    int paths = 0;
    const std::string absolute = "\"" + l.media.generic_string() + "/";
    EXPECT_EQ(file_bytes(by_real_path), replaced(in_place, "\"../media/", absolute, paths));
    EXPECT_EQ(paths, 5);
}

// Projects kept in a real folder with their media one level up, reached through a link: "../media/..." reaches
// the media as the system opens it, so the load reports nothing missing, and a save into another folder rewrites
// the paths to reach the same files from there.
TEST(SaveAsMedia, MediaBesideALinkedProjectFoldersTargetAreFoundAndFollowASaveElsewhere) {
    program_editor e("save-as-link-target");
    const linked_projects l(e, e.home() / "data" / "projects" / "media");
    const fs::path through_link = l.linked / "demo.qdy.txt";
    e.load(through_link);
    ASSERT_FALSE(e.runtime().loader->busy());
    EXPECT_FALSE(e.media_reported_missing());
    EXPECT_EQ(unreached_media(e.app->project(), through_link), std::vector<std::string>{});

    const fs::path copy = e.user_projects / "s0.qdy.txt";
    std::size_t rewritten = 0;
    ASSERT_TRUE(e.save(copy, &rewritten));
    EXPECT_EQ(rewritten, 5u);
    e.gui->take();
    e.load(copy);
    ASSERT_FALSE(e.runtime().loader->busy());
    EXPECT_FALSE(e.media_reported_missing());
    EXPECT_EQ(unreached_media(e.app->project(), copy), std::vector<std::string>{});
    int paths = 0;
    const std::string absolute = "\"" + fs::canonical(l.media).generic_string() + "/";
    EXPECT_EQ(file_bytes(copy), replaced(l.text, "\"../media/", absolute, paths));
    EXPECT_EQ(paths, 5);
}

// A save that writes nothing changes nothing: the paths stay as they were, in the project and its history.
TEST(SaveAsMedia, ASaveThatFailsLeavesThePathsAsTheyWere) {
    program_editor e("save-as-fails");
    e.load(e.sample);
    ASSERT_FALSE(e.runtime().loader->busy());
    e.app->history().execute_edit(e.app->project(), timeline_change_kind::scene_structure, {}, [](project& p) {
        p.scenes[0].name = "Renamed";
        return timeline_command_result{true, true, timeline_change_kind::none, {}};
    });
    const std::string before = write_project(e.app->project());
    const std::string undo_before = write_project(e.app->history().undo.back().state);
    const fs::path blocker = e.home() / "plain_file";
    std::ofstream(blocker) << "x";
    std::size_t rewritten = 99;
    EXPECT_FALSE(e.save(blocker / "s0.qdy.txt", &rewritten));
    EXPECT_EQ(rewritten, 0u);
    EXPECT_EQ(write_project(e.app->project()), before);
    EXPECT_EQ(write_project(e.app->history().undo.back().state), undo_before);
    EXPECT_EQ(e.app->project_path(), e.sample);
    EXPECT_TRUE(e.app->history().has_unsaved_changes());
}

// The copy exported as a demo carries the logo and the music.
TEST(SaveAsMedia, ADemoExportOfTheSavedCopyCarriesTheLogoAndTheMusic) {
    program_editor e("save-as-export");
    e.load(e.sample);
    ASSERT_FALSE(e.runtime().loader->busy());
    const fs::path copy = e.user_projects / "s0.qdy.txt";
    ASSERT_TRUE(e.save(copy));
    e.load(copy);
    ASSERT_FALSE(e.runtime().loader->busy());

    demo_export::demo_export_status last;
    e.app->demo_export_job_setup = [&](demo_export::demo_export_job& job) {
        job.set_status_hook([&](const demo_export::demo_export_status& s) { last = s; });
    };
    const fs::path folder = e.home() / "exports" / "S0";
    demo_export::options o;
    o.audio_format = 2;
    e.app->start_demo_export(folder, o);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (e.app->demo_export_pending() && std::chrono::steady_clock::now() < deadline) {
        e.app->poll_demo_export();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(last.state, 2) << last.error;
    EXPECT_EQ(last.resource_counts.mixes, 1);

    std::string error;
    const fs::path unpacked = e.home() / "unpacked";
    ASSERT_TRUE(resource_archive::extract_archive(folder / "demo.dat", unpacked, &error)) << error;
    EXPECT_EQ(file_bytes(unpacked / "assets" / "textures" / "tindrel_logo.png"),
              file_bytes(e.projects / "textures" / "tindrel_logo.png"));
    const std::string mix = file_bytes(unpacked / "exports" / "audio" / "timeline_mix.wav");
    ASSERT_GT(mix.size(), 44u);
    EXPECT_NE(mix.find_first_not_of('\0', 44), std::string::npos) << "the music is in the mix, not silence";
}

}  // namespace
}  // namespace velmar::gamedev::engine

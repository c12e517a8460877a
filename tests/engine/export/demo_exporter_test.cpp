// The demo packager: the exported folder and its archive, read back with the
// runner's reader; names; every failure and cancellation with what it leaves.
#include <signal.h>
#include <sys/resource.h>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "core/runner_config.h"
#include "demo_export_test_util.h"
#include "engine/export/demo_exporter.h"
#include "engine/project/app_paths.h"
#include "engine/project/project_file.h"

namespace {

namespace e = velmar::gamedev::engine;
namespace de = velmar::gamedev::engine::demo_export;
namespace fs = std::filesystem;
using de::testing::archive_files;
using de::testing::files_below;
using de::testing::read_file;
using de::testing::texture_path;
using de::testing::write_file;

// Compared exactly, floats included; the expected fractions are written as the same kind of float
// literal that the callback receives.
struct progress_step {
    float fraction;
    std::string text;
    bool operator==(const progress_step&) const = default;
};

// Lets gtest print readable steps when two progress lists differ.
std::ostream& operator<<(std::ostream& out, const progress_step& s) { return out << s.fraction << " " << s.text; }

// The steps of a complete export in order. The cancellation test also uses its beginnings: a run
// stopped at check n must have reported exactly the first n steps.
const std::vector<progress_step> full_progress = {{0.02f, "Preparing demo export"},
                                                  {0.12f, "Preparing exported runner"},
                                                  {0.38f, "Copied project textures"},
                                                  {0.68f, "Prepared exported audio"},
                                                  {0.82f, "Saved exported project"},
                                                  {1.0f, "Demo export complete"}};

// Runs exports with recording callbacks. The exporter stays in the fixture after each run, so that
// tests can read last_error, resource_summary and bundle_path.
class DemoExporter : public de::testing::demo_export_world {
protected:
    // Exports `p`; the cancel callback answers true from its `cancel_at`-th call on (0: never).
    bool export_project(const e::project& p, const fs::path& export_path, const de::options& o,
                        de::demo_exporter** out = nullptr, int cancel_at = 0) {
        // Reset per run, while before_calls keeps adding up over the whole test.
        progress.clear();
        cancel_calls = 0;
        de::demo_export_callbacks callbacks;
        // The exporter only points at the project, and some callers pass a temporary, so these
        // callbacks are good for this one call and the kept exporter must not be run again later.
        callbacks.project = &p;
        callbacks.project_path = &project_file;
        callbacks.before_export = [this] {
            ++before_calls;
            if (before_hook) before_hook();
        };
        callbacks.progress = [this](float f, const std::string& text) { progress.push_back({f, text}); };
        // With cancel_at 0 the callback stays unset, which exercises an export without one. Using
        // >= keeps the answer at true after the first cancel, and a number never reached, such as
        // 99, merely counts the calls.
        if (cancel_at > 0) callbacks.cancelled = [this, cancel_at] { return ++cancel_calls >= cancel_at; };
        // Replaces the exporter of the previous run, so pointers and results taken from that one
        // end here.
        exporter = std::make_unique<de::demo_exporter>(std::move(callbacks));
        if (out) *out = exporter.get();
        return exporter->export_demo(export_path, o);
    }

    // Empty until the first export_project call.
    std::unique_ptr<de::demo_exporter> exporter;
    std::vector<progress_step> progress;
    int cancel_calls = 0;
    int before_calls = 0;
    // Runs inside before_export: the export folder exists, nothing is in it yet.
    std::function<void()> before_hook;
};

// Walks one full export from the outside in: callbacks and log, the folder, the archive entries,
// the runner configuration, and last the project file that the runner will load.
TEST_F(DemoExporter, ExportsAFolderTheRunnerCanPlay) {
    const e::project p = full_project();
    de::options o;
    o.audio_format = 2;
    o.render_width_override = 640;
    o.render_height_override = 360;
    o.log_to_file = true;
    // The folder comes from the export path without ".exe", whereas the runner inside it is named
    // after the project.
    const fs::path folder = root / "out" / "My Demo";
    ASSERT_TRUE(export_project(p, root / "out" / "My Demo.exe", o)) << exporter->last_error;
    EXPECT_EQ(before_calls, 1);
    EXPECT_EQ(progress, full_progress);
    EXPECT_EQ(exporter->bundle_path, folder);
    EXPECT_EQ(exporter->last_error, "");
    // The counts can be checked against the archive listing below: three distinct texture files,
    // the splash and the icon make five copied files, since stone_again shares the file of stone.
    // The one skipped entry is the texture without a path. Both sound files go into a single mix.
    const std::string summary =
        "Demo export resource summary: copied=5 skipped_empty=1 textures=5 audio=1 mixes=1 mix_format=WAV splash=1 "
        "icons=1 cursors=0 archives=1";
    EXPECT_EQ(exporter->resource_summary, summary);
    const std::string log = log_text();
    EXPECT_NE(log.find("[INFO] " + summary), std::string::npos) << log;
    EXPECT_NE(log.find("[INFO] Demo exported to " + folder.string()), std::string::npos) << log;

    // The folder: the runner named after the project, the archive, an empty Resources.
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order. Sorting by bytes puts capitals first, hence
    // "Resources" before "demo.dat".
    std::sort(entries.begin(), entries.end());
    // The exact list also proves that no demo.dat.tmp stays behind.
    EXPECT_EQ(entries, (std::vector<std::string>{"My_Demo__2", "Resources", "demo.dat"}));
    // The export gathers its files below Resources before packing them, and has to clear them out
    // afterwards.
    EXPECT_TRUE(fs::is_empty(folder / "Resources"));
    EXPECT_EQ(read_file(folder / "My_Demo__2"), "#!/bin/sh\nexit 0\n");
    // Copying the bytes alone would not do: the template is executable, and the exported runner
    // must be too.
    EXPECT_EQ(fs::status(folder / "My_Demo__2").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

    // The archive, as the runner unpacks it.
    const auto files = archive_files(folder / "demo.dat", root / "unpacked");
    std::vector<std::string> names;
    // A std::map iterates in key order, so the names arrive sorted and can be compared with a
    // sorted list.
    for (const auto& [name, content] : files) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "assets/icons/app.png", "assets/splash/intro.png", "assets/textures/logo.png",
                         "assets/textures/logo_2.png", "assets/textures/stone.jpg", "config/asset_templates.qdy.txt",
                         "config/runner_config.qdy.txt", "exports/audio/timeline_mix.wav",
                         "projects/demo_scene.qdy.txt"}));
    // The EXPECT above does not end the test, and at() throws on a missing key, so a wrong count
    // stops here after it has been reported.
    if (names.size() != 9) return;
    EXPECT_EQ(files.at("assets/textures/logo.png"), "first logo");
    EXPECT_EQ(files.at("assets/textures/logo_2.png"), "second logo") << "each texture keeps its own image";
    EXPECT_EQ(files.at("assets/textures/stone.jpg"), "stone");
    EXPECT_EQ(files.at("assets/splash/intro.png"), "splash");
    EXPECT_EQ(files.at("assets/icons/app.png"), "icon");
    EXPECT_EQ(files.at("config/asset_templates.qdy.txt"), "# templates\n");

    // The runner configuration.
    write_file(root / "config.txt", files.at("config/runner_config.qdy.txt"));
    // read_runner_config takes a path, so the unpacked text goes through a file outside the export
    // folder.
    velmar::gamedev::core::runner_config config;
    ASSERT_TRUE(velmar::gamedev::core::read_runner_config(root / "config.txt", &config));
    // Starts from the defaults, so a field not set below has to come back with its default value.
    velmar::gamedev::core::runner_config wanted;
    wanted.project = "projects/demo_scene.qdy.txt";
    wanted.exported_audio_mix = "exports/audio/timeline_mix.wav";
    wanted.render_settings = p.settings.render_backend;
    wanted.graphics = {p.settings.graphics_backend, p.settings.graphics_backend_windows,
                       p.settings.graphics_backend_macos, p.settings.graphics_backend_fallback};
    wanted.render_width_override = 640;
    wanted.render_height_override = 360;
    wanted.log_to_file = true;
    EXPECT_EQ(config, wanted);

    // The exported project finds everything inside the archive and plays only the mix.
    e::project exported;
    std::string error;
    write_file(root / "exported.qdy.txt", files.at("projects/demo_scene.qdy.txt"));
    // Reading with the regular project reader also proves that the rewritten file is still a valid
    // project.
    ASSERT_TRUE(e::read_project_file(root / "exported.qdy.txt", &exported, &error)) << error;
    EXPECT_EQ(texture_path(exported, "logo_a"), "assets/textures/logo.png");
    EXPECT_EQ(texture_path(exported, "logo_b"), "assets/textures/logo_2.png");
    EXPECT_EQ(texture_path(exported, "stone"), "assets/textures/stone.jpg");
    EXPECT_EQ(texture_path(exported, "stone_again"), "assets/textures/stone.jpg") << "one file keeps one name";
    EXPECT_EQ(texture_path(exported, "no_path"), "<no path>");
    EXPECT_EQ(texture_path(exported, "checker"), "not/a/file.png") << "only file textures are rewritten";
    EXPECT_EQ(exported.settings.splash_image_path, "assets/splash/intro.png");
    EXPECT_EQ(exported.settings.app_icon_path, "assets/icons/app.png");
    // The two source tracks are replaced by a single one that points at the mix.
    ASSERT_EQ(exported.resources.audio_tracks.size(), 1u);
    EXPECT_EQ(exported.resources.audio_tracks[0].path, "exports/audio/timeline_mix.wav");
    ASSERT_EQ(exported.scenes.size(), 2u);
    ASSERT_EQ(exported.scenes[1].audio_clips.size(), 1u);
    // The second scene starts at second 1, so its clip must now play the mix from there and no
    // longer its own source from the beginning.
    EXPECT_EQ(exported.scenes[1].audio_clips[0].source_offset, 1.0);
    // The override of 640 goes into the runner configuration only; the project keeps its own width
    // of 64.
    EXPECT_EQ(exported.settings.default_render_width, 64);

    // SetUp pointed TMPDIR here, so an intermediate file the export forgot to delete would show
    // up.
    EXPECT_TRUE(fs::is_empty(temporary));
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

// The smallest export: no textures, no sound, and no asset file that can be copied.
TEST_F(DemoExporter, APlainProjectPacksThreeEntriesAndTheRenderSizeSetsTheAspect) {
    e::project p;
    p.name = "plain";
    p.settings.app_icon_path = "icons/missing.ico";  // a missing icon does not stop the export
    // Built by hand because export_project does not set render_size.
    de::demo_export_callbacks callbacks;
    callbacks.project = &p;
    callbacks.project_path = &project_file;
    // Does nothing, but has to be there: calling an empty std::function throws.
    callbacks.before_export = [] {};
    // The reported size replaces the default render size in the exported project, and the aspect
    // follows from it: 300 / 200 = 1.5.
    callbacks.render_size = [] { return std::pair<int, int>(300, 200); };
    de::demo_exporter plain(std::move(callbacks));
    ASSERT_TRUE(plain.export_demo(root / "plain.app", de::options{})) << plain.last_error;
    // The missing icon counts neither as copied nor as an icon, and without clips there is no mix,
    // so its format is reported as "none".
    EXPECT_EQ(plain.resource_summary,
              "Demo export resource summary: copied=0 skipped_empty=0 textures=0 audio=0 mixes=0 mix_format=none "
              "splash=0 icons=0 cursors=0 archives=1");
    const auto files = archive_files(root / "plain" / "demo.dat", root / "unpacked");
    std::vector<std::string> names;
    for (const auto& [name, content] : files) names.push_back(name);
    // Stops here on a mismatch, as the at() calls below need these entries.
    ASSERT_EQ(names, (std::vector<std::string>{"config/asset_templates.qdy.txt", "config/runner_config.qdy.txt",
                                               "projects/demo_scene.qdy.txt"}));
    // Without a mix the key is left out altogether and not written with an empty value.
    EXPECT_EQ(files.at("config/runner_config.qdy.txt").find("exported_audio_mix"), std::string::npos);
    e::project exported;
    std::string error;
    write_file(root / "exported.qdy.txt", files.at("projects/demo_scene.qdy.txt"));
    ASSERT_TRUE(e::read_project_file(root / "exported.qdy.txt", &exported, &error)) << error;
    // A path that could not be copied is kept as the project had it and not turned into an assets/
    // path.
    EXPECT_EQ(exported.settings.app_icon_path, "icons/missing.ico");
    EXPECT_EQ(exported.settings.default_render_width, 300);
    EXPECT_EQ(exported.settings.default_render_height, 200);
    EXPECT_FLOAT_EQ(exported.settings.default_output_aspect_ratio, 1.5f);
    EXPECT_TRUE(fs::exists(root / "plain" / "plain"));
}

// Checks the naming rules as plain functions, without a fixture or any files.
TEST(DemoExportNames, RunnerNamesExportFoldersAssetPathsAndTheSummary) {
    // Letters, digits, '.', '-' and '_' stay, and any other byte becomes one '_'. In "My Demo: 2"
    // the space, the colon and the second space are each replaced, giving "My_Demo__2". Names that
    // are empty, mean a folder ("." and "..") or collide with what the export itself puts in the
    // folder fall back to the template's name. "../x" loses its slash, so the result can no longer
    // point outside the folder.
    const std::pair<std::string, std::string> runner_names[] = {
        {"My Demo: 2", "My_Demo__2"},
        {"", "RovoRozuda"},
        {"caf\xc3\xa9", "caf__"},  // every byte above 127 counts
        {"a.b-c_D9", "a.b-c_D9"},
        {"demo.exe", "demo.exe"},
        {".", "RovoRozuda"},
        {"..", "RovoRozuda"},
        {"demo.dat", "RovoRozuda"},
        {"demo.dat.tmp", "RovoRozuda"},
        {"Resources", "RovoRozuda"},
        {"../x", ".._x"},
    };
    for (const auto& [name, expected] : runner_names) EXPECT_EQ(de::exported_runner_name(name), expected) << name;

    // Only one trailing ".exe" or ".app" is cut, and the case must match: "demo.tar.exe" keeps
    // ".tar", and "demo.EXE" stays whole. Trailing separators are dropped; fs::path tells "demo/"
    // from "demo", so the comparison would notice one that was left.
    const std::pair<fs::path, fs::path> folders[] = {
        {"/x/demo.exe", "/x/demo"}, {"/x/demo.app", "/x/demo"},     {"/x/demo.EXE", "/x/demo.EXE"},
        {"/x/demo", "/x/demo"},     {"demo.tar.exe", "demo.tar"},   {"", ""},
        // A path ending in a separator has no extension: the folder keeps its name.
        {"/x/demo.exe/", "/x/demo.exe"}, {"out/demo.app//", "out/demo.app"}, {"out/demo/", "out/demo"},
    };
    for (const auto& [path, expected] : folders) EXPECT_EQ(de::export_folder_for(path), expected) << path;

    // Only the last part of the source path survives, placed below the category. A backslash
    // separates parts on every platform, so a path saved on Windows gives the same name. An empty
    // source gives an empty path, without a folder in front.
    const std::tuple<std::string, std::string, fs::path> assets[] = {
        {"", "textures", ""},
        {"a/b/logo.png", "textures", "assets/textures/logo.png"},
        {"C:\\art\\logo.png", "splash", "assets/splash/logo.png"},
        {"logo.png", "icons", "assets/icons/logo.png"},
    };
    for (const auto& [source, category, expected] : assets)
        EXPECT_EQ(de::exported_asset_path(source, category), expected) << source;

    // The fields left alone must print as 0, so the test also fixes their defaults.
    de::export_resource_counts counts;
    counts.copied = 1;
    counts.textures = 1;
    counts.audio = 1;
    counts.mixes = 1;
    counts.mix_format = "MP3";
    counts.archives = 1;
    EXPECT_EQ(de::format_resource_summary(counts),
              "Demo export resource summary: copied=1 skipped_empty=0 textures=1 audio=1 mixes=1 mix_format=MP3 "
              "splash=0 icons=0 cursors=0 archives=1");
}

// Runs every case in the table against a restored world and checks the same things each time: the
// exact reason, cleared results, the log line, and an export folder that is either gone or, if it
// was there before, untouched.
TEST_F(DemoExporter, EveryFailureSaysWhyAndLeavesNothingBehind) {
    struct failure {
        const char* name;
        // Changes the world or the project; returns the export path.
        std::function<fs::path(e::project&)> prepare;
        // A function, because the text is built when the result is compared, after prepare has
        // run.
        std::function<std::string()> text;
        // True if prepare itself puts something at the destination, which the export must then
        // leave alone.
        bool existed_before = false;
        // Called from before_export with the folder Resources will be: puts something in the way.
        std::function<void(const fs::path&)> in_the_way{};
    };
    const fs::path out = root / "out" / "demo";
    // The lambdas capture by reference and use the fixture's paths, so the table is valid only
    // within this test.
    const failure cases[] = {
        {"empty export path", [&](e::project&) { return fs::path(); }, [] { return std::string("empty export path"); }},
        {"no runner template",
         [&](e::project&) {
             fs::remove(editor_resources / "RunnerTemplate" / "RovoRozuda");
             return out;
         },
         [&] { return "embedded runner template not found: " + (editor_resources / "RunnerTemplate" / "RovoRozuda").string(); }},
        {"destination exists",
         [&](e::project&) {
             // Stands for a user's own file, whose content must be the same after the refused
             // export.
             write_file(out / "keep.txt", "mine");
             return out;
         },
         [&] { return "destination already exists: " + out.string(); }, true},
        {"destination is a dangling link",
         [&](e::project&) {
             fs::create_directories(out.parent_path());
             // The target does not exist, so a check that follows the link would report the
             // destination as free. The link itself has to count as existing.
             fs::create_symlink(root / "nowhere", out);
             return out;
         },
         [&] { return "destination already exists: " + out.string(); }, true},
        {"export folder cannot be made",
         [&](e::project&) {
             // A regular file where a parent folder is needed makes the creation fail with "Not a
             // directory".
             write_file(root / "file", "x");
             return root / "file" / "demo";
         },
         [&] { return "could not create export directory " + (root / "file" / "demo").string() + ": Not a directory"; }},
        {"runner cannot be copied",
         [&](e::project& p) {
             // These letters are all allowed in a runner name, so it is not shortened or replaced,
             // and at 300 characters it passes the usual limit of 255 for one file name.
             p.name = std::string(300, 'n');
             return out;
         },
         [&] {
             return "could not copy runner executable to " + (out / std::string(300, 'n')).string() +
                    ": File name too long";
         }},
        {"no asset templates",
         [&](e::project&) {
             fs::remove(editor_resources / "config" / "asset_templates.qdy.txt");
             return out;
         },
         [&] {
             return "could not copy asset templates to " +
                    (out / "Resources" / "config" / "asset_templates.qdy.txt").string() + ": No such file or directory";
         }},
        {"missing texture file",
         [&](e::project& p) {
             p.resources.textures.push_back(de::testing::file_texture("gone", "textures/gone.png"));
             return out;
         },
         [&] {
             // The expected path comes from the same resolver, so the test does not depend on
             // which location is chosen for a missing file.
             return "referenced asset file not found: " +
                    velmar::gamedev::core::resolve_project_resource_path(project_file, "textures/gone.png").string();
         }},
        {"texture path is a folder",
         [&](e::project& p) {
             // The path exists but is not a regular file, and the message must be the same as for
             // a missing one.
             p.resources.textures.push_back(de::testing::file_texture("folder", "textures/a"));
             return out;
         },
         [&] { return "referenced asset file not found: " + (project_folder / "textures" / "a").string(); }},
        {"missing audio source",
         [&](e::project& p) {
             // Track 0 has the id "one", which the message has to name along with the path.
             p.resources.audio_tracks[0].path = "audio/gone.wav";
             return out;
         },
         [&] {
             return "could not render export audio mix; missing audio source 'one' (" +
                    velmar::gamedev::core::resolve_project_resource_path(project_file, "audio/gone.wav").string() +
                    ": No such file or directory)";
         }},
        {"missing splash",
         [&](e::project& p) {
             p.settings.splash_image_path = "splash/gone.png";
             return out;
         },
         [&] {
             return "referenced asset file not found: " +
                    velmar::gamedev::core::resolve_project_resource_path(project_file, "splash/gone.png").string();
         }},
        // A file or folder put where the export must make the other kind, after the folder exists.
        {"config folder cannot be made", [&](e::project&) { return out; },
         [&] {
             return "could not prepare exported config directory " + (out / "Resources" / "config").string() +
                    ": Not a directory";
         },
         false,
         [](const fs::path& resources) { write_file(resources / "config", "x"); }},
        {"asset folder cannot be made", [&](e::project&) { return out; },
         [&] {
             return "could not prepare asset directory " + (out / "Resources" / "assets" / "textures").string() +
                    ": Not a directory";
         },
         false,
         [](const fs::path& resources) { write_file(resources / "assets", "x"); }},
        {"audio folder cannot be made", [&](e::project&) { return out; },
         [&] {
             return "could not prepare export audio directory " + (out / "Resources" / "exports" / "audio").string() +
                    ": Not a directory";
         },
         false,
         [](const fs::path& resources) { write_file(resources / "exports", "x"); }},
        {"project folder cannot be made", [&](e::project&) { return out; },
         [&] {
             return "could not prepare exported project directory " + (out / "Resources" / "projects").string() +
                    ": Not a directory";
         },
         false,
         [](const fs::path& resources) { write_file(resources / "projects", "x"); }},
        {"runner configuration cannot be written", [&](e::project&) { return out; },
         [&] {
             // Here the obstacle is a folder: writing a file "x" below the configuration's own
             // name turns that name into a directory, while the config folder around it remains
             // usable.
             return "could not open config file for writing: " +
                    (out / "Resources" / "config" / "runner_config.qdy.txt").string() + ": Is a directory";
         },
         false,
         [](const fs::path& resources) { write_file(resources / "config" / "runner_config.qdy.txt" / "x", "x"); }},
    };
    for (const failure& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared first, or a case without an obstacle would run the hook of the case before it.
        before_hook = nullptr;
        if (c.in_the_way) before_hook = [&] { c.in_the_way(out / "Resources"); };
        // Removes what the previous case left, such as the kept destination or the file used as a
        // parent, and the next lines put back the templates a case may have deleted.
        fs::remove_all(root / "out");
        fs::remove(root / "file");
        write_file(editor_resources / "RunnerTemplate" / "RovoRozuda", "#!/bin/sh\nexit 0\n");
        write_file(editor_resources / "config" / "asset_templates.qdy.txt", "# templates\n");
        // A new project each time, since prepare changes it; this also writes its source files
        // again.
        e::project p = full_project();
        // Has to run after the restoring above and before the snapshot below, which records what
        // the case put at the destination.
        const fs::path export_path = c.prepare(p);
        std::map<std::string, std::string> before;
        // is_directory follows links, so the dangling link is skipped and the snapshot stays
        // empty.
        if (c.existed_before && fs::is_directory(out)) before = files_below(out);
        const std::string log_before = log_text();

        de::options o;
        o.audio_format = 2;
        EXPECT_FALSE(export_project(p, export_path, o));
        EXPECT_EQ(exporter->last_error, c.text());
        // A failed run must not offer a summary or a folder as if there were a result.
        EXPECT_EQ(exporter->resource_summary, "");
        EXPECT_EQ(exporter->bundle_path, fs::path());
        const std::string logged = log_text().substr(log_before.size());
        // The closing newline makes sure that the logged reason ends there, with nothing added to
        // it.
        EXPECT_NE(logged.find("[ERROR] Demo export failed: " + c.text() + "\n"), std::string::npos) << logged;
        if (c.existed_before) {
            // symlink_status looks at the link itself; plain exists() would call the dangling link
            // missing and fail this check.
            EXPECT_TRUE(fs::exists(fs::symlink_status(out)));
            if (fs::is_directory(out)) {
                EXPECT_EQ(files_below(out), before);
            }
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(out))) << "the half-made export folder is removed";
        }
        EXPECT_TRUE(fs::is_empty(temporary)) << "no temporary file is left";
    }
}

// Writes past a file size limit fail (SIGXFSZ ignored): small files still go, a big project text or
// the archive do not.
class file_size_limit {
public:
    // SIGXFSZ would end the process by default, so it is ignored before the limit drops, and an
    // oversized write then fails with "File too large". Only the soft limit changes, because a
    // lowered hard limit could not be raised again without privileges. The limit covers the whole
    // process, the log file included.
    explicit file_size_limit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~file_size_limit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }
    // A copy would lift the limit when it is destroyed, while the original is still in use.
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    rlimit old_{};
    sighandler_t old_handler_ = SIG_DFL;
};

// Each block makes a later stage of the export run into the same limit of 262144 bytes. The limit
// is held in an inner scope, so it is lifted again before the results are examined and before the
// next block writes its large input.
TEST_F(DemoExporter, CopySaveAndArchiveFailuresAlsoRemoveTheFolder) {
    constexpr rlim_t limit = 256 * 1024;
    const fs::path out = root / "out" / "demo";
    const fs::path saved_project = out / "Resources" / "projects" / "demo_scene.qdy.txt";
    {  // The exported project cannot be saved: its own line names the file and the save error.
        e::project p;
        // One byte over the limit in a single field, so the saved project text cannot fit,
        // whatever else it contains.
        p.settings.notes = std::string(limit + 1, 'n');
        std::string logged;
        {
            const file_size_limit limited(limit);
            const std::string log_before = log_text();
            EXPECT_FALSE(export_project(p, out, de::options{}));
            logged = log_text().substr(log_before.size());
        }
        // rfind with position 0 matches only at the start, so this tests for a prefix.
        EXPECT_EQ(exporter->last_error.rfind("Failed while writing '", 0), 0u) << exporter->last_error;
        // Unlike the other failures, the log line says more than last_error: it names the project
        // file and puts the save error in brackets.
        EXPECT_NE(logged.find("[ERROR] Demo export failed: could not save project to " + saved_project.string() +
                              " (" + exporter->last_error + ")\n"),
                  std::string::npos)
            << logged;
        EXPECT_FALSE(fs::exists(out));
    }
    {  // The runner fills what is left part of the way: the system's reason, not "Input/output error".
        const fs::path runner_template = editor_resources / "RunnerTemplate" / "RovoRozuda";
        // Well past the limit: a copy that stops part of the way, as on a disk that fills up.
        write_file(runner_template, std::string(4 * limit, 'r'));
        {
            const file_size_limit limited(limit);
            EXPECT_FALSE(export_project(e::project{}, out, de::options{}));
        }
        // The project has no name of its own here, so the runner gets the fallback name.
        EXPECT_EQ(exporter->last_error, "could not copy runner executable to " + (out / "RovoRozuda").string() +
                                            ": File too large");
        EXPECT_FALSE(fs::exists(out));
        // Restores the small runner, since one of 1 MiB would stop the following blocks before
        // they reached their own stage.
        write_file(runner_template, "#!/bin/sh\nexit 0\n");
        fs::permissions(runner_template, fs::perms(0755));
    }
    {  // A texture file cannot be copied.
        // Written before the limit applies; only the copy inside the export is meant to fail.
        write_file(project_folder / "big.png", std::string(limit + 1, 'x'));
        e::project p;
        p.resources.textures = {de::testing::file_texture("big", "big.png")};
        std::string logged;
        {
            const file_size_limit limited(limit);
            const std::string log_before = log_text();
            EXPECT_FALSE(export_project(p, out, de::options{}));
            logged = log_text().substr(log_before.size());
        }
        // The message quotes the path as the project has it, followed by the full destination.
        EXPECT_EQ(exporter->last_error, "could not copy asset file 'big.png' to " +
                                            (out / "Resources" / "assets" / "textures" / "big.png").string() +
                                            ": File too large");
        EXPECT_NE(logged.find("[ERROR] Demo export failed: " + exporter->last_error + "\n"), std::string::npos)
            << logged;
        EXPECT_FALSE(fs::exists(out));
    }
    {  // The archive cannot be written: every file fits, all of them together do not.
        // Two files of 131072 bytes add up to exactly 262144, so the other entries push the
        // archive over the limit. This depends on entries being stored at full size, as runs of
        // one letter would otherwise shrink far below it.
        write_file(project_folder / "a.png", std::string(limit / 2, 'a'));
        write_file(project_folder / "b.png", std::string(limit / 2, 'b'));
        e::project p;
        p.resources.textures = {de::testing::file_texture("a", "a.png"), de::testing::file_texture("b", "b.png")};
        std::string logged;
        {
            const file_size_limit limited(limit);
            const std::string log_before = log_text();
            EXPECT_FALSE(export_project(p, out, de::options{}));
            logged = log_text().substr(log_before.size());
        }
        // Only the beginning and the end of the message are checked, which leaves open which
        // resource was being written when the limit was hit.
        EXPECT_EQ(exporter->last_error.rfind("could not write resource to archive: " + (out / "Resources").string(), 0),
                  0u)
            << exporter->last_error;
        // The archive is first written under the name demo.dat.tmp, which is also why a runner may
        // not have that name.
        EXPECT_TRUE(exporter->last_error.ends_with(": File too large (writing " + (out / "demo.dat.tmp").string() + ")"))
            << exporter->last_error;
        EXPECT_NE(logged.find("[ERROR] Demo export failed: " + exporter->last_error + "\n"), std::string::npos)
            << logged;
        EXPECT_FALSE(fs::exists(out));
        // The folder around the export must hold no leftovers either.
        EXPECT_TRUE(fs::is_empty(root / "out"));
    }
}

// Cancels at the first, second, third and fourth check in turn, then runs to the end to prove that
// there are no further checks.
TEST_F(DemoExporter, CancellingAtEachPointStopsAndRemovesTheFolder) {
    const e::project p = full_project();
    const fs::path out = root / "out" / "demo";
    for (int point = 1; point <= 4; ++point) {
        SCOPED_TRACE(point);
        fs::remove_all(root / "out");
        const std::string log_before = log_text();
        de::options o;
        o.audio_format = 2;
        EXPECT_FALSE(export_project(p, out, o, nullptr, point));
        EXPECT_EQ(exporter->last_error, "Export cancelled.");
        // Each check comes right after a progress step: stopping at point 3, for example, leaves
        // 0.02, 0.12 and 0.38 reported.
        const std::vector<progress_step> expected(full_progress.begin(),
                                                  full_progress.begin() + point);
        EXPECT_EQ(progress, expected);
        const std::string logged = log_text().substr(log_before.size());
        // Still, export_demo returns false and sets last_error, so callers tell a cancel from a
        // failure by the text.
        EXPECT_EQ(logged.find("Demo export failed"), std::string::npos) << "a cancel is no failure";
        EXPECT_NE(logged.find("[INFO] Demo export started: " + out.string() + "\n"), std::string::npos) << logged;
        EXPECT_NE(logged.find("[INFO] Demo export cancelled: " + out.string() + "\n"), std::string::npos) << logged;
        EXPECT_FALSE(fs::exists(out));
        // At the first point not even the parent folder exists yet. From the second on it has been
        // created, and it stays when the export folder is removed.
        if (point == 1)
            EXPECT_FALSE(fs::exists(root / "out")) << "nothing is made before the first point";
        else
            EXPECT_TRUE(fs::is_directory(root / "out")) << "only the export folder itself goes";
        EXPECT_TRUE(fs::is_empty(temporary));
    }
    // A run nobody cancels asks at all four points and no more.
    fs::remove_all(root / "out");
    // The callback never answers true before its 99th call, so it only counts how often it is
    // asked.
    EXPECT_TRUE(export_project(p, out, de::options{}, nullptr, 99)) << exporter->last_error;
    EXPECT_EQ(cancel_calls, 4);
}

// The export folder already exists when before_export is called, so this checks that it is also
// removed when an exception leaves export_demo, and not only on an ordinary failure.
TEST_F(DemoExporter, AnEmptyBeforeExportCallbackIsAnErrorThatLeavesNoFolder) {
    const e::project p;
    // before_export is deliberately left unset; calling the empty std::function throws
    // std::bad_function_call, which must reach the caller.
    de::demo_export_callbacks callbacks;
    callbacks.project = &p;
    callbacks.project_path = &project_file;
    de::demo_exporter bare(std::move(callbacks));
    EXPECT_THROW(bare.export_demo(root / "out", de::options{}), std::bad_function_call);
    EXPECT_FALSE(fs::exists(root / "out"));
}

}  // namespace

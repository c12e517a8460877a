/*
 * Checks path resolution against small folder trees built on disk, and reads back what two logging
 * functions write. The code under test depends on process-wide state (the resource directory
 * override, two folder variables, the working directory and, in one test, HOME), so the fixture
 * and that test save it and put it back. A path test places marker files where a lookup could
 * land, and the path it expects shows which candidate wins. The logging tests share one logger
 * instance, which they close again before the sandbox is deleted.
 */
#include "engine/project/app_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/logger.h"
#include "core/resource_directory.h"
#include "core/user_paths.h"
#include "engine/project/project.h"
#include "test_folder.h"

namespace velmar::gamedev::core {
namespace {

namespace fs = std::filesystem;

// A sandbox: a resource directory (as a mounted archive would set it), a user
// resources folder, a project folder and a working directory of their own.
class AppPaths : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the globals are saved and
    // redirected every time. The folders come first because fs::current_path throws when its
    // target does not exist.
    void SetUp() override {
        root = project_test::fresh_test_folder("tindrel-paths-");
        for (const char* dir : {"res/textures", "resbase/textures", "proj/textures", "cwd"}) {
            fs::create_directories(root / dir);
        }
        // Read before anything is redirected, since TearDown writes these values back.
        // projects_folder is saved too, although SetUp leaves it alone, because FixedPaths
        // overwrites it.
        saved_cwd = fs::current_path();
        saved_resources = resources_folder;
        saved_projects = projects_folder;
        fs::current_path(root / "cwd");
        runtime::set_resource_directory_override((root / "res").string().c_str());
        resources_folder = root / "resbase";
    }
    // Runs even after a failed ASSERT in the test body, so redirected globals do not reach the
    // next test. The working directory has to leave root/cwd before remove_all deletes the tree
    // around it.
    void TearDown() override {
        runtime::set_resource_directory_override(nullptr);
        resources_folder = saved_resources;
        projects_folder = saved_projects;
        fs::current_path(saved_cwd);
        fs::remove_all(root);
    }
    // The content does not matter, only that the file exists. The parent folder must be there
    // already: std::ofstream creates no folders and would fail without a word.
    void touch(const fs::path& relative) { std::ofstream(root / relative) << "x"; }

    fs::path root;
    fs::path saved_cwd;
    fs::path saved_resources;
    fs::path saved_projects;
};

// The part after the marker folder is joined to the local folder:
// "D:/work/demo/Resources/textures/wood.png" keeps "textures/wood.png" and lands under res, while
// "ResBase" leads to resbase. Drive, backslash, network share and POSIX spellings must all give
// the same result.
TEST_F(AppPaths, WindowsAbsolutePathsAreRerootedOntoLocalFolders) {
    touch("res/textures/wood.png");
    touch("resbase/textures/stone.png");
    const fs::path project = root / "proj/demo.qdy.txt";
    EXPECT_EQ(resolve_project_resource_path(project, "D:/work/demo/Resources/textures/wood.png"),
              root / "res/textures/wood.png");
    EXPECT_EQ(resolve_project_resource_path(project, R"(D:\work\demo\Resources\textures\wood.png)"),
              root / "res/textures/wood.png");
    EXPECT_EQ(resolve_project_resource_path(project, R"(\\server\share\ResBase\textures\stone.png)"),
              root / "resbase/textures/stone.png");
    EXPECT_EQ(resolve_project_resource_path(project, "/home/someone/ResBase/textures/stone.png"),
              root / "resbase/textures/stone.png");
    // A relative path holds no marker, and an empty path is how "not re-rooted" is reported.
    EXPECT_EQ(reroot_resource_path(std::string_view("textures/wood.png")), fs::path());
}

// wood.png does exist under res/textures, so a match that ignored case would find it and fail the
// first check. The second path ends at the marker, which leaves nothing to join.
TEST_F(AppPaths, MarkerMustMatchCaseAndBeFollowedByAComponent) {
    touch("res/textures/wood.png");
    EXPECT_EQ(reroot_resource_path(std::string_view("D:/work/resources/textures/wood.png")), fs::path());
    EXPECT_EQ(reroot_resource_path(std::string_view("/work/Resources")), fs::path());
    // Not re-rooted and found nowhere: the absolute path comes back normalised.
    EXPECT_EQ(resolve_project_resource_path({}, "/work/./resources/textures/wood.png"),
              fs::path("/work/resources/textures/wood.png"));
}

// Neither path holds a marker folder, so the bare name "lost.png" is looked up in
// resources_folder. The drive form must count as absolute here too, although POSIX would read
// "C:/old" as relative.
TEST_F(AppPaths, AbsolutePathFallsBackToItsFileNameInTheResourcesFolder) {
    touch("resbase/lost.png");
    EXPECT_EQ(resolve_project_resource_path({}, "C:/old/place/lost.png"), root / "resbase/lost.png");
    EXPECT_EQ(resolve_project_resource_path({}, "/old/place/lost.png"), root / "resbase/lost.png");
}

// Each file sits one step further down the search: a.png also exists in res but the project's copy
// wins, b.png is found in res, c.png in resbase, and "deep/d.png" is found by its bare file name
// in resbase.
TEST_F(AppPaths, RelativePathsPreferTheProjectFolder) {
    touch("proj/textures/a.png");
    touch("res/textures/a.png");
    touch("res/textures/b.png");
    touch("resbase/textures/c.png");
    touch("resbase/d.png");
    const fs::path project = root / "proj/demo.qdy.txt";
    EXPECT_EQ(resolve_project_resource_path(project, "textures/a.png"), root / "proj/textures/a.png");
    EXPECT_EQ(resolve_project_resource_path(project, R"(textures\b.png)"), root / "res/textures/b.png");
    EXPECT_EQ(resolve_project_resource_path(project, "textures/c.png"), root / "resbase/textures/c.png");
    EXPECT_EQ(resolve_project_resource_path(project, "deep/d.png"), root / "resbase/d.png");
    EXPECT_EQ(resolve_project_resource_path(project, "textures/../nowhere.png"), root / "proj/nowhere.png")
        << "found nowhere: beside the project, never the working directory";
    fs::create_directories(root / "cwd/textures");
    touch("cwd/textures/only_here.png");
    EXPECT_EQ(resolve_project_resource_path(project, "textures/only_here.png"), root / "proj/textures/only_here.png")
        << "a file only the working directory holds is not the project's";
    // An empty project path leaves no folder to prefer, so the same text now resolves against the
    // working directory and comes back absolute.
    EXPECT_EQ(resolve_project_resource_path({}, "textures/only_here.png"), root / "cwd/textures/only_here.png")
        << "without a project file, the working directory's reading";
    // Empty text stays empty instead of turning into the project folder itself.
    EXPECT_EQ(resolve_project_resource_path(project, ""), fs::path());
}

// A project folder reached through a link: ".." read as text leads beside the link, read by the system beside
// its target. What the text reaches anywhere wins; the system's reading comes before "missing".
TEST_F(AppPaths, DotDotFromALinkedProjectFolderIsReadAsTheSystemOpensItOnlyWhenTheTextReachesNothing) {
    // The link makes "../media" ambiguous: as text it is home/media, while the system follows the
    // link to data/projects/2026 and goes up to data/projects/media. logo.png exists only at the
    // second place, both.png at both.
    fs::create_directories(root / "data/projects/2026");
    fs::create_directories(root / "home");
    fs::create_directory_symlink(root / "data/projects/2026", root / "home/projects_link");
    for (const char* dir : {"data/projects/media", "home/media", "media"}) fs::create_directories(root / dir);
    touch("data/projects/media/logo.png");
    touch("data/projects/media/both.png");
    touch("home/media/both.png");
    touch("data/projects/media/shared.png");
    touch("media/shared.png");  // "../media/shared.png" from the resource directory
    const fs::path project = root / "home/projects_link/demo.qdy.txt";
    ASSERT_TRUE(engine::project_file_exists(project, R"(..\media\logo.png)"));
    // Compared as files, not as text, because the returned path may still be spelled through the
    // link.
    EXPECT_TRUE(fs::equivalent(resolve_project_resource_path(project, "../media/logo.png"),
                               root / "data/projects/media/logo.png"));
    EXPECT_EQ(resolve_project_resource_path(project, "../media/both.png"), root / "home/media/both.png");
    EXPECT_EQ(resolve_project_resource_path(project, "../media/shared.png"), root / "media/shared.png")
        << "found today in the resource directory, found there still";
    EXPECT_FALSE(engine::project_file_exists(project, "../media/gone.png"));
    EXPECT_EQ(resolve_project_resource_path(project, "../media/gone.png"), root / "home/media/gone.png")
        << "missing: where the project's text leads, never the working directory";
}

// The two known words follow the redirected settings, not folders of those names on disk; another
// word is searched for as a folder, and an empty path means it was not found.
TEST_F(AppPaths, ResourceFolderWords) {
    EXPECT_EQ(find_resource_folder("ResBase"), root / "resbase");
    EXPECT_EQ(find_resource_folder("Resources"), root / "res");
    fs::create_directories(root / "Shared");
    EXPECT_EQ(find_resource_folder("Shared"), root / "Shared");  // found in the parent of the working directory
    EXPECT_EQ(find_resource_folder("Missing"), fs::path());
}

// The default project path keeps projects_folder as written, so a relative folder gives a relative
// path, whereas the templates path goes through the resource directory override.
TEST_F(AppPaths, FixedPaths) {
    projects_folder = "Resources/projects";
    EXPECT_EQ(default_project_path(), fs::path("Resources/projects/untitled.qdy.txt"));
    EXPECT_EQ(asset_templates_path(), root / "res" / "config/asset_templates.qdy.txt");
}

TEST_F(AppPaths, SessionLogStartLineUnderHomeOrCurrentDirectory) {
    // getenv's pointer may be invalidated by the setenv and unsetenv calls below, so the text is
    // copied. Afterwards the pointer serves just to tell whether HOME was set at all.
    const char* saved_home = std::getenv("HOME");
    const std::string home_copy = saved_home ? saved_home : "";

    setenv("HOME", (root / "home").string().c_str(), 1);
    fs::path log_file;
    // open_session_log refuses while a log file is open, as the second call below shows, so a file
    // left open by earlier code has to be closed first.
    logger::instance().close_file();
    ASSERT_TRUE(open_session_log(log_file));
    EXPECT_EQ(log_file, root / "home/.quendry/zudadedudo.log");
    std::ifstream in(log_file);
    std::string line;
    std::getline(in, line);
    // Just the end of the line is compared, so whatever the logger puts before the level is left
    // free. The closing space belongs to the expected text.
    const std::string expected_tail = "[INFO] [session] ZudaDedudo start pid=" + std::to_string(::getpid()) +
                                      " cwd=" + (root / "cwd").string() + " log=" + log_file.string() + " ";
    // Fatal on purpose: with a shorter line the subtraction below would wrap around and substr
    // would throw.
    ASSERT_GE(line.size(), expected_tail.size());
    EXPECT_EQ(line.substr(line.size() - expected_tail.size()), expected_tail);
    EXPECT_EQ(line.find('\x1b'), std::string::npos);

    // A second session log never takes over the open one.
    fs::path second;
    EXPECT_FALSE(open_session_log(second));
    std::ifstream again(log_file);
    int count = 0;
    for (std::string l; std::getline(again, l);) ++count;
    EXPECT_EQ(count, 1);

    logger::instance().close_file();
    // Without HOME the log goes to a relative path, which the next checks tie to the sandbox's
    // working directory.
    unsetenv("HOME");
    ASSERT_TRUE(open_session_log(log_file));
    EXPECT_EQ(log_file, fs::path(".") / ".quendry" / "zudadedudo.log");
    EXPECT_TRUE(fs::exists(root / "cwd/.quendry/zudadedudo.log"));

    if (saved_home) setenv("HOME", home_copy.c_str(), 1);
    // Leave the process-wide logger without a file in this sandbox.
    logger::instance().close_file();
}

TEST_F(AppPaths, MissingOptionalFilesAreLoggedAsWarnings) {
    touch("proj/textures/here.png");
    touch("res/music.ogg");
    // A folder bearing the texture's name must still be reported as missing.
    fs::create_directories(root / "proj/folder.png");
    engine::project p;
    auto file_texture = [](std::string path_value) {
        engine::texture_asset t;
        t.params = {{"template_id", std::string("texture.file")}, {"path", std::move(path_value)}};
        return t;
    };
    p.resources.textures = {file_texture("textures/here.png"), file_texture("textures/gone.png"),
                            file_texture("folder.png"), file_texture("")};
    // These two must stay silent: the first has a path but another template id, the second has the
    // right template id but a number for its path.
    engine::texture_asset procedural;
    procedural.params = {{"template_id", std::string("texture.noise")}, {"path", std::string("nope.png")}};
    engine::texture_asset numeric_path;
    numeric_path.params = {{"template_id", std::string("texture.file")}, {"path", std::int32_t{3}}};
    p.resources.textures.push_back(procedural);
    p.resources.textures.push_back(numeric_path);
    p.resources.audio_tracks.resize(2);
    p.resources.audio_tracks[0].path = "music.ogg";
    // Re-rooting would lead to res/voice.ogg, which does not exist, so the warning shows the
    // original text on both sides of the arrow.
    p.resources.audio_tracks[1].path = "D:/demo/Resources/voice.ogg";

    const fs::path log_file = root / "log.txt";
    ASSERT_TRUE(logger::instance().open_file(log_file));
    engine::log_missing_optional_project_files(p, root / "proj/demo.qdy.txt");
    logger::instance().close_file();

    std::ifstream in(log_file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // gone.png, folder.png and voice.ogg, textures before audio. The empty path gives no line.
    // Fatal, because the checks below index the vector.
    ASSERT_EQ(lines.size(), 3u);
    // Found nowhere: the warning names the place beside the project, not the working directory.
    EXPECT_NE(lines[0].find("[WARNING] Optional project texture missing: 'textures/gone.png' -> '" +
                            (root / "proj/textures/gone.png").string() + "'"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("Optional project texture missing: 'folder.png' -> '" + (root / "proj/folder.png").string() +
                            "'"),
              std::string::npos);
    EXPECT_NE(lines[2].find("Optional project audio missing: 'D:/demo/Resources/voice.ogg' -> "
                            "'D:/demo/Resources/voice.ogg'"),
              std::string::npos)
        << lines[2];
}

}  // namespace
}  // namespace velmar::gamedev::core

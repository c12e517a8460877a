// Moving a project file: its media paths are rewritten only where they would stop reaching their files.
#include "engine/project/media_path_rebase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/resource_directory.h"
#include "core/user_paths.h"
#include "engine/project/app_paths.h"
#include "engine/project/project.h"
#include "test_folder.h"

namespace velmar::gamedev::engine {
namespace {

namespace fs = std::filesystem;

// The template id is a parameter because it decides whether the path counts as a media file: the
// same path under a procedural template must be left alone.
texture_asset texture_of(const std::string& id, const std::string& template_id, const std::string& path) {
    texture_asset t;
    t.id = id;
    t.params = {{"template_id", template_id}, {"path", path}};
    return t;
}

// A sandbox: the old project beside its media, the resource directory, the user's resources
// folder and a working directory of their own.
class MediaPathRebase : public ::testing::Test {
protected:
    // The working directory and both resource folders are state of the whole process, so they are
    // saved before they are changed and put back in TearDown; otherwise later tests in the same
    // run would look in this sandbox.
    void SetUp() override {
        root = project_test::fresh_test_folder("tindrel-rebase-");
        // "away" holds no media at all, while "shadow" gets a different file under the same
        // relative name, textures/logo.png. A relative path kept on a move to "shadow" would still
        // open, but open the wrong file.
        for (const char* dir : {"old/textures", "old/audio", "old/icons", "res/textures", "resbase", "cwd", "away",
                                "shadow/textures"}) {
            fs::create_directories(root / dir);
        }
        for (const char* file : {"old/textures/logo.png", "old/audio/theme.wav", "res/textures/shared.png",
                                 "shadow/textures/logo.png", "old/icons/app.png"}) {
            std::ofstream(root / file) << file;
        }
        saved_cwd = fs::current_path();
        saved_resources = core::resources_folder;
        // The process stands in an empty folder, so a relative path cannot be found by accident
        // through the working directory.
        fs::current_path(root / "cwd");
        runtime::set_resource_directory_override((root / "res").string().c_str());
        core::resources_folder = root / "resbase";
        old_file = root / "old" / "demo.qdy.txt";
    }
    void TearDown() override {
        runtime::set_resource_directory_override(nullptr);
        core::resources_folder = saved_resources;
        // The process must leave the sandbox before the next line deletes it, or it would be left
        // standing in a removed folder.
        fs::current_path(saved_cwd);
        fs::remove_all(root);
    }

    fs::path root;
    fs::path old_file;
    fs::path saved_cwd;
    fs::path saved_resources;
};

// Each row starts from a fresh project with one file texture, moves the project file from old_file
// to new_file and looks at both the text left in the texture and the list of changes returned.
TEST_F(MediaPathRebase, APathIsRewrittenOnlyWhereItWouldStopReachingItsFile) {
    struct row {
        const char* what;
        std::string written;
        fs::path new_file;
        std::string expected;  // empty: unchanged
    };
    const std::string logo = (root / "old/textures/logo.png").string();
    // Media below the new project folder gets a relative path: from root/top.qdy.txt the logo is
    // old/textures/logo.png. Otherwise the rewritten path is absolute, as for "away". A path that
    // reached nothing before, or still reaches its file, keeps its text, and so does one that was
    // absolute to begin with.
    const std::vector<row> rows = {
        {"beside the old file, the new folder holds it", "textures/logo.png", root / "top.qdy.txt",
         "old/textures/logo.png"},
        {"the new file lies beside it", "textures/logo.png", root / "old/textures/here.qdy.txt", "logo.png"},
        {"the new folder is elsewhere", "textures/logo.png", root / "away/s0.qdy.txt", logo},
        {"the new folder has another file of that name", "textures/logo.png", root / "shadow/s0.qdy.txt", logo},
        {"written with backslashes", "textures\\logo.png", root / "top.qdy.txt", "old/textures/logo.png"},
        {"dot components", "./textures/../textures/logo.png", root / "away/s0.qdy.txt", logo},
        {"still found in the resource directory", "textures/shared.png", root / "away/s0.qdy.txt", ""},
        {"found nowhere before", "textures/gone.png", root / "away/s0.qdy.txt", ""},
        {"a folder, not a file", "textures", root / "away/s0.qdy.txt", ""},
        {"absolute", logo, root / "away/s0.qdy.txt", ""},
        {"absolute, moving below its folder", logo, root / "old/textures/here.qdy.txt", ""},
        {"the same file", "textures/logo.png", old_file, ""},
        {"the same file spelt otherwise", "textures/logo.png", root / "old/../old/./demo.qdy.txt", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        project p;
        p.resources.textures = {texture_of("logo", "texture.file", r.written)};
        const std::vector<media_path_change> changes = rebase_media_paths(p, old_file, r.new_file);
        // The dereference relies on the texture.file template given above, which makes this a
        // texture with a file path.
        const std::string now = *file_texture_path(p.resources.textures[0]);
        if (r.expected.empty()) {
            EXPECT_TRUE(changes.empty());
            EXPECT_EQ(now, r.written);
            continue;
        }
        EXPECT_EQ(now, r.expected);
        // This one stops the test, because the lines below index the first change.
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].name, "texture logo");
        EXPECT_EQ(changes[0].old_text, r.written);
        EXPECT_EQ(changes[0].new_text, r.expected);
        // Matching text alone would not prove that the path works. Both sides are resolved to
        // files and compared by identity, so a path that merely looks right fails here.
        EXPECT_TRUE(
            fs::equivalent(core::resolve_project_resource_path(r.new_file, now), root / "old/textures/logo.png"))
            << "the new text reaches the file the old one reached";
    }
}

// A folder reached through a link: a path is looked up joined as text first, then as the system opens it, so the
// same file by another name can reach other media. Each path alone decides, in both directions; by the same name
// nothing changes.
TEST_F(MediaPathRebase, TheSameFileByAnotherNameThroughALinkedFolderDecidesPathByPath) {
    // From the linked name, "../media" has two readings. Joined as text, home/projects/../media is
    // home/media. Opened by the system, the link is followed first and ".." then leads to
    // data/projects/media.
    const fs::path real = root / "data/projects/2026", linked = root / "home/projects";
    fs::create_directories(real / "textures");
    fs::create_directories(root / "home/media");
    fs::create_directories(root / "data/projects/media");
    // The link can be made only now: its target and its parent folder "home" come from the calls
    // above, and nothing may yet stand under the name home/projects.
    fs::create_directory_symlink(real, linked);
    // logo.png lies only beside the link and real.png only beside the link's target, so whichever
    // file is reached tells which of the two readings found it. in.png lies inside the project
    // folder and is reached under both names.
    for (const char* file : {"home/media/logo.png", "data/projects/media/real.png", "data/projects/2026/textures/in.png"})
        std::ofstream(root / file) << file;
    const fs::path link_name = linked / "demo.qdy.txt", real_name = real / "demo.qdy.txt";
    struct row {
        const char* what;
        fs::path from, to;
        std::string written;
        std::string expected;  // empty: unchanged
    };
    // In the first row the text reading finds home/media/logo.png. Under the real name both
    // readings lead to data/projects/media, which has no logo.png, so the path must become
    // absolute. In the second row the text reading finds nothing through the link, but the
    // system's reading still reaches real.png, so the text stays.
    const std::vector<row> rows = {
        {"loaded through the link, saved by its real path", link_name, real_name, "../media/logo.png",
         (root / "home/media/logo.png").generic_string()},
        {"loaded by its real path, saved through the link, where the system still reaches it", real_name, link_name,
         "../media/real.png", ""},
        {"loaded through the link, beside the link's target, saved elsewhere", link_name, root / "away/s0.qdy.txt",
         "../media/real.png", fs::canonical(root / "data/projects/media/real.png").generic_string()},
        {"loaded through the link, beside the link's target, saved by its real path", link_name, real_name,
         "../media/real.png", ""},
        {"below the project's folder, reached by both names", link_name, real_name, "textures/in.png", ""},
        {"saved by the name it was loaded by", link_name, link_name, "../media/logo.png", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        project p;
        p.resources.textures = {texture_of("logo", "texture.file", r.written)};
        const std::vector<media_path_change> changes = rebase_media_paths(p, r.from, r.to);
        const std::string now = *file_texture_path(p.resources.textures[0]);
        EXPECT_EQ(now, r.expected.empty() ? r.written : r.expected);
        EXPECT_EQ(changes.size(), r.expected.empty() ? 0u : 1u);
        // The old text is resolved from the old name and the new text from the new name. This
        // holds for unchanged rows too, where it shows that leaving the text alone was right.
        EXPECT_TRUE(fs::equivalent(core::resolve_project_resource_path(r.to, now),
                                   core::resolve_project_resource_path(r.from, r.written)))
            << "the text reaches from the new name the file it reached from the old one";
    }
}

// Every field that names a media file moves; a procedural texture's "path" is no file and stays. Restoring
// gives back the project as it was, and so does moving it back beside its media.
TEST_F(MediaPathRebase, EveryMediaFieldMovesAndComesBack) {
    project p;
    p.settings.app_icon_path = "icons/app.png";
    p.settings.splash_image_path = "textures/logo.png";
    // Both textures carry the same path text, so the template id alone accounts for one being
    // moved and the other not.
    p.resources.textures = {texture_of("checker", "texture.procedural.checkerboard", "textures/logo.png"),
                            texture_of("logo", "texture.file", "textures/logo.png")};
    audio_track theme;
    theme.id = "audio_1";
    theme.path = "audio/theme.wav";
    p.resources.audio_tracks = {theme};
    scene_record scene;
    scene.id = "scene_1";
    audio_track clip = theme;
    clip.id = "clip_1";
    // A clip with an empty path names no file. It must stay empty and add no entry to the list of
    // changes.
    audio_track silent = theme;
    silent.id = "clip_2";
    silent.path.clear();
    scene.audio_clips = {clip, silent};
    p.scenes = {scene};
    // The copy is taken once all fields are filled in, as it is the reference for both ways back:
    // restoring and moving.
    const project before = p;
    const auto expect_as_before = [&] {
        EXPECT_EQ(p.settings.app_icon_path, before.settings.app_icon_path);
        EXPECT_EQ(p.settings.splash_image_path, before.settings.splash_image_path);
        EXPECT_EQ(p.resources.textures, before.resources.textures);
        EXPECT_EQ(p.resources.audio_tracks, before.resources.audio_tracks);
        EXPECT_EQ(p.scenes[0].audio_clips, before.scenes[0].audio_clips);
    };

    const fs::path new_file = root / "top.qdy.txt";
    const std::vector<media_path_change> changes = rebase_media_paths(p, old_file, new_file);
    std::vector<std::string> seen;
    for (const media_path_change& c : changes) seen.push_back(c.name + ": " + c.old_text + " -> " + c.new_text);
    // The order is fixed along with the texts: settings, textures, audio tracks, then the clips of
    // scenes. The names tell a user which entry changed, so they carry the id of the texture,
    // track, scene or clip.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "settings app_icon_path: icons/app.png -> old/icons/app.png",
                        "settings splash_image_path: textures/logo.png -> old/textures/logo.png",
                        "texture logo: textures/logo.png -> old/textures/logo.png",
                        "audio audio_1: audio/theme.wav -> old/audio/theme.wav",
                        "scene scene_1 audio clip clip_1: audio/theme.wav -> old/audio/theme.wav",
                    }));
    EXPECT_EQ(p.resources.audio_tracks[0].path, "old/audio/theme.wav");
    EXPECT_EQ(p.scenes[0].audio_clips[0].path, "old/audio/theme.wav");
    EXPECT_EQ(p.scenes[0].audio_clips[1].path, "");
    EXPECT_EQ(*find_parameter(p.resources.textures[0].params, "path"),
              (parameter{"path", std::string("textures/logo.png")}));

    // Restoring works from the list returned by the move, so it needs the project in the state
    // that move left behind.
    restore_media_paths(p, changes);
    expect_as_before();

    // The project is moved a second time so that the way back can now be tested with another
    // rebase instead of the saved list.
    rebase_media_paths(p, old_file, new_file);
    EXPECT_TRUE(rebase_media_paths(p, new_file, new_file).empty());
    // The file name differs from the original, but the folder is the old one, and that is what
    // counts: old/textures/logo.png seen from root becomes textures/logo.png seen from root/old.
    // All five moved paths return to their first texts.
    EXPECT_EQ(rebase_media_paths(p, new_file, root / "old" / "other.qdy.txt").size(), 5u);
    expect_as_before();
}

}  // namespace
}  // namespace velmar::gamedev::engine

/*
 * Checks the text file that holds two folder settings: how it is parsed, created with defaults,
 * written back and turned into the folders that new files go to. Reading takes pairs of key and
 * value split by white space, uses the given defaults for a missing key and fills the output only
 * on success. Loading finds the file through HOME and stores the result in the globals
 * projects_folder and resources_folder. The user folder functions then combine those globals with
 * HOME and XDG_DATA_HOME, so tests that change the environment put it back.
 */
#include "core/user_paths.h"

#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "core/resource_directory.h"
#include "foundation_test_util.h"

namespace velmar::gamedev::core {
namespace {

// The helper writes to the same path on each call, so one test can try several texts in turn.
class UserPaths : public testing::temp_folder_test {
protected:
    std::filesystem::path file() const { return folder / ".tindrel"; }

    // Reads `text` with the defaults; returns the result or nothing with the message.
    std::optional<user_paths> read_text(const std::string& text, std::string* error) {
        write_file(file(), text);
        // Marker values that show whether a failed read touched the output; every failure that
        // goes through this helper is checked for that.
        user_paths out{"untouched", "untouched"};
        if (!read_user_path_configuration(file(), default_user_paths(), &out, error)) {
            EXPECT_EQ(out, (user_paths{"untouched", "untouched"}));
            return std::nullopt;
        }
        return out;
    }
};

TEST_F(UserPaths, MissingFileIsCreatedWithTheDefaults) {
    // Neither a nor b exists yet, so the read has to create the parent folders before it can write
    // the file.
    const auto nested = folder / "a" / "b" / ".tindrel";
    user_paths out;
    // Creating the file counts as success, so the message must stay as it was.
    std::string error = "untouched";
    ASSERT_TRUE(read_user_path_configuration(nested, default_user_paths(), &out, &error));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(out, (user_paths{"Resources/projects", "ResBase"}));
    EXPECT_EQ(read_file(nested), "projects_folder \"Resources/projects\"\nresources_folder \"ResBase\"\n");
}

TEST_F(UserPaths, ReadsQuotedAndBareValuesAcrossLines) {
    std::string error;
    // A line break between a key and its value separates like a blank, and the quotes keep the
    // blank inside "my projects".
    auto r = read_text("projects_folder\n\"/home/me/my projects\"   resources_folder /data/res\n", &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->projects_folder, "/home/me/my projects");
    EXPECT_EQ(r->resources_folder, "/data/res");

    r = read_text("projects_folder only_projects\n", &error);
    ASSERT_TRUE(r);
    // The missing key comes from the defaults passed in, not from the /data/res read a moment ago.
    EXPECT_EQ(r->resources_folder, "ResBase");

    // Later keys win; other keys (case differs) are skipped with their value.
    r = read_text("projects_folder a Projects_Folder b projects_folder c other \"x y\" resources_folder r", &error);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->projects_folder, "c");
    EXPECT_EQ(r->resources_folder, "r");
}

TEST_F(UserPaths, BareValueIsCutAtTheBlank) {
    std::string error;
    // "/my" is the value, "projects" is read as a key and "resources_folder" as its value.
    auto r = read_text("projects_folder /my projects resources_folder", &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->projects_folder, "/my");
    EXPECT_EQ(r->resources_folder, "ResBase");
}

TEST_F(UserPaths, WhiteSpaceIsTheCLocalesWhateverTheProcessLocale) {
    std::string error;
    // Vertical tab and form feed separate like blanks; UTF-8 bytes such as
    // 0xA0 and 0x85 (white space in some single-byte locales) never do.
    auto r = read_text("projects_folder\v/data/caf\xc3\xa0\xc2\x85x\fresources_folder\r\n/r", &error);
    ASSERT_TRUE(r) << error;
    // The escape \x85 ends before the letter x, which is no hex digit, so the value ends in the
    // byte 0x85 followed by x.
    EXPECT_EQ(r->projects_folder, "/data/caf\xc3\xa0\xc2\x85x");
    EXPECT_EQ(r->resources_folder, "/r");
}

TEST_F(UserPaths, AByteOrderMarkIsReadPast) {
    std::string error;
    // If the mark were kept it would stick to the first key, which would then be skipped as
    // unknown, and projects_folder would come out as the default.
    auto r = read_text("\xEF\xBB\xBFprojects_folder /p\nresources_folder /r\n", &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->projects_folder, "/p");
    EXPECT_EQ(r->resources_folder, "/r");
}

TEST_F(UserPaths, EscapesRoundTrip) {
    std::string error;
    // In the raw string a pair of backslashes stands for one and a backslash before a quote for
    // the quote itself, so the first value becomes C:\demo\"q" with its inner quotes.
    auto r = read_text(R"(projects_folder "C:\\demo\\\"q\"" resources_folder "a\\b")", &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->projects_folder.string(), R"(C:\demo\"q")");
    EXPECT_EQ(r->resources_folder.string(), R"(a\b)");
    // The writer has to escape both backslashes and quotes; otherwise the second read would end
    // the value at the first inner quote or drop a backslash.
    ASSERT_TRUE(write_user_path_configuration(file(), *r, &error));
    EXPECT_EQ(read_file(file()), "projects_folder \"C:\\\\demo\\\\\\\"q\\\"\"\nresources_folder \"a\\\\b\"\n");
    user_paths again;
    ASSERT_TRUE(read_user_path_configuration(file(), default_user_paths(), &again, &error));
    EXPECT_EQ(again, *r);
}

TEST_F(UserPaths, MalformedFilesGiveTheirMessages) {
    struct failure_case {
        std::string text;
        std::string message;
    };
    const std::string path = file().string();
    // An empty value has a message of its own without the path, while a missing value or an open
    // quote names the key and the file. The row with lonely shows that an unknown key needs a
    // value too.
    for (const failure_case& c : {
             failure_case{"projects_folder \"\"\n", "projects_folder and resources_folder must not be empty"},
             failure_case{"resources_folder \"\"", "projects_folder and resources_folder must not be empty"},
             failure_case{"projects_folder x resources_folder", "invalid value for resources_folder in " + path},
             failure_case{"projects_folder \"never closed", "invalid value for projects_folder in " + path},
             failure_case{"lonely", "invalid value for lonely in " + path},
         }) {
        std::string error;
        EXPECT_FALSE(read_text(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
    }
}

TEST_F(UserPaths, OtherFailures) {
    std::string error;
    // The null output is reported first: the same folder with a valid output gives the "not a
    // regular file" message below.
    EXPECT_FALSE(read_user_path_configuration(folder, default_user_paths(), nullptr, &error));
    EXPECT_EQ(error, "user path configuration output is null");

    user_paths out;
    // The path exists but is a folder, so it must not be taken for a missing file and created with
    // the defaults.
    EXPECT_FALSE(read_user_path_configuration(folder, default_user_paths(), &out, &error));
    EXPECT_EQ(error, "could not open " + folder.string() + ": not a regular file");

    // The parent is a file: the folder cannot be created.
    write_file(folder / "plain", "x");
    EXPECT_FALSE(read_user_path_configuration(folder / "plain" / "sub" / ".tindrel", default_user_paths(), &out, &error));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(error.rfind("could not create configuration folder: ", 0), 0u) << error;

    // Writing on its own creates no folders, unlike reading a missing file, so the absent parent
    // is an error.
    EXPECT_FALSE(write_user_path_configuration(folder / "missing" / ".tindrel", default_user_paths(), &error));
    EXPECT_EQ(error, "could not create " + (folder / "missing" / ".tindrel").string());
}

TEST_F(UserPaths, LoadUsesHomeAndFallsBackToTheDefaults) {
    const char* old_home = std::getenv("HOME");
    // The text is copied because setenv may invalidate what getenv returned. Afterwards old_home
    // is only compared with null, to tell an unset variable from an empty one.
    const std::string saved = old_home ? old_home : "";
    setenv("HOME", folder.c_str(), 1);
    EXPECT_EQ(user_path_configuration_file(), folder / ".tindrel");

    write_file(folder / ".tindrel", "projects_folder /p resources_folder /r\n");
    std::string error;
    EXPECT_TRUE(load_user_path_configuration(&error));
    EXPECT_EQ(projects_folder, "/p");
    EXPECT_EQ(resources_folder, "/r");

    write_file(folder / ".tindrel", "projects_folder \"\"\n");
    // A failed load puts the defaults into the globals; the /p and /r from the load before must
    // not remain.
    EXPECT_FALSE(load_user_path_configuration(&error));
    EXPECT_EQ(error, "projects_folder and resources_folder must not be empty");
    EXPECT_EQ(projects_folder, "Resources/projects");
    EXPECT_EQ(resources_folder, "ResBase");

    // With an empty HOME the file name stays relative, so it is looked up in the current
    // directory.
    setenv("HOME", "", 1);
    EXPECT_EQ(user_path_configuration_file(), ".tindrel");
    if (old_home)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

// A new project (and a preset) goes to the user's own data folder unless the user chose a projects (or
// resources) folder elsewhere; the program's own resources (the default, or a folder inside them) never
// count as the user's.
TEST_F(UserPaths, NewProjectsGoToTheUsersDataFolderNeverTheProgramsResources) {
    // Saves a variable when built and restores it when destroyed, so the environment also recovers
    // if the test is left early. An empty optional means the variable was unset, which differs
    // from set but empty.
    struct env_value {
        const char* name;
        std::optional<std::string> old;
        explicit env_value(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) old = v;
        }
        ~env_value() {
            if (old) ::setenv(name, old->c_str(), 1);
            else ::unsetenv(name);
        }
    } home("HOME"), data("XDG_DATA_HOME");
    // The guards above cover only the environment; the globals are saved and put back by hand.
    const std::filesystem::path saved = projects_folder;
    ::setenv("HOME", (folder / "home").c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    const std::filesystem::path resources = runtime::default_resource_directory();
    struct row {
        std::filesystem::path configured;
        std::filesystem::path expected;
    };
    // The row with .. shows that the path is normalised before it is compared with the program's
    // resources. The last row shows that a chosen folder is returned without its trailing slash.
    const row rows[] = {
        {"Resources/projects", folder / "home/.local/share/tindrel/projects"},
        {resources / "projects", folder / "home/.local/share/tindrel/projects"},
        {resources / "projects/../projects/x", folder / "home/.local/share/tindrel/projects"},
        {folder / "mine/", folder / "mine"},
    };
    for (const row& r : rows) {
        projects_folder = r.configured;
        EXPECT_EQ(user_projects_folder(), r.expected) << r.configured;
    }
    projects_folder = "Resources/projects";
    EXPECT_EQ(user_data_folder(), folder / "home/.local/share/tindrel");
    // The user's resources (presets) likewise: a folder the user chose, else the data folder.
    const std::filesystem::path saved_resources = resources_folder;
    // The fallback here is the data folder itself, without the projects subfolder that the rows
    // above end in.
    const row resource_rows[] = {
        {"ResBase", folder / "home/.local/share/tindrel"},
        {resources / "presets", folder / "home/.local/share/tindrel"},
        {folder / "mine/res/", folder / "mine/res"},
    };
    for (const row& r : resource_rows) {
        resources_folder = r.configured;
        EXPECT_EQ(user_resources_folder(), r.expected) << r.configured;
    }
    resources_folder = saved_resources;
    ::setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
    // XDG_DATA_HOME replaces only the .local/share part below HOME; tindrel is still appended to
    // it.
    EXPECT_EQ(user_projects_folder(), folder / "xdg/tindrel/projects");
    EXPECT_EQ(user_data_folder(), folder / "xdg/tindrel");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // A relative XDG_DATA_HOME is ignored, so the result goes back to the folder below HOME.
    EXPECT_EQ(user_projects_folder(), folder / "home/.local/share/tindrel/projects");
    projects_folder = saved;

    EXPECT_TRUE(inside_program_resources(resources / "projects/sample_demo.qdy.txt"));
    EXPECT_TRUE(inside_program_resources(resources));
    // A sibling whose name merely begins with the same characters is outside: for a folder res,
    // the path res2/x must not match. A plain comparison of text prefixes would get this wrong.
    EXPECT_FALSE(inside_program_resources(resources.parent_path() / (resources.filename().string() + "2") / "x"));
    EXPECT_FALSE(inside_program_resources(folder / "x.qdy.txt"));
}

}  // namespace
}  // namespace velmar::gamedev::core

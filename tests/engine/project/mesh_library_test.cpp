/*
 * Tests how mesh libraries and projects travel between memory, text and disk. The first tests work
 * on text alone: the written layout, a round trip, and parse errors with their exact messages. The
 * others use a folder of their own and go through the save and load functions, covering missing
 * folders, failing writes, odd line endings, special files and oversized files. Two rules run
 * through them: a failed load leaves the caller's object as it was, and a failed save leaves the
 * previous file whole.
 */
#include "engine/project/mesh_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "engine/project/project_file.h"
#include "fifo_guard.h"
#include "test_folder.h"

namespace velmar::gamedev::engine {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder and removes it afterwards, whether the test passed or not.
class FileSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        root = project_test::fresh_test_folder("tindrel-files-");
    }
    void TearDown() override {
        // Owner permissions are added back first, because a root folder left without them could
        // not be emptied.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root);
    }
    // Reads in binary so that the comparisons before and after a failed save cover the exact
    // bytes.
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path root;
};

// Covers both kinds of content: an asset described by parameters and a snapshot with its own
// geometry. The quotes in the name exercise escaping, and coordinates such as 0.1f and 2/3 come
// back equal only if enough digits are written.
mesh_library sample_library() {
    mesh_library library;
    library.name = "Props \"v2\"";
    object_asset cube;
    cube.id = "mesh_1";
    cube.name = "Cube";
    cube.params = {{"template_id", std::string("mesh.primitive.cube")}, {"size", 1.5f}};
    object_asset snap;
    snap.id = "mesh_2";
    snap.source_kind = object_source_kind::snapshot;
    snap.editable_mesh.write().vertices.resize(3);
    snap.editable_mesh.write().vertices[1].position = {0.1f, 2.0f / 3.0f, -7.25f};
    snap.editable_mesh.write().triangles.resize(1);
    snap.editable_mesh.write().triangles[0].indices[1] = 1;
    snap.editable_mesh.write().triangles[0].indices[2] = 2;
    // Comes after the last change to the geometry, so that the ids belong to the final three
    // vertices and one triangle. The round trip test compares the resulting topology.
    snap.refresh_editable_mesh_ids();
    library.objects = {cube, snap};
    return library;
}

TEST(MeshLibrary, WriteLayoutAndRoundTrip) {
    const mesh_library library = sample_library();
    const std::string text = write_mesh_library(library);
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with this layout.
    EXPECT_EQ(text.rfind("mesh_library {\n  version 1\n  name \"Props \\\"v2\\\"\"\n  object_asset {\n", 0), 0u);
    mesh_library back;
    std::string error;
    ASSERT_TRUE(parse_mesh_library(text, &back, &error)) << error;
    EXPECT_EQ(back.name, library.name);
    ASSERT_EQ(back.objects.size(), 2u);
    EXPECT_EQ(back.objects[0].id, "mesh_1");
    EXPECT_EQ(back.objects[1].editable_mesh->vertices[1].position, library.objects[1].editable_mesh->vertices[1].position);
    EXPECT_EQ(back.objects[1].editable_topology, library.objects[1].editable_topology);
    // Writing the parsed copy again must give the same text, which also catches written fields
    // that are not compared one by one above.
    EXPECT_EQ(write_mesh_library(back), text);
}

TEST(MeshLibrary, ParseErrorsLeaveOutputUntouched) {
    using namespace std::string_literals;
    // A missing version reads as 0. The version is judged after the block's tokens: with version 2
    // and a bogus token, the token is reported. The s suffix keeps the text behind the embedded
    // zero byte, which would otherwise end the string; the message shows that byte as \0.
    const std::pair<std::string, std::string> cases[] = {
        {"", "Expected 'mesh_library' at line 1, got ''"},
        {"mesh_library { name \"x\" object_asset { id \"a\" } }", "Unsupported mesh_library version 0"},
        {"mesh_library { version 2 object_asset { id \"a\" } }", "Unsupported mesh_library version 2"},
        {"mesh_library { version 2 bogus 1 }", "Unexpected mesh_library token 'bogus' at line 1"},
        {"mesh_library {\n version 1\n bo\0gus 1 }"s, "Unexpected mesh_library token 'bo\\0gus' at line 3"},
        {"mesh_library { version 1 name \"x\" }", "Mesh library contains no meshes"},
        {"mesh_library { version 1", "Unexpected EOF inside mesh_library at line 1"},
        {"mesh_library { version 1 object_asset { id \"a\" } } tail", "Unexpected trailing token 'tail' at line 1"},
    };
    for (const auto& [text, message] : cases) {
        mesh_library out;
        out.name = "kept";
        std::string error;
        EXPECT_FALSE(parse_mesh_library(text, &out, &error)) << text;
        EXPECT_EQ(error, message);
        EXPECT_EQ(out.name, "kept");
    }
    std::string error;
    // The text would be refused on its own account, so getting this message shows that the null
    // output is checked first.
    EXPECT_FALSE(parse_mesh_library("mesh_library { }", nullptr, &error));
    EXPECT_EQ(error, "Null mesh library output");
}

TEST_F(FileSandbox, SaveCreatesFoldersAndLoadReadsBack) {
    const fs::path file = root / "a/b/c/props.qdmesh.txt";
    std::string error;
    ASSERT_TRUE(save_mesh_library_file(sample_library(), file, &error)) << error;
    mesh_library back;
    ASSERT_TRUE(load_mesh_library_file(file, &back, &error)) << error;
    EXPECT_EQ(back.objects.size(), 2u);
    // Where each mesh's block starts, for the messages of an import.
    const std::string text = write_mesh_library(sample_library());
    // Starting one character past the first match finds the second asset's block.
    const std::size_t second = text.find("  object_asset {", text.find("  object_asset {") + 1);
    EXPECT_EQ(back.object_lines,
              (std::vector<int>{4, 1 + static_cast<int>(std::count(text.begin(), text.begin() + second, '\n'))}));
    // A file's refusal names the file and the line.
    std::ofstream(root / "broken.txt") << "mesh_library {\n  version 1\n  oops 2\n}\n";
    EXPECT_FALSE(load_mesh_library_file(root / "broken.txt", &back, &error));
    EXPECT_EQ(error, (root / "broken.txt").string() + ": Unexpected mesh_library token 'oops' at line 3");

    project p;
    p.name = "Saved";
    ASSERT_TRUE(save_project_file(p, root / "projects/x.qdy.txt", &error)) << error;
    project loaded;
    ASSERT_TRUE(read_project_file(root / "projects/x.qdy.txt", &loaded, &error)) << error;
    EXPECT_EQ(loaded.name, "Saved");
}

TEST_F(FileSandbox, FailuresSayWhyAndKeepTheLastGoodFile) {
    std::string error;
    std::ofstream(root / "plain") << "x";
    EXPECT_FALSE(save_project_file(project{}, root / "plain/sub/p.qdy.txt", &error));
    // The exact reason comes from the system, so only the start of the message is fixed here; the
    // size check below makes sure that some reason follows it.
    EXPECT_EQ(error.rfind("Failed to create directory '" + (root / "plain/sub").string() + "': ", 0), 0u) << error;
    EXPECT_GT(error.size(), ("Failed to create directory '" + (root / "plain/sub").string() + "': ").size());

    // A good save, then a save into a folder that no longer accepts files: the old file stays whole.
    project good;
    good.name = "Good";
    const fs::path file = root / "locked/p.qdy.txt";
    ASSERT_TRUE(save_project_file(good, file, &error));
    const std::string before = slurp(file);
    // This replaces the permissions: the folder can still be listed and entered, but no file can
    // be created in it. The existing file itself is not touched, so the refusal comes from the
    // folder.
    fs::permissions(root / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    project bad;
    bad.name = "Bad";
    if (::geteuid() != 0) {  // root ignores folder permissions
        EXPECT_FALSE(save_project_file(bad, file, &error));
        EXPECT_EQ(error, "Failed to open '" + file.string() + "' for writing: cannot create a file in the folder '" +
                             (root / "locked").string() + "': Permission denied");
    }
    // Write permission has to return before the next save, which is meant to fail on the size
    // limit and not on the folder.
    fs::permissions(root / "locked", fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(slurp(file), before);

    // A write that fails half way (file size limit, which binds root too): the old file stays whole.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with an error instead, which the save can report.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards. A written project is longer than 64 bytes, so the save fails part
    // way.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the signal handler are back, so that
    // no test output is written under the 64 byte limit.
    const bool saved_ok = save_project_file(bad, file, &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);
    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(error, "Failed while writing '" + file.string() + "': File too large");
    EXPECT_EQ(slurp(file), before);

    // A folder standing where the file should go cannot be replaced.
    fs::create_directories(root / "taken.qdy.txt/inside");
    EXPECT_FALSE(save_project_file(good, root / "taken.qdy.txt", &error));
    EXPECT_EQ(error, "Failed to open '" + (root / "taken.qdy.txt").string() + "' for writing: Is a directory");
    // Only p.qdy.txt may be left in the folder: the failed saves must not leave a partly written
    // file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "locked"), fs::directory_iterator()), 1);

    // One object and its name are carried through all the failing reads below; the last check of
    // the test shows that none of them changed it.
    project out;
    out.name = "untouched";
    EXPECT_FALSE(read_project_file(root / "missing.qdy.txt", &out, &error));
    EXPECT_EQ(error, "Failed to open '" + (root / "missing.qdy.txt").string() + "' for reading: No such file or directory");
    EXPECT_FALSE(read_project_file(root, &out, &error));
    EXPECT_EQ(error, "Failed to open '" + root.string() + "' for reading: not a regular file");
    // Creates an empty file. It opens and reads without trouble, so the refusal comes from the
    // parser, which meets the end of the text where the first word should be.
    std::ofstream(root / "empty.qdy.txt");
    EXPECT_FALSE(read_project_file(root / "empty.qdy.txt", &out, &error));
    EXPECT_EQ(error, "Expected 'project' at line 1, got ''");
    // The kernel refuses reads of unmapped memory: the read itself fails, not the parse.
    if (std::ifstream("/proc/self/mem").is_open()) {
        EXPECT_FALSE(read_project_file("/proc/self/mem", &out, &error));
        EXPECT_EQ(error, "Failed while reading '/proc/self/mem': Input/output error");
    }
    // The error pointer is optional: with null the read still fails by its return value.
    EXPECT_FALSE(read_project_file(root / "missing.qdy.txt", &out, nullptr));
    EXPECT_EQ(out.name, "untouched");
}

TEST_F(FileSandbox, CrLfFilesReadLikeLf) {
    // Binary mode writes the carriage returns exactly as given, on platforms that translate line
    // endings too.
    std::ofstream(root / "crlf.qdy.txt", std::ios::binary) << "project {\r\n  version 3\r\n  name \"Win\"\r\n}\r\n";
    project out;
    std::string error;
    ASSERT_TRUE(read_project_file(root / "crlf.qdy.txt", &out, &error)) << error;
    EXPECT_EQ(out.name, "Win");
}

// Some text editors start a UTF-8 file with a byte order mark: projects and mesh libraries read as without.
TEST_F(FileSandbox, AByteOrderMarkIsReadPast) {
    // These three bytes are the UTF-8 encoding of U+FEFF. The parser expects its first keyword at
    // the very start, so the mark must be gone before parsing begins.
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    project p;
    p.name = "Marked";
    std::ofstream(root / "marked.qdy.txt", std::ios::binary) << mark << write_project(p);
    project out;
    std::string error;
    ASSERT_TRUE(read_project_file(root / "marked.qdy.txt", &out, &error)) << error;
    EXPECT_EQ(out.name, "Marked");

    std::ofstream(root / "marked.qdmesh.txt", std::ios::binary) << mark << write_mesh_library(sample_library());
    mesh_library library;
    ASSERT_TRUE(load_mesh_library_file(root / "marked.qdmesh.txt", &library, &error)) << error;
    EXPECT_EQ(library.objects.size(), 2u);
}

// A FIFO in the file's place is refused at once, never waited on; a file over the bound is refused
// before it is read.
TEST_F(FileSandbox, OnlyRegularFilesWithinTheBoundAreRead) {
    velmar::gamedev::testing::fifo_guard fifo(root / "pipe.qdy.txt");
    ASSERT_TRUE(fifo.made());
    project out;
    std::string error;
    EXPECT_FALSE(read_project_file(fifo.path(), &out, &error));
    EXPECT_EQ(error, "Failed to open '" + fifo.path().string() + "' for reading: not a regular file");
    mesh_library library;
    EXPECT_FALSE(load_mesh_library_file(fifo.path(), &library, &error));
    EXPECT_EQ(error, "Failed to open '" + fifo.path().string() + "' for reading: not a regular file");
    // Looked at after both loads, so a wait in either of them fails the test.
    EXPECT_FALSE(fifo.had_to_release()) << "a read waited for a writer";

    const fs::path huge = root / "huge.qdy.txt";
    std::ofstream(huge) << "project {\n";
    // Sets the size without writing the bytes, which keeps the test quick. One byte over the bound
    // is the smallest size that must be refused.
    fs::resize_file(huge, project_format::max_text_file_bytes + 1);
    EXPECT_FALSE(read_project_file(huge, &out, &error));
    EXPECT_EQ(error, "Failed while reading '" + huge.string() + "': the file is larger than 4 GiB");
}

}  // namespace
}  // namespace velmar::gamedev::engine

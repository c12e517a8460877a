/*
 * Shared helpers for the editing tests. They load the sample project, build small scene records
 * and timeline references, and run a command on a project, so that a test can compare saved text
 * or record ids before and after.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/editing/command_builders.h"
#include "engine/editing/edit_history.h"
#include "engine/project/project.h"
#include "engine/project/project_file.h"

namespace velmar::gamedev::engine::editing_test {

// Without TINDREL_SOURCE_DIR the path starts at the current directory. EXPECT_TRUE does not stop
// the test, so after a failed read the caller still gets p as the reader left it.
inline project load_sample_project() {
    const char* root = std::getenv("TINDREL_SOURCE_DIR");
    const auto path = std::filesystem::path(root ? root : ".") / "Resources/projects/sample_demo.qdy.txt";
    project p;
    std::string error;
    EXPECT_TRUE(read_project_file(path, &p, &error)) << error;
    return p;
}

// The whole project as its canonical saved text: equal texts, equal projects.
inline std::string text_of(const project& p) { return write_project(p); }

inline scene_record scene(std::string id, double start, double end, std::string name = {}) {
    scene_record s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.start_time = start;
    s.end_time = end;
    return s;
}

inline timeline_target_ref ref(std::string scene_id, std::string item_id, timeline_target_kind kind) {
    return {std::move(scene_id), std::move(item_id), kind};
}

// The stored ids of a record list, in order.
template <typename Record>
std::vector<std::string> ids(const std::vector<Record>& list) {
    std::vector<std::string> out;
    for (const Record& r : list) out.push_back(r.id);
    return out;
}

// The history is local and gone on return; a test that needs it afterwards must keep its own.
inline timeline_command_result run(project& p, const timeline_command& c) {
    edit_history h;
    return h.execute(p, c);
}

}  // namespace velmar::gamedev::engine::editing_test

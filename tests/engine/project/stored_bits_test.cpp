// Whether two projects hold the same stored bits: exactly when a save writes the same text, also where the
// comparison skips a snapshot mesh both sides share.

#include "engine/project/stored_bits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/project/project_file.h"
#include "every_record_project.h"

namespace {

using namespace velmar::gamedev::engine;

project with_snapshot() {
    project p = project_test::every_record_project();
    object_asset& asset = p.resources.object_assets.front();
    asset.source_kind = object_source_kind::snapshot;
    asset.editable_mesh.write().vertices.resize(3);
    asset.refresh_editable_mesh_ids();
    camera_keyframe key;
    key.time = 1.0;
    p.scenes.back().camera_tracks.front().keyframes.push_back(key);
    return p;
}

TEST(StoredBits, SameExactlyWhenASaveWritesTheSameText) {
    struct change {
        const char* what;
        std::function<void(project&)> edit;
    };
    const change changes[] = {
        {"nothing", [](project&) {}},
        {"a mesh copy written with the same vertices", [](project& p) { p.resources.object_assets.front().editable_mesh.write(); }},
        {"the asset's name beside its shared mesh", [](project& p) { p.resources.object_assets.front().name = "Other"; }},
        {"a vertex of the mesh", [](project& p) { p.resources.object_assets.front().editable_mesh.write().vertices[1].position.y = 2.0f; }},
        {"-0 over a stored 0", [](project& p) { p.resources.object_assets.front().editable_mesh.write().vertices[0].position.x = -0.0f; }},
        {"-0 over a key's 0", [](project& p) { p.scenes.back().camera_tracks.front().keyframes.front().position[0] = -0.0f; }},
        {"a key's time", [](project& p) { p.scenes.back().camera_tracks.front().keyframes.front().time += 0.5; }},
        {"a key's identity alone", [](project& p) { p.scenes.back().camera_tracks.front().keyframes.front().identity = {}; }},
        {"the project's name", [](project& p) { p.name += " 2"; }},
        {"a setting", [](project& p) { p.settings.default_render_width = 640; }},
        {"a texture more", [](project& p) { p.resources.textures.push_back(p.resources.textures.front()); }},
        {"a scene less", [](project& p) { p.scenes.pop_back(); }},
    };
    const project base = with_snapshot();
    for (const change& c : changes) {
        SCOPED_TRACE(c.what);
        project edited = base;
        c.edit(edited);
        const bool same_text = write_project(base) == write_project(edited);
        EXPECT_EQ(same_stored_bits(base, edited), same_text);
        EXPECT_EQ(same_stored_bits(edited, base), same_text);
    }
}

}  // namespace

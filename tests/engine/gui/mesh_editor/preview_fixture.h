#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gui/dialogs/dialog_golden.h"
#include "engine/gui/mesh_editor/mesh_preview.h"
#include "gui/gui_test_util.h"
#include "renderer/geometry/mesh_primitives.h"

namespace preview_test {

using namespace velmar::gamedev;
using preview = engine::gui::mesh_preview;
using kind = preview::element_kind;
using op = preview::selection_op;
using tool = preview::transform_tool;
using gui_test::ui_driver;

// A cube of side 2 around the origin (24 vertices, 12 triangles), vertex colours set per face.
inline renderer::mesh cube() {
    renderer::mesh m = renderer::create_cube_mesh(nullptr, 2.0f, {1.0f, 1.0f, 1.0f}, 1, 1, 1);
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
        const std::uint8_t face = static_cast<std::uint8_t>(i / 4);
        m.vertices[i].color = {static_cast<std::uint8_t>(90 + face * 30), static_cast<std::uint8_t>(200 - face * 20),
                               static_cast<std::uint8_t>(120 + face * 10), 255};
    }
    return m;
}

// One triangle per row of `positions` (three corners each), all vertices distinct.
inline renderer::mesh triangles(const std::vector<core::vec3>& positions) {
    renderer::mesh m;
    for (const core::vec3& p : positions) {
        renderer::vertex_pcu v;
        v.position = v.base_position = p;
        v.color = {200, 200, 200, 255};
        v.normal = {0.0f, 0.0f, 1.0f};
        m.vertices.push_back(v);
    }
    for (std::uint32_t i = 0; i + 2 < m.vertices.size(); i += 3) {
        renderer::triangle t;
        t.indices[0] = i;
        t.indices[1] = i + 1;
        t.indices[2] = i + 2;
        t.double_sided = 1;
        m.triangles.push_back(t);
    }
    m.update_bounds();
    return m;
}

// A reproducible cloud of `count` random triangles in a unit box, with shared corners: every vertex is
// used by several triangles, some vertices share positions (split seams without ids).
inline renderer::mesh seeded_mesh(std::uint32_t seed, std::size_t count) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-1.0f, 1.0f);
    renderer::mesh m;
    const std::size_t vertices = count / 2 + 3;
    for (std::size_t i = 0; i < vertices; ++i) {
        renderer::vertex_pcu v;
        // Every seventh vertex repeats the position of the one before it.
        v.position = (i % 7 == 6) ? m.vertices.back().position : core::vec3{pos(rng), pos(rng), pos(rng)};
        v.base_position = v.position;
        v.normal = core::normalize(v.position);
        v.color = {static_cast<std::uint8_t>(rng() % 256), static_cast<std::uint8_t>(rng() % 256), 160, 255};
        m.vertices.push_back(v);
    }
    std::uniform_int_distribution<std::uint32_t> pick(0, static_cast<std::uint32_t>(vertices - 1));
    for (std::size_t t = 0; t < count; ++t) {
        renderer::triangle tri;
        const std::uint32_t a = pick(rng);
        // Small triangles: the other corners near the first in index order (nearby in space only by chance).
        tri.indices[0] = a;
        tri.indices[1] = pick(rng);
        tri.indices[2] = pick(rng);
        tri.double_sided = static_cast<std::uint8_t>(t % 3 == 0);
        m.triangles.push_back(tri);
    }
    m.update_bounds();
    return m;
}

// A preview at (0, 0) of the given size showing the mesh.
inline void place(preview& p, float w, float h, const renderer::mesh* m) {
    p.x = 0.0f;
    p.y = 0.0f;
    p.set_size(w, h);
    p.set_mesh(m);
}

inline void expect_preview_golden(const core::pixel_data& image, const std::string& name) {
    dialog_test::expect_golden_in("tests/engine/gui/mesh_editor/golden", image, name);
}

}  // namespace preview_test

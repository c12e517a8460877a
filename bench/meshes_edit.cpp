// Mesh edit runs on sphere snapshots: whole-object subdivide and bevel of a
// 10k-face mesh, and a run of 100 move actions on a 10k-vertex mesh.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/meshes/mesh_edit.h"
#include "renderer/geometry/mesh_primitives.h"

namespace {

using namespace velmar::gamedev;
using engine::editable_mesh_topology;
using engine::mesh_recipe_operator;

// Builds one action of a mesh edit: its type, the ids it acts on and the kind of element those ids
// name. The whole-object benchmarks pass an empty id string with "object", the move benchmark a
// comma-separated list with "vertex". Callers append numeric parameters such as width or x
// afterwards.
mesh_recipe_operator edit_action(const char* type, std::string targets, const char* component) {
    mesh_recipe_operator op;
    op.type = type;
    op.params.push_back({"target_ids", std::move(targets)});
    op.params.push_back({"component", std::string(component)});
    return op;
}

// The actions become operands of a single operator in vector order, so one apply_mesh_edit call
// takes the whole run.
mesh_recipe_operator mesh_edit(std::vector<mesh_recipe_operator> actions) {
    mesh_recipe_operator op;
    op.type = "mesh_edit";
    op.operand_operators = std::move(actions);
    return op;
}

// Mesh and topology travel as a pair because the ids describe exactly this mesh; copy or replace
// them together.
struct snapshot {
    renderer::mesh mesh;
    editable_mesh_topology topology;
};

// The topology starts empty and gets its ids from the finished mesh, so the refresh has to follow
// the sphere's creation.
snapshot sphere_snapshot(int segments, int rings) {
    snapshot s{renderer::create_sphere_mesh(nullptr, 1.0f, segments, rings), {}};
    engine::refresh_topology_ids(s.mesh, s.topology);
    return s;
}

void run_on_copies(benchmark::State& state, const snapshot& base, const mesh_recipe_operator& op) {
    std::size_t faces = 0;
    for (auto _ : state) {
        // The edit works in place, so each iteration needs a fresh copy, made with the clock
        // stopped. Without it a subdivide would start from the previous iteration's result.
        state.PauseTiming();
        snapshot s = base;
        state.ResumeTiming();
        const engine::assets::mesh_edit_result r = engine::assets::apply_mesh_edit(s.mesh, s.topology, op, nullptr);
        faces = s.mesh.triangles.size();
        benchmark::DoNotOptimize(r.changed);
    }
    state.counters["input_faces"] = static_cast<double>(base.mesh.triangles.size());
    state.counters["input_vertices"] = static_cast<double>(base.mesh.vertices.size());
    state.counters["output_faces"] = static_cast<double>(faces);
}

void BM_MeshEditSubdivideWhole10kFaces(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles on an
    // iteration count; the sphere is then built just once. 2 x 100 x 50 gives 10000 triangles.
    static const snapshot base = sphere_snapshot(100, 50);
    run_on_copies(state, base, mesh_edit({edit_action("edit_subdivide", "", "object")}));
}

void BM_MeshEditBevelWhole10kFaces(benchmark::State& state) {
    static const snapshot base = sphere_snapshot(100, 50);
    mesh_recipe_operator bevel = edit_action("edit_bevel", "", "object");
    bevel.params.push_back({"width", 0.2f});
    run_on_copies(state, base, mesh_edit({bevel}));
}

// Each action moves a band of 50 logical vertices (with their seam copies).
void BM_MeshEdit100Moves10kVertices(benchmark::State& state) {
    static const snapshot base = sphere_snapshot(140, 70);
    std::vector<mesh_recipe_operator> actions;
    const std::vector<std::uint64_t>& logical = base.topology.logical_ids;
    for (std::size_t a = 0; a < 100; ++a) {
        std::string targets;
        for (std::size_t k = 0; k < 50; ++k) {
            // Entry k of action a is a * 97 + k * 13, so a = 1, k = 2 reads index 123. The modulo
            // keeps the index inside the list for the late actions, which reach up to 10240.
            targets += std::to_string(logical[(a * 97 + k * 13) % logical.size()]);
            targets += ',';
        }
        // Cycles translate, rotate, scale: 34 translates and 33 each of the other two.
        mesh_recipe_operator move = edit_action(a % 3 == 0 ? "edit_translate" : a % 3 == 1 ? "edit_rotate" : "edit_scale",
                                                targets, "vertex");
        move.params.push_back({"x", 0.01f});
        move.params.push_back({"y", 1.001f});
        actions.push_back(move);
    }
    run_on_copies(state, base, mesh_edit(actions));
}

BENCHMARK(BM_MeshEditSubdivideWhole10kFaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshEditBevelWhole10kFaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshEdit100Moves10kVertices)->Unit(benchmark::kMillisecond);

}  // namespace

// The modeler's mesh preview drawn in four views at 1920 x 1056: spheres of about 1k, 10k and 100k
// triangles in wireframe (hidden lines), solid and textured mode.
#include <benchmark/benchmark.h>

#include "core/owned_pixels.h"
#include "engine/gui/mesh_editor/mesh_preview.h"
#include "renderer/geometry/mesh_primitives.h"

namespace {

using namespace velmar::gamedev;
using preview = engine::gui::mesh_preview;

core::owned_pixels checker_texture() {
    core::owned_pixels t(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            std::uint8_t* p = t->pixels + (y * 256 + x) * 4;
            const bool light = ((x / 32) + (y / 32)) % 2 == 0;
            p[0] = light ? 230 : 70;
            p[1] = light ? 210 : 90;
            p[2] = light ? 140 : 200;
            p[3] = 255;
        }
    return t;
}

// args: segments, rings (triangles = 2 x segments x rings), display mode.
void BM_MeshPreviewFourViews(benchmark::State& state) {
    const core::owned_pixels texture = checker_texture();
    renderer::mesh mesh = renderer::create_sphere_mesh(texture.get(), 1.0f, static_cast<int>(state.range(0)),
                                                       static_cast<int>(state.range(1)));
    core::owned_pixels surface(1920, 1056);
    preview p;
    p.set_size(1920.0f, 1056.0f);
    p.set_mesh(&mesh);
    p.yaw = 0.7f;
    p.pitch = 0.4f;
    p.render_mode = static_cast<preview::mode>(state.range(2));
    p.draw(surface.get());
    for (auto _ : state) {
        p.draw(surface.get());
        benchmark::DoNotOptimize(surface->pixels[0]);
    }
    state.counters["triangles"] = static_cast<double>(mesh.triangles.size());
}
BENCHMARK(BM_MeshPreviewFourViews)
    ->ArgNames({"segments", "rings", "mode"})
    ->ArgsProduct({{32}, {16}, {0, 1, 2}})
    ->ArgsProduct({{100}, {50}, {0, 1, 2}})
    ->ArgsProduct({{320}, {160}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

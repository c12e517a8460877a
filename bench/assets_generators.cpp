// Every procedural texture generator at 256 x 256 and 1024 x 1024, with its rows
// on the calling thread (serial) and spread over the worker pool.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/assets/resource_manager.h"

namespace {

using namespace velmar::gamedev;
using engine::assets::texture_factory;

// Builds a table of named generator calls and registers a benchmark for each one at two sizes,
// serial and pooled. Registration runs while the program's static objects are initialised, before
// main, through the initialiser of registered. It passes run_generator the address of a table
// entry, so the table must stay in place until the benchmarks have run.
struct generator_case {
    const char* name;
    std::function<bool(texture_factory&, int)> make;
};

// Wraps the sky-like kinds in the same call shape as the other table entries. The lambda captures
// its three values by copy, so it stays valid after this function has returned.
std::function<bool(texture_factory&, int)> celestial(int kind, float cloud_coverage, float galactic_intensity) {
    return [=](texture_factory& f, int s) {
        // Made afresh on each call, so settings other than the two assigned below keep their
        // defaults.
        engine::celestial::params p;
        p.cloud_coverage = cloud_coverage;
        p.galactic_intensity = galactic_intensity;
        return f.create_celestial("t", s, s, 0, p, kind, 0, 0);
    };
}

const std::vector<generator_case>& cases() {
    // A function-local static is built on the first call, so it is ready even when that call comes
    // from another static initialiser, and the entries keep their addresses afterwards.
    static const std::vector<generator_case> all = {
        {"checkerboard",
         [](texture_factory& f, int s) { return f.create_checkerboard("t", s, s, 8, 0, 0, 0, 0, 0, 1, 10, 20, 0.2f); }},
        {"marble",
         [](texture_factory& f, int s) {
             return f.create_marble_tileable("t", s, s, 0.008f, 0.032f, 12, 0.35f, 0.1f, 0.05f, 0.82f, 0.62f, 0.18f,
                                             0.22f, 0.08f, 0.25f, 0.35f, 0, 0, 0);
         }},
        {"wood_grain",
         [](texture_factory& f, int s) {
             return f.create_wood_grain("t", s, s, 0.1f, 0.01f, 0.6f, 0.5f, 0.08f, 0.75f, 0.86f, 0.07f, 0.82f, 0.28f,
                                        0.1f, 0.45f, 1, 0, 0, 0);
         }},
        {"hex_grid", [](texture_factory& f,
                        int s) { return f.create_hex_grid("t", s, s, 16, 1.5f, 0, 0, 0.8f, 0, 0, 0.18f, 0, 0, 0); }},
        {"plasma",
         [](texture_factory& f, int s) {
             return f.create_plasma("t", s, s, 0, 0, 0.05f, 0.05f, 0.04f, 0.06f, 0.92f, 1, 1, 0.5f, 1, 1, 0.2f, 1, 1, 0,
                                    0, 0);
         }},
        {"sandstone",
         [](texture_factory& f, int s) {
             return f.create_sandstone("t", s, s, 0.2f, 0.08f, 1, 0.1f, 0.5f, 0.82f, 0.12f, 0.28f, 0.45f, 0.05f, 0.82f,
                                       0.78f, 0, 0, 0);
         }},
        {"granite",
         [](texture_factory& f, int s) {
             return f.create_granite("t", s, s, 0.08f, 0.03f, 0.5f, 0.08f, 0.04f, 0.92f, 0.04f, 0.36f, 0.86f, 0.6f,
                                     0.08f, 0.32f, 0, 0, 0);
         }},
        {"phong_lut", [](texture_factory& f, int s) { return f.create_phong_lut("t", s, s, 16, 0.35f, 0.7f); }},
        {"caustics",
         [](texture_factory& f, int s) {
             return f.create_caustics("t", s, s, 0, engine::caustics::params{}, false, 0, 30, 0, 1);
         }},
        {"sky", celestial(0, 0.4f, 0)},
        {"starfield", celestial(1, 0, 1)},
        {"nebula", celestial(2, 0.45f, 0)},
        {"cloud_layer", celestial(3, 0.5f, 0)},
    };
    return all;
}

void run_generator(benchmark::State& state, const generator_case* c, int size, bool pool) {
    engine::assets::resource_manager manager;
    // Set before the loop, so a run stays in one mode throughout.
    manager.factory().set_row_parallel(pool);
    for (auto _ : state) {
        if (!c->make(manager.factory(), size)) state.SkipWithError("generator failed");
    }
    // Counts texels: a size of 256 gives 65,536 per iteration and 1024 gives 1,048,576, which
    // makes the rates of both sizes comparable.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
}

const bool registered = [] {
    // Has to be a reference, because the address of c is handed on below; the address of a loop
    // copy would dangle once the benchmarks run.
    for (const generator_case& c : cases()) {
        for (int size : {256, 1024}) {
            for (bool pool : {false, true}) {
                // For example, the marble entry at 256 without the pool becomes
                // "generator/marble/256/serial".
                const std::string name =
                    std::string("generator/") + c.name + "/" + std::to_string(size) + (pool ? "/pool" : "/serial");
                // Wall time is used because the pooled rows run on other threads, whose work the
                // calling thread's CPU time would leave out.
                benchmark::RegisterBenchmark(name.c_str(), run_generator, &c, size, pool)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
    return true;
}();

}  // namespace

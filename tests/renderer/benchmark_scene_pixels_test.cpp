// The benchmark scenes, drawn small, must keep their exact colour and depth: every shading
// model, shadows off, mapped and traced, on every back end with 1, 2 and 8 workers. The
// hashes were taken from the renderer before it was tuned for speed; a change of any bit
// in any case fails here. Run with TINDREL_PRINT_PIXEL_HASHES=1 to print the table.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/hardware_threads.h"
#include "core/render_backend_settings.h"
#include "renderer/benchmark_scenes.h"
#include "renderer/render_perf_breakdown.h"
#include "renderer/scene_renderer.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::renderer {
namespace {

namespace bs = bench_scenes;

// The golden hashes hold for this frame size only; changing either number changes every hash in
// the table.
constexpr int frame_width = 80;
constexpr int frame_height = 48;

// 64-bit FNV-1a: each byte is xored in first and the product then wraps modulo 2^64, so the order
// of the bytes matters. The running hash comes in as h and goes out as the result, which lets a
// second call carry on where the first stopped; with size 0 it returns h unchanged.
std::uint64_t fnv1a(std::uint64_t h, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// A smooth 16 x 8 look-up image for the fake-Phong model.
struct phong_image {
    // Has to stay declared before data: members are initialised in declaration order, and data
    // takes its pointer from this vector. The size is 16 x 8 pixels of 4 bytes, 512 in all, and
    // must not change later, or the pointer would go stale.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(16 * 8 * 4);
    core::pixel_data data{bytes.data(), 16, 8};
    phong_image() {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                std::uint8_t* p = bytes.data() + (y * 16 + x) * 4;
                // All three ramps stay within a byte, so no cast wraps: this one ends at 120 + 15
                // * 8 = 240, the next falls to 255 - 7 * 20 = 115, and the third peaks at 90 + 15
                // * 9 = 225, as x ^ y is at most 15.
                p[0] = static_cast<std::uint8_t>(120 + x * 8);
                p[1] = static_cast<std::uint8_t>(255 - y * 20);
                p[2] = static_cast<std::uint8_t>(90 + (x ^ y) * 9);
                p[3] = 255;
            }
        }
    }
};

// Shading cases: models 1..4, and 4 with a fake-Phong image.
constexpr int shading_cases = 5;
// Indexed by the shading loop counter, not by the model number: index 0 is model 1, index 3 is
// model 4, and index 4 is model 4 again with the image. The texts are part of the golden table's
// keys, so renaming one means renaming its rows.
const char* const shading_names[shading_cases] = {"m1", "m2", "m3", "m4", "m4phong"};
// Indexed directly by the shadow mode, so the bench_scenes constants used here must stay within 0
// to 2 and in this order.
const char* const shadow_names[3] = {"off", "maps", "traced"};

// The frame scene takes the shadow mode in its builder, while the reference scene is built first
// and has its lights changed afterwards. Both tests that use the golden table build their scenes
// here, so any change to a parameter makes the stored hashes out of date.
std::unique_ptr<scene> make_scene(bool reference, int shadows) {
    if (!reference) return bs::build_frame_scene(600, 3, shadows);
    bs::reference_params p;
    p.grid = 3;
    p.rings = 6;
    p.segments = 10;
    p.lights = 4;
    std::unique_ptr<scene> s = bs::build_reference_scene(p);
    // True for mapped and for traced shadows alike. The two differ in the lights: only the mapped
    // case turns them into spots below, while the traced case keeps the kind the builder gave
    // them.
    s->shadows = shadows != bs::shadows_off;
    for (scene_light& l : s->lights) {
        l.casts_shadows = s->shadows;
        if (shadows == bs::shadow_maps) {
            // Spots aimed at the grid's centre: each gets a depth map.
            l.type = 2;
            // Target minus position, so the vector points from the light to (0, 1, 0). A light at
            // (3, 5, 0) gets (-3, -4, 0), which has length 5: the vector is not normalised here.
            l.direction = core::vec3{0.0f, 1.0f, 0.0f} - l.position;
            l.inner_angle = 0.6f;
            l.outer_angle = 0.9f;
        }
    }
    return s;
}

// Builds the key for the golden table: (true, 4, 1, 2) gives "reference/m4phong/maps/b2". The
// worker count and the vector path are left out on purpose of the key, because all of them have to
// reach the same hash.
std::string case_name(bool reference, int shading, int shadows, int backend) {
    return std::string(reference ? "reference" : "frame") + "/" + shading_names[shading] + "/" +
           shadow_names[shadows] + "/b" + std::to_string(backend);
}

// Hashes taken from the renderer as it was before the speed work.
const std::map<std::string, std::uint64_t>& golden_hashes() {
    // Built once, on the first call, and then shared. It has one row for each key the first test
    // asks for: 2 scenes x 3 shadow modes x 5 shading cases x 4 back ends = 120. The four back
    // ends of a case carry the same hash, and m3 and m4 differ only with shadows off.
    static const std::map<std::string, std::uint64_t> table = {
        {"reference/m1/off/b0", 0xa99c10688f901e2dull},
        {"reference/m1/off/b1", 0xa99c10688f901e2dull},
        {"reference/m1/off/b2", 0xa99c10688f901e2dull},
        {"reference/m1/off/b3", 0xa99c10688f901e2dull},
        {"reference/m2/off/b0", 0xc2dd06345e55d375ull},
        {"reference/m2/off/b1", 0xc2dd06345e55d375ull},
        {"reference/m2/off/b2", 0xc2dd06345e55d375ull},
        {"reference/m2/off/b3", 0xc2dd06345e55d375ull},
        {"reference/m3/off/b0", 0x676946f2168f22eaull},
        {"reference/m3/off/b1", 0x676946f2168f22eaull},
        {"reference/m3/off/b2", 0x676946f2168f22eaull},
        {"reference/m3/off/b3", 0x676946f2168f22eaull},
        {"reference/m4/off/b0", 0x848345302e5a1af4ull},
        {"reference/m4/off/b1", 0x848345302e5a1af4ull},
        {"reference/m4/off/b2", 0x848345302e5a1af4ull},
        {"reference/m4/off/b3", 0x848345302e5a1af4ull},
        {"reference/m4phong/off/b0", 0x43cb40a7326b06b1ull},
        {"reference/m4phong/off/b1", 0x43cb40a7326b06b1ull},
        {"reference/m4phong/off/b2", 0x43cb40a7326b06b1ull},
        {"reference/m4phong/off/b3", 0x43cb40a7326b06b1ull},
        {"reference/m1/maps/b0", 0x1985a9b19dc7c6feull},
        {"reference/m1/maps/b1", 0x1985a9b19dc7c6feull},
        {"reference/m1/maps/b2", 0x1985a9b19dc7c6feull},
        {"reference/m1/maps/b3", 0x1985a9b19dc7c6feull},
        {"reference/m2/maps/b0", 0xdf8de3beda7a0aa2ull},
        {"reference/m2/maps/b1", 0xdf8de3beda7a0aa2ull},
        {"reference/m2/maps/b2", 0xdf8de3beda7a0aa2ull},
        {"reference/m2/maps/b3", 0xdf8de3beda7a0aa2ull},
        {"reference/m3/maps/b0", 0x9607069c8a021713ull},
        {"reference/m3/maps/b1", 0x9607069c8a021713ull},
        {"reference/m3/maps/b2", 0x9607069c8a021713ull},
        {"reference/m3/maps/b3", 0x9607069c8a021713ull},
        {"reference/m4/maps/b0", 0x9607069c8a021713ull},
        {"reference/m4/maps/b1", 0x9607069c8a021713ull},
        {"reference/m4/maps/b2", 0x9607069c8a021713ull},
        {"reference/m4/maps/b3", 0x9607069c8a021713ull},
        {"reference/m4phong/maps/b0", 0xfc3afc9bd7a0ddc4ull},
        {"reference/m4phong/maps/b1", 0xfc3afc9bd7a0ddc4ull},
        {"reference/m4phong/maps/b2", 0xfc3afc9bd7a0ddc4ull},
        {"reference/m4phong/maps/b3", 0xfc3afc9bd7a0ddc4ull},
        {"reference/m1/traced/b0", 0x7516c611128a9497ull},
        {"reference/m1/traced/b1", 0x7516c611128a9497ull},
        {"reference/m1/traced/b2", 0x7516c611128a9497ull},
        {"reference/m1/traced/b3", 0x7516c611128a9497ull},
        {"reference/m2/traced/b0", 0xbd573dec9b18f8dcull},
        {"reference/m2/traced/b1", 0xbd573dec9b18f8dcull},
        {"reference/m2/traced/b2", 0xbd573dec9b18f8dcull},
        {"reference/m2/traced/b3", 0xbd573dec9b18f8dcull},
        {"reference/m3/traced/b0", 0x52ebcc6f4ba98078ull},
        {"reference/m3/traced/b1", 0x52ebcc6f4ba98078ull},
        {"reference/m3/traced/b2", 0x52ebcc6f4ba98078ull},
        {"reference/m3/traced/b3", 0x52ebcc6f4ba98078ull},
        {"reference/m4/traced/b0", 0x52ebcc6f4ba98078ull},
        {"reference/m4/traced/b1", 0x52ebcc6f4ba98078ull},
        {"reference/m4/traced/b2", 0x52ebcc6f4ba98078ull},
        {"reference/m4/traced/b3", 0x52ebcc6f4ba98078ull},
        {"reference/m4phong/traced/b0", 0xd0f08347d91de9cfull},
        {"reference/m4phong/traced/b1", 0xd0f08347d91de9cfull},
        {"reference/m4phong/traced/b2", 0xd0f08347d91de9cfull},
        {"reference/m4phong/traced/b3", 0xd0f08347d91de9cfull},
        {"frame/m1/off/b0", 0xb8488fa86e64af14ull},
        {"frame/m1/off/b1", 0xb8488fa86e64af14ull},
        {"frame/m1/off/b2", 0xb8488fa86e64af14ull},
        {"frame/m1/off/b3", 0xb8488fa86e64af14ull},
        {"frame/m2/off/b0", 0x520c445cf5fa353aull},
        {"frame/m2/off/b1", 0x520c445cf5fa353aull},
        {"frame/m2/off/b2", 0x520c445cf5fa353aull},
        {"frame/m2/off/b3", 0x520c445cf5fa353aull},
        {"frame/m3/off/b0", 0xe27915bc6e6d89c6ull},
        {"frame/m3/off/b1", 0xe27915bc6e6d89c6ull},
        {"frame/m3/off/b2", 0xe27915bc6e6d89c6ull},
        {"frame/m3/off/b3", 0xe27915bc6e6d89c6ull},
        {"frame/m4/off/b0", 0x1a6bc3dfb4e1e06aull},
        {"frame/m4/off/b1", 0x1a6bc3dfb4e1e06aull},
        {"frame/m4/off/b2", 0x1a6bc3dfb4e1e06aull},
        {"frame/m4/off/b3", 0x1a6bc3dfb4e1e06aull},
        {"frame/m4phong/off/b0", 0xd48b250334e87eacull},
        {"frame/m4phong/off/b1", 0xd48b250334e87eacull},
        {"frame/m4phong/off/b2", 0xd48b250334e87eacull},
        {"frame/m4phong/off/b3", 0xd48b250334e87eacull},
        {"frame/m1/maps/b0", 0x93a2cfbe86e2b7eaull},
        {"frame/m1/maps/b1", 0x93a2cfbe86e2b7eaull},
        {"frame/m1/maps/b2", 0x93a2cfbe86e2b7eaull},
        {"frame/m1/maps/b3", 0x93a2cfbe86e2b7eaull},
        {"frame/m2/maps/b0", 0x6c7ba26ce850e3f4ull},
        {"frame/m2/maps/b1", 0x6c7ba26ce850e3f4ull},
        {"frame/m2/maps/b2", 0x6c7ba26ce850e3f4ull},
        {"frame/m2/maps/b3", 0x6c7ba26ce850e3f4ull},
        {"frame/m3/maps/b0", 0x21eb0970a11d860aull},
        {"frame/m3/maps/b1", 0x21eb0970a11d860aull},
        {"frame/m3/maps/b2", 0x21eb0970a11d860aull},
        {"frame/m3/maps/b3", 0x21eb0970a11d860aull},
        {"frame/m4/maps/b0", 0x21eb0970a11d860aull},
        {"frame/m4/maps/b1", 0x21eb0970a11d860aull},
        {"frame/m4/maps/b2", 0x21eb0970a11d860aull},
        {"frame/m4/maps/b3", 0x21eb0970a11d860aull},
        {"frame/m4phong/maps/b0", 0x08890c158fb45b52ull},
        {"frame/m4phong/maps/b1", 0x08890c158fb45b52ull},
        {"frame/m4phong/maps/b2", 0x08890c158fb45b52ull},
        {"frame/m4phong/maps/b3", 0x08890c158fb45b52ull},
        {"frame/m1/traced/b0", 0xe5b90e8d0f891a1eull},
        {"frame/m1/traced/b1", 0xe5b90e8d0f891a1eull},
        {"frame/m1/traced/b2", 0xe5b90e8d0f891a1eull},
        {"frame/m1/traced/b3", 0xe5b90e8d0f891a1eull},
        {"frame/m2/traced/b0", 0xf3ed8365a81cd170ull},
        {"frame/m2/traced/b1", 0xf3ed8365a81cd170ull},
        {"frame/m2/traced/b2", 0xf3ed8365a81cd170ull},
        {"frame/m2/traced/b3", 0xf3ed8365a81cd170ull},
        {"frame/m3/traced/b0", 0xe6e0af95204a83b0ull},
        {"frame/m3/traced/b1", 0xe6e0af95204a83b0ull},
        {"frame/m3/traced/b2", 0xe6e0af95204a83b0ull},
        {"frame/m3/traced/b3", 0xe6e0af95204a83b0ull},
        {"frame/m4/traced/b0", 0xe6e0af95204a83b0ull},
        {"frame/m4/traced/b1", 0xe6e0af95204a83b0ull},
        {"frame/m4/traced/b2", 0xe6e0af95204a83b0ull},
        {"frame/m4/traced/b3", 0xe6e0af95204a83b0ull},
        {"frame/m4phong/traced/b0", 0x6163a80b506f5b86ull},
        {"frame/m4phong/traced/b1", 0x6163a80b506f5b86ull},
        {"frame/m4phong/traced/b2", 0x6163a80b506f5b86ull},
        {"frame/m4phong/traced/b3", 0x6163a80b506f5b86ull},
    };
    return table;
}

// Checks in two steps: the runs with 2 and 8 workers are compared with the run with 1 worker, and
// that one is then compared with the table. A failure in the first step points at the threading, a
// failure in the second at the drawing itself.
TEST(BenchmarkScenePixels, SameBytesAsBeforeOnEveryBackEndAndWorkerCount) {
    // Only the presence of the variable counts, so any value turns printing on, even 0.
    const bool print = std::getenv("TINDREL_PRINT_PIXEL_HASHES") != nullptr;
    // Lives outside the loops because the scenes keep a bare pointer to its data while they are
    // drawn.
    phong_image phong;
    for (bool reference : {true, false}) {
        for (int shadows : {bs::shadows_off, bs::shadow_maps, bs::traced_shadows}) {
            // One scene serves all shading cases, back ends and worker counts of this shadow mode,
            // so whatever a case changes in it must be set again for the next one.
            std::unique_ptr<scene> s = make_scene(reference, shadows);
            // The four numbers repeat the grid, rings, segments and lights set in make_scene;
            // change them together, or the camera is worked out for another scene than the one
            // drawn.
            const camera cam = reference ? bs::reference_camera({3, 6, 10, 4}) : bs::frame_camera();
            for (int shading = 0; shading < shading_cases; ++shading) {
                // Cases 0 to 3 give models 1 to 4, and case 4 gives model 4 once more. The image
                // pointer on the next line is what tells the last two apart, so it is set to null
                // for the others.
                s->default_shading_model = shading < 4 ? shading + 1 : 4;
                s->fake_phong_texture = shading == 4 ? &phong.data : nullptr;
                for (int backend : {0, 1, 2, 3}) {
                    const std::string name = case_name(reference, shading, shadows, backend);
                    std::uint64_t first = 0;
                    // The count 1 has to come first: it fills first, which the other rounds and
                    // the table check read.
                    for (int workers : {1, 2, 8}) {
                        core::set_hardware_thread_count_override(workers);
                        render_backend_settings settings;
                        settings.mode = backend;
                        // One less than the thread count: 1, 2 and 8 give 0, 1 and 7.
                        settings.worker_count = workers > 1 ? workers - 1 : 0;
                        // Needs a name so that it lives to the end of the round. An unnamed
                        // temporary would be destroyed at the semicolon, before either frame is
                        // drawn.
                        const scoped_render_backend_settings scoped(settings);
                        bs::frame_target ft(frame_width, frame_height);
                        ft.clear(bs::reference_clear);
                        // A new renderer for each round, so nothing kept inside it passes from one
                        // worker count to the next; only the two frames of the same round share
                        // it.
                        SceneRenderer renderer;
                        renderer.render(ft.target(), cam, *s);
                        // Twice: the second frame reuses what the first left behind.
                        ft.clear(bs::reference_clear);
                        // Only this second frame is hashed, since the clear before it wipes the
                        // first. A renderer that carries wrong state over from frame to frame is
                        // therefore caught here.
                        renderer.render(ft.target(), cam, *s);
                        core::set_hardware_thread_count_override(0);
                        std::uint64_t h = fnv1a(14695981039346656037ull, ft.bytes.data(), ft.bytes.size());
                        // Carries on from the colour hash, so one number covers both buffers. The
                        // depths go in as raw bytes, which is stricter than comparing floats: 0.0
                        // and -0.0 are equal as numbers but hash differently.
                        h = fnv1a(h, ft.depth.values.data(), ft.depth.values.size() * sizeof(float));
                        if (workers == 1) {
                            first = h;
                            // Prints a row in the table's own layout, ready to paste, once per
                            // case because only the round with 1 worker gets here. The cast
                            // matches %llx, as std::uint64_t may be unsigned long.
                            if (print) std::printf("        {\"%s\", 0x%016llxull},\n", name.c_str(),
                                                   static_cast<unsigned long long>(h));
                        } else {
                            EXPECT_EQ(h, first) << name << " with " << workers << " workers";
                        }
                    }
                    // Printing skips the table, so a case that has no row yet does not stop the
                    // run at the ASSERT below. The comparison between worker counts has still been
                    // made.
                    if (print) continue;
                    const auto it = golden_hashes().find(name);
                    // ASSERT and not EXPECT, because it returns from the test and so keeps the
                    // next line from reading through the end iterator.
                    ASSERT_NE(it, golden_hashes().end()) << "no hash for " << name;
                    EXPECT_EQ(first, it->second) << name << " changed its pixels";
                }
            }
        }
    }
}


TEST(BenchmarkScenePixels, EveryVectorPathDrawsTheSameBytesAsBefore) {
    // The lit spans run on the widest vector path the processor has; every other path it has
    // must draw the same bytes. Shadows off and maps: the cases where spans serve the pixels.
    const vector_path before = active_vector_path();
    phong_image phong;
    for (vector_path path : {vector_path::sse, vector_path::avx2}) {
        // A path that cannot be forced is passed over without a failure, so how much this test
        // covers depends on the processor it runs on.
        if (!force_vector_path(path)) continue;
        for (bool reference : {true, false}) {
            for (int shadows : {bs::shadows_off, bs::shadow_maps}) {
                std::unique_ptr<scene> s = make_scene(reference, shadows);
                const camera cam = reference ? bs::reference_camera({3, 6, 10, 4}) : bs::frame_camera();
                for (int shading = 0; shading < shading_cases; ++shading) {
                    s->default_shading_model = shading < 4 ? shading + 1 : 4;
                    s->fake_phong_texture = shading == 4 ? &phong.data : nullptr;
                    // Always the key of back end 0, the only one drawn here. The rows are shared
                    // with the test above, so the scene, camera, frame size and the two draws have
                    // to stay the same in both.
                    const std::string name = case_name(reference, shading, shadows, 0);
                    render_backend_settings settings;
                    settings.mode = 0;
                    const scoped_render_backend_settings scoped(settings);
                    bs::frame_target ft(frame_width, frame_height);
                    SceneRenderer renderer;
                    ft.clear(bs::reference_clear);
                    renderer.render(ft.target(), cam, *s);
                    ft.clear(bs::reference_clear);
                    renderer.render(ft.target(), cam, *s);
                    std::uint64_t h = fnv1a(14695981039346656037ull, ft.bytes.data(), ft.bytes.size());
                    h = fnv1a(h, ft.depth.values.data(), ft.depth.values.size() * sizeof(float));
                    const auto it = golden_hashes().find(name);
                    ASSERT_NE(it, golden_hashes().end()) << "no hash for " << name;
                    EXPECT_EQ(h, it->second) << name << " changed its pixels on path " << static_cast<int>(path);
                }
            }
        }
    }
    // Puts back the path read at the start, so that tests run later in the same process do not
    // draw on the last one forced here.
    force_vector_path(before);
}


TEST(BenchmarkScenePixels, LargeInstancesDrawTheSameOnAnyWorkerCountAndWithABreakdown) {
    // Four spheres of about 4700 triangles: the instances are prepared on several workers, while a
    // frame with a breakdown prepares them one by one on its own thread. Every way must give the
    // same bytes and counts; one sphere is see-through, so its back-to-front order is covered too.
    // With one sphere the frame keeps its instance loop and the sphere's triangles go over the pool.
    for (int grid : {1, 2}) {
        // The grid is squared into spheres: 1 gives one sphere and 2 gives four, which picks
        // between the two ways of sharing out the work.
        bs::reference_params p;
        p.grid = grid;
        p.rings = 40;
        p.segments = 60;
        p.lights = 2;
        std::unique_ptr<scene> s = bs::build_reference_scene(p);
        // Instance 0 exists for both grid sizes, so each of them has a see-through sphere; with
        // grid 1 it is the only one.
        s->instances[0].alpha = 160;
        const camera cam = bs::reference_camera(p);
        // Declared inside the grid loop, so each grid size gets its own baseline. Being empty
        // marks the first round, which is back end 0 with 1 worker and no breakdown; the other 11
        // rounds are compared with it.
        std::vector<std::uint8_t> first;
        core::float_values first_depth;
        scene_stats first_stats{};
        for (int backend : {0, 3}) {
            for (int workers : {1, 2, 8}) {
                for (bool breakdown : {false, true}) {
                    core::set_hardware_thread_count_override(workers);
                    render_backend_settings settings;
                    settings.mode = backend;
                    const scoped_render_backend_settings scoped(settings);
                    bs::frame_target ft(64, 40);
                    ft.clear(bs::reference_clear);
                    SceneRenderer renderer;
                    render_perf_breakdown perf;
                    const scene_stats stats = renderer.render(ft.target(), cam, *s, breakdown ? &perf : nullptr);
                    core::set_hardware_thread_count_override(0);
                    // Guards the baseline as well, since it runs before the first round is stored:
                    // without it, rounds that all drew nothing would agree and pass. The bound is
                    // 1800 for grid 1 and 3600 for grid 2.
                    EXPECT_GT(stats.triangles_rendered, grid * 1800u);
                    if (first.empty()) {
                        first = ft.bytes;
                        first_depth = ft.depth.values;
                        first_stats = stats;
                        continue;
                    }
                    // The counts are compared besides the pixels because they can differ where the
                    // picture does not, for example when a triangle hidden behind others is
                    // counted in one round and not in another.
                    EXPECT_EQ(stats.triangles_total, first_stats.triangles_total);
                    EXPECT_EQ(stats.triangles_rendered, first_stats.triangles_rendered);
                    EXPECT_EQ(stats.meshes_rendered, first_stats.meshes_rendered);
                    // Comparing inside EXPECT_TRUE makes a failure print the labels given here and
                    // not the contents of two buffers.
                    EXPECT_TRUE(ft.bytes == first) << "grid " << grid << ", back end " << backend << ", " << workers;
                    EXPECT_TRUE(ft.depth.values == first_depth) << "grid " << grid << ", back end " << backend;
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmar::gamedev::renderer

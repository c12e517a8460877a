// The runner's frames of the bundled sample must keep every byte while playback is tuned for
// speed: 60 times spread over the demo (the times the runner benchmark draws) at 320x180 and at
// 1280x720, on every vector path the processor has and with 1, 2 and 8 workers. The hashes were
// taken before the speed work; run with TINDREL_PRINT_PIXEL_HASHES=1 to print the tables.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/sample_runner.h"
#include "platform/window_loop.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine {
namespace {

constexpr int demo_times = 60;

// The benchmark's times: the middle of each half second of the 30-second demo.
float demo_time(int i) { return 0.25f + 0.5f * static_cast<float>(i); }

std::uint64_t hash_frame(const core::pixel_data& image) {
    std::uint64_t h = 14695981039346656037ull;
    const std::size_t n = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4u;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= image.pixels[i];
        h *= 1099511628211ull;
    }
    return h;
}

// The runner playing the sample at width x height with `workers` threads; each frame drawn is
// hashed.
class hashing_runner {
public:
    hashing_runner(int width, int height, int workers)
        : width_(width), height_(height), runner_(width, height, workers, "tindrel-sample-pixels") {}

    bool loaded() const { return runner_.loaded(); }
    std::string error() const { return runner_.error(); }

    std::uint64_t frame_at(float seconds) {
        runner_.draw_at(seconds);
        EXPECT_EQ(runtime::framebuffer.width, width_);
        EXPECT_EQ(runtime::framebuffer.height, height_);
        return hash_frame(runtime::framebuffer);
    }

private:
    int width_;
    int height_;
    runner_test::sample_runner runner_;
};

std::vector<renderer::vector_path> supported_paths() {
    std::vector<renderer::vector_path> paths;
    for (renderer::vector_path p : {renderer::vector_path::sse, renderer::vector_path::avx2, renderer::vector_path::avx512})
        if (renderer::vector_path_supported(p)) paths.push_back(p);
    return paths;
}

using hash_table = std::array<std::uint64_t, demo_times>;

void print_table(const char* name, const hash_table& hashes) {
    std::printf("const hash_table %s = {\n", name);
    for (int i = 0; i < demo_times; ++i)
        std::printf("    0x%016llxull,%s", static_cast<unsigned long long>(hashes[i]), i % 3 == 2 ? "\n" : "");
    std::printf("};\n");
}

// Runners with 1, 2 and 8 workers draw the times on the vector paths in turn. With
// `every_runner` each runner draws all of them, a time on another path with each runner, so
// every time meets every path and worker count; otherwise the runners share the times out.
void check_frames(int width, int height, bool every_runner, const hash_table& golden, const char* name) {
    const bool print = std::getenv("TINDREL_PRINT_PIXEL_HASHES") != nullptr;
    const renderer::vector_path before = renderer::active_vector_path();
    const std::vector<renderer::vector_path> paths = supported_paths();
    const int worker_counts[3] = {1, 2, 8};
    hash_table seen{};
    for (int w = 0; w < 3; ++w) {
        hashing_runner runner(width, height, worker_counts[w]);
        ASSERT_TRUE(runner.loaded()) << runner.error();
        for (int i = every_runner ? 0 : w; i < demo_times; i += every_runner ? 1 : 3) {
            const renderer::vector_path path =
                paths[static_cast<std::size_t>(every_runner ? i + w : i / 3) % paths.size()];
            ASSERT_TRUE(renderer::force_vector_path(path));
            const std::uint64_t h = runner.frame_at(demo_time(i));
            if (print && seen[i] == 0) seen[i] = h;  // printing: the first draw of a time is the reference
            EXPECT_EQ(h, print ? seen[i] : golden[i]) << width << "x" << height << " at " << demo_time(i) << " s with "
                                                      << worker_counts[w] << " workers on path " << static_cast<int>(path);
        }
    }
    renderer::force_vector_path(before);
    if (print) print_table(name, seen);
}

// Hashes of the sample's frames as drawn before the speed work.
const hash_table golden_320x180 = {
    0x9987cffb0ba7b071ull,    0xaa9f7d380dbe592eull,    0xdc283a28ea0b3923ull,
    0xf12d6809272d8198ull,    0x34bc2a8e55481d87ull,    0x46d4851aa56e0347ull,
    0xdc2ea871abb665aaull,    0x717def95e3c4b6bdull,    0x0850c26d71c7e15dull,
    0x57dd5256b516d856ull,    0xabe78964e0e0a12full,    0x46b7251612719158ull,
    0x020e91f63ef092d2ull,    0x6b2e72a347d7e42bull,    0xdbbd78e49f083797ull,
    0x82105c3fe2f19157ull,    0x51944193d0a43daeull,    0x0a792d0407cdf600ull,
    0xa4e9d25d9e069093ull,    0xd1a00c244937ba7bull,    0xc74fb1d2c4207d4eull,
    0x89fc63584176b8eaull,    0x0bc538be7302357eull,    0x7868402914de9ebdull,
    0xa00da7c79857f470ull,    0x801c27118b6cf241ull,    0x8d819aef1a854aadull,
    0x8b957886055572bcull,    0xf51d1ad4d0ce3074ull,    0x625afa7181882c06ull,
    0x9d81915e45ffbb73ull,    0xa0c3857a600b0d4full,    0x0cf8cad649b4303full,
    0x407dee8ee26f1628ull,    0x3a03245413ebd19bull,    0x12855fdd8036faceull,
    0x4bdf232bd03bd557ull,    0x1cb0fd039b425538ull,    0x152537b92b376084ull,
    0x71af507e199a26afull,    0xc2028a48573570d3ull,    0x5d8c623ff5b6a9e8ull,
    0x0fd4c87e9df215bdull,    0x8354919431a6f41bull,    0xcfb8376191631952ull,
    0x3699a16e23d5a6f9ull,    0x6cf9f418db716189ull,    0xdd8b4b5afa5fcbe0ull,
    0x01590d6515659b96ull,    0x955ddf0f0885aa24ull,    0xfa38ae7e345800c7ull,
    0x0819b733484e03e5ull,    0xfa09f845768d9534ull,    0x451a3065559891e1ull,
    0xe40b1ad7bfc850e1ull,    0x047cfb244c86064cull,    0x2b3651b82ed52600ull,
    0xf49c778cd356a381ull,    0x44ee74fc2e42b34cull,    0x51170499bb836e57ull,
};
const hash_table golden_1280x720 = {
    0xbac8aec535f3f07full,    0x0f8b9dcb393c919aull,    0x55d286aa312603d6ull,
    0x8698a63c3e2c0b60ull,    0x8d6a530679c8ce3eull,    0xb4745196beff24a2ull,
    0x576d82e8898297c9ull,    0x213605b1cc50c21dull,    0x7c8ae77ebb263537ull,
    0xbfc358b77e056215ull,    0xe3f550e5c583cf74ull,    0x82483d5cd39a96d8ull,
    0xb9ae2debbe7883bcull,    0x41496b8cf40e1115ull,    0xbe2e15ae351cffa9ull,
    0xa4d049316dc2dd29ull,    0x35b804ad0bcb94edull,    0x9fa64a23ffd91497ull,
    0x231437562cbf39cdull,    0xf120a598977bed9bull,    0x37db505e38188287ull,
    0x26176333fe15ea77ull,    0x84b3a68fa157406dull,    0x90f42e2749050340ull,
    0xa66cf53775b9331aull,    0x5287cc153625844aull,    0x222dac43e2fa3ee7ull,
    0x7bbfc286fb4a7c38ull,    0x181582413a7fbacbull,    0xcbd8e5eb1408b52full,
    0x4418ec28d237811cull,    0x3e9fe683e3e55d09ull,    0xd22f07da31056b2cull,
    0x5eb5e4278a737f28ull,    0xaabc4cfc6ffc3c5full,    0x74c218deb9b4b540ull,
    0xa5ff08e3a8877b7bull,    0xbb970fbc9a2b79caull,    0x95af1326e3c840ffull,
    0x5cbde6db5b133f53ull,    0x8f7bf739755f82eeull,    0x67de8e328e5406c1ull,
    0xb00e125bcb5d75c4ull,    0xdf60ea5a27099338ull,    0x28c2c1cf9528c918ull,
    0x250a698aa3d62191ull,    0x05be1058e66a811cull,    0xcebe44a2a4f03573ull,
    0x497d434bc3be3f96ull,    0xa3c182e75e560f55ull,    0xe5e41f6c474aff0bull,
    0x44fdbb0cd9fa0e97ull,    0xf98f0e58134fffaeull,    0xdce5a37603010805ull,
    0xdabebab773cfe0aaull,    0x8bf93e90d8b5c98aull,    0xe79b9b31fc0c74f3ull,
    0x82ff39cf69c44634ull,    0x05abd3953fbf6029ull,    0xa17d956ebffadfeeull,
};

TEST(SampleFramePixels, SixtyTimesAt320x180OnEveryPathAndWorkerCount) {
    check_frames(320, 180, true, golden_320x180, "golden_320x180");
}

TEST(SampleFramePixels, SixtyTimesAt1280x720OnEveryPathAndWorkerCount) {
    check_frames(1280, 720, false, golden_1280x720, "golden_1280x720");
}

TEST(SampleFramePixels, AFrameDependsOnlyOnItsTime) {
    // What the frame before it drew (another time, another path) leaves no trace: the hashes
    // above hold whatever order the runner is asked for its times in.
    hashing_runner runner(320, 180, 2);
    ASSERT_TRUE(runner.loaded()) << runner.error();
    for (const float t : {6.25f, 18.25f, 27.25f}) {
        const std::uint64_t first = runner.frame_at(t);
        runner.frame_at(t - 5.5f);
        EXPECT_EQ(runner.frame_at(t), first) << t;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine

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
    0x465cc25194c7db70ull,    0xbdea8c98fe812c61ull,    0xe2259756ef8a5691ull,
    0x467937b9fda8d074ull,    0x91656a800ebacaf7ull,    0x9fbd9dfb21bcc426ull,
    0xfbdd3ad22a4a30e6ull,    0x14eb737dd82e87c4ull,    0xb3f16a8e13f92837ull,
    0x64a2e3737c3b1197ull,    0xb9ae7bcd6e569d3aull,    0x3162556a620af0b9ull,
    0x445e451f0ee0ab37ull,    0x0a1e3e0410c007afull,    0x8a06311dbf6b8f53ull,
    0xb0d226e82e2265a9ull,    0xbe1648b6ac0e8240ull,    0x548ea3fd502ebc3bull,
    0x882751d0ed462400ull,    0xaa22d66c0220d6d2ull,    0x13911db6623fffb4ull,
    0x466d6f70a9413ac7ull,    0x3a619eb7ab633faeull,    0x6c91db5ef2519d5bull,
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
    0x4aacaf84def20053ull,    0xbab823a115653331ull,    0x78a268b01bb997b4ull,
    0x42f5912c446ea304ull,    0xb7ebaf1355430484ull,    0xa41a769c97fce7d9ull,
    0x7615c27e6653506eull,    0x323b3310039f467dull,    0x853eafd2652b905aull,
    0x1aeebcf64ffbc60bull,    0x7dc416352194d7bcull,    0xd0cfcfaa524d638full,
    0x1017f277de413e96ull,    0xfa2b2f09728465f9ull,    0x8635ae86b00b08adull,
    0xd092364ed7d46751ull,    0x574266afba46e5a2ull,    0x77347878692b8ce9ull,
    0xa69a20db0978cf67ull,    0x1e74a0279fffb3bcull,    0x5e7a3d0124e18e65ull,
    0x963a3b9adefda0f3ull,    0x881cf6d4b14c2e17ull,    0xe317794f0025b61cull,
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

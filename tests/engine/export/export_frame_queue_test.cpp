#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/export/export_frame_queue.h"

namespace velmar::gamedev::engine::video_export {
namespace {

// A producer and a consumer through rings of one to four frames: every frame comes out in order
// with its own pixels, and the producer never holds a slot more than `depth` frames ahead.
TEST(ExportFrameQueue, FramesPassInOrderAndTheRendererStaysWithinTheRing) {
    for (const int depth : {1, 2, 4}) {
        constexpr std::uint32_t frames = 200;
        export_frame_queue queue(3, 2, depth);
        std::atomic<std::uint32_t> released{0};
        std::atomic<bool> too_far{false};
        std::thread producer([&] {
            for (std::uint32_t i = 0; i < frames; ++i) {
                core::pixel_data* slot = queue.wait_free();
                ASSERT_NE(slot, nullptr);
                if (i >= released.load() + static_cast<std::uint32_t>(depth)) too_far = true;
                ASSERT_EQ(slot->width, 3);
                ASSERT_EQ(slot->height, 2);
                std::memset(slot->pixels, 0, 24);
                std::memcpy(slot->pixels + 20, &i, sizeof i);  // the last pixel names the frame
                queue.push();
            }
        });
        for (std::uint32_t i = 0; i < frames; ++i) {
            const core::pixel_data* frame = queue.wait_filled();
            ASSERT_NE(frame, nullptr);
            std::uint32_t index = 0;
            std::memcpy(&index, frame->pixels + 20, sizeof index);
            EXPECT_EQ(index, i) << "depth " << depth;
            if (i % 7 == 0) std::this_thread::yield();  // now and then the producer gets ahead
            released.fetch_add(1);  // counted before the slot is handed back
            queue.release();
        }
        producer.join();
        EXPECT_FALSE(too_far.load()) << "depth " << depth;
        EXPECT_FALSE(queue.stopped());
    }
}

// A renderer waiting for a full ring and an encoder waiting for an empty one both wake on stop
// and get nothing, as does every later wait; fresh slots start cleared.
TEST(ExportFrameQueue, StopWakesBothSidesForGood) {
    export_frame_queue full(2, 2, 1);
    core::pixel_data* first = full.wait_free();
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(first->pixels[i], 0);
    full.push();
    std::thread renderer([&] { EXPECT_EQ(full.wait_free(), nullptr); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    full.stop();
    renderer.join();
    EXPECT_EQ(full.wait_filled(), nullptr);  // even with a frame in it
    EXPECT_TRUE(full.stopped());

    export_frame_queue empty(2, 2, 3);
    std::thread encoder([&] { EXPECT_EQ(empty.wait_filled(), nullptr); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    empty.stop();
    encoder.join();
    EXPECT_EQ(empty.wait_free(), nullptr);
}

}  // namespace
}  // namespace velmar::gamedev::engine::video_export

/*
 * Checks how the texture store owns, counts, shares and gives up pixel buffers under string names.
 * Each test builds its own manager, moves buffers in, then looks them up either as a raw pointer
 * or as a shared handle with a revision number. The tests tie three things together: the revision
 * grows with each store under a name, a held handle keeps its pixels alive, and a buffer can be
 * taken out only while nobody else holds it.
 */
#include "engine/assets/resource_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "core/owned_pixels.h"

namespace velmar::gamedev::engine::assets {
namespace {

// Allocates four bytes per pixel and sets them all to one value, so a 2 by 2 image gets 16 equal
// bytes. The caller owns the buffer: it has to be moved into a manager or freed.
core::pixel_data filled(int width, int height, std::uint8_t value) {
    core::pixel_data p = core::allocate_pixels(width, height);
    for (int i = 0; i < width * height * 4; ++i) p.pixels[i] = value;
    return p;
}

TEST(ResourceManager, StoreTakesOwnershipAndCountsRevisions) {
    resource_manager manager;
    core::pixel_data first = filled(2, 2, 1);
    manager.store_texture("a", std::move(first));
    // The move must leave the source with no pointer and zero sizes, so that only the manager
    // still refers to the buffer.
    EXPECT_EQ(first.pixels, nullptr);
    EXPECT_EQ(first.width, 0);
    EXPECT_EQ(first.height, 0);
    manager.store_texture("a", filled(3, 1, 2));
    const texture_with_revision found = manager.find_texture_with_revision("a");
    ASSERT_TRUE(found.texture);
    EXPECT_EQ(found.revision, 2u);
    EXPECT_EQ(found.texture->width, 3);
    EXPECT_EQ(found.texture->pixels[0], 2);
    EXPECT_EQ(manager.find_texture("a"), found.texture.get());
}

TEST(ResourceManager, ClearRestartsRevisions) {
    resource_manager manager;
    manager.store_texture("a", filled(1, 1, 1));
    manager.store_texture("a", filled(1, 1, 1));
    manager.clear();
    EXPECT_EQ(manager.find_texture("a"), nullptr);
    manager.store_texture("a", filled(1, 1, 1));
    EXPECT_EQ(manager.find_texture_with_revision("a").revision, 1u);
    // Erasing one name forgets its count just as clear does, so the next store starts at 1 again.
    manager.erase_texture("a");
    manager.store_texture("a", filled(1, 1, 1));
    EXPECT_EQ(manager.find_texture_with_revision("a").revision, 1u);
}

TEST(ResourceManager, HeldTextureOutlivesReplacementAndClear) {
    resource_manager manager;
    manager.store_texture("a", filled(2, 2, 7));
    // Copies the shared handle out of the returned record; this copy alone keeps the first buffer
    // alive after the name is overwritten and cleared.
    const auto held = manager.find_texture_with_revision("a").texture;
    manager.store_texture("a", filled(2, 2, 9));
    manager.clear();
    EXPECT_EQ(held->pixels[0], 7);  // still readable: the sanitizer build catches a premature free
}

TEST(ResourceManager, MissingNamesAndNullPixels) {
    resource_manager manager;
    EXPECT_EQ(manager.find_texture("none"), nullptr);
    const texture_with_revision none = manager.find_texture_with_revision("none");
    EXPECT_FALSE(none.texture);
    EXPECT_EQ(none.revision, 0u);
    manager.store_texture("empty", core::pixel_data{nullptr, 4, 4});
    ASSERT_NE(manager.find_texture("empty"), nullptr);
    EXPECT_EQ(manager.find_texture("empty")->pixels, nullptr);
}

TEST(ResourceManager, TakeHandsOverAnUnsharedBuffer) {
    resource_manager manager;
    manager.store_texture("a", filled(2, 1, 5));
    {
        const auto held = manager.find_texture_with_revision("a").texture;
        EXPECT_EQ(manager.take_texture("a").pixels, nullptr);  // shared: stays in the manager
    }
    // The inner scope has ended and dropped the other handle, so this second attempt succeeds and
    // also removes the name.
    core::pixel_data taken = manager.take_texture("a");
    ASSERT_NE(taken.pixels, nullptr);
    EXPECT_EQ(taken.width, 2);
    EXPECT_EQ(taken.pixels[0], 5);
    EXPECT_EQ(manager.find_texture("a"), nullptr);
    EXPECT_EQ(manager.take_texture("a").pixels, nullptr);
    core::free_pixels(taken);
}

TEST(ResourceManager, ConcurrentStoresAndLookups) {
    resource_manager manager;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&manager, t] {
            for (int i = 0; i < 200; ++i) {
                // Threads 1 and 3 write "odd", 0 and 2 write "even": 2 threads x 200 stores gives
                // revision 400 for each name, and a lost update would show as less.
                manager.store_texture(t % 2 ? "odd" : "even", filled(1, 1, static_cast<std::uint8_t>(i)));
                (void)manager.find_texture_with_revision("odd");
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(manager.find_texture_with_revision("odd").revision, 400u);
    EXPECT_EQ(manager.find_texture_with_revision("even").revision, 400u);
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets

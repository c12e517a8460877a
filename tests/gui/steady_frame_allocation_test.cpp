// A frame in which nothing changed allocates nothing: every operator new of this test program is counted
// while a frame runs.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/gui_test_util.h"
#include "platform/font.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* counted_allocation(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return counted_allocation(size); }
void* operator new[](std::size_t size) { return counted_allocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted_allocation(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace gui_test;

TEST(SteadyFrame, NothingChangedAllocatesNothing) {
    const core::font f = core::font::from_file(core::bundled_font_path(), 13.0f);
    gui::gui_manager m;
    for (int p = 0; p < 3; ++p) {
        gui::gui_panel* panel = m.add_panel();
        panel->x = 10.0f + 210.0f * static_cast<float>(p);
        panel->y = 20.0f;
        panel->set_size(200, 300);
        panel->set_title("Panel " + std::to_string(p) + " with a title longer than any short string");
        panel->header->set_font(&f);
        for (int i = 0; i < 12; ++i) {
            const float y = 30.0f * static_cast<float>(i / 2);
            if (i % 2 == 0) {
                gui::gui_input_box* box = panel->add_input_box(0, y);
                box->font = &f;
                box->set_size(90, 26);
                box->set_text("a value long enough to live on the heap " + std::to_string(i));
            } else {
                gui::gui_dropdown* d = panel->add_dropdown(95, y);
                d->font = &f;
                d->set_size(90, 26);
                d->set_options({"An option long enough for the heap", "Ease in"});
            }
        }
    }
    ui_driver ui(640, 360);
    // The pointer rests over the second panel's first box: hovered, still.
    ui.move(260, 70);
    for (int i = 0; i < 3; ++i) ui.frame(m);
    allocations = 0;
    counting = true;
    for (int i = 0; i < 5; ++i) ui.frame(m);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);

    // The count sees what a frame would allocate.
    counting = true;
    delete new int(1);
    counting = false;
    EXPECT_EQ(allocations.load(), 1);
}

}  // namespace

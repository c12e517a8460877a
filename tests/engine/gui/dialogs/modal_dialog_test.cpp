// The frame's blended backdrop gives the bytes of the landed rectangle fill, over every colour and alpha.
#include "engine/gui/dialogs/modal_dialog.h"

#include <cstring>

#include "dialog_test_util.h"

namespace {

using namespace dialog_test;

TEST(ModalDialogBackdrop, DarkeningMatchesTheBlendedFillForEveryPixel) {
    // Every channel value against every destination alpha.
    core::owned_pixels start(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            std::uint8_t* p = start->pixels + (y * 256 + x) * 4;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(255 - x);
            p[2] = static_cast<std::uint8_t>((x * 7 + y) & 255);
            p[3] = static_cast<std::uint8_t>(y);
        }
    const std::size_t bytes = 256 * 256 * 4;
    for (int alpha : {0, 1, 120, 140, 145, 150, 254, 255}) {
        core::owned_pixels expected(256, 256), actual(256, 256);
        std::memcpy(expected->pixels, start->pixels, bytes);
        std::memcpy(actual->pixels, start->pixels, bytes);
        core::fill_rect(expected.get(), 0, 0, 256, 256, 0, 0, 0, static_cast<std::uint8_t>(alpha));
        engine_gui::darken_surface(actual.get(), static_cast<std::uint8_t>(alpha));
        EXPECT_EQ(std::memcmp(expected->pixels, actual->pixels, bytes), 0) << "alpha " << alpha;
    }
    engine_gui::darken_surface(nullptr, 120);  // no surface: nothing
}

}  // namespace

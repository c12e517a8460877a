// Shortcuts inside the lit spans' stages against the full computation they stand for.

#include "renderer/lit_span_stages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>

#include "core/owned_pixels.h"
#include "renderer/simd4.h"

namespace velmar::gamedev::renderer {
namespace {

using ops = simd4::ops;

std::shared_ptr<core::pixel_data> varied_image(int w, int h, int seed) {
    auto img = core::make_shared_pixels(w, h);
    for (int i = 0; i < w * h * 4; ++i) img->pixels[i] = static_cast<std::uint8_t>((i * 37 + seed * 101) % 251);
    return img;
}

// The look-up stage keeps the tint of a direction a whole register shared from span to span. The
// spans of the table go in turn through one span, as a triangle's do; every pixel must get the
// tint sampled in its own direction from the image of its step.
TEST(LitSpanStages, LookUpTintIsReusedOnlyForItsOwnDirectionAndImage) {
    const float directions[][3] = {
        {0.6f, 0.48f, 0.64f},    // 0
        {0.6f, -0.48f, 0.64f},   // 1: y turned
        {0.6f, 0.48f, -0.64f},   // 2: z turned
        {-0.6f, 0.48f, 0.64f},   // 3: x turned
        {0.0f, 1.0f, 0.0f},      // 4: straight up
    };
    struct step {
        const char* name;
        int image;  // 0 or 1
        int count;
        int lanes[16];  // direction of each lane (past `count`: padding)
    };
    const step steps[] = {
        {"one direction", 0, 16, {}},
        {"the same again", 0, 16, {}},
        {"one lane turned in y", 0, 16, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"one lane turned in z", 0, 16, {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"one lane turned in x", 0, 16, {0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"the first lane alone differs", 0, 16, {4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0}},
        {"another direction throughout", 0, 16, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {"back to the first", 0, 16, {}},
        {"padding lanes differ", 0, 6, {0, 0, 0, 0, 0, 0, 1, 1, 3, 3, 3, 3, 3, 3, 3, 3}},
        {"another image", 1, 16, {}},
        {"a register shares one direction, the next another", 1, 16, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1}},
        {"the first image again", 0, 5, {}},
    };
    const std::shared_ptr<core::pixel_data> images[2] = {varied_image(16, 8, 5), varied_image(16, 8, 9)};

    lit_span_setup setup;
    setup.look_up = true;
    setup.look_up_intensity = 1.3f;
    lit_span span;
    for (const step& st : steps) {
        setup.look_up_image = images[st.image].get();
        span.count = st.count;
        for (int i = 0; i < 16; ++i) {
            const float* d = directions[st.lanes[i]];
            span.ux[i] = d[0];
            span.uy[i] = d[1];
            span.uz[i] = d[2];
            span.r[i] = static_cast<std::uint8_t>(40 * i + 7);
            span.g[i] = static_cast<std::uint8_t>(255 - 13 * i);
            span.b[i] = static_cast<std::uint8_t>(90 + 9 * i);
        }
        const lit_span before = span;
        lit_span_stages::look_up_span<ops>(setup, span);
        for (int i = 0; i < st.count; ++i) {
            const float* d = directions[st.lanes[i]];
            ops::f tint[3];
            lit_span_stages::sample_direction<ops>(images[st.image].get(), ops::splat(d[0]), ops::splat(d[1]),
                                                   ops::splat(d[2]), ops::width, true, tint);
            const std::uint8_t* in[3] = {before.r, before.g, before.b};
            const std::uint8_t* out[3] = {span.r, span.g, span.b};
            for (int c = 0; c < 3; ++c) {
                const ops::f want = ops::channel(tint[c] / 255.0f * setup.look_up_intensity *
                                                 ops::splat(static_cast<float>(in[c][i])));
                EXPECT_EQ(static_cast<int>(out[c][i]), static_cast<int>(want[0]))
                    << st.name << ", lane " << i << ", channel " << c;
            }
        }
    }
}

}  // namespace
}  // namespace velmar::gamedev::renderer

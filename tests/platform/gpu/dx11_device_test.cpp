/*
 * Exercises the device, render texture and full-screen pass wrappers, judging most results by
 * bytes read back from a texture. The usual path is to create a device, build a texture or pass on
 * it, upload, clear or draw, then call read_back and compare with known pixels. Each test declares
 * its device first, so textures and passes made on it are destroyed before it. Refused read-backs
 * are checked against buffers with a known fill, which must stay unchanged.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/owned_pixels.h"
#include "gpu_test_device.h"
#include "platform/gpu/compile_hlsl.h"
#include "platform/gpu/dx11_device.h"
#include "platform/gpu/dx11_fullscreen_pass.h"
#include "platform/gpu/dx11_render_texture.h"

namespace velmar::gamedev::runtime {
namespace {

// A tightly packed buffer of four bytes per pixel, with data as the view handed to the texture
// calls. data points into bytes, so a copied image would still point at the first one's buffer,
// and resizing bytes could leave data dangling.
struct image {
    std::vector<std::uint8_t> bytes;
    core::pixel_data data;
    image(int w, int h, std::uint8_t fill = 0) : bytes(static_cast<std::size_t>(w) * h * 4, fill) {
        data = {bytes.data(), w, h};
    }
    // In a 3 by 2 image, at(2, 1) is byte (1 * 3 + 2) * 4 = 20, the first byte of the last pixel.
    // No range check is made.
    const std::uint8_t* at(int x, int y) const { return bytes.data() + (static_cast<std::size_t>(y) * data.width + x) * 4; }
};

TEST(Dx11Device, CreatesA45CoreContextAndRunsWorkOnItsOwnThread) {
    dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    EXPECT_TRUE(device.usable());
    EXPECT_GE(device.feature_level(), 45);
    EXPECT_FALSE(device.adapter_name().empty());
    EXPECT_FALSE(device.on_gpu_thread());
    std::thread::id worker;
    bool nested = false;
    // run has to finish the job before it returns, because the lambda writes worker and nested by
    // reference and both are read straight afterwards.
    ASSERT_TRUE(device.run([&] {
        worker = std::this_thread::get_id();
        // Work handed in from the GPU thread itself runs in place instead of deadlocking.
        nested = device.run([] {});
    }));
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_TRUE(nested);

    device.release();
    EXPECT_FALSE(device.usable());
    bool ran = false;
    EXPECT_FALSE(device.run([&] { ran = true; }));
    EXPECT_FALSE(ran);
    device.release();  // twice is harmless
}

TEST(Dx11Device, ALostDeviceRefusesEveryLaterJob) {
    dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    dx11_render_texture texture;
    // Created while the device still works, so the read-back below can fail only because of the
    // loss.
    ASSERT_TRUE(texture.create(device, 2, 2, true));
    device.mark_lost();
    EXPECT_TRUE(device.lost());
    EXPECT_FALSE(device.usable());
    image out(2, 2, 7);
    EXPECT_FALSE(texture.read_back(out.data));
    EXPECT_EQ(out.bytes[0], 7);
    dx11_render_texture other;
    EXPECT_FALSE(other.create(device, 2, 2, true));
}

TEST(Dx11RenderTexture, UploadAndReadBackKeepRowsTopDown) {
    dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    dx11_render_texture texture;
    ASSERT_TRUE(texture.create(device, 3, 2, true));
    image in(3, 2);
    // The 24 bytes run from 1 to 23 * 9 + 1 = 208 without wrapping, so no two are equal and a
    // swapped row, column or channel fails the comparison.
    for (std::size_t i = 0; i < in.bytes.size(); ++i) in.bytes[i] = static_cast<std::uint8_t>(i * 9 + 1);
    ASSERT_TRUE(texture.upload(in.data));
    image out(3, 2);
    ASSERT_TRUE(texture.read_back(out.data));
    EXPECT_EQ(out.bytes, in.bytes);

    texture.clear(1.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(texture.read_back(out.data));
    EXPECT_EQ(out.at(2, 1)[0], 255);
    EXPECT_EQ(out.at(2, 1)[1], 0);
}

TEST(Dx11RenderTexture, RefusesWrongSizesAndUnreadableTextures) {
    dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    dx11_render_texture texture;
    EXPECT_FALSE(texture.create(device, 0, 4, true));
    EXPECT_FALSE(texture.created());
    ASSERT_TRUE(texture.create(device, 4, 4, true));

    // One row short of the 4 by 4 texture but equally wide, so a check of the width alone would
    // not catch it.
    image wrong(4, 3, 42);
    EXPECT_FALSE(texture.read_back(wrong.data));
    EXPECT_FALSE(texture.upload(wrong.data));
    for (std::uint8_t b : wrong.bytes) ASSERT_EQ(b, 42) << "a refused read-back touched the pixels";
    core::pixel_data empty{nullptr, 4, 4};
    EXPECT_FALSE(texture.read_back(empty));

    dx11_render_texture unreadable;
    ASSERT_TRUE(unreadable.create(device, 4, 4, false));
    image out(4, 4, 42);
    EXPECT_FALSE(unreadable.read_back(out.data));
    EXPECT_EQ(out.bytes[0], 42);
}

// Shows constant row 1 as the colour and (u, v) of the pixel centre in row 0's place when
// asked, so one pass checks both the constants and the orientation.
constexpr const char* show_constants_source = R"(#version 450 core
layout(location = 0) in vec2 texcoord;
layout(location = 0) out vec4 colour;
layout(std140, binding = 0) uniform constants_block { vec4 row0; vec4 row1; };
layout(binding = 0) uniform sampler2D input0;
void main() {
    if (row0.x > 1.5) colour = texture(input0, texcoord);
    else if (row0.x > 0.5) colour = vec4(texcoord, 0.0, 1.0);
    else colour = row1;
}
)";

// The block is asked for with 20 bytes and gets the next multiple of 16, which is 32, just enough
// for row0 and row1. A draw may pass fewer bytes than that but not more.
TEST(Dx11FullscreenPass, RoundsTheConstantSizeAndZeroesTheTail) {
    dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    dx11_fullscreen_pass pass;
    std::string error;
    ASSERT_TRUE(pass.create(device, show_constants_source, 20, false, &error, false)) << error;
    EXPECT_EQ(pass.constants_size, 32u);
    dx11_render_texture target;
    ASSERT_TRUE(target.create(device, 2, 2, true));
    image out(2, 2);

    // row0.x = 0 selects the row1 branch, so all four channels become 1 and read back as 255. This
    // also leaves ones in the buffer for the next draw to overwrite.
    const float full[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    ASSERT_TRUE(pass.draw(target.framebuffer, 2, 2, {}, full, sizeof full));
    ASSERT_TRUE(target.read_back(out.data));
    EXPECT_EQ(std::vector<int>(out.bytes.begin(), out.bytes.begin() + 4), (std::vector<int>{255, 255, 255, 255}));

    // 20 bytes: row1.x = 1 and the last 12 bytes zeroed, not left from the previous draw.
    const float part[5] = {0, 0, 0, 0, 1};
    ASSERT_TRUE(pass.draw(target.framebuffer, 2, 2, {}, part, sizeof part));
    ASSERT_TRUE(target.read_back(out.data));
    EXPECT_EQ(std::vector<int>(out.bytes.begin(), out.bytes.begin() + 4), (std::vector<int>{255, 0, 0, 0}));

    const float too_many[9] = {};
    EXPECT_FALSE(pass.draw(target.framebuffer, 2, 2, {}, too_many, sizeof too_many));
    EXPECT_FALSE(pass.draw(target.framebuffer, 2, 2, {}, nullptr, 0));
    EXPECT_FALSE(pass.draw(target.framebuffer, 0, 2, {}, part, sizeof part));
}

TEST(Dx11FullscreenPass, CoordinatesStartTopLeftAndInputsSampleTopDown) {
    dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    dx11_fullscreen_pass pass;
    std::string error;
    ASSERT_TRUE(pass.create(device, show_constants_source, 32, false, &error, false)) << error;
    dx11_render_texture target;
    ASSERT_TRUE(target.create(device, 4, 4, true));
    image out(4, 4);
    // The remaining seven floats are zero-initialised; row0.x = 1 lies between 0.5 and 1.5 and
    // selects the branch that writes texcoord as red and green.
    const float coords[8] = {1};
    ASSERT_TRUE(pass.draw(target.framebuffer, 4, 4, {}, coords, sizeof coords));
    ASSERT_TRUE(target.read_back(out.data));
    // Pixel (0, 0) has its centre at (1/8, 1/8); pixel (3, 3) at (7/8, 7/8).
    EXPECT_NEAR(out.at(0, 0)[0], 32, 1);
    // 1/8 of 255 is 31.9 and 7/8 is 223.1, hence 32 and 223; the tolerance of 1 absorbs rounding.
    EXPECT_NEAR(out.at(0, 0)[1], 32, 1);
    EXPECT_NEAR(out.at(3, 3)[0], 223, 1);
    // Column 3 of row 0 still has v = 1/8. Were the picture upside down, green here would be near
    // 223.
    EXPECT_NEAR(out.at(3, 0)[1], 32, 1);

    // A marked top-left texel of an uploaded image comes back at row 0, column 0.
    dx11_render_texture source;
    ASSERT_TRUE(source.create(device, 4, 4, false));
    image marked(4, 4);
    marked.bytes[0] = 255;
    marked.bytes[3] = 255;
    ASSERT_TRUE(source.upload(marked.data));
    // row0.x = 2 passes the 1.5 test and samples input0. Source and target are both 4 by 4, so
    // each pixel centre lands on a texel centre and the copy can be compared byte for byte.
    const float copy[8] = {2};
    ASSERT_TRUE(pass.draw(target.framebuffer, 4, 4, {source.texture, 0, 0, 0}, copy, sizeof copy));
    ASSERT_TRUE(target.read_back(out.data));
    EXPECT_EQ(out.bytes, marked.bytes);
}

// A float texture keeps what a pass writes beyond bytes (300.25 and a quarter step), and a
// second pass reads it back unchanged; it is never uploaded to or read back as bytes.
TEST(Dx11RenderTexture, FloatTexturesKeepUnquantisedValues) {
    dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    // row0.x selects either writing the three values or comparing the texel under the same pixel
    // with them. A byte texture would clamp 300.25 to 1 and -2 to 0, and round 0.25 / 255 to 0.
    // The exact comparison on 0.25 / 255 also needs 32-bit floats, as a 16-bit one would round it.
    constexpr const char* source = R"(#version 450 core
layout(location = 0) out vec4 colour;
layout(std140, binding = 0) uniform constants_block { vec4 row0; };
layout(binding = 0) uniform sampler2D input0;
void main() {
    if (row0.x > 0.5) {
        vec4 v = texelFetch(input0, ivec2(gl_FragCoord.xy), 0);
        colour = vec4(v.x == 300.25 ? 1.0 : 0.0, v.y == 0.25 / 255.0 ? 1.0 : 0.0, v.z == -2.0 ? 1.0 : 0.0, 1.0);
    } else {
        colour = vec4(300.25, 0.25 / 255.0, -2.0, 1.0);
    }
}
)";
    dx11_fullscreen_pass pass;
    std::string error;
    ASSERT_TRUE(pass.create(device, source, 16, false, &error, false)) << error;
    dx11_render_texture values;
    ASSERT_TRUE(values.create_float(device, 2, 2));
    EXPECT_TRUE(values.float_texels);
    EXPECT_FALSE(values.readable);
    dx11_render_texture target;
    ASSERT_TRUE(target.create(device, 2, 2, true));
    EXPECT_FALSE(target.float_texels);

    const float write[4] = {0};
    const float check[4] = {1};
    // The order matters: the first draw fills values, the second reads it and writes the verdict
    // to target, which is the one that can be read back.
    ASSERT_TRUE(pass.draw(values.framebuffer, 2, 2, {}, write, sizeof write));
    ASSERT_TRUE(pass.draw(target.framebuffer, 2, 2, {values.texture, 0, 0, 0}, check, sizeof check));
    image out(2, 2);
    ASSERT_TRUE(target.read_back(out.data));
    EXPECT_EQ(std::vector<int>(out.bytes.begin(), out.bytes.begin() + 4), (std::vector<int>{255, 255, 255, 255}));

    image bytes(2, 2, 42);
    EXPECT_FALSE(values.upload(bytes.data));
    EXPECT_FALSE(values.read_back(bytes.data));
    for (std::uint8_t b : bytes.bytes) ASSERT_EQ(b, 42);
    values.release();
    EXPECT_FALSE(values.float_texels);
    EXPECT_FALSE(values.create_float(device, 0, 2));
}

TEST(Dx11FullscreenPass, ACompileFailureGivesTheCompilerText) {
    dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    dx11_fullscreen_pass pass;
    std::string error;
    EXPECT_FALSE(pass.create(device, "#version 450 core\nvoid main() { this is not glsl; }\n", 16, true, &error, false));
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error, "D3DCompile failed") << "the info log should be the message";
    EXPECT_EQ(pass.program, 0u);
    // Without an error string only false.
    EXPECT_FALSE(pass.create(device, "nonsense", 16, true, nullptr, false));

    // A null source and a device that was never created share one message, with no compiler text
    // in it.
    EXPECT_FALSE(pass.create(device, nullptr, 16, true, &error, false));
    EXPECT_EQ(error, "DX11 device or pixel shader source is unavailable");
    dx11_device none;
    EXPECT_FALSE(pass.create(none, show_constants_source, 16, true, &error, false));
    EXPECT_EQ(error, "DX11 device or pixel shader source is unavailable");
}

TEST(Dx11Device, TwoDevicesWorkAtOnceFromTwoThreads) {
    dx11_device first;
    TINDREL_CREATE_GPU_DEVICE(first);
    dx11_device second;
    TINDREL_CREATE_GPU_DEVICE(second);
    // Runs on a worker thread and reports failure by returning early with result left empty, which
    // the size checks after the joins catch. The texture is destroyed inside the call, before the
    // thread ends.
    auto fill = [](dx11_device& device, float red, std::vector<std::uint8_t>* result) {
        dx11_render_texture texture;
        if (!texture.create(device, 8, 8, true)) return;
        image out(8, 8);
        for (int i = 0; i < 50; ++i) {
            texture.clear(red, 0.0f, 0.0f, 1.0f);
            if (!texture.read_back(out.data)) return;
        }
        *result = out.bytes;
    };
    std::vector<std::uint8_t> a;
    std::vector<std::uint8_t> b;
    // std::thread copies its arguments, so the device goes in through std::ref. The vectors are
    // read only after both joins, which order the writes before the reads.
    std::thread ta(fill, std::ref(first), 1.0f, &a);
    std::thread tb(fill, std::ref(second), 0.0f, &b);
    ta.join();
    tb.join();
    ASSERT_EQ(a.size(), 256u);
    ASSERT_EQ(b.size(), 256u);
    EXPECT_EQ(a[0], 255);
    EXPECT_EQ(b[0], 0);
    // Releasing one leaves the other working.
    first.release();
    image out(2, 2);
    dx11_render_texture texture;
    ASSERT_TRUE(texture.create(second, 2, 2, true));
    EXPECT_TRUE(texture.read_back(out.data));
}

}  // namespace
}  // namespace velmar::gamedev::runtime

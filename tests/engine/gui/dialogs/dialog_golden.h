/*
 * Compares rendered images with PNG files kept in the source tree and can rewrite those files on
 * request. The image is encoded to PNG in memory for writing, while a comparison decodes the
 * stored file to RGBA and matches it pixel by pixel with no tolerance. When an environment
 * variable asks for a rewrite, the function returns before comparing anything. On a mismatch the
 * actual image is saved under the temporary folder and a test failure names both files.
 */
#pragma once

#include <spng.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/pixel_data.h"
#include "platform/image_decoding.h"

namespace dialog_test {

// A compressed PNG of the image (dialog frames are too large for the toolkit's stored-block writer).
inline std::vector<char> compressed_png(const velmar::gamedev::core::pixel_data& image) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx) return {};
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    // Zeroing the header leaves compression, filter and interlace at 0, the standard methods
    // without interlacing.
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(image.width);
    ihdr.height = static_cast<std::uint32_t>(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    const std::size_t n = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
    int err = spng_encode_image(ctx, image.pixels, n, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    // The buffer passes to the caller, so it outlives the context freed below and has to be
    // released with free.
    void* png = err == 0 ? spng_get_png_buffer(ctx, &size, &err) : nullptr;
    spng_ctx_free(ctx);
    std::vector<char> bytes;
    if (png) bytes.assign(static_cast<const char*>(png), static_cast<const char*>(png) + size);
    std::free(png);
    return bytes;
}

// Compares the image with <folder>/<name>.png, the folder relative to the source tree;
// TINDREL_REWRITE_GOLDEN=1 rewrites it. A mismatch leaves <name>.actual.png under the temporary folder's
// "tindrel-gui-golden".
inline void expect_golden_in(const std::string& relative_folder, const velmar::gamedev::core::pixel_data& image,
                             const std::string& name) {
    namespace fs = std::filesystem;
    const char* root = std::getenv("TINDREL_SOURCE_DIR");
    const fs::path folder = fs::path(root ? root : ".") / relative_folder;
    const fs::path file = folder / (name + ".png");
    const auto write = [&](const fs::path& path) {
        const std::vector<char> bytes = compressed_png(image);
        // ASSERT returns from this lambda only; the code after a call to write still runs.
        ASSERT_FALSE(bytes.empty()) << "PNG encoding failed";
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    const char* rewrite = std::getenv("TINDREL_REWRITE_GOLDEN");
    if (rewrite && std::string(rewrite) == "1") {
        fs::create_directories(folder);
        write(file);
        return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing golden image " << file << " (run with TINDREL_REWRITE_GOLDEN=1)";
    // The extra parentheses keep this from being read as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string reason;
    velmar::gamedev::core::pixel_data expected =
        velmar::gamedev::runtime::decode_image_rgba(bytes.data(), bytes.size(), &reason);
    ASSERT_TRUE(expected.pixels) << reason;
    std::size_t differing = 0;
    const bool same_size = expected.width == image.width && expected.height == image.height;
    // The size check comes first because the loop reads both buffers with the same offsets. Each
    // step covers the four bytes of one pixel, so a pixel counts once even if several channels
    // differ.
    if (same_size)
        for (std::size_t i = 0, n = static_cast<std::size_t>(image.width) * image.height * 4; i < n; i += 4)
            differing += !std::equal(image.pixels + i, image.pixels + i + 4, expected.pixels + i);
    // The decoded pixels are released before either way out; the ASSERT above leaves early only
    // when there are none.
    std::free(expected.pixels);
    if (same_size && differing == 0) return;
    const fs::path failures = fs::temp_directory_path() / "tindrel-gui-golden";
    std::error_code ec;
    // With the error code this call does not throw, so the mismatch is still reported if the
    // folder cannot be made.
    fs::create_directories(failures, ec);
    write(failures / (name + ".actual.png"));
    ADD_FAILURE() << "image differs from " << file << " in " << (same_size ? differing : image.width * image.height)
                  << " pixels; see " << (failures / (name + ".actual.png"));
}

// Compares the image with tests/engine/gui/dialogs/golden/<name>.png.
inline void expect_dialog_golden(const velmar::gamedev::core::pixel_data& image, const std::string& name) {
    expect_golden_in("tests/engine/gui/dialogs/golden", image, name);
}

}  // namespace dialog_test

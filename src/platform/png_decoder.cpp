/*
 * Turns a PNG held in memory into RGBA8 pixels through libspng, and rejects oversized or
 * implausible headers before it allocates any pixel memory. One context goes through a fixed
 * sequence: limits, input buffer, header, output size, decode. An error at any step leaves through
 * decode_failure with a text naming the stage.
 */
#include "platform/png_decoder.h"

#include <spng.h>

#include <cstdlib>

#include "platform/decode_failure.h"
#include "platform/image_decoding.h"
#include "platform/image_size_limits.h"

namespace velmar::gamedev::runtime {

namespace {

// Samples per pixel as stored in the file, not in the RGBA output.
std::uint32_t channels_of(std::uint8_t colour_type) {
    switch (colour_type) {
        case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
        default: return 1;  // grey and palette indices
    }
}

struct context_owner {
    spng_ctx* ctx = spng_ctx_new(0);
    ~context_owner() { spng_ctx_free(ctx); }
};

}  // namespace

core::pixel_data decode_png_rgba(const std::uint8_t* data, std::size_t size, std::string* reason) {
    context_owner owner;
    spng_ctx* ctx = owner.ctx;
    if (ctx == nullptr) return decode_failure(reason, "out of memory");
    spng_set_image_limits(ctx, max_decoded_image_side, max_decoded_image_side);
    // No chunk can be longer than the file; ancillary chunks kept in memory stay below its size.
    spng_set_chunk_limits(ctx, size, size);
    int err = spng_set_png_buffer(ctx, data, size);
    spng_ihdr ihdr{};
    if (err == 0) err = spng_get_ihdr(ctx, &ihdr);
    if (err != 0) return decode_failure(reason, std::string("PNG header: ") + spng_strerror(err));
    // Stored bits per pixel: 8-bit truecolour gives 3 * 8 = 24, 1-bit grey gives 1. Testing here
    // means a tiny file with a huge header costs no output buffer.
    if (!png_fits_file(ihdr.width, ihdr.height, channels_of(ihdr.color_type) * ihdr.bit_depth, size))
        return decode_failure(reason, "PNG header claims more pixels than the file can hold");
    std::size_t out_size = 0;
    err = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &out_size);
    if (err != 0) return decode_failure(reason, std::string("PNG: ") + spng_strerror(err));
    auto* pixels = static_cast<std::uint8_t*>(std::calloc(out_size, 1));
    if (pixels == nullptr) return decode_failure(reason, "out of memory");
    err = spng_decode_image(ctx, pixels, out_size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    if (err != 0) {
        std::free(pixels);
        return decode_failure(reason, std::string("PNG data: ") + spng_strerror(err));
    }
    // The calloc block leaves with the result, so only the failure path above frees it.
    return {pixels, static_cast<std::int32_t>(ihdr.width), static_cast<std::int32_t>(ihdr.height)};
}

}  // namespace velmar::gamedev::runtime

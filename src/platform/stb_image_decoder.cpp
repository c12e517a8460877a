#include "platform/stb_image_decoder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/decode_failure.h"
#include "platform/image_decoding.h"
#include "platform/image_size_limits.h"

// Oversized dimensions are refused by the decoder itself before it allocates. PNG and JPEG have decoders
// of their own; of the rest only BMP, GIF and TGA are read (PNM headers overflow stb's integer parsing,
// and PSD, HDR and PIC are no texture formats the tool has ever read).
#define STBI_MAX_DIMENSIONS 16384
#define STBI_NO_PNG
#define STBI_NO_JPEG
#define STBI_NO_PNM
#define STBI_NO_PSD
#define STBI_NO_HDR
#define STBI_NO_PIC
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace velmar::gamedev::runtime {

static_assert(max_decoded_image_side == STBI_MAX_DIMENSIONS);

namespace {

std::string stb_reason(const char* what) {
    const char* why = stbi_failure_reason();
    return std::string(what) + (why != nullptr ? std::string(": ") + why : std::string());
}

}  // namespace

core::pixel_data decode_other_image_rgba(const std::uint8_t* data, std::size_t size, std::string* reason) {
    if (size > static_cast<std::size_t>(INT_MAX)) return decode_failure(reason, "image file too large");
    const int length = static_cast<int>(size);
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0)
        return decode_failure(reason, stb_reason("unknown or damaged image format"));
    if (width < 1 || height < 1 || width > max_decoded_image_side || height > max_decoded_image_side)
        return decode_failure(reason, "image size out of range");
    if (!pixels_fit_file(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                         rle_max_pixels_per_byte, size))
        return decode_failure(reason, "image header claims more pixels than the file can hold");
    int w = 0;
    int h = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
    if (pixels == nullptr) return decode_failure(reason, stb_reason("image data"));
    // The decode must agree with the header that was checked.
    if (w != width || h != height) {
        stbi_image_free(pixels);
        return decode_failure(reason, "image size changed while decoding");
    }
    return {pixels, w, h};
}

bool other_image_size(const std::uint8_t* data, std::size_t size, int& width, int& height) {
    int channels = 0;
    const int length = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
    return stbi_info_from_memory(data, length, &width, &height, &channels) != 0;
}

}  // namespace velmar::gamedev::runtime

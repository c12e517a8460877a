#include "platform/stb_image_decoder.h"

#include "platform/image_decoding.h"

// Oversized dimensions are refused by the decoder itself before it allocates.
#define STBI_MAX_DIMENSIONS 16384
#define STBI_NO_FAILURE_STRINGS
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

std::uint8_t* decode_image_file_rgba8(const char* path, int* width, int* height) {
    int channels = 0;
    stbi_uc* data = stbi_load(path, width, height, &channels, 4);
    if (data == nullptr) {
        *width = 0;
        *height = 0;
    }
    return data;
}

}  // namespace velmar::gamedev::runtime

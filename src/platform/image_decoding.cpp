#include "platform/image_decoding.h"

#include <cstdlib>

#include "platform/stb_image_decoder.h"

namespace velmar::gamedev::runtime {

core::pixel_data load_image_rgba(const char* utf8_path) {
    if (utf8_path == nullptr || utf8_path[0] == '\0') return {nullptr, 0, 0};
    int width = 0;
    int height = 0;
    std::uint8_t* pixels = decode_image_file_rgba8(utf8_path, &width, &height);
    if (pixels == nullptr) return {nullptr, 0, 0};
    if (width < 1 || height < 1 || width > max_decoded_image_side || height > max_decoded_image_side) {
        std::free(pixels);
        return {nullptr, 0, 0};
    }
    return {pixels, width, height};
}

}  // namespace velmar::gamedev::runtime

// Image files of any format, as a project's "texture.file" reaches the decoders.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/image_decoding.h"

using namespace velmar::gamedev;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string reason;
    core::pixel_data image = runtime::decode_image_rgba(data, size, &reason);
    if (image.pixels != nullptr) {
        if (image.width < 1 || image.height < 1 || image.width > runtime::max_decoded_image_side ||
            image.height > runtime::max_decoded_image_side)
            std::abort();
        // Touch the last byte: the buffer must be as large as the size says.
        volatile std::uint8_t last =
            image.pixels[static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4 - 1];
        (void)last;
        std::free(image.pixels);
    } else if (reason.empty()) {
        std::abort();  // every refusal says why
    }
    return 0;
}

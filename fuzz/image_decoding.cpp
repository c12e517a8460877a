// Image files of any format, as a project's "texture.file" reaches the decoders: from memory, and from a
// file, where the header and the file's size are checked before the rest is read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/image_decoding.h"
#include "scratch_file.h"

using namespace velmar::gamedev;

namespace {

void check(core::pixel_data image, const std::string& reason) {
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz_support::scratch_file file("image");
    std::string reason;
    const core::pixel_data from_memory = runtime::decode_image_rgba(data, size, &reason);
    const bool decoded = from_memory.pixels != nullptr;
    check(from_memory, reason);
    // A small file is read whole: it decodes from the file exactly when it does from memory.
    std::string file_reason;
    const bool from_file = runtime::image_file_decodes(file.write(data, size).c_str(), &file_reason);
    if (from_file != decoded || (!from_file && file_reason.empty())) std::abort();
    return 0;
}

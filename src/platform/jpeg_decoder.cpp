/*
 * Turns JPEG bytes into RGBA pixels in two steps: the header is read and its claimed size checked,
 * and only then is memory allocated and the picture decoded. One decompressor handle serves both
 * steps and also supplies the error texts. Each failure goes through decode_failure with a reason.
 */
#include "platform/jpeg_decoder.h"

#include <turbojpeg.h>

#include <cstdlib>
#include <string>

#include "platform/decode_failure.h"
#include "platform/image_decoding.h"
#include "platform/image_size_limits.h"

namespace velmar::gamedev::runtime {

namespace {

// Destroys the handle on every return path of the decoder, the early failures included.
struct handle_owner {
    tjhandle handle = tjInitDecompress();
    ~handle_owner() {
        if (handle != nullptr) tjDestroy(handle);
    }
};

}  // namespace

core::pixel_data decode_jpeg_rgba(const std::uint8_t* data, std::size_t size, std::string* reason) {
    handle_owner owner;
    if (owner.handle == nullptr) return decode_failure(reason, "out of memory");
    // unsigned long has 32 bits on Windows even in 64-bit programs, so the casts below would cut a
    // larger size short.
    if (size > static_cast<std::size_t>(~0ul)) return decode_failure(reason, "JPEG file too large");
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(owner.handle, data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                            &colourspace) != 0)
        return decode_failure(reason, std::string("JPEG header: ") + tjGetErrorStr2(owner.handle));
    if (width < 1 || height < 1 || width > max_decoded_image_side || height > max_decoded_image_side)
        return decode_failure(reason, "JPEG size out of range");
    // At 256 pixels a byte, a 1024 x 1024 picture needs a file of at least 4096 bytes.
    if (!pixels_fit_file(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                         jpeg_max_pixels_per_byte, size))
        return decode_failure(reason, "JPEG header claims more pixels than the file can hold");
    auto* pixels = static_cast<std::uint8_t*>(
        std::calloc(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 4));
    if (pixels == nullptr) return decode_failure(reason, "out of memory");
    // The scan limit keeps hostile progressive files from decoding for minutes.
    if (tjDecompress2(owner.handle, data, static_cast<unsigned long>(size), pixels, width, 0, height, TJPF_RGBA,
                      TJFLAG_LIMITSCANS) != 0) {
        // Stray bytes between markers are survivable; a file that ends early is not (the rest would be grey).
        const std::string message = tjGetErrorStr2(owner.handle);
        // A warning other than a premature end falls through, and the decoded pixels are returned
        // as a success.
        if (tjGetErrorCode(owner.handle) != TJERR_WARNING || message.find("Premature end") != std::string::npos) {
            // The handle's owner does not cover the pixel buffer, so this path has to free it.
            std::free(pixels);
            return decode_failure(reason, "JPEG data: " + message);
        }
    }
    return {pixels, width, height};
}

}  // namespace velmar::gamedev::runtime

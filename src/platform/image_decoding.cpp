/*
 * Turns image bytes or files into pixels, choosing the decoder from the leading bytes rather than
 * the file name. The file entry points share one reader, which probes the header first and then
 * goes through decode_image_rgba(), so the side limits there cover files and memory alike. A
 * result with null pixels means failure; otherwise the caller owns the pixels, which are released
 * with std::free.
 */
#include "platform/image_decoding.h"

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/logger.h"
#include "core/regular_file.h"
#include "platform/image_file_probe.h"
#include "platform/jpeg_decoder.h"
#include "platform/png_decoder.h"
#include "platform/stb_image_decoder.h"

namespace velmar::gamedev::runtime {

namespace {

bool starts_with(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t magic_size) {
    return size >= magic_size && std::memcmp(data, magic, magic_size) == 0;
}

// The file's image, or {null, 0, 0} with the reason. Only a regular file is read, and only after its
// header's size and the file's own passed their bounds.
core::pixel_data decode_image_file(const char* utf8_path, std::string& reason) {
    // char8_t makes the path be read as UTF-8 whatever the platform's narrow encoding is.
    core::regular_file file(std::filesystem::path(reinterpret_cast<const char8_t*>(utf8_path)));
    if (!file.is_open()) {
        reason = file.reason();
        return {};
    }
    image_file_probe probe;
    if (!probe_image_file(file, probe, reason)) return {};
    // A file that fits in the probed head needs no second read.
    if (probe.head.size() == file.size()) return decode_image_rgba(probe.head.data(), probe.head.size(), &reason);
    if (!probe.known) {
        // The head holds the header that gave no size: the decoder says what is wrong with it.
        core::pixel_data image = decode_image_rgba(probe.head.data(), probe.head.size(), &reason);
        // Even a successful decode is refused here, because the probe found no size to check
        // beforehand.
        if (image.pixels != nullptr) {
            std::free(image.pixels);
            reason = "the image header gives no size";
        }
        return {};
    }
    std::vector<std::uint8_t> bytes = std::move(probe.head);
    const std::size_t have = bytes.size();
    bytes.resize(static_cast<std::size_t>(file.size()));
    bool failed = false;
    // Only the part after the head is read: a 10000-byte file with a 4096-byte head asks for 5904
    // more. A short read that is not a failure trims the buffer to what arrived.
    bytes.resize(have + file.read_at(have, bytes.data() + have, bytes.size() - have, &failed));
    if (failed) {
        reason = "cannot read the file: " + file.reason();
        return {};
    }
    return decode_image_rgba(bytes.data(), bytes.size(), &reason);
}

}  // namespace

core::pixel_data decode_image_rgba(const std::uint8_t* data, std::size_t size, std::string* reason) {
    std::string why;
    core::pixel_data image;
    if (data == nullptr || size == 0) {
        why = "empty file";
    } else if (starts_with(data, size, "\x89PNG\r\n\x1a\n", 8)) {
        image = decode_png_rgba(data, size, &why);
    } else if (starts_with(data, size, "\xFF\xD8\xFF", 3)) {
        image = decode_jpeg_rgba(data, size, &why);
    } else {
        image = decode_other_image_rgba(data, size, &why);
    }
    // Applies to whichever decoder ran. The pixels are freed before the struct is reset, which
    // would otherwise lose the pointer.
    if (image.pixels != nullptr && (image.width < 1 || image.height < 1 || image.width > max_decoded_image_side ||
                                    image.height > max_decoded_image_side)) {
        std::free(image.pixels);
        image = {};
        why = "image size out of range";
    }
    if (image.pixels == nullptr) {
        // Drops a width or height that a failed decoder may have left.
        image = {};
        if (reason != nullptr) *reason = why.empty() ? "cannot decode" : why;
    }
    return image;
}

core::pixel_data load_image_rgba(const char* utf8_path) {
    // A null or empty path returns without a log line.
    if (utf8_path == nullptr || utf8_path[0] == '\0') return {};
    std::string reason;
    const core::pixel_data image = decode_image_file(utf8_path, reason);
    if (image.pixels == nullptr)
        core::logger::instance().log(core::log_level::warning,
                                     fmt::format("[image] cannot decode '{}': {}", utf8_path, reason), false);
    return image;
}

bool image_file_decodes(const char* utf8_path, std::string* reason) {
    // Stands as the reason for a null or empty path, where the reader is not called.
    std::string why = "No such file or directory";
    core::pixel_data image;
    if (utf8_path != nullptr && utf8_path[0] != '\0') image = decode_image_file(utf8_path, why);
    if (image.pixels == nullptr) {
        if (reason != nullptr) *reason = why;
        return false;
    }
    std::free(image.pixels);
    return true;
}

}  // namespace velmar::gamedev::runtime

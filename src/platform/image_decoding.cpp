#include "platform/image_decoding.h"

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/logger.h"
#include "platform/jpeg_decoder.h"
#include "platform/png_decoder.h"
#include "platform/stb_image_decoder.h"

namespace velmar::gamedev::runtime {

namespace {

bool starts_with(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t magic_size) {
    return size >= magic_size && std::memcmp(data, magic, magic_size) == 0;
}

// The whole file, or false with a reason.
bool read_file(const char* path, std::vector<std::uint8_t>& bytes, std::string& reason) {
    std::error_code ec;
    const std::filesystem::path file(reinterpret_cast<const char8_t*>(path));
    // A folder opens as a stream on Linux; only regular files are images.
    if (!std::filesystem::is_regular_file(file, ec)) {
        reason = "no such file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) {
        reason = "cannot open the file";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        reason = "cannot read the file";
        return false;
    }
    return true;
}

// The file's image, or {null, 0, 0} with the reason.
core::pixel_data decode_image_file(const char* utf8_path, std::string& reason) {
    std::vector<std::uint8_t> bytes;
    if (!read_file(utf8_path, bytes, reason)) return {};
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
    if (image.pixels != nullptr && (image.width < 1 || image.height < 1 || image.width > max_decoded_image_side ||
                                    image.height > max_decoded_image_side)) {
        std::free(image.pixels);
        image = {};
        why = "image size out of range";
    }
    if (image.pixels == nullptr) {
        image = {};
        if (reason != nullptr) *reason = why.empty() ? "cannot decode" : why;
    }
    return image;
}

core::pixel_data load_image_rgba(const char* utf8_path) {
    if (utf8_path == nullptr || utf8_path[0] == '\0') return {};
    std::string reason;
    const core::pixel_data image = decode_image_file(utf8_path, reason);
    if (image.pixels == nullptr)
        core::logger::instance().log(core::log_level::warning,
                                     fmt::format("[image] cannot decode '{}': {}", utf8_path, reason), false);
    return image;
}

bool image_file_decodes(const char* utf8_path, std::string* reason) {
    std::string why = "no such file";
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

/*
 * Decides from a file's first bytes whether the whole file is worth reading. The head is matched
 * against the PNG and JPEG signatures, and anything else goes to stb_image's header reader. The
 * size found sets the longest file such a picture may have, which is compared with the real
 * length. An empty file, a failed read, an oversized side or an overlong file is refused with a
 * reason, while an unreadable header passes with known left false.
 */
#include "platform/image_file_probe.h"

#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include <fmt/format.h>

#include "core/regular_file.h"
#include "platform/image_decoding.h"
#include "platform/stb_image_decoder.h"

namespace velmar::gamedev::runtime {

namespace {

// Every format's size is in its first bytes, but a JPEG's frame header may follow large metadata
// segments: the head read grows until it holds it.
constexpr std::size_t first_head_bytes = std::size_t{64} << 10;
// Caps the head read for a JPEG: its frame header is not searched for beyond 16 MiB.
constexpr std::size_t largest_head_bytes = std::size_t{16} << 20;
// Added whatever the picture's size, so even a 1 x 1 image may come in a file of a little over 64
// MiB.
constexpr std::uint64_t metadata_allowance = std::uint64_t{64} << 20;
// 16-bit RGBA and a JPEG at its best quality stay within this a pixel.
constexpr std::uint64_t widest_pixel_bytes = 8;
// BMP, TGA (run-length packets of one pixel) and GIF (12-bit codes) stay within this.
constexpr std::uint64_t other_pixel_bytes = 4;

// Each byte is widened to 32 unsigned bits before its shift, since 0x80 << 24 would not fit a
// signed int. The bytes 00 00 01 00 give 256.
std::uint32_t big_endian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

bool starts_with(const std::vector<std::uint8_t>& head, const char* magic, std::size_t size) {
    return head.size() >= size && std::memcmp(head.data(), magic, size) == 0;
}

// The PNG header chunk: the size, and the bytes a pixel takes (filter bytes counted generously).
bool png_size(const std::vector<std::uint8_t>& head, image_file_probe& probe, std::uint64_t& pixel_bytes) {
    // 26 bytes reach through the signature, the chunk's length and type, both sides, the depth
    // (byte 24) and the colour type (byte 25), so no index below passes the head's end.
    if (head.size() < 26 || std::memcmp(head.data() + 12, "IHDR", 4) != 0) return false;
    std::uint64_t channels = 0;
    switch (head[25]) {
        // Greyscale and palette images both store one sample a pixel; a palette index is counted,
        // not the colour it stands for.
        case 0: case 3: channels = 1; break;
        case 2: channels = 3; break;
        case 4: channels = 2; break;
        case 6: channels = 4; break;
        default: return false;
    }
    const std::uint64_t depth = head[24];
    // Checks only the range, not which depths go with which colour type; it keeps pixel_bytes
    // between 2 and 9.
    if (depth < 1 || depth > 16) return false;
    probe.width = big_endian(head.data() + 16);
    probe.height = big_endian(head.data() + 20);
    // Bits are rounded up to whole bytes, plus one: 8-bit RGB gives (24 + 7) / 8 + 1 = 4, and
    // 1-bit grey gives 2.
    pixel_bytes = (channels * depth + 7) / 8 + 1;
    return true;
}

// False covers both a damaged header and one cut off by the end of the head; the caller cannot
// tell them apart and so retries with more bytes in either case.
bool jpeg_size(const std::vector<std::uint8_t>& head, image_file_probe& probe) {
    tjhandle handle = tjInitDecompress();
    if (handle == nullptr) return false;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    const bool read = tjDecompressHeader3(handle, head.data(), static_cast<unsigned long>(head.size()), &width,
                                          &height, &subsampling, &colourspace) == 0;
    tjDestroy(handle);
    if (!read || width < 0 || height < 0) return false;
    probe.width = static_cast<std::uint32_t>(width);
    probe.height = static_cast<std::uint32_t>(height);
    return true;
}

}  // namespace

std::uint64_t largest_image_file(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel) {
    // A 1024 x 1024 picture at 4 bytes a pixel gives 8388608 + 67108864 = 75497472 bytes. The
    // product needs 64 bits: at 16384 a side and 9 bytes it exceeds 4 GiB.
    return 2 * width * height * bytes_per_pixel + metadata_allowance;
}

bool probe_image_file(core::regular_file& file, image_file_probe& probe, std::string& reason) {
    const std::uint64_t size = file.size();
    if (size == 0) {
        reason = "empty file";
        return false;
    }
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, first_head_bytes));
    for (;;) {
        probe.head.resize(want);
        bool failed = false;
        // The second resize cuts the head to the bytes that really arrived, so the parsers never
        // take unread filler for file content.
        probe.head.resize(file.read_at(0, probe.head.data(), want, &failed));
        if (failed) {
            reason = "cannot read the file: " + file.reason();
            return false;
        }
        std::uint64_t pixel_bytes = other_pixel_bytes;
        bool through_stb = false;
        if (starts_with(probe.head, "\x89PNG\r\n\x1a\n", 8)) {
            probe.known = png_size(probe.head, probe, pixel_bytes);
        } else if (starts_with(probe.head, "\xFF\xD8\xFF", 3)) {
            probe.known = jpeg_size(probe.head, probe);
            pixel_bytes = widest_pixel_bytes;
            const std::uint64_t larger = std::min<std::uint64_t>(size, largest_head_bytes);
            // Another round needs an unread header, more file to read and a head that came back
            // full. A short read therefore ends the loop instead of repeating it.
            if (!probe.known && want < larger && probe.head.size() == want) {
                // Grows from 64 KiB to 1 MiB to 16 MiB, stopping at the file's size if that is
                // smaller. Each round reads again from offset 0.
                want = static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{want} * 16, larger));
                continue;
            }
        } else {
            through_stb = true;
            int width = 0, height = 0;
            probe.known = other_image_size(probe.head.data(), probe.head.size(), width, height) && width >= 0 &&
                          height >= 0;
            probe.width = static_cast<std::uint32_t>(width);
            probe.height = static_cast<std::uint32_t>(height);
        }
        if (!probe.known) return true;
        // Has to come before largest_image_file, whose multiplication relies on both sides being
        // bounded.
        if (probe.width > static_cast<std::uint32_t>(max_decoded_image_side) ||
            probe.height > static_cast<std::uint32_t>(max_decoded_image_side)) {
            reason = fmt::format("image size {} x {} is larger than {} pixels a side", probe.width, probe.height,
                                 max_decoded_image_side);
            return false;
        }
        probe.largest_file = largest_image_file(probe.width, probe.height, pixel_bytes);
        // stb_image reads no more than an int counts.
        if (through_stb) probe.largest_file = std::min<std::uint64_t>(probe.largest_file, INT_MAX);
        // A file exactly at the limit passes. For a 100 x 100 PNG of 8-bit RGBA the limit is 2 *
        // 10000 * 5 + 67108864 = 67208864 bytes.
        if (size > probe.largest_file) {
            reason = fmt::format("the file is {} bytes, more than an image of {} x {} needs ({} at most)", size,
                                 probe.width, probe.height, probe.largest_file);
            return false;
        }
        return true;
    }
}

}  // namespace velmar::gamedev::runtime

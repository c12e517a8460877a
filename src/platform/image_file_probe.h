#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmar::gamedev::core {
class regular_file;
}

namespace velmar::gamedev::runtime {

// What an image file's header says, read before the rest of the file: the picture's size and the largest
// file an encoder makes of such a picture. A file larger than that holds what no picture needs, and one
// whose header claims more than 16384 pixels a side is no texture: both are refused having read only the
// header, so a refusal costs no more memory than the largest image accepted.
struct image_file_probe {
    bool known = false;  // the header gave a size
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t largest_file = 0;
    // The bytes read for the header (the whole file when it is small).
    std::vector<std::uint8_t> head;
};

// Reads the header; false with the reason when the size or the header refuses the file. A header that
// gives no size is no refusal here (known stays false): the decoder then sees the head, which holds it,
// and says why.
bool probe_image_file(core::regular_file& file, image_file_probe& probe, std::string& reason);

// The largest file of a width x height picture: its samples at the widest a format stores them, twice
// over, and room for metadata (colour profiles, text, thumbnails).
std::uint64_t largest_image_file(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel);

}  // namespace velmar::gamedev::runtime

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmar::gamedev::core {
class font;
}

namespace velmar::gamedev::gui {

// The bytes of everything a control's picture depends on, and its update when the input does not change.
// A panel compares the records of its children from frame to frame and keeps its drawn buffer while they
// stay the same. The storage outlives clear(), so refilling a record of the same size allocates nothing.
class state_record {
public:
    void clear() { bytes_.clear(); }
    bool operator==(const state_record& other) const { return bytes_ == other.bytes_; }

    void add_bytes(const void* data, std::size_t size);
    void add(bool v) { add_bytes(&v, sizeof v); }
    void add(int v) { add_bytes(&v, sizeof v); }
    void add(unsigned v) { add_bytes(&v, sizeof v); }
    void add(std::uint64_t v) { add_bytes(&v, sizeof v); }
    void add(float v) { add_bytes(&v, sizeof v); }
    void add(double v) { add_bytes(&v, sizeof v); }
    // Identity only: the address, never what it points to.
    void add(const void* p) { add_bytes(&p, sizeof p); }
    // Length, then the bytes.
    void add(const std::string& s);
    void add(const std::array<std::uint8_t, 3>& v) { add_bytes(v.data(), v.size()); }
    void add(const std::array<std::uint8_t, 4>& v) { add_bytes(v.data(), v.size()); }
    void add(const std::array<float, 3>& v) { add_bytes(v.data(), v.size() * sizeof(float)); }
    void add(const std::array<float, 4>& v) { add_bytes(v.data(), v.size() * sizeof(float)); }
    // The font's address, size and whether it has a face.
    void add_font(const core::font* f);

private:
    std::vector<unsigned char> bytes_;
};

}  // namespace velmar::gamedev::gui

/*
 * Turns a float mix into a 16-bit PCM WAVE stream: a 44-byte header, then the samples as
 * little-endian pairs of bytes. Both public functions check the mix first and then share one byte
 * writer, which relies on that check for its narrowing casts. The sizes come from the sample count
 * before the first write, so nothing has to seek back to patch the header.
 */
#include "engine/export/wav_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <system_error>

#include "core/pcm_int16.h"
#include "engine/export/file_descriptor.h"

namespace velmar::gamedev::engine::playback {

namespace {

// 36 + the data size must fit 32 bits.
constexpr std::size_t wav_sample_limit = 2147483626u;

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFFu);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFFu);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    // Low half first: 0x11223344 is stored as 44 33 22 11, whatever the byte order of the machine.
    put16(p, v & 0xFFFFu);
    put16(p + 2, v >> 16);
}

bool writable_mix(const export_audio_mix& mix) {
    if (mix.sample_rate < 1 || mix.channels < 1 || mix.samples.empty()) return false;
    // The largest accepted count, 2147483625, makes 4294967250 data bytes; with the 36 added it is
    // 4294967286, still below 2^32.
    if (mix.samples.size() >= wav_sample_limit) return false;
    // The byte rate is 32 bits too.
    const std::uint64_t byte_rate =
        static_cast<std::uint64_t>(mix.sample_rate) * static_cast<std::uint64_t>(mix.channels) * 2u;
    // The channel bound keeps the 16-bit frame size valid too: 0x7FFF channels give 65534 bytes.
    return byte_rate <= 0xFFFFFFFFu && mix.channels <= 0x7FFF;
}

bool write_wav_bytes(const export_audio_mix& mix, int fd) {
    using resource_archive::write_all;
    const auto data_size = static_cast<std::uint32_t>(mix.samples.size() * 2u);
    const auto byte_rate = static_cast<std::uint32_t>(mix.sample_rate * 2u * static_cast<std::uint32_t>(mix.channels));
    std::array<std::uint8_t, 44> header{};
    const auto tag = [&](std::size_t at, const char* four) {
        for (int i = 0; i < 4; ++i) header[at + i] = static_cast<std::uint8_t>(four[i]);
    };
    tag(0, "RIFF");
    // The RIFF size leaves out its own 8-byte prologue, hence 44 - 8 = 36 plus the data.
    put32(&header[4], 36u + data_size);
    tag(8, "WAVE");
    tag(12, "fmt ");
    put32(&header[16], 16u);
    put16(&header[20], 1u);
    put16(&header[22], static_cast<std::uint32_t>(mix.channels));
    put32(&header[24], static_cast<std::uint32_t>(mix.sample_rate));
    put32(&header[28], byte_rate);
    put16(&header[32], static_cast<std::uint32_t>(mix.channels * 2));
    put16(&header[34], 16u);
    tag(36, "data");
    put32(&header[40], data_size);
    if (!write_all(fd, header.data(), header.size())) return false;

    // Converted in blocks: never a second copy of the whole track.
    std::array<std::uint8_t, 8192> block;
    std::size_t filled = 0;
    for (const float v : mix.samples) {
        // Going through unsigned keeps the two's complement bits: -2 becomes 0xFFFE and is written
        // as FE FF.
        const auto s = static_cast<std::uint16_t>(core::float_to_int16(v));
        block[filled++] = static_cast<std::uint8_t>(s & 0xFFu);
        block[filled++] = static_cast<std::uint8_t>(s >> 8);
        // The block size is even, so a sample never straddles two blocks and this equality is met
        // after 4096 samples.
        if (filled == block.size()) {
            if (!write_all(fd, block.data(), filled)) return false;
            filled = 0;
        }
    }
    // Writes the tail: 10000 samples leave 1808 of them, 3616 bytes, after two full blocks.
    return write_all(fd, block.data(), filled);
}

}  // namespace

bool write_wav_file(const export_audio_mix& mix, const std::filesystem::path& path) {
    // Checked before the open, because O_TRUNC would already have emptied an existing file for a
    // mix that is then refused.
    if (path.empty() || !writable_mix(mix)) return false;
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return false;
    }
    resource_archive::file_descriptor out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!out.valid()) return false;
    if (!write_wav_bytes(mix, out.get())) return false;
    // A delayed write error may show up only at close, so its result decides the answer.
    return out.close();
}

bool write_wav_descriptor(const export_audio_mix& mix, int fd) {
    if (fd < 0 || !writable_mix(mix)) return false;
    return write_wav_bytes(mix, fd);
}

}  // namespace velmar::gamedev::engine::playback

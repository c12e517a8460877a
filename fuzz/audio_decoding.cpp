// Audio files of any format, as a project's audio track reaches the decoders: each decodes to a
// consistent clip within the length bound, or fails saying why and keeps the clip decoded before.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/audio_decoding.h"

using namespace velmar::gamedev::runtime;
namespace fs = std::filesystem;

namespace {

// A minute keeps every input within the fuzzer's timeout; the bound is the same code at any length.
constexpr std::uint32_t longest_seconds = 60;

const fs::path& scratch_file() {
    static const fs::path file = [] {
        set_max_decoded_audio_seconds(longest_seconds);
        return fs::temp_directory_path() / ("tindrel-fuzz-audio-" + std::to_string(::getpid()));
    }();
    static const struct remover {
        ~remover() {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    } cleanup;
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& file = scratch_file();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    decoded_audio audio;
    auto before = std::make_unique<pcm_clip>();
    before->data = {1, 2, 3, 4};
    audio.clip = std::move(before);
    audio.title = "previous";
    const pcm_clip* previous = audio.clip.get();

    std::string reason;
    if (decode_audio_file(&audio, file.c_str(), &reason) == 0) {
        const pcm_clip& clip = *audio.clip;
        if (clip.data.empty() || clip.data.size() % 4 != 0 || clip.frame_count != clip.data.size() / 4 ||
            clip.format.samples_per_second != decoded_sample_rate || clip.format.channels != decoded_channels ||
            clip.frame_count > std::uint64_t{longest_seconds} * decoded_sample_rate)
            std::abort();
    } else if (reason.empty() || audio.clip.get() != previous || audio.clip->data.size() != 4 ||
               audio.title != "previous") {
        std::abort();
    }
    return 0;
}

#pragma once

#include "platform/video_export_options.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmar::gamedev::runtime {

// Video bit rate in bits per second for the options' codec, quality, size and frame rate:
// clamped to 500000..800000000.
std::uint32_t mp4_video_bit_rate(const engine::video_export::options& o);

// Writes RGBA frames and one block of float PCM into an MPEG-4 file: H.264 (Main, yuv420p,
// BT.709) or HEVC video and optional AAC-LC audio. The file is built under a temporary name
// beside the output path and renamed over it only by a successful finalize, so a failed,
// discarded or abandoned export never touches an existing file there.
//
// Order: open; with audio, one append_audio with the whole track and finish_audio (or one
// encode_audio_track); then append_video_frame for indexes 0, 1, 2, ...; then finalize (or
// discard at any point).
// Every operation holds the writer's own mutex. Failures put their reason into error when
// it is given.
class mp4_video_writer {
public:
    struct state;

    mp4_video_writer();
    ~mp4_video_writer();  // discards an open file
    mp4_video_writer(const mp4_video_writer&) = delete;
    mp4_video_writer& operator=(const mp4_video_writer&) = delete;

    // Threads of the RGBA to YUV conversion in the movies opened after it (1 to 16; 1 by default);
    // the bytes written do not depend on it.
    void set_converter_threads(int threads);
    bool open(const engine::video_export::options& options, std::string* error = nullptr);
    // rgba: height rows of width pixels, row_stride bytes apart (at least width * 4).
    bool append_video_frame(const std::uint8_t* rgba, std::size_t row_stride, std::uint64_t frame_index,
                            std::string* error = nullptr);
    // samples: frame_count * channels interleaved floats in -1..1.
    bool append_audio(const float* samples, std::uint64_t frame_count, std::string* error = nullptr);
    bool finish_audio(std::string* error = nullptr);
    // The whole track (interleaved, as append_audio takes it), in place of append_audio and
    // finish_audio: encoded on a thread of the writer's own while the frames are appended, into
    // the very file those two make. A failure of that encoding is reported by the next
    // append_video_frame or finalize.
    bool encode_audio_track(std::vector<float> samples, std::string* error = nullptr);
    // With cancel, a cancel set before the file would go in place discards it instead (false,
    // the target untouched): closing the container may take long enough to be cancelled.
    bool finalize(std::string* error = nullptr, const std::atomic<bool>* cancel = nullptr);
    void discard();

private:
    std::unique_ptr<state> state_;
};

}  // namespace velmar::gamedev::runtime

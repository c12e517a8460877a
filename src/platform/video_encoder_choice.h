#pragma once

// Which of the media library's encoders serves an export codec; only platform sources include this.
extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdint>

namespace velmar::gamedev::runtime {

struct video_encoder_choice {
    const AVCodec* codec = nullptr;
    AVPixelFormat format = AV_PIX_FMT_NONE;  // the planar 4:2:0 input it takes
};

// The encoder for codec 0 (H.264) or 1 (HEVC) of the asked kind, or nullptr when this build
// has none that opens. Software prefers libx264 / libx265; a hardware encoder counts only when
// it really opens on this machine. Probed once per process.
const video_encoder_choice* find_video_encoder(std::int32_t codec, bool hardware);

}  // namespace velmar::gamedev::runtime

#pragma once

// Owning handles for the media library's objects; only platform sources include this.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <vector>

namespace velmar::gamedev::runtime::ffmpeg {

struct input_closer {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct codec_closer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct packet_closer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct frame_closer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct resampler_closer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

using input_ptr = std::unique_ptr<AVFormatContext, input_closer>;
using codec_ptr = std::unique_ptr<AVCodecContext, codec_closer>;
using packet_ptr = std::unique_ptr<AVPacket, packet_closer>;
using frame_ptr = std::unique_ptr<AVFrame, frame_closer>;
using resampler_ptr = std::unique_ptr<SwrContext, resampler_closer>;

// An output context writing through our own I/O: the closer also frees that I/O and its buffer.
struct custom_output_closer {
    void operator()(AVFormatContext* c) const;
};
using custom_output_ptr = std::unique_ptr<AVFormatContext, custom_output_closer>;

// Sends one frame (or the flush, with nullptr) and writes every packet that comes out, or with
// `kept` appends each there, in order and ready to write, instead.
int encode_and_write(AVCodecContext* encoder, AVFormatContext* out, AVStream* stream, const AVFrame* frame,
                     AVPacket* packet, std::vector<packet_ptr>* kept = nullptr);

// Whether the encoder takes this sample rate (one without a list takes any).
bool sample_rate_supported(const AVCodec* codec, int rate);

// Keeps the library's own console chatter down to fatal errors (once per process);
// callers report failures in their own words.
void quiet_library_log();

}  // namespace velmar::gamedev::runtime::ffmpeg

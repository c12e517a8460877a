/*
 * Moves frames through an encoder to a muxer or a packet list, with the log setup and output
 * teardown around it. Each successful send is drained until the encoder has nothing more, so
 * packets don't pile up between calls.
 */
#include "platform/ffmpeg_handles.h"

#include <mutex>

namespace velmar::gamedev::runtime::ffmpeg {

void quiet_library_log() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

void custom_output_closer::operator()(AVFormatContext* c) const {
    if (c->pb != nullptr) {
        // Freed first and through pb, since avio_context_free leaves the buffer alone and the
        // library may have replaced the original one.
        av_freep(&c->pb->buffer);
        avio_context_free(&c->pb);
    }
    avformat_free_context(c);
}

int encode_and_write(AVCodecContext* encoder, AVFormatContext* out, AVStream* stream, const AVFrame* frame,
                     AVPacket* packet, std::vector<packet_ptr>* kept) {
    int result = avcodec_send_frame(encoder, frame);
    if (result < 0) return result;
    for (;;) {
        result = avcodec_receive_packet(encoder, packet);
        // EAGAIN means the encoder wants another frame, EOF that a flush is complete; both are
        // success.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
        if (result < 0) return result;
        // Pts 3 at 1/25 becomes 120 in a 1/1000 stream.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (kept != nullptr) {
            packet_ptr copy(av_packet_alloc());
            if (!copy) return AVERROR(ENOMEM);
            // Leaves packet blank for the next receive.
            av_packet_move_ref(copy.get(), packet);
            kept->push_back(std::move(copy));
            continue;
        }
        result = av_interleaved_write_frame(out, packet);
        if (result < 0) return result;
    }
}

bool sample_rate_supported(const AVCodec* codec, int rate) {
    if (codec->supported_samplerates == nullptr) return true;
    // The list ends with a 0 entry.
    for (const int* r = codec->supported_samplerates; *r != 0; ++r)
        if (*r == rate) return true;
    return false;
}

}  // namespace velmar::gamedev::runtime::ffmpeg

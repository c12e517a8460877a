/*
 * Opens a movie with FFmpeg, copies the parameters of its best video and audio streams, then
 * decodes both in a single pass over the packets. Pictures are converted to RGBA and scored
 * against the caller's frames as they come out, while audio samples are summed for one overall
 * level. The packet and frame buffers are shared by both decoders, so each decoder is emptied
 * before the next packet is read.
 */
#pragma once

// Reads a written movie back in-process: stream parameters, every decoded picture compared
// with the frame it should be, and the decoded audio's level.
#include "platform/ffmpeg_handles.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmar::gamedev::runtime::testing {

// The defaults describe a stream that is absent: a silent movie keeps audio_codec at
// AV_CODEC_ID_NONE and audio_rms at 0. Check opened first, as it becomes true only once the stream
// information has been read.
struct movie_probe {
    bool opened = false;
    int stream_count = 0;
    // Video.
    AVCodecID video_codec = AV_CODEC_ID_NONE;
    int profile = -1;
    int width = 0, height = 0;
    AVColorSpace colorspace = AVCOL_SPC_UNSPECIFIED;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    double video_duration = 0.0;      // seconds
    std::vector<double> frame_times;  // decoded presentation times in seconds, in output order
    // Filled in step with frame_times, so the same index in both means the same picture.
    std::vector<double> psnr;         // RGB PSNR of each decoded picture against its expected frame
    // Audio.
    AVCodecID audio_codec = AV_CODEC_ID_NONE;
    int audio_profile = -1;
    int sample_rate = 0;
    int channels = 0;
    double audio_rms = 0.0;
    std::uint64_t audio_samples = 0;  // per channel
};

// expected(index) gives the RGBA bytes (width * 4 per row) of the frame shown at that index.
inline movie_probe probe_movie(const std::string& path,
                               const std::function<std::vector<std::uint8_t>(int)>& expected) {
    movie_probe p;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return p;
    ffmpeg::input_ptr in(raw);
    if (avformat_find_stream_info(in.get(), nullptr) < 0) return p;
    p.opened = true;
    p.stream_count = static_cast<int>(in->nb_streams);
    // The result is negative when there is no such stream. The setup below is then skipped, and no
    // packet's stream index can match it.
    const int v = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int a = av_find_best_stream(in.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);

    ffmpeg::codec_ptr vdec, adec;
    AVRational vtb{0, 1};
    if (v >= 0) {
        const AVCodecParameters* par = in->streams[v]->codecpar;
        p.video_codec = par->codec_id;
        p.profile = par->profile;
        p.width = par->width;
        p.height = par->height;
        p.colorspace = par->color_space;
        p.primaries = par->color_primaries;
        vtb = in->streams[v]->time_base;
        // Counted in time base units: 3584 units of 1/15360 s are 0.2333 s, which is seven frames
        // at 30 a second.
        p.video_duration = static_cast<double>(in->streams[v]->duration) * av_q2d(vtb);
        vdec.reset(avcodec_alloc_context3(avcodec_find_decoder(par->codec_id)));
        avcodec_parameters_to_context(vdec.get(), par);
        avcodec_open2(vdec.get(), vdec->codec, nullptr);
    }
    if (a >= 0) {
        const AVCodecParameters* par = in->streams[a]->codecpar;
        p.audio_codec = par->codec_id;
        p.audio_profile = par->profile;
        p.sample_rate = par->sample_rate;
        p.channels = par->ch_layout.nb_channels;
        adec.reset(avcodec_alloc_context3(avcodec_find_decoder(par->codec_id)));
        avcodec_parameters_to_context(adec.get(), par);
        avcodec_open2(adec.get(), adec->codec, nullptr);
    }

    ffmpeg::packet_ptr packet(av_packet_alloc());
    ffmpeg::frame_ptr frame(av_frame_alloc());
    double square_sum = 0.0;
    std::uint64_t square_count = 0;
    std::vector<std::uint8_t> rgba;
    const auto take_video = [&] {
        // One packet may give no picture or several, because of reordering, so this reads until
        // the decoder has nothing ready.
        while (avcodec_receive_frame(vdec.get(), frame.get()) >= 0) {
            const double t = static_cast<double>(frame->best_effort_timestamp) * av_q2d(vtb);
            p.frame_times.push_back(t);
            const int w = frame->width, h = frame->height;
            rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
            SwsContext* sws = sws_getContext(w, h, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_RGBA,
                                             SWS_BILINEAR, nullptr, nullptr, nullptr);
            const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
            // Limited-range BT.709 in, full-range RGB out, with brightness 0 and contrast and
            // saturation at 1.0 in 16.16 fixed point. With swscale's default BT.601 matrix the
            // colours would shift and lower the PSNR.
            sws_setColorspaceDetails(sws, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
            std::uint8_t* dst[1] = {rgba.data()};
            const int dst_stride[1] = {w * 4};
            sws_scale(sws, frame->data, frame->linesize, 0, h, dst, dst_stride);
            sws_freeContext(sws);
            // The index comes from the time, not from a count: a picture at 0.1 s and 30 frames a
            // second is compared with expected(3), even if an earlier one is absent.
            const int fps_index = static_cast<int>(std::lround(t * av_q2d(in->streams[v]->avg_frame_rate)));
            const std::vector<std::uint8_t> want = expected(fps_index);
            double err = 0.0;
            std::size_t n = 0;
            for (std::size_t i = 0; i < rgba.size() && i < want.size(); ++i) {
                if (i % 4 == 3) continue;
                const double d = static_cast<double>(rgba[i]) - want[i];
                err += d * d;
                ++n;
            }
            // 65025 is 255 squared. Nothing to compare thus scores 0 dB, and an exact match, which
            // would divide by zero, is set to 99.
            const double mse = n > 0 ? err / static_cast<double>(n) : 65025.0;
            p.psnr.push_back(mse == 0.0 ? 99.0 : 10.0 * std::log10(65025.0 / mse));
        }
    };
    const auto take_audio = [&] {
        while (avcodec_receive_frame(adec.get(), frame.get()) >= 0) {
            p.audio_samples += static_cast<std::uint64_t>(frame->nb_samples);
            for (int c = 0; c < frame->ch_layout.nb_channels; ++c) {
                // Read as planar floats, one plane a channel, which is what FFmpeg's own AAC
                // decoder delivers.
                const auto* s = reinterpret_cast<const float*>(frame->extended_data[c]);
                for (int i = 0; i < frame->nb_samples; ++i) square_sum += static_cast<double>(s[i]) * s[i];
                square_count += static_cast<std::uint64_t>(frame->nb_samples);
            }
        }
    };
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        if (packet->stream_index == v && vdec) {
            avcodec_send_packet(vdec.get(), packet.get());
            take_video();
        } else if (packet->stream_index == a && adec) {
            avcodec_send_packet(adec.get(), packet.get());
            take_audio();
        }
        av_packet_unref(packet.get());
    }
    if (vdec) {
        // A null packet tells the decoder that the stream has ended, so it releases the pictures
        // it still holds back.
        avcodec_send_packet(vdec.get(), nullptr);
        take_video();
    }
    if (adec) {
        avcodec_send_packet(adec.get(), nullptr);
        take_audio();
    }
    p.audio_rms = square_count > 0 ? std::sqrt(square_sum / static_cast<double>(square_count)) : 0.0;
    return p;
}

}  // namespace velmar::gamedev::runtime::testing

/*
 * Finds which libavcodec encoders can serve H.264 and HEVC export and remembers the outcome for
 * the life of the process. The first lookup of a valid codec searches for all four pairs of codec
 * and kind; later ones read the stored table. The yes/no query and the capability list both go
 * through the pointer lookup, so they agree with the encoder an export would get from it.
 */
#include "platform/video_encoder_probe.h"

#include "platform/ffmpeg_handles.h"
#include "platform/video_encoder_choice.h"

#include <cstring>

namespace velmar::gamedev::runtime {
namespace {

struct probe_result {
    // An entry whose codec is still null means the search found nothing.
    video_encoder_choice choices[2][2];  // [codec][hardware]
};

// Planar YUV420P wins wherever it stands in the list; NV12 is only remembered as the fallback. A
// list of NV12, YUV420P gives YUV420P.
AVPixelFormat planar_420_input(const AVCodec* codec) {
    if (codec->pix_fmts == nullptr) return AV_PIX_FMT_NONE;
    AVPixelFormat nv12 = AV_PIX_FMT_NONE;
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == AV_PIX_FMT_YUV420P) return *f;
        if (*f == AV_PIX_FMT_NV12) nv12 = *f;
    }
    return nv12;
}

// A hardware encoder is listed by many builds whose machine has no such device: only one that
// opens for a small picture counts.
bool opens(const AVCodec* codec, AVPixelFormat format) {
    ffmpeg::codec_ptr ctx(avcodec_alloc_context3(codec));
    if (!ctx) return false;
    ctx->width = 256;
    ctx->height = 144;
    ctx->time_base = AVRational{1, 30};
    ctx->framerate = AVRational{30, 1};
    ctx->pix_fmt = format;
    ctx->bit_rate = 1000000;
    return avcodec_open2(ctx.get(), codec, nullptr) >= 0;
}

// The preferred name counts for software only. If it is not in the build or takes no 4:2:0 input,
// the walk over all encoders below decides.
video_encoder_choice find(AVCodecID id, const char* preferred, bool hardware) {
    if (!hardware) {
        if (const AVCodec* c = avcodec_find_encoder_by_name(preferred); c != nullptr) {
            const AVPixelFormat f = planar_420_input(c);
            if (f != AV_PIX_FMT_NONE) return {c, f};
        }
    }
    // The iterator's state must start as null to begin at the first codec.
    void* it = nullptr;
    while (const AVCodec* c = av_codec_iterate(&it)) {
        if (!av_codec_is_encoder(c) || c->id != id) continue;
        const bool is_hardware = (c->capabilities & AV_CODEC_CAP_HARDWARE) != 0;
        if (is_hardware != hardware) continue;
        if ((c->capabilities & AV_CODEC_CAP_EXPERIMENTAL) != 0) continue;
        const AVPixelFormat f = planar_420_input(c);
        if (f == AV_PIX_FMT_NONE) continue;
        // The trial open comes after the cheap checks, so an encoder without a usable input is
        // never opened.
        if (hardware && !opens(c, f)) continue;
        return {c, f};
    }
    return {};
}

const probe_result& probe() {
    // A local static is initialised once even with several threads, and its entries never move, so
    // pointers into it stay valid.
    static const probe_result result = [] {
        ffmpeg::quiet_library_log();
        probe_result r;
        r.choices[0][0] = find(AV_CODEC_ID_H264, "libx264", false);
        r.choices[0][1] = find(AV_CODEC_ID_H264, "libx264", true);
        r.choices[1][0] = find(AV_CODEC_ID_HEVC, "libx265", false);
        r.choices[1][1] = find(AV_CODEC_ID_HEVC, "libx265", true);
        return r;
    }();
    return result;
}

}  // namespace

const video_encoder_choice* find_video_encoder(std::int32_t codec, bool hardware) {
    // Must come before the lookup: the table has two rows, and codec 2 would index past them.
    if (codec != 0 && codec != 1) return nullptr;
    const video_encoder_choice& c = probe().choices[codec][hardware ? 1 : 0];
    return c.codec != nullptr ? &c : nullptr;
}

bool has_video_encoder(std::int32_t codec, bool hardware) { return find_video_encoder(codec, hardware) != nullptr; }

std::vector<video_encoder_capability> query_video_encoders() {
    std::vector<video_encoder_capability> list;
    for (std::int32_t codec = 0; codec < 2; ++codec) {
        video_encoder_capability c;
        c.codec = codec;
        c.hardware = has_video_encoder(codec, true);
        c.software = has_video_encoder(codec, false);
        c.available = c.hardware || c.software;
        list.push_back(c);
    }
    list.push_back(video_encoder_capability{2, false, false, false});
    return list;
}

}  // namespace velmar::gamedev::runtime

/*
 * Encodes interleaved float samples to FLAC or MP3 with FFmpeg. encode_audio_file first checks the
 * input and prepares the target's folder, then lets the muxer write through the callbacks of
 * memory_sink while it feeds the encoder one block at a time. The order is fixed: open the
 * encoder, copy its parameters to the stream, write the header, send the frames, drain with a null
 * frame, write the trailer, flush. The collected bytes go to disk after all of that has succeeded;
 * an earlier failure returns through fail with its reason.
 */
#include "platform/audio_encoding.h"

#include "core/pcm_int16.h"
#include "core/safe_file_write.h"
#include "platform/ffmpeg_handles.h"
#include "platform/media_error.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

namespace velmar::gamedev::runtime {
namespace {

namespace fs = std::filesystem;

constexpr char invalid_input[] = "invalid PCM input for audio encoder";
// The block size asked of the FLAC encoder, and the fallback when an opened encoder reports a
// frame size of 0.
constexpr int max_flac_block = 4096;

// The encoded file is built in memory and written in one safe replace at the end, so a
// failure anywhere never leaves a partial file. Seekable, so the FLAC header gets its totals.
struct memory_sink {
    std::string bytes;
    // Where the next write lands. A seek may put it past the end; the write then grows the string,
    // which fills the gap with zero bytes.
    std::int64_t pos = 0;

    static int write(void* opaque, std::uint8_t* buf, int size) {
        auto* s = static_cast<memory_sink*>(opaque);
        // Writes may overwrite as well as append: with 100 bytes held, 8 bytes at position 4 end
        // at 12 and keep the size, while 50 bytes at position 100 grow it to 150.
        const auto end = static_cast<std::size_t>(s->pos) + static_cast<std::size_t>(size);
        if (end > s->bytes.size()) s->bytes.resize(end);
        std::memcpy(s->bytes.data() + s->pos, buf, static_cast<std::size_t>(size));
        s->pos = static_cast<std::int64_t>(end);
        return size;
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto* s = static_cast<memory_sink*>(opaque);
        const auto size = static_cast<std::int64_t>(s->bytes.size());
        std::int64_t base = 0;
        // FFmpeg may add the AVSEEK_FORCE flag to whence, so it is masked off before the
        // comparison. AVSEEK_SIZE is a question about the size and must not move the position.
        switch (whence & ~AVSEEK_FORCE) {
            case AVSEEK_SIZE: return size;
            case SEEK_SET: base = 0; break;
            case SEEK_CUR: base = s->pos; break;
            case SEEK_END: base = size; break;
            default: return AVERROR(EINVAL);
        }
        // A target before byte 0 is refused, since write turns pos into an unsigned index.
        if (offset < -base) return AVERROR(EINVAL);
        s->pos = base + offset;
        return s->pos;
    }
};

}  // namespace

bool encode_audio_file(const float* samples, std::size_t sample_count, int sample_rate, int channels,
                       const std::string& path, bool flac, int mp3_bitrate_kbps, std::string* error) {
    if (error != nullptr) error->clear();
    // Every failure names the file and FFmpeg's or the system's reason ("No space left on device").
    const auto fail = [&](const std::string& what, int code) {
        if (error != nullptr) *error = what + ": " + media_error_text(code);
        return false;
    };
    const char* format = flac ? "FLAC" : "MP3";
    const std::string writing = "could not write " + path;
    const std::string setting_up = fmt::format("could not set up the {} encoder for {}", format, path);
    const std::string encoding = fmt::format("could not encode {} as {}", path, format);
    // The test for channels <= 0 must come before the remainder, which would otherwise divide by
    // zero. The remainder refuses a partial last frame, such as 7 samples in stereo.
    if (samples == nullptr || sample_count == 0 || sample_rate <= 0 || channels <= 0 ||
        sample_count % static_cast<std::size_t>(channels) != 0 || path.empty()) {
        if (error != nullptr) *error = invalid_input;
        return false;
    }

    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path()) {
        // An existing folder is no error here. A folder made by this call stays even when the
        // encoding fails later.
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            if (error != nullptr) *error = "could not create encoded audio directory: " + ec.message();
            return false;
        }
    }
    if (fs::is_directory(target, ec)) return fail(writing, AVERROR(EISDIR));

    ffmpeg::quiet_library_log();
    // Declared before out so that it is destroyed after it: the I/O context holds a raw pointer to
    // this sink.
    memory_sink sink;
    AVFormatContext* raw = nullptr;
    int result = avformat_alloc_output_context2(&raw, nullptr, flac ? "flac" : "mp3", nullptr);
    if (result < 0 || raw == nullptr) return fail(setting_up, result < 0 ? result : media_unsupported);
    ffmpeg::custom_output_ptr out(raw);
    constexpr int io_buffer_size = 1 << 16;
    // Must come from av_malloc, because libavformat may free or replace the buffer itself.
    auto* io_buffer = static_cast<unsigned char*>(av_malloc(io_buffer_size));
    if (io_buffer == nullptr) return fail(setting_up, AVERROR(ENOMEM));
    out->pb = avio_alloc_context(io_buffer, io_buffer_size, 1, &sink, nullptr, memory_sink::write, memory_sink::seek);
    // Without an I/O context nothing else owns the buffer yet, so it is freed by hand on this
    // path.
    if (out->pb == nullptr) {
        av_free(io_buffer);
        return fail(setting_up, AVERROR(ENOMEM));
    }
    // Tells libavformat that pb was supplied by the caller and is not its own to close.
    out->flags |= AVFMT_FLAG_CUSTOM_IO;

    // The stream's types; one the encoder cannot take counts as the generic failure.
    const AVCodec* codec = flac ? avcodec_find_encoder(AV_CODEC_ID_FLAC) : avcodec_find_encoder_by_name("libmp3lame");
    if (codec == nullptr) return fail(setting_up, AVERROR_ENCODER_NOT_FOUND);
    if (!ffmpeg::sample_rate_supported(codec, sample_rate) || channels > (flac ? 8 : 2)) return fail(setting_up, media_unsupported);
    ffmpeg::codec_ptr encoder(avcodec_alloc_context3(codec));
    if (!encoder) return fail(setting_up, AVERROR(ENOMEM));
    encoder->sample_rate = sample_rate;
    // One tick is one sample frame, which lets the loop below use the frame index as the
    // timestamp.
    encoder->time_base = AVRational{1, sample_rate};
    av_channel_layout_default(&encoder->ch_layout, channels);
    if (flac) {
        // Interleaved 16-bit, the same layout as the input; the MP3 branch uses the planar form,
        // with one buffer per channel. The copy loops below depend on this choice.
        encoder->sample_fmt = AV_SAMPLE_FMT_S16;
        encoder->bits_per_raw_sample = 16;
        encoder->frame_size = max_flac_block;
    } else {
        encoder->sample_fmt = AV_SAMPLE_FMT_S16P;
        // Kilobits become bits per second after the clamp: a request for 128 gives 192000, one for
        // 256 gives 256000.
        encoder->bit_rate = static_cast<std::int64_t>(std::clamp(mp3_bitrate_kbps, 192, 320)) * 1000;
    }
    // Has to be set before avcodec_open2, as the encoder decides there where its global header
    // goes.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    result = avcodec_open2(encoder.get(), codec, nullptr);
    if (result < 0) return fail(setting_up, result);
    AVStream* stream = avformat_new_stream(out.get(), nullptr);
    if (stream == nullptr) return fail(setting_up, AVERROR(ENOMEM));
    stream->time_base = encoder->time_base;
    // Done after opening, when the encoder has filled in the extradata that the muxer needs for
    // the header.
    result = avcodec_parameters_from_context(stream->codecpar, encoder.get());
    if (result >= 0) result = avformat_write_header(out.get(), nullptr);
    if (result < 0) return fail(setting_up, result);

    // The encoder's own frame size (4096 for FLAC, 1152 for MP3); the last frame may be short.
    const std::size_t frames = sample_count / static_cast<std::size_t>(channels);
    // Read from the opened encoder, which may have set its own frame size.
    const auto block = static_cast<std::size_t>(encoder->frame_size > 0 ? encoder->frame_size : max_flac_block);
    ffmpeg::frame_ptr frame(av_frame_alloc());
    ffmpeg::packet_ptr packet(av_packet_alloc());
    if (!frame || !packet) return fail(encoding, AVERROR(ENOMEM));
    frame->format = encoder->sample_fmt;
    frame->sample_rate = sample_rate;
    // The buffer is allocated once for a full block; the loop lowers nb_samples when the last
    // block is short.
    frame->nb_samples = static_cast<int>(block);
    result = av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
    if (result >= 0) result = av_frame_get_buffer(frame.get(), 0);
    // first counts frames, not samples. 10000 FLAC frames in blocks of 4096 go out as 4096, 4096
    // and 1808, starting at 0, 4096 and 8192.
    for (std::size_t first = 0; result >= 0 && first < frames; first += block) {
        const std::size_t n = std::min(block, frames - first);
        // The encoder may still hold a reference to the previous block; this gives the frame its
        // own buffer in that case, so refilling it cannot change queued audio.
        result = av_frame_make_writable(frame.get());
        if (result < 0) break;
        frame->nb_samples = static_cast<int>(n);
        frame->pts = static_cast<std::int64_t>(first);
        const float* in = samples + first * static_cast<std::size_t>(channels);
        if (flac) {
            auto* dst = reinterpret_cast<std::int16_t*>(frame->data[0]);
            for (std::size_t i = 0; i < n * static_cast<std::size_t>(channels); ++i) dst[i] = core::float_to_int16(in[i]);
        } else {
            for (int c = 0; c < channels; ++c) {
                auto* dst = reinterpret_cast<std::int16_t*>(frame->extended_data[c]);
                // Picks one channel out of the interleaved input: in stereo, frame 2 of channel 1
                // is in[5].
                for (std::size_t i = 0; i < n; ++i) dst[i] = core::float_to_int16(in[i * channels + c]);
            }
        }
        result = ffmpeg::encode_and_write(encoder.get(), out.get(), stream, frame.get(), packet.get());
    }
    // A null frame ends the stream and brings out the packets the encoder still holds; without it
    // the end of the sound would be lost.
    if (result >= 0) result = ffmpeg::encode_and_write(encoder.get(), out.get(), stream, nullptr, packet.get());
    if (result >= 0) result = av_write_trailer(out.get());
    if (result >= 0) {
        // Up to 64 KiB may still sit in the I/O buffer. The flush moves it into sink.bytes and
        // must come before the error is read, so that a failed last write counts too.
        avio_flush(out->pb);
        result = out->pb->error;
    }
    if (result < 0) return fail(encoding, result);

    std::error_code why;
    if (core::write_file_replacing(target, sink.bytes, &why) != core::safe_write_result::ok) {
        if (error != nullptr) *error = writing + ": " + why.message();
        return false;
    }
    if (!fs::is_regular_file(target, ec)) return fail(writing, AVERROR(ENOENT));
    return true;
}

}  // namespace velmar::gamedev::runtime

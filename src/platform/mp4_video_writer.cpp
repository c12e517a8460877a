#include "platform/mp4_video_writer.h"

#include "core/pcm_int16.h"
#include "platform/ffmpeg_handles.h"
#include "platform/media_error.h"
#include "platform/video_encoder_choice.h"
#include "platform/video_encoder_probe.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace velmar::gamedev::runtime {
namespace {

namespace fs = std::filesystem;
using engine::video_export::options;

constexpr char already_open[] = "A native video export is already open.";
constexpr char container_refused[] = "Native video export supports MPEG-4 (.mp4) output.";
constexpr char configuration_failed[] = "Could not set up the selected MP4 video/audio encoding";
constexpr char frame_refused[] = "Video writer is not open or the frame is empty.";
constexpr char stride_too_small[] = "RGBA frame stride is smaller than the export width.";
constexpr char frame_too_large[] = "Video frame is too large for the video encoder.";
constexpr char frame_failed[] = "Could not encode a video frame";
constexpr char audio_refused[] = "Audio writer is not open or the audio block is empty.";
constexpr char audio_failed[] = "Could not encode the audio track";
constexpr char audio_not_open[] = "Audio writer is not open.";
constexpr char finish_audio_failed[] = "Could not finish the audio track";
constexpr char not_open[] = "Video writer is not open.";
constexpr char finalize_failed[] = "Could not finish the MP4 file";

struct scaler_closer {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using scaler_ptr = std::unique_ptr<SwsContext, scaler_closer>;

// The muxer writes through our own I/O onto the temporary file's descriptor.
int write_fd(void* opaque, std::uint8_t* buf, int size) {
    const int fd = *static_cast<int*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, buf + done, static_cast<std::size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return AVERROR(errno);
        }
        done += static_cast<int>(n);
    }
    return size;
}

std::int64_t seek_fd(void* opaque, std::int64_t offset, int whence) {
    const int fd = *static_cast<int*>(opaque);
    if ((whence & AVSEEK_SIZE) != 0) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : AVERROR(errno);
    }
    const off_t r = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return r < 0 ? AVERROR(errno) : static_cast<std::int64_t>(r);
}

// The process's umask without changing it (umask(2) would race with other threads' creates).
mode_t current_umask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0) continue;
        unsigned value = 0;
        if (std::sscanf(line.c_str() + 6, "%o", &value) == 1) return static_cast<mode_t>(value & 0777);
    }
    return 022;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// libx265 3.5 keeps one parameter block per opened encoder that x265_encoder_close never frees;
// it is the library's, not ours, and would fail every sanitizer run that writes HEVC.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }
#endif

std::uint32_t mp4_video_bit_rate(const options& o) {
    const double codec_factor = o.codec == 0 ? 1.0 : (o.codec == 1 ? 0.65 : (o.codec == 2 ? 12.0 : 1.0));
    double quality_factor = 1.0;
    if (o.quality == 0) quality_factor = 0.45;
    else if (o.quality == 1) quality_factor = 0.75;
    else if (o.quality == 3) quality_factor = 1.5;
    double rate = codec_factor * 0.1 * quality_factor * static_cast<double>(o.width) * static_cast<double>(o.height) *
                  static_cast<double>(o.fps);
    // NaN cannot arise from int32 inputs, but a clamp that keeps it out costs nothing.
    rate = std::isnan(rate) ? 500000.0 : std::clamp(rate, 500000.0, 800000000.0);
    return static_cast<std::uint32_t>(std::llround(rate));
}

struct mp4_video_writer::state {
    std::mutex mutex;
    options opts;
    bool open = false;
    bool audio_finished = false;

    fs::path target;
    fs::path temp;
    int fd = -1;
    int file_error = 0;  // the system's error of a failed write, sync or close of the file
    ffmpeg::custom_output_ptr out;
    ffmpeg::packet_ptr packet;

    ffmpeg::codec_ptr video;
    AVStream* video_stream = nullptr;
    scaler_ptr scaler;
    int converter_threads = 1;
    ffmpeg::frame_ptr rgba;  // the caller's pixels, lent to the converter for one frame
    ffmpeg::frame_ptr picture;
    std::int64_t last_frame_index = -1;

    ffmpeg::codec_ptr audio;
    AVStream* audio_stream = nullptr;
    ffmpeg::frame_ptr audio_frame;  // filled up to the encoder's frame size before each send
    ffmpeg::packet_ptr audio_packet;  // the audio encoder's own, so it may run beside the video
    int audio_fill = 0;
    std::int64_t audio_next_pts = 0;

    // A whole track encoded on a thread of its own while the frames come (encode_audio_track).
    // Its packets reach the muxer first and the video packets made meanwhile wait in held_video,
    // so the file is the one a track encoded before the first frame makes.
    std::thread audio_worker;
    std::vector<float> audio_track;
    std::vector<ffmpeg::packet_ptr> audio_packets;
    std::vector<ffmpeg::packet_ptr> held_video;
    int audio_worker_result = 0;
    std::atomic<bool> audio_done{false};
    std::atomic<bool> audio_stop{false};

    // Stops and joins the track's thread and drops what it made.
    void stop_audio_worker() {
        if (audio_worker.joinable()) {
            audio_stop = true;
            audio_worker.join();
        }
        audio_stop = false;
        audio_done = false;
        audio_worker_result = 0;
        audio_track = {};
        audio_packets.clear();
        held_video.clear();
    }

    // Closes without finishing; the temporary file goes, the target is never touched.
    void reset() {
        stop_audio_worker();
        out.reset();
        video.reset();
        audio.reset();
        scaler.reset();
        rgba.reset();
        picture.reset();
        audio_frame.reset();
        audio_packet.reset();
        packet.reset();
        video_stream = nullptr;
        audio_stream = nullptr;
        audio_fill = 0;
        audio_next_pts = 0;
        last_frame_index = -1;
        if (fd >= 0) ::close(fd);
        fd = -1;
        file_error = 0;
        if (!temp.empty()) {
            std::error_code ec;
            fs::remove(temp, ec);
        }
        temp.clear();
        target.clear();
        opts = options{};
        open = false;
        audio_finished = false;
    }

    int open_streams(const options& o);
    int convert(const std::uint8_t* pixels, std::size_t row_stride);
    int encode_audio(const float* samples, std::uint64_t frame_count, std::vector<ffmpeg::packet_ptr>* kept);
    int send_audio_frame(std::vector<ffmpeg::packet_ptr>* kept);
    int drain_audio(std::vector<ffmpeg::packet_ptr>* kept);
    int mux_audio_track(bool wait);
    int commit(const std::atomic<bool>* cancel);
    // The failure of `what` with `code` as the user reads it: a write the system refused (a full disk) names
    // the file and the system's reason, whatever step it happened in.
    std::string failure(std::string_view what, int code) const;
};

std::string mp4_video_writer::state::failure(std::string_view what, int code) const {
    const int written = file_error < 0 ? file_error : (out && out->pb != nullptr ? out->pb->error : 0);
    if (written < 0) return fmt::format("Could not write the video file {}: {}", target.string(), media_error_text(written));
    return fmt::format("{}: {}", what, media_error_text(code));
}

int mp4_video_writer::state::open_streams(const options& o) {
    // The encoder: hardware only when asked for; automatic prefers the software one.
    const video_encoder_choice* choice = nullptr;
    if (o.encoder == 1) choice = find_video_encoder(o.codec, true);
    else {
        choice = find_video_encoder(o.codec, false);
        if (choice == nullptr && o.encoder != 2) choice = find_video_encoder(o.codec, true);
    }
    if (choice == nullptr) return media_unsupported;

    // The temporary file beside the target, so the final rename stays on one file system.
    fs::path folder = o.output_path.parent_path();
    if (folder.empty()) folder = ".";
    std::string pattern = (folder / (o.output_path.filename().string() + ".tmp-XXXXXX")).string();
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return AVERROR(errno);
    temp = pattern;
    target = o.output_path;

    AVFormatContext* raw = nullptr;
    int result = avformat_alloc_output_context2(&raw, nullptr, "mp4", nullptr);
    if (result < 0 || raw == nullptr) return result < 0 ? result : media_unsupported;
    out.reset(raw);
    constexpr int io_buffer_size = 1 << 16;
    auto* io_buffer = static_cast<unsigned char*>(av_malloc(io_buffer_size));
    if (io_buffer == nullptr) return AVERROR(ENOMEM);
    out->pb = avio_alloc_context(io_buffer, io_buffer_size, 1, &fd, nullptr, write_fd, seek_fd);
    if (out->pb == nullptr) {
        av_free(io_buffer);
        return AVERROR(ENOMEM);
    }
    out->flags |= AVFMT_FLAG_CUSTOM_IO;
    const bool global_header = (out->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    // Video: the Part's bit rate, pts = frame index in a 1/fps time base, BT.709 limited range.
    video.reset(avcodec_alloc_context3(choice->codec));
    if (!video) return AVERROR(ENOMEM);
    video->width = o.width;
    video->height = o.height;
    video->time_base = AVRational{1, o.fps};
    video->framerate = AVRational{o.fps, 1};
    video->sample_aspect_ratio = AVRational{1, 1};
    video->pix_fmt = choice->format;
    video->bit_rate = static_cast<std::int64_t>(mp4_video_bit_rate(o));
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_BT709;
    video->colorspace = AVCOL_SPC_BT709;
    video->color_range = AVCOL_RANGE_MPEG;
    if (global_header) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* settings = nullptr;
    // At the export's generous bit rate the fast presets lose little and encode about twice
    // as fast as the default; an encoder without the option ignores it.
    av_dict_set(&settings, "preset", "veryfast", 0);
    if (o.codec == 0) {
        video->profile = FF_PROFILE_H264_MAIN;
        av_dict_set(&settings, "profile", "main", 0);
    } else {
        av_dict_set(&settings, "x265-params", "log-level=error", 0);
    }
    result = avcodec_open2(video.get(), choice->codec, &settings);
    av_dict_free(&settings);
    if (result < 0) return result;
    video_stream = avformat_new_stream(out.get(), nullptr);
    if (video_stream == nullptr) return AVERROR(ENOMEM);
    video_stream->time_base = video->time_base;
    video_stream->avg_frame_rate = video->framerate;
    result = avcodec_parameters_from_context(video_stream->codecpar, video.get());
    if (result < 0) return result;

    // The converter's own threads each write a band of the picture from the whole frame: the
    // same bytes as one thread, for a conversion that otherwise holds the encoding thread longest.
    scaler.reset(sws_alloc_context());
    if (!scaler) return AVERROR(ENOMEM);
    const std::pair<const char*, std::int64_t> scaler_settings[] = {
        {"srcw", o.width},        {"srch", o.height},        {"src_format", AV_PIX_FMT_RGBA},
        {"dstw", o.width},        {"dsth", o.height},        {"dst_format", choice->format},
        {"sws_flags", SWS_BILINEAR}, {"threads", std::max(converter_threads, 1)}};
    for (const auto& [name, value] : scaler_settings) {
        result = av_opt_set_int(scaler.get(), name, value, 0);
        if (result < 0) return result;
    }
    result = sws_init_context(scaler.get(), nullptr, nullptr);
    if (result < 0) return result;
    rgba.reset(av_frame_alloc());
    if (!rgba) return AVERROR(ENOMEM);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    picture.reset(av_frame_alloc());
    if (!picture) return AVERROR(ENOMEM);
    picture->format = choice->format;
    picture->width = o.width;
    picture->height = o.height;
    picture->color_primaries = AVCOL_PRI_BT709;
    picture->color_trc = AVCOL_TRC_BT709;
    picture->colorspace = AVCOL_SPC_BT709;
    picture->color_range = AVCOL_RANGE_MPEG;
    result = av_frame_get_buffer(picture.get(), 0);
    if (result < 0) return result;

    if (o.include_audio) {
        // FFmpeg's own AAC-LC; a rate it lacks is a configuration it does not provide.
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (aac == nullptr) return AVERROR_ENCODER_NOT_FOUND;
        if (!ffmpeg::sample_rate_supported(aac, o.sample_rate)) return media_unsupported;
        audio.reset(avcodec_alloc_context3(aac));
        if (!audio) return AVERROR(ENOMEM);
        audio->sample_rate = o.sample_rate;
        audio->time_base = AVRational{1, o.sample_rate};
        audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio->profile = FF_PROFILE_AAC_LOW;
        audio->bit_rate = o.channels == 1 ? 96000 : 192000;
        av_channel_layout_default(&audio->ch_layout, o.channels);
        if (global_header) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        result = avcodec_open2(audio.get(), aac, nullptr);
        if (result < 0) return result;
        audio_stream = avformat_new_stream(out.get(), nullptr);
        if (audio_stream == nullptr) return AVERROR(ENOMEM);
        audio_stream->time_base = audio->time_base;
        result = avcodec_parameters_from_context(audio_stream->codecpar, audio.get());
        if (result < 0) return result;
        audio_frame.reset(av_frame_alloc());
        if (!audio_frame) return AVERROR(ENOMEM);
        audio_frame->format = audio->sample_fmt;
        audio_frame->sample_rate = audio->sample_rate;
        audio_frame->nb_samples = audio->frame_size > 0 ? audio->frame_size : 1024;
        result = av_channel_layout_copy(&audio_frame->ch_layout, &audio->ch_layout);
        if (result >= 0) result = av_frame_get_buffer(audio_frame.get(), 0);
        if (result < 0) return result;
    }

    packet.reset(av_packet_alloc());
    audio_packet.reset(av_packet_alloc());
    if (!packet || !audio_packet) return AVERROR(ENOMEM);
    return avformat_write_header(out.get(), nullptr);
}

// The frame's pixels into `picture`. They are lent to the converter as a buffer it only reads
// and never frees, so it need not copy them first.
int mp4_video_writer::state::convert(const std::uint8_t* pixels, std::size_t row_stride) {
    const std::size_t bytes = row_stride * static_cast<std::size_t>(opts.height);
    AVBufferRef* lent = av_buffer_create(const_cast<std::uint8_t*>(pixels), bytes, [](void*, std::uint8_t*) {},
                                         nullptr, AV_BUFFER_FLAG_READONLY);
    if (lent == nullptr) return AVERROR(ENOMEM);
    rgba->buf[0] = lent;
    rgba->data[0] = const_cast<std::uint8_t*>(pixels);
    rgba->linesize[0] = static_cast<int>(row_stride);
    rgba->format = AV_PIX_FMT_RGBA;
    rgba->width = opts.width;
    rgba->height = opts.height;
    const int result = sws_scale_frame(scaler.get(), picture.get(), rgba.get());
    av_frame_unref(rgba.get());
    return result < 0 ? result : 0;
}

// Straight into the encoder's planar frame, through the same 16-bit quantisation as a PCM input;
// a second block continues where the first ended.
int mp4_video_writer::state::encode_audio(const float* samples, std::uint64_t frame_count,
                                          std::vector<ffmpeg::packet_ptr>* kept) {
    const auto channels = static_cast<std::uint64_t>(opts.channels);
    const int capacity = audio_frame->nb_samples;
    int result = 0;
    std::uint64_t done = 0;
    while (done < frame_count && result >= 0) {
        if (audio_stop.load(std::memory_order_relaxed)) return AVERROR_EXIT;
        if (audio_fill == 0) result = av_frame_make_writable(audio_frame.get());
        if (result < 0) break;
        const auto n = static_cast<int>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(capacity - audio_fill), frame_count - done));
        const float* in = samples + done * channels;
        for (std::uint64_t c = 0; c < channels; ++c) {
            auto* dst = reinterpret_cast<float*>(audio_frame->extended_data[c]) + audio_fill;
            for (int i = 0; i < n; ++i)
                dst[i] = static_cast<float>(core::float_to_int16(in[static_cast<std::uint64_t>(i) * channels + c])) /
                         32768.0f;
        }
        audio_fill += n;
        done += static_cast<std::uint64_t>(n);
        if (audio_fill == capacity) result = send_audio_frame(kept);
    }
    return result;
}

int mp4_video_writer::state::send_audio_frame(std::vector<ffmpeg::packet_ptr>* kept) {
    const int full = audio_frame->nb_samples;
    audio_frame->nb_samples = audio_fill;
    audio_frame->pts = audio_next_pts;
    const int result =
        ffmpeg::encode_and_write(audio.get(), out.get(), audio_stream, audio_frame.get(), audio_packet.get(), kept);
    audio_frame->nb_samples = full;
    audio_next_pts += audio_fill;
    audio_fill = 0;
    return result;
}

int mp4_video_writer::state::drain_audio(std::vector<ffmpeg::packet_ptr>* kept) {
    int result = 0;
    if (audio_fill > 0) result = send_audio_frame(kept);
    if (result >= 0)
        result = ffmpeg::encode_and_write(audio.get(), out.get(), audio_stream, nullptr, audio_packet.get(), kept);
    return result;
}

// Once the track's thread has finished (or, with wait, after waiting for it): its packets, then
// the video packets held back meanwhile, in the order they came.
int mp4_video_writer::state::mux_audio_track(bool wait) {
    if (!audio_worker.joinable()) return 0;
    if (!wait && !audio_done.load(std::memory_order_acquire)) return 0;
    audio_worker.join();
    int result = audio_worker_result;
    for (ffmpeg::packet_ptr& p : audio_packets)
        if (result >= 0) result = av_interleaved_write_frame(out.get(), p.get());
    for (ffmpeg::packet_ptr& p : held_video)
        if (result >= 0) result = av_interleaved_write_frame(out.get(), p.get());
    audio_track = {};
    audio_packets.clear();
    held_video.clear();
    return result;
}

// Drains the encoders, closes the container and puts the file in place.
int mp4_video_writer::state::commit(const std::atomic<bool>* cancel) {
    int result = mux_audio_track(true);
    if (result >= 0) result = ffmpeg::encode_and_write(video.get(), out.get(), video_stream, nullptr, packet.get());
    if (result >= 0 && audio && !audio_finished) result = drain_audio(nullptr);
    if (result >= 0) result = av_write_trailer(out.get());
    if (result >= 0) {
        avio_flush(out->pb);
        result = out->pb->error;
    }
    if (result < 0) return result;
    // A temporary from mkstemp is private (0600); the movie gets the usual mode of a new file.
    if (::fchmod(fd, static_cast<mode_t>(0666 & ~current_umask())) != 0) return AVERROR(errno);
    if (::fsync(fd) != 0) return file_error = AVERROR(errno);
    const int closed = ::close(fd);
    const int close_errno = errno;
    fd = -1;
    if (closed != 0) return file_error = AVERROR(close_errno);
    // The last moment a cancel can keep the target as it was.
    if (cancel != nullptr && cancel->load()) return AVERROR_EXIT;
    if (::rename(temp.c_str(), target.c_str()) != 0) return AVERROR(errno);
    temp.clear();
    return 0;
}

mp4_video_writer::mp4_video_writer() : state_(std::make_unique<state>()) {}

mp4_video_writer::~mp4_video_writer() { discard(); }

bool mp4_video_writer::open(const options& o, std::string* error) {
    std::lock_guard lock(state_->mutex);
    state& s = *state_;
    if (s.open) {
        if (error != nullptr) *error = already_open;
        return false;
    }
    const std::vector<std::string> problems = engine::video_export::validate_options(o, query_video_encoders());
    if (!problems.empty()) {
        if (error != nullptr) *error = problems.front();
        return false;
    }
    if (o.container != 0) {
        if (error != nullptr) *error = container_refused;
        return false;
    }
    ffmpeg::quiet_library_log();
    const int result = s.open_streams(o);
    if (result < 0) {
        // No temporary made (with an encoder found): the folder refused the new file.
        if (error != nullptr)
            *error = s.temp.empty() && result != media_unsupported
                         ? fmt::format("Could not create the video file {}: {}", o.output_path.string(),
                                       media_error_text(result))
                         : s.failure(configuration_failed, result);
        s.reset();
        return false;
    }
    s.opts = o;
    s.open = true;
    s.audio_finished = false;
    return true;
}

bool mp4_video_writer::append_video_frame(const std::uint8_t* rgba, std::size_t row_stride, std::uint64_t frame_index,
                                          std::string* error) {
    std::lock_guard lock(state_->mutex);
    state& s = *state_;
    if (!s.open || !s.out || rgba == nullptr) {
        if (error != nullptr) *error = frame_refused;
        return false;
    }
    const auto row = static_cast<std::uint64_t>(s.opts.width) * 4u;
    if (row_stride < row) {
        if (error != nullptr) *error = stride_too_small;
        return false;
    }
    if (static_cast<std::uint64_t>(s.opts.height) * row >= 0xFFFFFFFFull || row_stride > INT_MAX) {
        if (error != nullptr) *error = frame_too_large;
        return false;
    }
    // Timestamps are the frame index in 1/fps; they must rise, or the stream would be broken.
    if (frame_index > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
        static_cast<std::int64_t>(frame_index) <= s.last_frame_index) {
        if (error != nullptr) *error = s.failure(frame_failed, AVERROR(EINVAL));
        return false;
    }
    int result = s.mux_audio_track(false);
    if (result < 0) {
        if (error != nullptr) *error = s.failure(audio_failed, result);
        return false;
    }
    result = av_frame_make_writable(s.picture.get());
    if (result >= 0) result = s.convert(rgba, row_stride);
    if (result >= 0) {
        s.picture->pts = static_cast<std::int64_t>(frame_index);
        result = ffmpeg::encode_and_write(s.video.get(), s.out.get(), s.video_stream, s.picture.get(), s.packet.get(),
                                          s.audio_worker.joinable() ? &s.held_video : nullptr);
    }
    if (result < 0) {
        if (error != nullptr) *error = s.failure(frame_failed, result);
        return false;
    }
    s.last_frame_index = static_cast<std::int64_t>(frame_index);
    return true;
}

bool mp4_video_writer::append_audio(const float* samples, std::uint64_t frame_count, std::string* error) {
    std::lock_guard lock(state_->mutex);
    state& s = *state_;
    if (!s.open || !s.out || !s.opts.include_audio || !s.audio || s.audio_finished || samples == nullptr ||
        frame_count == 0) {
        if (error != nullptr) *error = audio_refused;
        return false;
    }
    const auto channels = static_cast<std::uint64_t>(s.opts.channels);
    if (frame_count > std::numeric_limits<std::uint64_t>::max() / channels / sizeof(float)) {
        if (error != nullptr) *error = s.failure(audio_failed, AVERROR(EINVAL));
        return false;
    }
    const int result = s.encode_audio(samples, frame_count, nullptr);
    if (result < 0) {
        if (error != nullptr) *error = s.failure(audio_failed, result);
        return false;
    }
    return true;
}

bool mp4_video_writer::encode_audio_track(std::vector<float> samples, std::string* error) {
    std::lock_guard lock(state_->mutex);
    state& s = *state_;
    const std::uint64_t frame_count = s.open ? samples.size() / static_cast<std::size_t>(s.opts.channels) : 0;
    // Refused after a block of append_audio too: the track is a whole one.
    if (!s.open || !s.out || !s.opts.include_audio || !s.audio || s.audio_finished || s.audio_fill > 0 ||
        s.audio_next_pts > 0 || frame_count == 0) {
        if (error != nullptr) *error = audio_refused;
        return false;
    }
    s.audio_track = std::move(samples);
    // Until it is joined only this thread touches the audio encoder, its frame and the packets it
    // keeps; it never writes to the file.
    s.audio_worker = std::thread([&s, frame_count] {
        int result = s.encode_audio(s.audio_track.data(), frame_count, &s.audio_packets);
        if (result >= 0) result = s.drain_audio(&s.audio_packets);
        s.audio_worker_result = result;
        s.audio_done.store(true, std::memory_order_release);
    });
    s.audio_finished = true;
    return true;
}

bool mp4_video_writer::finish_audio(std::string* error) {
    std::lock_guard lock(state_->mutex);
    state& s = *state_;
    if (!s.open || !s.out || !s.opts.include_audio || !s.audio) {
        if (error != nullptr) *error = audio_not_open;
        return false;
    }
    if (s.audio_finished) return true;
    const int result = s.drain_audio(nullptr);
    if (result < 0) {
        if (error != nullptr) *error = s.failure(finish_audio_failed, result);
        return false;
    }
    s.audio_finished = true;
    return true;
}

bool mp4_video_writer::finalize(std::string* error, const std::atomic<bool>* cancel) {
    std::lock_guard lock(state_->mutex);
    state& s = *state_;
    if (!s.open || !s.out) {
        if (error != nullptr) *error = not_open;
        return false;
    }
    const int result = s.commit(cancel);
    if (result < 0 && error != nullptr)
        *error = s.failure(fmt::format("{} {}", finalize_failed, s.target.string()), result);
    s.reset();  // removes the temporary when the commit did not put it in place
    if (result < 0) return false;
    return true;
}

void mp4_video_writer::set_converter_threads(int threads) {
    std::lock_guard lock(state_->mutex);
    state_->converter_threads = std::clamp(threads, 1, 16);
}

void mp4_video_writer::discard() {
    std::lock_guard lock(state_->mutex);
    if (state_->open) state_->reset();
}

}  // namespace velmar::gamedev::runtime

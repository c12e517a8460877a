#include "platform/audio_decoding.h"

#include "core/logger.h"
#include "core/regular_file.h"
#include "platform/ffmpeg_handles.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace velmar::gamedev::runtime {
namespace {

// Only local files, and only audio containers: a project names the file, and the
// library's other demuxers (playlists, concatenation) would open further paths or URLs.
constexpr char audio_containers[] = "wav,w64,mp3,flac,ogg,aac,mov,asf,aiff,matroska,caf";
// The output device takes one buffer with a 32-bit byte size.
constexpr std::uint64_t max_clip_bytes = 0xFFFFFFFFull;
constexpr int bytes_per_frame = decoded_channels * 2;
constexpr std::uint64_t decoded_bytes_per_second = std::uint64_t{decoded_sample_rate} * bytes_per_frame;

std::atomic<std::uint32_t> max_seconds{3600};

bool rate_supported(int rate) { return rate >= min_decoded_input_rate && rate <= max_decoded_input_rate; }

std::string unsupported_rate(int rate) { return fmt::format("unsupported sample rate: {} Hz", rate); }

std::string too_long(std::uint64_t seconds) { return fmt::format("decoded audio longer than {} s", seconds); }

// The stream's length as its header gives it; 0 when unknown or only estimated from the bit rate.
double header_seconds(const AVFormatContext& input, const AVStream& stream) {
    if (input.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return 0.0;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0 && stream.time_base.den > 0)
        return static_cast<double>(stream.duration) * av_q2d(stream.time_base);
    return 0.0;
}

// FFmpeg reads the file through our descriptor and never opens a path itself: the file was found a
// regular file when it was opened, so a FIFO or a device in its place cannot block a read.
int read_file(void* opaque, std::uint8_t* buffer, int size) {
    auto* file = static_cast<core::regular_file*>(opaque);
    bool failed = false;
    const std::size_t got = file->read(buffer, static_cast<std::size_t>(size), &failed);
    if (got > 0) return static_cast<int>(got);
    return failed ? AVERROR(EIO) : AVERROR_EOF;
}

std::int64_t seek_file(void* opaque, std::int64_t offset, int whence) {
    auto* file = static_cast<core::regular_file*>(opaque);
    if (whence & AVSEEK_SIZE) return static_cast<std::int64_t>(file->size());
    const off_t at = ::lseek(file->descriptor(), static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

struct io_closer {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

// The opened file and the demuxer reading it; destroyed in the reverse order.
struct input_file {
    core::regular_file file;
    std::unique_ptr<AVIOContext, io_closer> io;
    ffmpeg::input_ptr input;
};

// False with `refusal` saying why when the file is no regular file or empty.
bool open_input(const char* path, input_file& in, std::string& refusal) {
    ffmpeg::quiet_library_log();
    in.file = core::regular_file(std::filesystem::path(reinterpret_cast<const char8_t*>(path)));
    if (!in.file.is_open()) {
        refusal = in.file.reason();
        return false;
    }
    if (in.file.size() == 0) {
        refusal = "the file is empty";
        return false;
    }
    constexpr int io_buffer_bytes = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(io_buffer_bytes));
    if (buffer == nullptr) return false;
    in.io.reset(avio_alloc_context(buffer, io_buffer_bytes, 0, &in.file, read_file, nullptr, seek_file));
    if (!in.io) {
        av_free(buffer);
        return false;
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) return false;
    raw->pb = in.io.get();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", audio_containers, 0);
    // The name still guides the probe by its extension.
    const int result = avformat_open_input(&raw, path, nullptr, &options);
    av_dict_free(&options);
    if (result < 0) return false;  // the context is freed on failure
    in.input.reset(raw);
    return avformat_find_stream_info(in.input.get(), nullptr) >= 0;
}

// Turns whatever the decoder gives into interleaved 16-bit stereo at 44100 Hz.
class pcm_converter {
public:
    // A refusal of the bounds is said in `refusal`; other failures leave it empty.
    pcm_converter(std::vector<std::uint8_t>& out, std::string& refusal, std::uint64_t seconds)
        : out(out),
          refusal(refusal),
          seconds(seconds),
          limit(std::min(max_clip_bytes, seconds * decoded_bytes_per_second)) {}

    bool append(const AVFrame* frame) {
        if (!matches(frame) && !configure(frame)) return false;
        return convert(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    }

    bool flush() { return !resampler || convert(nullptr, 0); }

private:
    bool matches(const AVFrame* f) const {
        return resampler && f->format == in_format && f->sample_rate == in_rate &&
               f->ch_layout.nb_channels == in_channels;
    }

    bool configure(const AVFrame* f) {
        resampler.reset();
        if (!rate_supported(f->sample_rate)) {
            refusal = unsupported_rate(f->sample_rate);
            return false;
        }
        if (f->ch_layout.nb_channels <= 0 || f->format < 0) return false;
        AVChannelLayout in_layout{};
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&in_layout, f->ch_layout.nb_channels);
        else if (av_channel_layout_copy(&in_layout, &f->ch_layout) < 0)
            return false;
        AVChannelLayout out_layout = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* raw = nullptr;
        const int made = swr_alloc_set_opts2(&raw, &out_layout, AV_SAMPLE_FMT_S16, decoded_sample_rate, &in_layout,
                                             static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in_layout);
        ffmpeg::resampler_ptr swr(raw);
        if (made < 0 || !swr) return false;
        if (f->ch_layout.nb_channels == 1) {
            // Mono goes to both sides at full level (the default mix lowers it by 3 dB).
            const double both[2] = {1.0, 1.0};
            if (swr_set_matrix(swr.get(), both, 1) < 0) return false;
        }
        if (swr_init(swr.get()) < 0) return false;
        resampler = std::move(swr);
        in_format = f->format;
        in_rate = f->sample_rate;
        in_channels = f->ch_layout.nb_channels;
        return true;
    }

    bool convert(const std::uint8_t** in, int in_frames) {
        for (;;) {
            const int room = swr_get_out_samples(resampler.get(), in_frames);
            if (room < 0) return false;
            if (room == 0) return true;
            const std::uint64_t used = out.size();
            // Room for one frame past the bound at most: a clip that passes it is seen there,
            // and the rest stays in the resampler.
            const std::uint64_t left = (limit - used) / bytes_per_frame;
            const std::uint64_t take = std::min<std::uint64_t>(static_cast<std::uint64_t>(room), left + 1);
            grow(used + take * bytes_per_frame);
            std::uint8_t* dst = out.data() + used;
            const int made = swr_convert(resampler.get(), &dst, static_cast<int>(take), in, in_frames);
            if (made < 0) return false;
            if (static_cast<std::uint64_t>(made) > left) {
                refusal = too_long(seconds);
                return false;
            }
            out.resize(used + static_cast<std::size_t>(made) * bytes_per_frame);
            // Input is taken whole; when flushing, repeat until the delay line is empty.
            if (in != nullptr || made == 0) return true;
        }
    }

    // Grows by doubling as a vector does until a step would pass half the bound; that step reserves the
    // bound and a frame at once. The last copy thus moves at most half the bound into pages not yet
    // touched, and resident memory never passes the bound and one packet (doubling all the way had the
    // old and the new buffer, up to twice the bound, resident together).
    void grow(std::uint64_t size) {
        if (size > out.capacity()) {
            std::uint64_t capacity = std::max<std::uint64_t>(size, 2 * std::uint64_t{out.capacity()});
            if (capacity > limit / 2) capacity = limit + bytes_per_frame;
            out.reserve(static_cast<std::size_t>(capacity));
        }
        out.resize(static_cast<std::size_t>(size));
    }

    std::vector<std::uint8_t>& out;
    std::string& refusal;
    const std::uint64_t seconds;
    const std::uint64_t limit;
    ffmpeg::resampler_ptr resampler;
    int in_format = -1;
    int in_rate = 0;
    int in_channels = 0;
};

// Decodes the first audio stream of path into 16-bit stereo bytes; false on a failed read, with
// `refusal` saying why when a bound refused the file.
// With first_samples_only it stops at the first samples that come out.
bool decode_pcm(const char* path, std::vector<std::uint8_t>& data, std::string& refusal,
                bool first_samples_only = false) {
    input_file opened;
    if (!open_input(path, opened, refusal)) return false;
    AVFormatContext* input = opened.input.get();
    int stream = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            stream = static_cast<int>(i);
            break;
        }
    }
    if (stream < 0) return false;
    // A rate the container declares is refused before any decoder is opened.
    const int declared_rate = input->streams[stream]->codecpar->sample_rate;
    if (declared_rate != 0 && !rate_supported(declared_rate)) {
        refusal = unsupported_rate(declared_rate);
        return false;
    }
    // So is a clip whose header says it is longer than the bound, before anything is decoded; a duration
    // guessed from the bit rate is no ground for a refusal.
    const std::uint32_t bound_seconds = max_seconds.load();
    if (header_seconds(*input, *input->streams[stream]) > static_cast<double>(bound_seconds)) {
        refusal = too_long(bound_seconds);
        return false;
    }
    const AVCodec* codec = avcodec_find_decoder(input->streams[stream]->codecpar->codec_id);
    if (codec == nullptr) return false;
    ffmpeg::codec_ptr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), input->streams[stream]->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return false;

    ffmpeg::packet_ptr packet(av_packet_alloc());
    ffmpeg::frame_ptr frame(av_frame_alloc());
    if (!packet || !frame) return false;
    pcm_converter converter(data, refusal, bound_seconds);

    // Corrupt packets are skipped, as players do; any other decoder error fails the file.
    const auto drain = [&]() {
        for (;;) {
            const int got = avcodec_receive_frame(decoder.get(), frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF || got == AVERROR_INVALIDDATA) return true;
            if (got < 0) return false;
            const bool ok = converter.append(frame.get());
            av_frame_unref(frame.get());
            if (!ok) return false;
        }
    };

    for (;;) {
        const int read = av_read_frame(input, packet.get());
        if (read == AVERROR_EOF) break;
        if (read < 0) return false;
        if (packet->stream_index == stream) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR_INVALIDDATA) return false;
            if (!drain()) return false;
            if (first_samples_only && !data.empty()) return true;
        } else {
            av_packet_unref(packet.get());
        }
    }
    if (avcodec_send_packet(decoder.get(), nullptr) < 0 || !drain()) return false;
    return converter.flush();
}

// Why a file gave no sound where the decoders said nothing: one that is not there is said to be missing.
std::string undecoded_reason(const char* utf8_path) {
    std::error_code ec;
    const std::filesystem::path path(reinterpret_cast<const char8_t*>(utf8_path));
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found)
        return std::make_error_code(std::errc::no_such_file_or_directory).message();
    return "cannot decode";
}

}  // namespace

void set_max_decoded_audio_seconds(std::uint32_t seconds) {
    max_seconds = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(seconds, 1, max_clip_bytes / decoded_bytes_per_second));
}

std::uint32_t max_decoded_audio_seconds() { return max_seconds.load(); }

int decode_audio_file(decoded_audio* target, const char* utf8_path, std::string* reason) {
    if (target == nullptr || utf8_path == nullptr || utf8_path[0] == '\0') {
        if (reason != nullptr) *reason = "cannot decode";
        return -1;
    }
    auto clip = std::make_unique<pcm_clip>();
    std::string refusal;
    if (!decode_pcm(utf8_path, clip->data, refusal) || clip->data.empty()) {
        if (!refusal.empty())
            core::logger::instance().log(core::log_level::warning,
                                         fmt::format("[audio] refused '{}': {}", utf8_path, refusal), false);
        if (reason != nullptr) *reason = refusal.empty() ? undecoded_reason(utf8_path) : refusal;
        return -1;
    }

    wave_format& f = clip->format;
    f.format_tag = 1;
    f.channels = decoded_channels;
    f.samples_per_second = decoded_sample_rate;
    f.bits_per_sample = 16;
    f.block_align = static_cast<std::uint16_t>(f.bits_per_sample * f.channels / 8);
    f.average_bytes_per_second = f.samples_per_second * f.block_align;
    f.extra_size = 0;
    clip->frame_count = static_cast<std::uint32_t>(clip->data.size() / f.block_align);

    target->clip = std::move(clip);
    target->duration = static_cast<double>(target->clip->data.size()) / f.average_bytes_per_second;
    target->title = std::filesystem::path(utf8_path).stem().string();
    target->artist.clear();
    target->album.clear();
    target->genre.clear();
    target->comment.clear();
    return 0;
}

bool audio_file_decodes(const char* utf8_path, std::string* reason) {
    const auto refuse = [&](std::string why) {
        if (reason != nullptr) *reason = std::move(why);
        return false;
    };
    if (utf8_path == nullptr || utf8_path[0] == '\0') return refuse("cannot decode");
    std::vector<std::uint8_t> first;
    std::string refusal;
    if (!decode_pcm(utf8_path, first, refusal, true) || first.empty())
        return refuse(refusal.empty() ? "cannot decode" : refusal);
    return true;
}

int decode_audio_file_float(const char* utf8_path, float_pcm* target, std::string* reason) {
    const auto refuse = [reason] {
        if (reason != nullptr) *reason = "cannot decode";
        return -1;
    };
    if (utf8_path == nullptr || target == nullptr) return refuse();
    target->sample_rate = 0;
    target->channels = 0;
    target->samples.clear();
    decoded_audio decoded;
    if (decode_audio_file(&decoded, utf8_path, reason) != 0) return -1;
    const pcm_clip& clip = *decoded.clip;
    if (clip.format.samples_per_second == 0 || clip.format.channels == 0 || clip.format.bits_per_sample != 16)
        return refuse();
    const std::size_t count = clip.data.size() / 2;
    target->samples.resize(count);
    const std::uint8_t* bytes = clip.data.data();
    for (std::size_t i = 0; i < count; ++i) {
        const auto value = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        target->samples[i] = std::clamp(static_cast<float>(value) / 32768.0f, -1.0f, 1.0f);
    }
    target->sample_rate = static_cast<std::int32_t>(clip.format.samples_per_second);
    target->channels = clip.format.channels;
    return target->samples.empty() ? refuse() : 0;
}

}  // namespace velmar::gamedev::runtime

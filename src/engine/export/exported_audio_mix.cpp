/*
 * Renders the sound of a whole project into one file below the resources folder, and rewrites a
 * project to play that file in place of its own clips. Rendering plans the timeline at 60 frames
 * per second, mixes the planned clips and then either writes a WAV through a temporary file or
 * lets the encoder write FLAC or MP3 at the target. Rewriting throws away the clips that rendering
 * reads, so it has to come second when both work on the same project.
 */
#include "engine/export/exported_audio_mix.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "engine/export/export_audio_mix.h"
#include "engine/export/export_frame_plan.h"
#include "engine/export/export_limits.h"
#include "engine/export/file_descriptor.h"
#include "engine/export/scoped_path_remover.h"
#include "engine/export/timeline_export_request.h"
#include "engine/export/wav_file_writer.h"
#include "engine/project/project.h"
#include "platform/audio_encoding.h"

namespace velmar::gamedev::engine::demo_export {

namespace fs = std::filesystem;
using resource_archive::file_descriptor;

namespace {

// Values other than 1 and 2 mean MP3. mix_format_name and the encoding branch in
// render_exported_audio_mix sort the values the same way, and all three must agree or the file's
// name would not match its content.
const char* mix_extension(std::int32_t format) {
    switch (format) {
        case 1: return ".flac";
        case 2: return ".wav";
        default: return ".mp3";
    }
}

const char* mix_format_name(std::int32_t format) {
    switch (format) {
        case 1: return "FLAC";
        case 2: return "WAV";
        default: return "MP3";
    }
}

// The result is false in every case, so a caller can store the message and fail in one statement.
bool set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// Copies the open temporary file into place, through a name of our own
// beside the target, so a failed copy never leaves half a mix at F.
bool copy_descriptor_to(int from, const fs::path& target, std::string* why) {
    // Writing left the descriptor's position behind the data, so the copy has to go back to the
    // first byte.
    if (::lseek(from, 0, SEEK_SET) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    // In the target's own folder, so the rename at the end stays on one file system and replaces
    // the target in one step.
    const fs::path partial = target.string() + ".partial";
    // O_EXCL makes the open fail if the name is already taken, and the copy then gives up with
    // that error.
    file_descriptor out(::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out.valid()) {
        *why = std::strerror(errno);
        return false;
    }
    // Set up only after the open succeeded, so a file that already had this name is not removed on
    // failure.
    scoped_path_remover partial_guard(partial);
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        bool failed = false;
        const std::size_t n = resource_archive::read_full(from, buffer.data(), buffer.size(), &failed);
        if (failed || !resource_archive::write_all(out.get(), buffer.data(), n)) {
            *why = std::strerror(errno);
            return false;
        }
        // A short read is taken as the end. A file of exactly 65536 bytes needs a second round,
        // which reads nothing.
        if (n < buffer.size()) break;
    }
    // Closing is checked before the rename because some file systems report a failed write only
    // then.
    if (!out.close() || ::rename(partial.c_str(), target.c_str()) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    partial_guard.release();
    return true;
}

}  // namespace

// True with an empty *mix_path means that the project has no audio clips and no file was made.
// After a failure the path may already be set, so it counts only together with true.
bool render_exported_audio_mix(const project& p, const fs::path& project_path, const fs::path& resources_folder,
                               const options& o, fs::path* mix_path, export_resource_counts* counts,
                               std::string* error) {
    if (mix_path) mix_path->clear();
    playback::timeline_export_request request;
    request.start_time = 0.0;
    request.end_time = 0.0;  // the whole timeline
    request.frames_per_second = 60.0;
    request.render_settings = renderer::render_backend_settings{};
    request.output_width = p.settings.default_render_width;
    request.output_height = p.settings.default_render_height;
    request.file_prefix = "frame";
    request.file_extension = ".png";

    // Times from the file may be huge: a clear refusal before any work.
    const playback::export_sample_span span = playback::resolve_export_sample_span(p, request);
    // Sampling would throw std::length_error for such a span; asking first turns that into an
    // ordinary error message.
    if (!span.bounded) return set_error(error, playback::export_span_too_long_message(span));
    const std::vector<playback::export_frame_plan_item> plan = playback::build_export_frame_plan(p, request);
    if (playback::collect_export_audio_clips(plan).empty()) return true;

    const playback::export_audio_format format{o.sample_rate, o.channels};
    // The mix ends at the last sampled time, not at the exact end of the timeline: 1.01 s at 60
    // per second is 60 whole steps, so the duration is 1.0 s.
    const double duration = plan.empty() ? 0.0 : std::max(plan.back().time, 0.0);
    // Only the verdict is wanted here, hence no place for the frame count.
    if (!playback::export_audio_mix_frames(duration, std::max(o.sample_rate, 1), std::max(o.channels, 1), nullptr)) {
        return set_error(error, playback::export_audio_too_long_message(duration, o.sample_rate, o.channels));
    }
    const playback::export_audio_mix mix = playback::mix_project_audio(plan, project_path, format);
    // One missing source fails the whole mix, and the message names just the first.
    if (!mix.missing_sources.empty()) {
        return set_error(error, fmt::format("could not render export audio mix; missing audio source '{}' ({})",
                                            mix.missing_sources.front(), mix.missing_reasons.front()));
    }

    std::error_code ec;
    fs::create_directories(resources_folder / "exports" / "audio", ec);
    if (ec)
        return set_error(error, fmt::format("could not prepare export audio directory {}: {}",
                                            (resources_folder / "exports" / "audio").string(), ec.message()));
    const fs::path relative = fs::path("exports/audio/timeline_mix" + std::string(mix_extension(o.audio_format)));
    if (mix_path) *mix_path = relative;
    const fs::path target = resources_folder / relative;

    if (o.audio_format == 2) {
        // A name nobody can guess, made exclusively and written through its
        // descriptor: no file of someone else's is written or followed.
        const fs::path folder = fs::temp_directory_path();  // throws when there is none
        std::string name = (folder / "tindrel_export_mix_XXXXXX.wav").string();
        // mkstemps writes the chosen name back into the string, which later lines use. The 4 is
        // the length of ".wav", the part after the X letters that must stay as it is.
        file_descriptor temporary(::mkstemps(name.data(), 4));
        if (!temporary.valid()) {
            return set_error(error, fmt::format("could not render temporary export audio mix: {}", name));
        }
        ::fcntl(temporary.get(), F_SETFD, FD_CLOEXEC);
        // Covers each way out from here. After a successful rename the temporary name is gone and
        // nothing is left to remove.
        const scoped_path_remover remove_temporary{fs::path(name)};
        // Cleared so that an old error is not reported as the reason for a failed write.
        errno = 0;
        if (!playback::write_wav_descriptor(mix, temporary.get())) {
            // A write that failed says why ("No space left on device"); a mix the writer refuses has no reason.
            const int why = errno;
            return set_error(error, fmt::format("could not render temporary export audio mix: {}{}", name,
                                                why != 0 ? std::string(": ") + std::strerror(why) : std::string()));
        }
        // mkstemps made it 0600; the mix gets the usual mode of a new file.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(temporary.get(), 0666 & ~mask);
        // A rename cannot cross file systems, which is common when the temporary folder is a mount
        // of its own. The data is then copied from the descriptor, which is still open.
        if (::rename(name.c_str(), target.c_str()) != 0) {
            std::string why;
            if (!copy_descriptor_to(temporary.get(), target, &why)) {
                return set_error(error, fmt::format("could not publish WAV audio mix to {}: {}", target.string(), why));
            }
        }
    } else {
        const bool flac = o.audio_format == 1;
        std::string encoder_error;
        // The number after the flac flag has two meanings: a compression level for FLAC, kilobits
        // per second for MP3.
        if (!runtime::encode_audio_file(mix.samples.data(), mix.samples.size(), mix.sample_rate, mix.channels,
                                        target.string(), flac, flac ? o.flac_compression_level : o.mp3_bitrate_kbps,
                                        &encoder_error)) {
            return set_error(error, encoder_error);
        }
    }
    // Reached only with the mix in place, so failures and projects without clips leave the counts
    // alone.
    if (counts) {
        counts->mixes += 1;
        counts->mix_format = mix_format_name(o.audio_format);
    }
    return true;
}

// Expects the path of a rendered mix. The path is stored as given, and the project's former tracks
// and clips are gone afterwards.
void use_exported_mix_in_project(project& p, const fs::path& mix_path) {
    // Forward slashes on every platform.
    const std::string path = mix_path.generic_string();
    double timeline_end = 0.0;
    for (const scene_record& s : p.scenes) {
        if (s.enabled && s.end_time > timeline_end) timeline_end = s.end_time;
    }
    audio_track entry;
    entry.id = "exported_timeline_mix";
    entry.name = "Exported Timeline Mix";
    entry.path = path;
    entry.clip_start_time = 0.0;
    entry.clip_end_time = timeline_end;
    p.resources.audio_tracks.clear();
    p.resources.audio_tracks.push_back(std::move(entry));

    for (scene_record& s : p.scenes) {
        // Cleared before the test below, so that disabled and empty scenes do not keep clips whose
        // tracks were just removed.
        s.audio_clips.clear();
        const double duration = std::max(s.end_time - s.start_time, 0.0);
        // Written as a negation so that a NaN duration is skipped too.
        if (!s.enabled || !(duration > 0.0)) continue;
        audio_track clip;
        clip.id = "exported_timeline_mix_" + s.id;
        clip.source_audio_id = "exported_timeline_mix";
        clip.name = "Exported Timeline Mix";
        clip.path = path;
        // Clip times count from the start of the scene, while the offset counts from the start of
        // the mix. A scene from 4 to 10 gets a clip from 0 to 6 with offset 4.
        clip.clip_start_time = 0.0;
        clip.clip_end_time = duration;
        clip.source_offset = s.start_time > 0.0 ? s.start_time : 0.0;
        s.audio_clips.push_back(std::move(clip));
    }
}

}  // namespace velmar::gamedev::engine::demo_export

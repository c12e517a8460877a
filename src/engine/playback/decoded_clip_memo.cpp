#include "engine/playback/decoded_clip_memo.h"

#include <system_error>
#include <utility>

namespace velmar::gamedev::engine::playback {

audio_file_stamp audio_file_stamp::of(const std::string& utf8_path) {
    const std::filesystem::path path(std::u8string(utf8_path.begin(), utf8_path.end()));
    std::error_code size_error, time_error;
    audio_file_stamp s;
    s.size = std::filesystem::file_size(path, size_error);
    s.written = std::filesystem::last_write_time(path, time_error);
    s.known = !size_error && !time_error;
    return s;
}

void decoded_clip_memo::keep(const std::string& file, const audio_file_stamp& decoded_from,
                             const runtime::decoded_audio& audio) {
    if (!decoded_from.known || !audio.clip) return;
    for (const entry& e : entries_)
        if (e.file == file) return;
    entries_.push_back({file, decoded_from, audio});
}

bool decoded_clip_memo::take(const std::string& file, runtime::decoded_audio& into, audio_file_stamp& stamp) {
    for (entry& e : entries_) {
        if (e.file != file) continue;
        const audio_file_stamp now = audio_file_stamp::of(file);
        if (!now.same_file_as(e.stamp)) return false;
        // Clips of one file share the one decoded sound.
        into = e.audio;
        stamp = e.stamp;
        return true;
    }
    return false;
}

}  // namespace velmar::gamedev::engine::playback

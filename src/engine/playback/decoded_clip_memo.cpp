/*
 * Keeps one decoded sound per file name in a list and hands it back only while a freshly read
 * identity of the file matches the one stored beside the sound.
 */
#include "engine/playback/decoded_clip_memo.h"

namespace velmar::gamedev::engine::playback {

void decoded_clip_memo::keep(const std::string& file, const core::file_identity& decoded_from,
                             const runtime::decoded_audio& audio) {
    if (!decoded_from.known || !audio.clip) return;
    for (const entry& e : entries_)
        if (e.file == file) return;
    entries_.push_back({file, decoded_from, audio});
}

bool decoded_clip_memo::take(const std::string& file, runtime::decoded_audio& into, core::file_identity& stamp) {
    for (entry& e : entries_) {
        if (e.file != file) continue;
        const core::file_identity now = core::file_identity::of(file);
        // Names are unique in the list, so a mismatch ends the search; `into` and `stamp` stay
        // untouched.
        if (!now.same_file_as(e.stamp)) return false;
        // Clips of one file share the one decoded sound.
        into = e.audio;
        stamp = e.stamp;
        return true;
    }
    return false;
}

}  // namespace velmar::gamedev::engine::playback

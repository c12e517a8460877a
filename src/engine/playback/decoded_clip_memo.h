#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/decoded_audio.h"

namespace velmar::gamedev::engine::playback {

// A file's size and time of last write, as one look at it found them; not `known` when it could not be read.
struct audio_file_stamp {
    bool known = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};

    static audio_file_stamp of(const std::string& utf8_path);
    bool same_file_as(const audio_file_stamp& other) const {
        return known && other.known && size == other.size && written == other.written;
    }
};

// The decoded sound of timeline clips whose players a rebuild let go, so the next update takes it back instead
// of decoding the same file again; only while the file on disk is still the one decoded.
class decoded_clip_memo {
public:
    void keep(const std::string& file, const audio_file_stamp& decoded_from, const runtime::decoded_audio& audio);
    // True, with the sound in `into`, when the file is still as it was decoded.
    bool take(const std::string& file, runtime::decoded_audio& into, audio_file_stamp& stamp);
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }

private:
    struct entry {
        std::string file;
        audio_file_stamp stamp;
        runtime::decoded_audio audio;
    };
    std::vector<entry> entries_;
};

}  // namespace velmar::gamedev::engine::playback

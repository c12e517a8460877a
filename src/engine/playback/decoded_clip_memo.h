#pragma once

#include <string>
#include <vector>

#include "core/decoded_audio.h"
#include "core/file_identity.h"

namespace velmar::gamedev::engine::playback {

// The decoded sound of timeline clips whose players a rebuild let go, so the next update takes it back instead
// of decoding the same file again; only while the file on disk is still the one decoded.
class decoded_clip_memo {
public:
    void keep(const std::string& file, const core::file_identity& decoded_from, const runtime::decoded_audio& audio);
    // True, with the sound in `into`, when the file is still as it was decoded.
    bool take(const std::string& file, runtime::decoded_audio& into, core::file_identity& stamp);
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }

private:
    struct entry {
        std::string file;
        core::file_identity stamp;
        runtime::decoded_audio audio;
    };
    std::vector<entry> entries_;
};

}  // namespace velmar::gamedev::engine::playback

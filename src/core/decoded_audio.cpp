/*
 * Returns a record to its undecoded state; the PCM memory itself lasts until no other copy holds
 * the clip.
 */
#include "core/decoded_audio.h"

namespace velmar::gamedev::runtime {

void decoded_audio::reset() {
    clip.reset();
    duration = 0.0;
    title.clear();
    artist.clear();
    album.clear();
    genre.clear();
    comment.clear();
}

}  // namespace velmar::gamedev::runtime

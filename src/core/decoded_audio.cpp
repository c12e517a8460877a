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

void decoded_audio::copy_without_clip(const decoded_audio& other) {
    if (this == &other) return;
    clip.reset();
    duration = other.duration;
    title = other.title;
    artist = other.artist;
    album = other.album;
    genre = other.genre;
    comment = other.comment;
    samples = other.samples;
}

void decoded_audio::move_without_clip(decoded_audio&& other) {
    if (this == &other) return;
    clip.reset();
    other.clip.reset();
    duration = other.duration;
    title = std::move(other.title);
    artist = std::move(other.artist);
    album = std::move(other.album);
    genre = std::move(other.genre);
    comment = std::move(other.comment);
    samples = std::move(other.samples);
}

}  // namespace velmar::gamedev::runtime

/*
 * Turns the project's tracks into list rows, one row per track in the same order, so a row's index
 * is also its track's index.
 */
#include "engine/gui/asset_editors/audio_list_items.h"

#include <fmt/format.h>

#include "engine/gui/components/list_id.h"

namespace velmar::gamedev::engine::gui {

std::vector<asset_list_item> make_audio_list_items(const std::vector<audio_track>& tracks) {
    std::vector<asset_list_item> items(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const audio_track& t = tracks[i];
        asset_list_item& item = items[i];
        item.id = make_list_id("audio/", i);
        // The shown number counts from 1 while the id counts from 0: an unnamed track at index 2
        // has the id "audio/2" and reads "Audio 3".
        item.label = t.name.empty() ? fmt::format("Audio {}", i + 1) : t.name;
        if (t.path.empty()) {
            item.detail = "Track";
        } else {
            // Paths written on Windows separate with '\' too.
            const std::size_t cut = t.path.find_last_of("/\\");
            // "sounds/hit.wav" gives "hit.wav"; a path that ends in a separator gives an empty
            // detail.
            item.detail = cut == std::string::npos ? t.path : t.path.substr(cut + 1);
        }
    }
    return items;
}

}  // namespace velmar::gamedev::engine::gui

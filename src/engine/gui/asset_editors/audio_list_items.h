#pragma once

#include <vector>

#include "engine/gui/components/asset_list_item.h"
#include "engine/project/audio_track.h"

namespace velmar::gamedev::engine::gui {

// One item per track: id "audio/{index}", the name or "Audio {index + 1}", the file name of the path
// (after the last '/' or '\') or "Track" for an empty path.
std::vector<asset_list_item> make_audio_list_items(const std::vector<audio_track>& tracks);

}  // namespace velmar::gamedev::engine::gui

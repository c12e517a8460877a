#pragma once

#include "engine/gui/dialogs/file_picker_dialog.h"

namespace velmar::gamedev::engine::gui {

// What each of the editor's pickers lists: the kinds of file its answer can open or write.
using file_kinds = file_picker_dialog::file_kinds;

const file_kinds& project_file_kinds();       // .qdy.txt
const file_kinds& image_file_kinds();         // what the texture decoders read
const file_kinds& icon_file_kinds();          // images and .icns
const file_kinds& audio_file_kinds();         // what the audio decoder is asked to read
const file_kinds& video_file_kinds();         // the video export's containers
const file_kinds& demo_export_file_kinds();   // folders only: the demo export makes a folder
const file_kinds& texture_preset_file_kinds();
const file_kinds& color_preset_file_kinds();
const file_kinds& mesh_file_kinds();
const file_kinds& mesh_group_file_kinds();

}  // namespace velmar::gamedev::engine::gui

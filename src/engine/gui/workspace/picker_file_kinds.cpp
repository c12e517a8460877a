/*
 * Supplies the filters for the editor's file pickers, each pairing a description for the user with
 * the list of file name endings it covers. Every function builds its filter on the first call and
 * returns a reference to that same object afterwards, so callers may keep the reference while the
 * program runs.
 */
#include "engine/gui/workspace/picker_file_kinds.h"

namespace velmar::gamedev::engine::gui {

const file_kinds& project_file_kinds() {
    // The ending has two parts, so a plain .txt file does not carry it.
    static const file_kinds kinds{"project files (.qdy.txt)", {".qdy.txt"}, true, true};
    return kinds;
}

const file_kinds& image_file_kinds() {
    static const file_kinds kinds{"images (.png, .jpg, .bmp, .gif, .tga)",
                                  {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".tga"}};
    return kinds;
}

const file_kinds& icon_file_kinds() {
    static const file_kinds kinds{"images and icons (.png, .jpg, .bmp, .gif, .tga, .icns)",
                                  {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".tga", ".icns"}};
    return kinds;
}

const file_kinds& audio_file_kinds() {
    static const file_kinds kinds{"audio files (.wav, .mp3, .ogg, .flac, .m4a, .aac, .opus, .aiff)",
                                  {".wav", ".mp3", ".ogg", ".flac", ".m4a", ".aac", ".opus", ".aif", ".aiff"}};
    return kinds;
}

const file_kinds& video_file_kinds() {
    static const file_kinds kinds{"videos (.mp4, .mov)", {".mp4", ".mov"}};
    return kinds;
}

const file_kinds& demo_export_file_kinds() {
    // The list of endings is empty because the export's target is a folder, not a file.
    static const file_kinds kinds{"folders only (the demo is written as a new folder)", {}, false};
    return kinds;
}

const file_kinds& texture_preset_file_kinds() {
    static const file_kinds kinds{
        "texture presets (.qdy_texture_preset.txt)", {".qdy_texture_preset.txt"}, true, true, "Preset File"};
    return kinds;
}

const file_kinds& color_preset_file_kinds() {
    static const file_kinds kinds{
        "colour presets (.qdy_color_preset.txt)", {".qdy_color_preset.txt"}, true, true, "Preset File"};
    return kinds;
}

const file_kinds& mesh_file_kinds() {
    static const file_kinds kinds{"meshes (.qdmesh.txt)", {".qdmesh.txt"}, true, true, "Mesh File"};
    return kinds;
}

const file_kinds& mesh_group_file_kinds() {
    static const file_kinds kinds{
        "mesh groups (.qdmeshgroup.txt)", {".qdmeshgroup.txt"}, true, true, "Mesh File"};
    return kinds;
}

}  // namespace velmar::gamedev::engine::gui

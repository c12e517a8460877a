#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmar::gamedev::engine {

struct project;

// The media files a loaded project names but that cannot be found, or found but not decoded.
struct missing_media_report {
    std::int32_t textures = 0;
    std::int32_t audio = 0;
    std::int32_t presentation = 0;    // app icon and splash image
    std::int32_t undecoded_textures = 0;
    std::int32_t undecoded_audio = 0;
    // At most 3, as written in the project, in the order found; an undecoded file with the decoder's reason.
    std::vector<std::string> examples;

    bool missing_any() const { return textures > 0 || audio > 0 || presentation > 0; }
    bool undecoded_any() const { return undecoded_textures > 0 || undecoded_audio > 0; }
    bool any() const { return missing_any() || undecoded_any(); }
};

// Checks the app icon and splash image, every file texture ("texture.file" with a non-empty path)
// and every audio track's path, each resolved against the project file.
missing_media_report scan_missing_media(const project& document, const std::filesystem::path& project_file);

// Adds the file textures and audio files that exist but do not decode (a text file named .png, an empty
// WAV): each image is decoded, each sound up to its first samples. For a project just loaded.
void scan_undecoded_media(const project& document, const std::filesystem::path& project_file,
                          missing_media_report& report);

// The warning the editor shows after a load with missing or undecodable media: the advice for missing files
// only when some are missing, the advice for undecodable ones only when some do not decode.
std::string missing_media_message(const missing_media_report& report, const std::filesystem::path& project_file);

}  // namespace velmar::gamedev::engine

/*
 * Finds media that a loaded project names but cannot use, and words the warning about it. A first
 * pass fills a new report with paths at which nothing exists; a second adds to that same report
 * the files that exist but that the decoders refuse, so the two passes split the paths between
 * them by the same existence test. The message is then built from the report alone, with a summary
 * of the counts, the examples and the advice that fits. The passes share one short list of
 * examples, so missing files, scanned first, take its places before undecodable ones.
 */
#include "engine/app/missing_media_report.h"

#include <cstdint>

#include <fmt/format.h>

#include "engine/project/app_paths.h"
#include "engine/project/project.h"
#include "platform/audio_decoding.h"
#include "platform/image_decoding.h"

namespace velmar::gamedev::engine {

namespace {

// u8string gives UTF-8 whatever the platform's native path encoding is. Its char8_t elements are
// copied one by one because the decoders take plain char strings.
std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// What the load could not find, and what it found but could not decode; each part only when it has files.
std::string counts_sentence(const missing_media_report& report) {
    // With 2 missing textures and 1 undecodable sound, both count sentences appear, zeros
    // included, followed by the sentence about missing textures. One checkerboard sentence at most
    // is added, and the one for missing files goes first.
    std::string text;
    if (report.missing_any())
        text = fmt::format("{} texture(s), {} audio file(s), and {} presentation asset(s) could not be resolved. ",
                           report.textures, report.audio, report.presentation);
    if (report.undecoded_any())
        text += fmt::format("{} texture(s) and {} audio file(s) could not be decoded. ", report.undecoded_textures,
                            report.undecoded_audio);
    if (report.missing_any()) return text + "Missing textures are displayed as magenta checkerboards.";
    if (report.undecoded_textures > 0)
        return text + "Textures that do not decode are displayed as magenta checkerboards.";
    if (!text.empty()) text.pop_back();  // the space before a sentence that is not there
    return text;
}

// A file that is there but unreadable is not mended by moving the project: it needs a format the decoders read.
std::string undecoded_advice(const missing_media_report& report) {
    // Expects at least one undecoded count above zero, as missing_media_message ensures; with both
    // at zero the wording would fall through to sounds.
    const bool images = report.undecoded_textures > 0;
    const bool sounds = report.undecoded_audio > 0;
    return fmt::format("The files that could not be decoded exist but are not {} this tool can read: re-save {}, or "
                       "replace them.",
                       images && sounds ? "images or sounds" : (images ? "images" : "sounds"),
                       images && sounds ? "the images as PNG or JPEG and the sounds as WAV, OGG or MP3"
                                        : (images ? "them as PNG or JPEG" : "them as WAV, OGG or MP3"));
}

// The error_code overload keeps a failed query, such as a folder without access, from throwing. It
// returns false then, so such a path counts as not there.
bool something_at(const std::filesystem::path& project_file, const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(core::resolve_project_resource_path(project_file, path), ec);
}

}  // namespace

missing_media_report scan_missing_media(const project& document, const std::filesystem::path& project_file) {
    missing_media_report report;
    // An empty path names no file and is not counted. Counting goes by reference, not by file: two
    // textures with the same missing path add 2 and can fill two example places.
    const auto check = [&](const std::string& path, std::int32_t& count) {
        if (path.empty() || something_at(project_file, path)) return;
        ++count;
        // The count goes on after the list is full, so 5 missing textures report 5 but show three
        // paths.
        if (report.examples.size() < 3) report.examples.push_back(path);
    };
    check(document.settings.app_icon_path, report.presentation);
    check(document.settings.splash_image_path, report.presentation);
    for (const texture_asset& texture : document.resources.textures) {
        if (const std::string* path = file_texture_path(texture)) check(*path, report.textures);
    }
    for (const audio_track& track : document.resources.audio_tracks) check(track.path, report.audio);
    return report;
}

void scan_undecoded_media(const project& document, const std::filesystem::path& project_file,
                          missing_media_report& report) {
    // The decoder is passed in, so images and sounds share the same skipping, counting and example
    // rules. A path with nothing behind it returns early, because scan_missing_media has counted
    // it.
    const auto check = [&](const std::string& path, std::int32_t& count, auto&& decodes) {
        // A folder or a FIFO in the file's place is found, and refused by the decoder with its reason.
        if (path.empty() || !something_at(project_file, path)) return;
        // The decoder gets the resolved path, while the example below keeps the path as the
        // project spells it, which is the text a user has to look for.
        const std::string resolved = utf8_of(core::resolve_project_resource_path(project_file, path));
        std::string reason;
        if (decodes(resolved, reason)) return;
        ++count;
        // The limit covers both passes: after three missing files, undecodable ones still raise
        // their counts but add no example.
        if (report.examples.size() < 3)
            report.examples.push_back(fmt::format("{} (could not be decoded: {})", path, reason));
    };
    const auto image_decodes = [](const std::string& file, std::string& reason) {
        return runtime::image_file_decodes(file.c_str(), &reason);
    };
    const auto audio_decodes = [](const std::string& file, std::string& reason) {
        return runtime::audio_file_decodes(file.c_str(), &reason);
    };
    for (const texture_asset& texture : document.resources.textures) {
        if (const std::string* path = file_texture_path(texture))
            check(*path, report.undecoded_textures, image_decodes);
    }
    for (const audio_track& track : document.resources.audio_tracks)
        check(track.path, report.undecoded_audio, audio_decodes);
}

// Meant for a report where any() holds. An empty one would still give the "Examples:" heading,
// with nothing under it.
std::string missing_media_message(const missing_media_report& report, const std::filesystem::path& project_file) {
    std::string examples;
    for (const std::string& example : report.examples) examples += "\n  " + example;
    std::string text = fmt::format("Loaded project:\n{}\n\n{}\n\nExamples:{}", project_file.string(),
                                   counts_sentence(report), examples);
    if (report.missing_any())
        text += "\n\nLoad the portable project file from the directory that contains its assets folder, or repair "
                "these paths before evaluating rendering quality.";
    if (report.undecoded_any()) text += "\n\n" + undecoded_advice(report);
    return text;
}

}  // namespace velmar::gamedev::engine

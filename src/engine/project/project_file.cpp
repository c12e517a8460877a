/*
 * Turns the project text into a `project` and back, and moves that text to and from disk. Reading
 * parses everything into a local document, then migrates, repairs, normalises ids and cross-fills
 * audio in that order, and only then moves the result to the caller. Writing works from a const
 * document and builds the whole text in memory before a file is touched. Failures inside the
 * parser travel as exceptions up to `read_project_text`, which turns them into false plus a
 * message; the file functions report the same way.
 */
#include "engine/project/project_file.h"

#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "core/regular_file.h"
#include "core/safe_file_write.h"
#include "core/text_file.h"
#include "engine/project/project_format.h"
#include "engine/project/project_migration.h"

namespace velmar::gamedev::engine {

namespace fs = std::filesystem;

namespace {

// Callers may pass a null `error` when they only want the result, so messages in this file go
// through here instead of dereferencing the pointer.
void set_error(std::string* error, std::string message) {
    if (error != nullptr) *error = std::move(message);
}

// A clip plays the project entry named by source_audio_id, or by its own id.
const std::string& clip_reference(const audio_track& clip) {
    // The result refers into the clip itself, so a caller about to rewrite the clip needs a copy,
    // as the second pass of `fill_project_audio_from_clips` takes.
    return clip.source_audio_id.empty() ? clip.id : clip.source_audio_id;
}

// Throws on malformed input. Keys may come in any order: a repeated scalar key keeps its last
// value, while texture, object_asset, audio_track and scene append in file order.
project read_project_document(project_format::tokenizer& tok) {
    using namespace project_format;
    project doc;
    // The struct itself starts at version 3, so without this assignment such a file would skip
    // both migrations and keep its pixel positions.
    doc.version = 1;  // files without a version line are the oldest format
    expect_token(tok, "project");
    read_block(tok, "project", [&](const std::string& key) {
        if (key == "version") doc.version = read_int(tok);
        else if (key == "generator") doc.generator = read_text(tok);
        else if (key == "created_with") doc.created_with = read_text(tok);
        else if (key == "name") doc.name = read_text(tok);
        else if (key == "settings") doc.settings = read_settings(tok);
        else if (key == "texture") doc.resources.textures.push_back(read_texture(tok));
        else if (key == "object_asset") doc.resources.object_assets.push_back(read_object_asset(tok));
        else if (key == "audio_track") doc.resources.audio_tracks.push_back(read_audio_track(tok));
        else if (key == "scene") doc.scenes.push_back(read_scene(tok));
        else return false;
        return true;
    });
    // Anything after the closing brace of the project block is an error, not ignored.
    expect_end_of_text(tok);
    return doc;
}

}  // namespace

bool read_project_text(std::string_view text, project* out, std::string* error) {
    if (out == nullptr) {
        set_error(error, "Null project output");
        return false;
    }
    // Declared outside the try because the handler still needs the tokenizer's position to add the
    // line to the message.
    project_format::tokenizer tok(text);
    project doc;
    try {
        doc = read_project_document(tok);
    } catch (const std::exception& e) {
        // Every reading error names its line, so a damaged file can be mended by hand.
        set_error(error, project_format::with_line(e.what(), tok));
        return false;
    }
    // A separate try, since the tokenizer has already reached the end of the text and its line
    // would say nothing about an error from these steps.
    try {
        // The migrations leave `version` alone, so a version 1 document passes both tests and runs
        // both steps. They must precede the 640 by 350 repair, which changes the size they divide
        // by: y 175 in a 350 high project becomes 0.5, but would become about 0.486 after the
        // height turned into 360.
        if (doc.version < 2) project_format::migrate_v1_to_v2(doc);
        if (doc.version < 3) project_format::migrate_v2_to_v3(doc);
        project_format::repair_640x350_sizes(doc);
        doc.version = 3;
        doc.normalize_ids();
        // Runs after the ids are settled, because clips and project entries are matched by id.
        project_format::fill_project_audio_from_clips(doc);
        *out = std::move(doc);
        return true;
    } catch (const std::exception& e) {
        set_error(error, e.what());
        return false;
    }
}

// The version goes out as the document holds it; nothing here raises it to 3.
std::string write_project(const project& document) {
    using namespace project_format;
    std::ostringstream out;
    out << "project {\n";
    // The outer braces are written by hand at level 0, so this writer for the lines between them
    // starts at level 1.
    const block_writer b(out, 1);
    b.integer("version", document.version);
    b.text_if_set("generator", document.generator);
    b.text_if_set("created_with", document.created_with);
    write_settings(out, document.settings);
    b.text("name", document.name);
    // List order is kept on the way out, and the reader appends, so entries return in the same
    // order.
    for (const texture_asset& texture : document.resources.textures) write_texture(out, texture, 1);
    for (const object_asset& asset : document.resources.object_assets) write_object_asset(out, asset, 1);
    for (const audio_track& audio : document.resources.audio_tracks) write_audio_track(out, audio, 1);
    for (const scene_record& scene : document.scenes) write_scene(out, scene);
    out << "}\n";
    return std::move(out).str();
}

// The temporary string from `write_project` lives until the whole call ends, so the view taken by
// `save_text_file` stays valid.
bool save_project_file(const project& document, const fs::path& file, std::string* error) {
    return project_format::save_text_file(file, write_project(document), error);
}

bool read_project_file(const fs::path& file, project* out, std::string* error) {
    std::string text;
    // A failed load returns before parsing, leaving *out untouched. Parsing errors come from a
    // function that is not given the path, so only loading errors name the file.
    if (!project_format::load_text_file(file, text, error)) return false;
    return read_project_text(text, out, error);
}

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

// Entries are filled first, then clips, so a path can travel from one clip to another: if clip A
// has a path and clip B has none, and both refer to an entry without one, the entry takes A's path
// and B then takes it from the entry.
void fill_project_audio_from_clips(project& document) {
    for (audio_track& entry : document.resources.audio_tracks) {
        if (!entry.path.empty() && !entry.name.empty()) continue;
        const audio_track* source = nullptr;
        for (const scene_record& scene : document.scenes) {
            for (const audio_track& clip : scene.audio_clips) {
                // The first matching clip with a path wins, in scene order and then clip order; a
                // match without a path is passed over even if it has a name.
                if (clip_reference(clip) == entry.id && !clip.path.empty()) {
                    source = &clip;
                    break;
                }
            }
            if (source != nullptr) break;
        }
        if (source == nullptr) continue;
        // Path and name are filled separately, so an entry that lacks only its name keeps its own
        // path.
        if (entry.path.empty()) entry.path = source->path;
        if (entry.name.empty()) {
            entry.name = source->name;
            constexpr std::string_view suffix = " Clip";
            // "Theme Clip" has 10 characters and the suffix 5, so the name is cut to "Theme". The
            // size test comes first because the subtraction would wrap around on a shorter name.
            if (entry.name.size() >= suffix.size() &&
                entry.name.compare(entry.name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                entry.name.resize(entry.name.size() - suffix.size());
            }
        }
    }

    for (scene_record& scene : document.scenes) {
        for (audio_track& clip : scene.audio_clips) {
            // Only clips without a path are filled; one with a path keeps its own name, even an
            // empty one.
            if (!clip.path.empty() || clip_reference(clip).empty()) continue;
            const std::string reference = clip_reference(clip);
            const audio_track* entry = document.resources.find_audio_track(reference);
            if (entry == nullptr) continue;
            // The entry's identity (name, path) with the clip's own placement and mix.
            audio_track filled = *entry;
            if (!clip.id.empty()) filled.id = clip.id;
            // Makes the link explicit: a clip that matched through its own id "music" now also
            // carries "music" as its source.
            filled.source_audio_id = reference;
            filled.clip_start_time = clip.clip_start_time;
            filled.clip_end_time = clip.clip_end_time;
            filled.playback_speed = clip.playback_speed;
            // Assigns only the `audio_mix` part of the track, so the name and path just copied
            // from the entry survive.
            static_cast<audio_mix&>(filled) = clip;
            filled.loop = clip.loop;
            filled.enabled = clip.enabled;
            // Moving out of the clip is fine here, as the next line replaces the clip as a whole.
            filled.control_keyframes = std::move(clip.control_keyframes);
            clip = std::move(filled);
        }
    }
}

bool save_text_file(const fs::path& file, std::string_view text, std::string* error) {
    // What no load would read back is not written.
    if (text.size() > max_text_file_bytes) {
        set_error(error, fmt::format("Failed while writing '{}': the text would be larger than {}, more than a "
                                     "file may hold",
                                     file.string(), core::size_bound_text(max_text_file_bytes)));
        return false;
    }
    const fs::path parent = file.parent_path();
    // A bare file name has an empty parent, for which there is no directory to create.
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        // The error code decides, not the return value: `create_directories` also returns false
        // when the directory already exists.
        if (ec) {
            set_error(error, fmt::format("Failed to create directory '{}': {}", parent.string(), ec.message()));
            return false;
        }
    }
    std::error_code why;
    switch (core::write_file_replacing(file, text, &why)) {
        case core::safe_write_result::ok:
            return true;
        case core::safe_write_result::open_failed:
            // Not the file but its folder refused (read-only, full): the new file is made there first.
            if (why != std::errc::is_a_directory) {
                set_error(error, fmt::format("Failed to open '{}' for writing: cannot create a file in the folder '{}': {}",
                                             file.string(), parent.empty() ? std::string(".") : parent.string(),
                                             why.message()));
                return false;
            }
            set_error(error, fmt::format("Failed to open '{}' for writing: {}", file.string(), why.message()));
            return false;
        case core::safe_write_result::write_failed:
            break;
    }
    set_error(error, fmt::format("Failed while writing '{}': {}", file.string(), why.message()));
    return false;
}

// Uses the same byte bound as `save_text_file`, so a text that was allowed to be saved is not
// refused for its size on loading.
bool load_text_file(const fs::path& file, std::string& text, std::string* error) {
    core::regular_file in(file);
    if (!in.is_open()) {
        set_error(error, fmt::format("Failed to open '{}' for reading: {}", file.string(), in.reason()));
        return false;
    }
    if (!core::read_text(in, max_text_file_bytes, text)) {
        set_error(error, fmt::format("Failed while reading '{}': {}", file.string(), in.reason()));
        return false;
    }
    return true;
}

}  // namespace velmar::gamedev::engine::project_format

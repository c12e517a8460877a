/*
 * Builds the files, the project and the process state that demo export tests run against, and
 * reads back what an export produced. The demo_export_world fixture makes a fresh folder tree in
 * SetUp, points the resource directory, TMPDIR and the logger at it, and undoes this in TearDown.
 * Within a test, full_project writes source files and returns a project that refers to them; after
 * the export, archive_files unpacks the result and texture_path looks up single paths. The
 * resource override, TMPDIR and the logger belong to the whole process, so two such fixtures must
 * not be live at once.
 */
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive_test_util.h"
#include "core/logger.h"
#include "core/resource_directory.h"
#include "engine/export/archive_reader.h"
#include "engine/project/project.h"
#include "platform/test_wav_writer.h"

namespace velmar::gamedev::engine::demo_export::testing {

namespace fs = std::filesystem;
using resource_archive::testing::read_file;
using resource_archive::testing::write_file;

// The regular files below a folder (relative "/" path to content).
inline std::map<std::string, std::string> files_below(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& [path, content] : resource_archive::testing::tree(root)) {
        // Keys ending in '/' stand for folders and are dropped, so an empty folder leaves no trace
        // in the result.
        if (!path.empty() && path.back() != '/') out[path] = content;
    }
    return out;
}

// What a demo.dat holds, unpacked by the runner's own reader.
inline std::map<std::string, std::string> archive_files(const fs::path& archive, const fs::path& scratch) {
    std::string error;
    // Files left from an earlier unpacking would otherwise be listed as if they came from this
    // archive.
    fs::remove_all(scratch);
    if (!resource_archive::extract_archive(archive, scratch, &error)) {
        // ADD_FAILURE marks the test failed but does not stop it, so callers go on with an empty
        // map and must check it before using at().
        ADD_FAILURE() << "the runner's reader refuses " << archive << ": " << error;
        return {};
    }
    auto files = files_below(scratch);
    fs::remove_all(scratch);
    return files;
}

// Interleaved 16-bit sine samples, frames * channels values in all, with the same value in every
// channel of a frame. The level must stay within 0 to 1 so that the cast fits: 0.4 peaks at 13106,
// 1.0 at 32767.
inline std::vector<std::int16_t> tone_samples(int frames, int channels, double hz, int rate, double level) {
    std::vector<std::int16_t> out;
    for (int i = 0; i < frames; ++i) {
        const double s = std::sin(2.0 * 3.14159265358979 * hz * i / rate) * level;
        for (int c = 0; c < channels; ++c) out.push_back(static_cast<std::int16_t>(s * 32767.0));
    }
    return out;
}

// Without a path the texture gets no "path" parameter at all, which is a different case from an
// empty string.
inline texture_asset file_texture(const std::string& id, std::optional<std::string> path) {
    texture_asset t;
    t.id = id;
    t.name = id;
    t.params.push_back({"template_id", std::string("texture.file")});
    if (path) t.params.push_back({"path", *path});
    return t;
}

// Returns a marker text instead of failing, so that an EXPECT_EQ on the result prints what was
// wrong. "<no path>" covers both a missing parameter and one whose value is not a string.
inline std::string texture_path(const project& p, const std::string& id) {
    const texture_asset* t = p.resources.find_texture(id);
    if (t == nullptr) return "<no texture " + id + ">";
    const parameter* path = find_parameter(t->params, "path");
    const std::string* text = path ? std::get_if<std::string>(&path->value) : nullptr;
    return text ? *text : "<no path>";
}

// A scratch world for one export: the editor's resource folder (runner
// template, asset templates) installed as the resource directory, a project
// folder with files, and a private temporary folder (TMPDIR).
class demo_export_world : public ::testing::Test {
protected:
    void SetUp() override {
        // The template is a local std::string because mkdtemp replaces the X characters in place.
        // The folder is made before TMPDIR changes below, so it lands in the system's usual
        // temporary folder.
        std::string pattern = (fs::temp_directory_path() / "tindrel-demo-export-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        // Resolves symbolic links in the temporary path, so that paths built from root compare
        // equal to resolved ones.
        root = fs::canonical(pattern);
        editor_resources = root / "editor" / "Resources";
        write_file(editor_resources / "RunnerTemplate" / "RovoRozuda", "#!/bin/sh\nexit 0\n");
        fs::permissions(editor_resources / "RunnerTemplate" / "RovoRozuda", fs::perms(0755));
        write_file(editor_resources / "config" / "asset_templates.qdy.txt", "# templates\n");
        runtime::set_resource_directory_override(editor_resources.c_str());

        temporary = root / "tmp";
        fs::create_directories(temporary);
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned. It stays empty if TMPDIR was unset, and TearDown then unsets it again.
        if (const char* old = std::getenv("TMPDIR")) saved_tmpdir = old;
        ::setenv("TMPDIR", temporary.c_str(), 1);

        project_folder = root / "project";
        // Only the path is needed: the fixture never writes this file, and the relative resource
        // paths of the project are resolved against it.
        project_file = project_folder / "demo.qdy.txt";
        log_file = root / "export.log";
        ASSERT_TRUE(core::logger::instance().open_file(log_file));
    }

    void TearDown() override {
        // The log lies below root, so it is closed before the tree is removed.
        core::logger::instance().close_file();
        runtime::set_resource_directory_override(nullptr);
        if (saved_tmpdir)
            ::setenv("TMPDIR", saved_tmpdir->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        // The error code overloads keep cleanup from throwing. Owner access to root is added back
        // first, as removal needs to write to that folder.
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }

    // Returns the whole log since SetUp. A test that runs several exports notes the length before
    // each one and looks only at what was added.
    std::string log_text() const { return read_file(log_file); }

    // Writes a mono tone at 22050 Hz; 1.5 seconds give 33075 frames.
    void write_tone(const std::string& relative, double hz, double seconds) {
        const fs::path file = project_folder / relative;
        fs::create_directories(file.parent_path());
        velmar::gamedev::testing::write_test_wav(file, 22050, 1,
                                                 tone_samples(static_cast<int>(22050 * seconds), 1, hz, 22050, 0.4));
    }

    // Two scenes of one second, each with a clip of its own audio file;
    // file textures (two files named alike, one file named twice, one without
    // a path), a procedural texture, a splash image and an icon.
    project full_project() {
        // The contents differ, so a test can tell which of the two files named logo.png ended up
        // under which exported name.
        write_file(project_folder / "textures" / "a" / "logo.png", "first logo");
        write_file(project_folder / "textures" / "b" / "logo.png", "second logo");
        write_file(project_folder / "textures" / "a" / "stone.jpg", "stone");
        write_file(project_folder / "splash" / "intro.png", "splash");
        write_file(project_folder / "icons" / "app.png", "icon");
        write_tone("audio/one.wav", 440.0, 1.5);
        write_tone("audio/two.wav", 660.0, 1.5);

        project p;
        p.name = "My Demo: 2";
        p.settings.default_render_width = 64;
        p.settings.default_render_height = 32;
        p.settings.splash_image_path = "splash/intro.png";
        p.settings.app_icon_path = "icons/app.png";
        // stone_again names the same file as stone, but by its absolute path, so sharing one copy
        // has to work on the resolved file and not on the path text.
        p.resources.textures = {
            file_texture("logo_a", "textures/a/logo.png"),
            file_texture("logo_b", "textures/b/logo.png"),
            file_texture("stone", "textures/a/stone.jpg"),
            file_texture("stone_again", (project_folder / "textures" / "a" / "stone.jpg").string()),
            file_texture("no_path", std::nullopt),
        };
        texture_asset procedural;
        procedural.id = "checker";
        procedural.params.push_back({"template_id", std::string("texture.procedural.checkerboard")});
        // A path on a texture that is not texture.file: the file does not exist, so an export that
        // tried to copy it would fail.
        procedural.params.push_back({"path", std::string("not/a/file.png")});
        p.resources.textures.push_back(procedural);

        // The first element spells out std::pair so that the element type of the list can be
        // deduced; the second converts to it.
        for (const auto& [id, file] : {std::pair{"one", "audio/one.wav"}, {"two", "audio/two.wav"}}) {
            audio_track entry;
            entry.id = id;
            entry.name = id;
            entry.path = file;
            p.resources.audio_tracks.push_back(entry);
        }
        // Scene i runs from second i to i + 1, while both clips run from 0 to 1. On a common
        // timeline the second clip therefore starts at second 1.
        for (int i = 0; i < 2; ++i) {
            scene_record s;
            s.id = i == 0 ? "first" : "second";
            s.start_time = i;
            s.end_time = i + 1;
            audio_track clip;
            clip.id = "clip_" + s.id;
            clip.source_audio_id = i == 0 ? "one" : "two";
            clip.clip_start_time = 0.0;
            clip.clip_end_time = 1.0;
            s.audio_clips.push_back(clip);
            p.scenes.push_back(s);
        }
        return p;
    }

    fs::path root;
    fs::path editor_resources;
    fs::path temporary;
    fs::path project_folder;
    fs::path project_file;
    fs::path log_file;
    std::optional<std::string> saved_tmpdir;
};

}  // namespace velmar::gamedev::engine::demo_export::testing

/*
 * Turns a mesh library into text and back, with file versions of both on top. Parsing fills a
 * local library and moves it to the caller only after the syntax, the version and the object count
 * have passed. Failures come back as false with a message, which is skipped when the caller gives
 * no error string.
 */
#include "engine/project/mesh_library.h"

#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

#include "core/printable_text.h"

#include "engine/project/project_file.h"
#include "engine/project/project_format.h"

namespace velmar::gamedev::engine {

std::string write_mesh_library(const mesh_library& library) {
    using namespace project_format;
    std::ostringstream out;
    out << "mesh_library {\n";
    const block_writer b(out, 1);
    b.integer("version", 1);
    b.text("name", library.name);
    for (const object_asset& asset : library.objects) write_object_asset(out, asset, 1);
    out << "}\n";
    return std::move(out).str();
}

bool parse_mesh_library(std::string_view text, mesh_library* out, std::string* error) {
    using namespace project_format;
    if (out == nullptr) {
        if (error != nullptr) *error = "Null mesh library output";
        return false;
    }
    // Declared outside the try block so that the handler can still ask it for the line where
    // reading stopped.
    tokenizer tok(text);
    // Starts at 0 so that a file without a version line is refused like one of an unsupported
    // version.
    std::int32_t version = 0;
    mesh_library library;
    try {
        expect_token(tok, "mesh_library");
        read_block(tok, "mesh_library", [&](const std::string& key) {
            if (key == "version") {
                version = read_int(tok);
            } else if (key == "name") {
                library.name = read_text(tok);
            } else if (key == "object_asset") {
                // The line must be taken before read_object_asset moves the tokenizer past the
                // block; pushing both here keeps the two lists the same length.
                library.object_lines.push_back(tok.line());
                library.objects.push_back(read_object_asset(tok));
            } else {
                return false;
            }
            return true;
        });
        // Refuses anything that follows the closing brace.
        expect_end_of_text(tok);
    } catch (const std::exception& e) {
        if (error != nullptr) *error = with_line(e.what(), tok);
        return false;
    }
    // Of the whole file: no line to name.
    if (version != 1) {
        if (error != nullptr) *error = fmt::format("Unsupported mesh_library version {}", version);
        return false;
    }
    if (library.objects.empty()) {
        if (error != nullptr) *error = "Mesh library contains no meshes";
        return false;
    }
    *out = std::move(library);
    return true;
}

bool save_mesh_library_file(const mesh_library& library, const std::filesystem::path& file, std::string* error) {
    return project_format::save_text_file(file, write_mesh_library(library), error);
}

bool load_mesh_library_file(const std::filesystem::path& file, mesh_library* out, std::string* error) {
    std::string text;
    if (!project_format::load_text_file(file, text, error)) return false;
    if (parse_mesh_library(text, out, error)) return true;
    // Every failing path of parse_mesh_library sets the message when error is given, so there is
    // always text to put the file name to.
    if (error != nullptr) *error = core::file_message(file, *error);
    return false;
}

}  // namespace velmar::gamedev::engine

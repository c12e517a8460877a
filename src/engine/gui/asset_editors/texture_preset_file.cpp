/*
 * Saves and loads texture presets and colour presets as line-based text: a header word with
 * version 1, then one keyed record per line. Loading runs in fixed stages: split the bytes into
 * lines, match the header, refuse text holding a NUL byte or cut short, then parse each record
 * with a small token reader. Results gather in local copies, so a refused file leaves the caller's
 * preset or rows as they were. Reading a texture preset to apply it adds a check against the
 * template catalog and the names the editor's own rows give back. Saving builds the whole text in
 * memory and touches the disk only once every value has passed its checks.
 */
#include "engine/gui/asset_editors/texture_preset_file.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <tuple>

#include <fmt/format.h>

#include "core/owned_pixels.h"
#include "core/printable_text.h"
#include "core/regular_file.h"
#include "core/safe_file_write.h"
#include "core/text_file.h"
#include "core/typed_number.h"
#include "engine/gui/asset_editors/texture_parameter_component.h"
#include "engine/project/format_values.h"

namespace velmar::gamedev::engine::gui {

namespace {

// The writers below spell these words and the version again in their own literals, so a change
// here has to be made there too, or saved files stop loading.
constexpr std::string_view texture_header = "qdy_texture_preset";
constexpr std::string_view colour_header = "qdy_color_preset";

// The line feed is absent because lines are already split on it. A carriage return inside a line
// counts as a blank and separates words.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The tokens of one line: bare words and quoted strings (a backslash keeps the next character).
class line_reader {
public:
    // Holds a view only: the line must outlive the reader and every word taken from it.
    explicit line_reader(std::string_view line) : rest_(line) {}

    bool at_end() {
        skip_blanks();
        return rest_.empty();
    }
    // The next bare word; empty at the end of the line.
    std::string_view word() {
        skip_blanks();
        std::size_t n = 0;
        while (n < rest_.size() && !blank(rest_[n])) ++n;
        // Quotes mean nothing here: of a quoted "a b" this would take just the opening quote and
        // the a. Values that may hold blanks have to go through text().
        const std::string_view w = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return w;
    }
    // A quoted string, or a bare word; an empty error on success.
    bool text(std::string& out, std::string& error) {
        skip_blanks();
        if (rest_.empty()) {
            error = "missing text";
            return false;
        }
        // Quotes are optional for a text without blanks, so a name may stand bare; backslashes in
        // a bare word are then kept as they are.
        if (rest_.front() != '"') {
            out = std::string(word());
            return true;
        }
        out.clear();
        for (std::size_t i = 1; i < rest_.size(); ++i) {
            char c = rest_[i];
            // The bound check matters for a backslash that ends the line: it is kept as an
            // ordinary character, and the loop then runs out and reports the string as
            // unterminated, instead of indexing past the end.
            if (c == '\\' && i + 1 < rest_.size()) {
                c = rest_[++i];
            } else if (c == '"') {
                // Drops everything through the closing quote, so the next read starts right behind
                // it. For the input "a\"b" 5 the result is a"b and the 5 is still to be read.
                rest_.remove_prefix(i + 1);
                return true;
            }
            out.push_back(c);
        }
        // Here out holds the partial text and the line has not been advanced; callers give up on
        // false and do not read on.
        error = "unterminated quoted string";
        return false;
    }
    std::string_view remaining() const { return rest_; }

private:
    void skip_blanks() {
        while (!rest_.empty() && blank(rest_.front())) rest_.remove_prefix(1);
    }
    std::string_view rest_;
};

// The parameter what only names the value in the message. A missing word and an unreadable one get
// different errors, and the word is passed through printable_text because it comes straight from
// the file.
bool read_int(line_reader& in, const char* what, std::int32_t& out, std::string& error) {
    const std::string_view w = in.word();
    if (w.empty()) {
        error = fmt::format("missing {}", what);
        return false;
    }
    if (!core::parse_int32(w, out)) {
        error = fmt::format("{} '{}' is not a whole number", what, core::printable_text(w));
        return false;
    }
    return true;
}

bool read_float(line_reader& in, const char* what, float& out, std::string& error) {
    const std::string_view w = in.word();
    if (w.empty()) {
        error = fmt::format("missing {}", what);
        return false;
    }
    if (!core::parse_finite_float(w, out)) {
        error = fmt::format("{} '{}' is not a number", what, core::printable_text(w));
        return false;
    }
    return true;
}

// Reads the lines (without their LF or CR LF) or says why not, with the reader's prefixes; nothing is
// read of a file over the cap.
bool open_lines(const std::filesystem::path& file, std::vector<std::string>& lines, const char* open_prefix,
                const char* failure_prefix, std::string& error) {
    core::regular_file in(file);
    if (!in.is_open()) {
        error = open_prefix + file.string() + ": " + in.reason();
        return false;
    }
    std::string content;
    if (!core::read_text(in, max_preset_file_bytes, content)) {
        error = failure_prefix + core::file_message(file, in.reason());
        return false;
    }
    // Every line feed ends a line: a whole file ends with an empty last line.
    for (std::size_t start = 0;;) {
        // For "a\nb\n" this gives "a", "b" and an empty line; for "a\nb" only "a" and "b".
        // whole_text relies on that difference to spot a cut file. Empty content still gives one
        // empty line.
        const std::size_t feed = content.find('\n', start);
        const std::size_t end = feed == std::string::npos ? content.size() : feed;
        std::string_view line(content.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (feed == std::string::npos) break;
        start = feed + 1;
    }
    return true;
}

// The header's word and version on the first line that holds anything.
bool header_matches(const std::vector<std::string>& lines, std::string_view expected) {
    // Blank lines before the header are allowed, but the first line with content decides: a wrong
    // word there ends the search. Further words after the version are ignored.
    for (const std::string& l : lines) {
        line_reader in(l);
        if (in.at_end()) continue;
        if (in.word() != expected) return false;
        std::int32_t version = 0;
        return core::parse_int32(in.word(), version) && version == 1;
    }
    return false;
}

// A refusal naming the file and the line (1-based).
std::string line_error(const char* prefix, const std::filesystem::path& file, std::size_t line, std::string_view why) {
    return prefix + core::file_message(file, fmt::format("line {}: {}", line, why));
}

// Whether the text can be read whole: no NUL byte (no editor writes one, and a name holding it names
// nothing) and a last line ended by its line feed (one without was cut short, and so may be its value).
// Else the refusal, with the line.
bool whole_text(const std::vector<std::string>& lines, const char* prefix, const std::filesystem::path& file,
                std::string& error) {
    // Covers every line, the header included, and reports the first NUL byte found.
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (lines[n].find('\0') == std::string::npos) continue;
        error = line_error(prefix, file, n + 1, "the line holds a NUL byte");
        return false;
    }
    // Trailing blanks after the last line feed pass, since they hold no value. A number cut from
    // 1.25 to 1.2 would still parse, so a last line with content is refused even when it looks
    // complete.
    if (lines.empty() || line_reader(lines.back()).at_end()) return true;
    error = line_error(prefix, file, lines.size(), "the file ends inside this line: it was cut short");
    return false;
}

// Gives the header's index once header_matches has succeeded, so callers start parsing one line
// further on. With no content at all it gives the line count.
std::size_t first_content_line(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!line_reader(lines[i]).at_end()) return i;
    return lines.size();
}

// As the standard quoted-string writer: quotes and backslashes escaped.
void append_quoted(std::string& out, std::string_view text) {
    // The inverse of line_reader::text: a"b is written as "a\"b". Line breaks are not escaped,
    // which is why the writers test each text with fits_one_line.
    out.push_back('"');
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

// A line break inside a text would end its line early, and a NUL byte is refused: the file would not read
// back.
bool fits_one_line(std::string_view text) {
    // The explicit length of 3 keeps the NUL in the set; built from the bare literal, the view
    // would end before it and NUL bytes would go unnoticed.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool write_replacing(const std::filesystem::path& file, const std::string& content, const char* open_prefix,
                     const char* failure_prefix, std::string& error) {
    std::error_code ec;
    // A bare file name has no directory to create, so this step is skipped for it.
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        // The error code is tested, not the return value, because create_directories also returns
        // false when the directory already exists.
        if (ec) {
            error = fmt::format("{}{}", failure_prefix, ec.message());
            return false;
        }
    }
    std::error_code why;
    switch (core::write_file_replacing(file, content, &why)) {
        case core::safe_write_result::ok: return true;
        case core::safe_write_result::open_failed:
            error = fmt::format("{}{}: {}", open_prefix, file.string(), why.message());
            return false;
        case core::safe_write_result::write_failed:
            error = fmt::format("{}could not write {}: {}", failure_prefix, file.string(), why.message());
            return false;
    }
    return false;
}

std::string file_name(const std::filesystem::path& file) { return file.filename().string(); }

}  // namespace

// Parses what follows the word param: name, type, value, as in "scale" float 1.5. Anything after
// the value is ignored. On failed, error says why; on dropped, the line was well formed up to a
// type not handled here. In both cases out keeps its old content, as it is assigned only after the
// value has been read.
preset_parameter_status read_preset_parameter(std::string_view text, parameter& out, std::string& error) {
    line_reader in(text);
    std::string name;
    if (!in.text(name, error)) {
        error = "parameter name: " + error;
        return preset_parameter_status::failed;
    }
    const std::string_view type = in.word();
    if (type.empty()) {
        error = fmt::format("parameter '{}' has no type", core::printable_text(name));
        return preset_parameter_status::failed;
    }
    if (type == "int") {
        std::int32_t v = 0;
        if (!read_int(in, "int value", v, error)) return preset_parameter_status::failed;
        out = {std::move(name), v};
    } else if (type == "float") {
        float v = 0.0f;
        if (!read_float(in, "float value", v, error)) return preset_parameter_status::failed;
        out = {std::move(name), v};
    } else if (type == "string") {
        std::string v;
        if (!in.text(v, error)) return preset_parameter_status::failed;
        out = {std::move(name), std::move(v)};
    } else {
        // An unknown type is no error: the texture reader skips the parameter and carries on with
        // the next line.
        return preset_parameter_status::dropped;
    }
    return preset_parameter_status::read;
}

bool write_texture_preset(const std::filesystem::path& file, const texture_preset& preset, std::string& error) {
    constexpr const char* failure = "Preset save failed: ";
    std::string out = "qdy_texture_preset 1\ntemplate_id ";
    append_quoted(out, preset.template_id);
    out += "\npath ";
    append_quoted(out, preset.path);
    out += fmt::format("\nwidth {}\nheight {}\ntile_preview {}\nmirror_tiles {}\n", preset.width, preset.height,
                       preset.tile_preview ? 1 : 0, preset.mirror_tiles ? 1 : 0);
    // The texts are already in out by now, but nothing has reached the disk, so returning simply
    // discards them.
    if (!fits_one_line(preset.template_id) || !fits_one_line(preset.path)) {
        error = fmt::format("{}the template id or path holds a line break or a NUL byte", failure);
        return false;
    }
    for (const parameter& p : preset.params) {
        if (!fits_one_line(p.name)) {
            error = fmt::format("{}a parameter name holds a line break or a NUL byte", failure);
            return false;
        }
        out += "param ";
        append_quoted(out, p.name);
        if (const auto* i = std::get_if<std::int32_t>(&p.value)) {
            out += fmt::format(" int {}\n", *i);
        } else if (const auto* f = std::get_if<float>(&p.value)) {
            // The reader takes finite numbers only, so a NaN or an infinity would make the saved
            // file unreadable.
            if (!std::isfinite(*f)) {
                error = fmt::format("{}parameter '{}' is not a finite number", failure, core::printable_text(p.name));
                return false;
            }
            out += " float " + project_format::format_float(*f) + "\n";
        } else {
            // Everything that is neither int nor float lands here. If the value type gains another
            // alternative it needs its own branch above, or std::get throws.
            const std::string& s = std::get<std::string>(p.value);
            if (!fits_one_line(s)) {
                error = fmt::format("{}parameter '{}' holds a line break or a NUL byte", failure,
                                    core::printable_text(p.name));
                return false;
            }
            out += " string ";
            append_quoted(out, s);
            out += "\n";
        }
    }
    return write_replacing(file, out, "Could not write preset: ", failure, error);
}

namespace {

// The lines (1-based; 0 where the file has none) a read texture preset's values stood on.
struct texture_preset_lines {
    std::size_t template_id = 0;
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::size_t> params;  // beside texture_preset::params
};

// The texture reader, also saying on which line each value stood.
bool read_texture_preset_at(const std::filesystem::path& file, texture_preset& preset, std::string& error,
                            texture_preset_lines* at) {
    constexpr const char* failure = "Preset load failed: ";
    std::vector<std::string> lines;
    if (!open_lines(file, lines, "Could not read preset: ", failure, error)) return false;
    std::string problem;
    // The header is tested before whole_text, so a file of another kind is reported as unsupported
    // and not as damaged on some line.
    if (!header_matches(lines, texture_header)) {
        error = "Unsupported texture preset: " + file_name(file);
        return false;
    }
    if (!whole_text(lines, failure, file, error)) return false;
    // Read into a copy: nothing reaches the caller unless the whole file reads.
    texture_preset result = preset;
    // Only the parameters start empty. A key the file lacks keeps the value the caller passed in:
    // without a width line, the old width stays. When a key appears twice, the later line wins.
    result.params.clear();
    texture_preset_lines found;
    for (std::size_t n = first_content_line(lines) + 1; n < lines.size(); ++n) {
        line_reader in(lines[n]);
        // Blank lines give an empty key, and neither that nor an unknown key matches a branch, so
        // such lines are skipped with ok still true.
        const std::string_view key = in.word();
        bool ok = true;
        if (key == "template_id") {
            ok = in.text(result.template_id, problem);
            found.template_id = n + 1;
        } else if (key == "path") {
            ok = in.text(result.path, problem);
        } else if (key == "width" || key == "height") {
            const bool width = key == "width";
            // The conditional yields a reference to the chosen field, so the number is parsed
            // straight into result.
            ok = read_int(in, width ? "width" : "height", width ? result.width : result.height, problem);
            (width ? found.width : found.height) = n + 1;
        } else if (key == "tile_preview" || key == "mirror_tiles") {
            std::int32_t v = 0;
            // Zero is false and any other whole number is true; the writer produces 0 or 1.
            ok = read_int(in, key == "tile_preview" ? "tile_preview" : "mirror_tiles", v, problem);
            (key == "tile_preview" ? result.tile_preview : result.mirror_tiles) = v != 0;
        } else if (key == "param") {
            parameter p;
            const preset_parameter_status status = read_preset_parameter(in.remaining(), p, problem);
            ok = status != preset_parameter_status::failed;
            if (status == preset_parameter_status::read) {
                // These two pushes belong together: index k must mean the same parameter in both
                // lists, or misfits are reported on the wrong line. A dropped parameter enters
                // neither.
                result.params.push_back(std::move(p));
                found.params.push_back(n + 1);
            }
        }
        if (!ok) {
            error = line_error(failure, file, n + 1, problem);
            return false;
        }
    }
    preset = std::move(result);
    if (at != nullptr) *at = std::move(found);
    return true;
}

// The parameter names the editor writes for the template: what its rows give back.
std::vector<std::string> template_parameter_names(const std::string& template_id) {
    // Runs the editor's own component without building its controls, so the names cannot drift
    // from what it saves. The empty list fills the rows with defaults, and the result of
    // collect_parameters can be ignored because it is false only for an edited number, and no row
    // here was edited.
    texture_parameter_component rows;
    rows.set_rows(build_texture_parameter_rows(template_id), {});
    parameter_list collected;
    rows.collect_parameters(collected);
    std::vector<std::string> names;
    for (parameter& p : collected) names.push_back(std::move(p.name));
    return names;
}

// Why the editor could not apply the preset whole, with the line; empty when it can.
std::string preset_misfit(const texture_preset& preset, const texture_preset_lines& at, std::size_t& line) {
    const std::vector<texture_template_entry>& catalog = texture_template_catalog();
    const bool known = std::any_of(catalog.begin(), catalog.end(),
                                   [&](const texture_template_entry& e) { return e.id == preset.template_id; });
    // The line is set before each check, so whichever check returns leaves the right one behind.
    // It stays 0 when the value came from the caller's preset and not from the file.
    line = at.template_id;
    if (!known && at.template_id == 0) return "the preset names no template";
    if (!known)
        return fmt::format("template '{}' is not one the editor knows", core::printable_text(preset.template_id));
    // Width is checked before height, and both bounds are allowed: 0 is refused, 1 and
    // max_image_side pass.
    for (const auto& [side, value, value_line] : {std::tuple{"width", preset.width, at.width},
                                                  std::tuple{"height", preset.height, at.height}}) {
        line = value_line;
        if (value < 1 || value > core::max_image_side)
            return fmt::format("{} {} is outside 1 to {}", side, value, core::max_image_side);
    }
    const std::vector<std::string> names = template_parameter_names(preset.template_id);
    for (std::size_t k = 0; k < preset.params.size(); ++k) {
        const parameter& p = preset.params[k];
        line = k < at.params.size() ? at.params[k] : 0;
        const std::string shown = core::printable_text(p.name);
        // Names must match exactly, including case. The checks run per parameter in this order:
        // unknown name, text value, repeated name.
        if (std::find(names.begin(), names.end(), p.name) == names.end())
            return fmt::format("parameter '{}' is not one of template '{}'", shown, preset.template_id);
        // Int and float are both accepted here, whichever of them the row itself uses.
        if (std::holds_alternative<std::string>(p.value))
            return fmt::format("parameter '{}' holds text where the template takes a number", shown);
        for (std::size_t j = 0; j < k; ++j)
            if (preset.params[j].name == p.name)
                return fmt::format("parameter '{}' is given a second time (first on line {})", shown,
                                   j < at.params.size() ? at.params[j] : 0);
    }
    return {};
}

}  // namespace

// The lenient reader: an unknown template, a size out of range or a foreign parameter name passes
// as long as the syntax is right. Callers that put the preset into the editor need
// read_texture_preset_to_apply.
bool read_texture_preset(const std::filesystem::path& file, texture_preset& preset, std::string& error) {
    return read_texture_preset_at(file, preset, error, nullptr);
}

bool read_texture_preset_to_apply(const std::filesystem::path& file, texture_preset& preset, std::string& error) {
    // A second copy is needed because read_texture_preset_at fills its argument as soon as the
    // syntax is right, before the misfit check has run.
    texture_preset result = preset;
    texture_preset_lines at;
    if (!read_texture_preset_at(file, result, error, &at)) return false;
    std::size_t line = 0;
    const std::string misfit = preset_misfit(result, at, line);
    if (!misfit.empty()) {
        error = line != 0 ? line_error("Preset load failed: ", file, line, misfit)
                          : "Preset load failed: " + core::file_message(file, misfit);
        return false;
    }
    preset = std::move(result);
    return true;
}

// Writes one line per colour row, in row order: label, key, hue, saturation, brightness. The order
// of the rows matters, since the reader falls back to position when a key is not found. Without
// colour rows the file holds just the header.
bool write_color_preset(const std::filesystem::path& file, const std::vector<texture_parameter_row>& rows,
                        std::string& error) {
    constexpr const char* failure = "Color preset save failed: ";
    std::string out = "qdy_color_preset 1\n";
    for (const texture_parameter_row& row : rows) {
        if (!row.is_color) continue;
        if (!fits_one_line(row.name) || !fits_one_line(row.color_key)) {
            error = fmt::format("{}a colour name holds a line break or a NUL byte", failure);
            return false;
        }
        // Only finiteness is required; a component outside 0 to 1 is written as it is and clamped
        // when read.
        if (!std::isfinite(row.hue) || !std::isfinite(row.saturation) || !std::isfinite(row.brightness)) {
            error = fmt::format("{}colour '{}' is not a finite number", failure, core::printable_text(row.name));
            return false;
        }
        out += "color ";
        append_quoted(out, row.name);
        out += ' ';
        append_quoted(out, row.color_key);
        out += fmt::format(" {} {} {}\n", project_format::format_float(row.hue),
                           project_format::format_float(row.saturation), project_format::format_float(row.brightness));
    }
    return write_replacing(file, out, "Could not write color preset: ", failure, error);
}

bool read_color_preset(const std::filesystem::path& file, std::vector<texture_parameter_row>& rows,
                       std::string& error) {
    constexpr const char* failure = "Color preset load failed: ";
    std::vector<std::string> lines;
    if (!open_lines(file, lines, "Could not read color preset: ", failure, error)) return false;
    std::string problem;
    if (!header_matches(lines, colour_header)) {
        error = "Unsupported color preset: " + file_name(file);
        return false;
    }
    if (!whole_text(lines, failure, file, error)) return false;
    std::vector<color_preset_entry> entries;
    for (std::size_t n = first_content_line(lines) + 1; n < lines.size(); ++n) {
        line_reader in(lines[n]);
        // Blank lines and records of other kinds are skipped without an error.
        if (in.word() != "color") continue;
        color_preset_entry e;
        // The chain stops at the first part that fails, so problem describes that part. The order
        // has to match write_color_preset.
        const bool ok = in.text(e.label, problem) && in.text(e.key, problem) && read_float(in, "hue", e.hue, problem) &&
                        read_float(in, "saturation", e.saturation, problem) &&
                        read_float(in, "brightness", e.brightness, problem);
        if (!ok) {
            error = line_error(failure, file, n + 1, problem);
            return false;
        }
        entries.push_back(std::move(e));
    }
    std::size_t count = 0;
    // The rows are changed only from here on, after every entry has parsed.
    for (texture_parameter_row& row : rows) {
        if (!row.is_color) continue;
        const auto by_key = std::find_if(entries.begin(), entries.end(),
                                         [&](const color_preset_entry& e) { return e.key == row.color_key; });
        // A row takes the first entry with its key, else the entry at its position among the
        // colour rows, else it keeps its colour. With entry keys a, b and row keys x, b, z: x
        // takes a by position, b matches by key, and z, at position 2, finds nothing.
        const color_preset_entry* e = by_key != entries.end() ? &*by_key : count < entries.size() ? &entries[count] : nullptr;
        // Counts rows matched by key as well, so the position stays that of the row and not of the
        // next unused entry. One entry can therefore serve two rows.
        ++count;
        if (!e) continue;
        // Hue is clamped like the others and not wrapped: 1.2 becomes 1, not 0.2.
        row.hue = std::clamp(e->hue, 0.0f, 1.0f);
        row.saturation = std::clamp(e->saturation, 0.0f, 1.0f);
        row.brightness = std::clamp(e->brightness, 0.0f, 1.0f);
    }
    return true;
}

}  // namespace velmar::gamedev::engine::gui

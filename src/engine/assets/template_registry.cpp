/*
 * Parses template text into two maps keyed by id, one for textures and one for meshes, and lays an
 * asset's own parameters over its template's defaults. load_file reads the text and passes it to
 * load_text, which drives one template_tokenizer over the top-level blocks. Parsing helpers report
 * bad input by throwing, and load_text turns that into a false result with both maps emptied. The
 * resolve methods find the template named by "template_id" and let their exceptions reach the
 * caller.
 */
#include "engine/assets/template_registry.h"

#include <fmt/format.h>

#include "core/printable_text.h"

#include <charconv>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "core/text_file.h"

namespace velmar::gamedev::engine::assets {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A carriage return before a line feed is read as the line feed alone.
std::string normalise_line_ends(std::string text) {
    // "a\r\nb" becomes "a\nb". A carriage return with no line feed after it is kept, and the
    // tokenizer then treats it as a blank that does not advance the line count.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out.push_back(text[i]);
    }
    return out;
}

std::int32_t parse_int_token(const std::string& token) {
    std::int32_t value = 0;
    const char* first = token.data();
    const char* last = first + token.size();
    // Digits as far as they go after an optional '-'; what follows them is ignored.
    const auto result = std::from_chars(first, last, value);
    // "12abc" gives 12, while "", "+5" and " 5" fail because from_chars accepts neither a plus
    // sign nor leading blanks. A number outside the 32-bit range, such as 99999999999, fails as
    // well.
    if (result.ec != std::errc())
        throw std::runtime_error(fmt::format("Invalid integer token '{}'", core::printable_text(token)));
    return value;
}

float parse_float_token(const std::string& token) {
    const std::string_view text(token);
    std::size_t start = 0;
    // Like the C library conversion, leading blanks (possible in a quoted token) are skipped.
    while (start < text.size() && is_blank(text[start])) ++start;
    // The sign is taken off by hand because from_chars refuses '+', and because in hex format it
    // expects no "0x", which can stand behind a sign. "-0x1p4" loses its sign and prefix, "1p4" is
    // read as 16, and the result is -16.
    bool negative = false;
    if (start < text.size() && (text[start] == '+' || text[start] == '-')) {
        negative = text[start] == '-';
        ++start;
    }
    std::chars_format format = std::chars_format::general;
    if (text.size() >= start + 2 && text[start] == '0' && (text[start + 1] == 'x' || text[start + 1] == 'X')) {
        format = std::chars_format::hex;
        start += 2;
    }
    const char* first = token.data() + start;
    const char* last = token.data() + token.size();
    float value = 0.0f;
    // from_chars would accept a minus sign itself, so without this test "--5" would pass and give
    // 5. The test for an empty rest refuses "", "+" and "0x" before first is dereferenced.
    bool ok = first != last && *first != '+' && *first != '-';
    if (ok) {
        const auto result = std::from_chars(first, last, value, format);
        // Unlike an integer token, a float token must be used up entirely: "1.5f" fails, and so
        // does a value out of range such as "1e99".
        ok = result.ec == std::errc() && result.ptr == last;
    }
    if (!ok) throw std::runtime_error(fmt::format("Invalid float token '{}'", core::printable_text(token)));
    return negative ? -value : value;
}

// Reads keys in whatever order they come until the closing brace. A repeated "id", "kind" or
// "generator_id" overwrites the earlier value, while each "default" adds another entry. block_name
// serves the error messages alone.
asset_template read_template_block(template_tokenizer& tokenizer, const char* block_name) {
    tokenizer.expect_open_brace();
    asset_template result;
    for (;;) {
        const std::string token = tokenizer.next_token();
        if (token == "id") {
            result.id = tokenizer.next_token();
        } else if (token == "kind") {
            result.kind = parse_template_kind(tokenizer.next_token());
        } else if (token == "generator_id") {
            result.generator_id = tokenizer.next_token();
        } else if (token == "default") {
            read_template_default(tokenizer, result.defaults);
        } else if (token == "}") {
            break;
        } else if (token.empty()) {
            // The tokenizer marks the end of the text with an empty token, so a block without its
            // closing brace is reported here.
            throw std::runtime_error(fmt::format("Unexpected EOF inside {}", block_name));
        } else {
            throw std::runtime_error(fmt::format("Unexpected {} token '{}'", block_name, core::printable_text(token)));
        }
    }
    // Checked after the closing brace because the id may come after the other keys. load_text uses
    // it as the map key.
    if (result.id.empty()) throw std::runtime_error(fmt::format("{} missing id", block_name));
    return result;
}

parameter_list resolve_parameters(const std::unordered_map<std::string, asset_template>& templates,
                                  const parameter_list& asset_params, const char* missing_message,
                                  const char* unknown_format) {
    // The id is looked for in the asset's own parameters, not in any defaults, since the template
    // has to be known before its defaults are. A "template_id" holding something other than a
    // string counts as missing. The merged result still contains it, which build_texture_asset
    // relies on.
    const parameter* id_param = find_parameter(asset_params, "template_id");
    const std::string* id = id_param == nullptr ? nullptr : std::get_if<std::string>(&id_param->value);
    if (id == nullptr || id->empty()) throw std::runtime_error(missing_message);
    auto it = templates.find(*id);
    if (it == templates.end())
        throw std::runtime_error(fmt::format(fmt::runtime(unknown_format), core::printable_text(*id)));
    return merge_template_parameters(it->second.defaults, asset_params);
}

}  // namespace

void template_tokenizer::skip_blank() {
    while (pos_ < size_) {
        const char c = text_[pos_];
        if (is_blank(c)) {
            // A comment stops before its line feed, so that line feed comes through here on the
            // next pass and is counted once.
            if (c == '\n') ++line_;
            ++pos_;
        } else if (c == '#') {
            while (pos_ < size_ && text_[pos_] != '\n') ++pos_;
        } else {
            break;
        }
    }
}

// Turns \n, \r and \t into their control characters. Any other character after a backslash stands
// for itself, which is how a quote or a backslash gets into a string. A string may run over
// several lines.
std::string template_tokenizer::read_quoted() {
    std::string out;
    for (;;) {
        if (pos_ >= size_) throw std::runtime_error(fmt::format("Unterminated string literal at line {}", line_));
        char c = text_[pos_++];
        if (c == '"') return out;
        if (c == '\\') {
            if (pos_ >= size_) throw std::runtime_error(fmt::format("Unterminated string literal at line {}", line_));
            c = text_[pos_++];
            if (c == 'n')
                c = '\n';
            else if (c == 'r')
                c = '\r';
            else if (c == 't')
                c = '\t';
        }
        // Looks at the raw character as well as at c: the escape \n also leaves a line feed in c,
        // but its raw character is 'n', so it does not count as a new line of the file.
        if (c == '\n' && text_[pos_ - 1] == '\n') ++line_;
        out.push_back(c);
    }
}

std::string template_tokenizer::next_token() {
    skip_blank();
    if (pos_ >= size_) return {};
    const char c = text_[pos_];
    if (c == '{' || c == '}') {
        ++pos_;
        return std::string(1, c);
    }
    if (c == '"') {
        ++pos_;
        return read_quoted();
    }
    // A bare token ends at a blank or a brace, so "mesh_template{" yields the name and then "{". A
    // '#' or a quote inside it does not end it: "a#b" is one token.
    const std::size_t start = pos_;
    while (pos_ < size_ && !is_blank(text_[pos_]) && text_[pos_] != '{' && text_[pos_] != '}') ++pos_;
    return text_.substr(start, pos_ - start);
}

void template_tokenizer::expect_open_brace() {
    const std::string token = next_token();
    // The brace in the message is passed as an argument because a single brace in the format
    // string would be taken as the start of a field.
    if (token != "{") throw std::runtime_error(fmt::format("Expected '{}' at line {}, got '{}'", "{", line_,
                                                                  core::printable_text(token)));
}

void read_template_default(template_tokenizer& tokenizer, parameter_list& defaults) {
    std::string name = tokenizer.next_token();
    const std::string type = tokenizer.next_token();
    // The value is read as text first, since the type before it decides how it is converted:
    // "default width int 64" stores the integer 64 under "width".
    std::string value = tokenizer.next_token();
    if (type == "int") {
        defaults.push_back({std::move(name), parse_int_token(value)});
    } else if (type == "float") {
        defaults.push_back({std::move(name), parse_float_token(value)});
    } else if (type == "string") {
        defaults.push_back({std::move(name), std::move(value)});
    } else {
        throw std::runtime_error(fmt::format("Unknown template value type '{}'", core::printable_text(type)));
    }
}

asset_template read_texture_template(template_tokenizer& tokenizer) {
    return read_template_block(tokenizer, "texture_template");
}

asset_template read_mesh_template(template_tokenizer& tokenizer) {
    return read_template_block(tokenizer, "mesh_template");
}

parameter_list merge_template_parameters(const parameter_list& defaults, const parameter_list& asset_params) {
    parameter_list result = defaults;
    for (const parameter& p : asset_params) {
        bool replaced = false;
        // The scan also covers parameters appended earlier in this loop, so of two asset
        // parameters with one name the later value stays. It stops at the first match. Defaults
        // width=64, seed=1 with asset parameters seed=7, path=a give width=64, seed=7, path=a.
        for (parameter& r : result) {
            if (r.name == p.name) {
                r.value = p.value;
                replaced = true;
                break;
            }
        }
        if (!replaced) result.push_back(p);
    }
    return result;
}

bool TemplateRegistry::load_file(const std::filesystem::path& path, std::string* error) {
    // Cleared here as well as in load_text, because a failed read returns before load_text is
    // reached and must not leave the previous templates behind.
    textures_.clear();
    meshes_.clear();
    std::string text;
    std::string reason;
    if (!core::read_text_file(path, max_template_file_bytes, text, reason)) {
        if (error != nullptr) {
            const std::u8string utf8 = path.u8string();
            *error = fmt::format("Failed to open template file: {} ({})", std::string(utf8.begin(), utf8.end()),
                                 reason);
        }
        return false;
    }
    return load_text(std::move(text), error);
}

bool TemplateRegistry::load_text(std::string text, std::string* error) {
    textures_.clear();
    meshes_.clear();
    try {
        template_tokenizer tokenizer(normalise_line_ends(std::move(text)));
        for (;;) {
            tokenizer.skip_blank();
            if (tokenizer.at_end()) break;
            const std::string token = tokenizer.next_token();
            if (token.empty()) break;
            if (token == "texture_template") {
                asset_template t = read_texture_template(tokenizer);
                // The key is copied out first so that it does not depend on t, which is moved in
                // the same call. A later block with the same id replaces the earlier one.
                std::string id = t.id;
                textures_.insert_or_assign(std::move(id), std::move(t));
            } else if (token == "mesh_template") {
                asset_template t = read_mesh_template(tokenizer);
                std::string id = t.id;
                meshes_.insert_or_assign(std::move(id), std::move(t));
            } else {
                throw std::runtime_error(fmt::format("Unexpected token '{}'", core::printable_text(token)));
            }
        }
    } catch (const std::exception& e) {
        // Drops the blocks stored before the error, so a partly parsed text leaves no templates.
        textures_.clear();
        meshes_.clear();
        if (error != nullptr) *error = e.what();
        return false;
    }
    return true;
}

parameter_list TemplateRegistry::resolve_texture_parameters(const parameter_list& asset_params) const {
    return resolve_parameters(textures_, asset_params, "Texture asset is missing required template_id",
                              "Unknown texture template '{}'");
}

parameter_list TemplateRegistry::resolve_mesh_parameters(const parameter_list& asset_params) const {
    return resolve_parameters(meshes_, asset_params, "Mesh asset is missing required template_id",
                              "Unknown mesh template '{}'");
}

// The pointer refers to the entry inside the map. It stays valid until the next load, which clears
// the map.
const asset_template* TemplateRegistry::find_texture_template(const std::string& id) const {
    auto it = textures_.find(id);
    return it == textures_.end() ? nullptr : &it->second;
}

const asset_template* TemplateRegistry::find_mesh_template(const std::string& id) const {
    auto it = meshes_.find(id);
    return it == meshes_.end() ? nullptr : &it->second;
}

}  // namespace velmar::gamedev::engine::assets

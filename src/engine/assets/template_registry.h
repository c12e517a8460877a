#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "engine/project/mesh_template_kind.h"
#include "engine/project/parameter.h"

namespace velmar::gamedev::engine::assets {

// One template of the asset template file.
struct asset_template {
    std::string id;
    asset_template_kind kind = asset_template_kind_unspecified;
    std::string generator_id;
    parameter_list defaults;
};

// The state of one parse of the asset template file. Parse errors are thrown as std::runtime_error.
class template_tokenizer {
public:
    explicit template_tokenizer(std::string text) : text_(std::move(text)), size_(text_.size()) {}

    // Skips blanks and comments.
    void skip_blank();
    // The next token's text; the empty token at the end of the text (or for "").
    std::string next_token();
    // Reads a quoted string; the position is just after the opening quote.
    std::string read_quoted();
    // The next token must be "{".
    void expect_open_brace();
    bool at_end() const { return pos_ >= size_; }
    std::int32_t line() const { return line_; }

private:
    std::string text_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::int32_t line_ = 1;
};

// Appends one "default" entry (name type value) to the list.
void read_template_default(template_tokenizer& tokenizer, parameter_list& defaults);
asset_template read_texture_template(template_tokenizer& tokenizer);
asset_template read_mesh_template(template_tokenizer& tokenizer);

// The defaults in their order, each overwritten in place by an asset parameter of the same name;
// asset parameters the defaults lack follow in the asset's order.
parameter_list merge_template_parameters(const parameter_list& defaults, const parameter_list& asset_params);

// The template file is a page of text; a larger one is refused before it is read.
constexpr std::uint64_t max_template_file_bytes = std::uint64_t{16} << 20;

// Texture and mesh templates by id. Written only by load_file, read without a lock afterwards.
class TemplateRegistry {
public:
    TemplateRegistry() = default;
    TemplateRegistry(const TemplateRegistry&) = delete;
    TemplateRegistry& operator=(const TemplateRegistry&) = delete;

    // Replaces the contents with the file's templates. On failure both maps end up empty,
    // *error (when given) receives the reason and the result is false.
    bool load_file(const std::filesystem::path& path, std::string* error = nullptr);
    // Parses text the way load_file parses a file's contents.
    bool load_text(std::string text, std::string* error = nullptr);

    // Effective parameters of an asset; throws std::runtime_error when its template is missing or unknown.
    parameter_list resolve_texture_parameters(const parameter_list& asset_params) const;
    parameter_list resolve_mesh_parameters(const parameter_list& asset_params) const;

    const asset_template* find_texture_template(const std::string& id) const;
    const asset_template* find_mesh_template(const std::string& id) const;

    const std::unordered_map<std::string, asset_template>& texture_templates() const { return textures_; }
    const std::unordered_map<std::string, asset_template>& mesh_templates() const { return meshes_; }

private:
    std::unordered_map<std::string, asset_template> textures_;
    std::unordered_map<std::string, asset_template> meshes_;
};

}  // namespace velmar::gamedev::engine::assets

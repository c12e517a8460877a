#pragma once

#include <cstdint>
#include <string_view>

namespace velmar::gamedev::engine::assets {

// Kind of an asset template, as written by the "kind" key of the asset template file.
// Texture building only tells file (0) from the rest; mesh evaluation starts from the
// asset's editable mesh when its template is of the snapshot kind.
enum asset_template_kind : std::int32_t {
    asset_template_kind_file = 0,
    asset_template_kind_procedural = 1,
    asset_template_kind_generator = 2,
    asset_template_kind_snapshot = 3,
    asset_template_kind_unspecified = 4,
};

// "file" 0, "procedural" 1, "generator" 2, "snapshot" 3, any other word 4 (case-sensitive).
inline asset_template_kind parse_template_kind(std::string_view word) noexcept {
    if (word == "file") return asset_template_kind_file;
    if (word == "procedural") return asset_template_kind_procedural;
    if (word == "generator") return asset_template_kind_generator;
    if (word == "snapshot") return asset_template_kind_snapshot;
    return asset_template_kind_unspecified;
}

}  // namespace velmar::gamedev::engine::assets

/*
 * Takes the explorer's path-like node ids apart and turns them into indices and track kinds. The
 * scene parsers split the id at its slashes, check the number of parts and the fixed words, then
 * read the number parts; the resource parsers match a prefix and read the rest. One unreadable
 * part makes the whole result empty. The indices aren't compared with any project list, so a
 * caller must check their range before using them.
 */
#include "engine/gui/explorer/explorer_node_id.h"

#include "engine/gui/components/list_id.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Words match exactly, case included. The flag lets keyframe ids name the postprocess track while
// modifier ids can't.
std::optional<explorer_track_kind> track_kind_of(std::string_view word, bool postprocess_allowed) {
    if (word == "cameras") return explorer_track_kind::camera;
    if (word == "lights") return explorer_track_kind::light;
    if (word == "objects") return explorer_track_kind::object;
    if (postprocess_allowed && word == "postprocess") return explorer_track_kind::postprocess;
    return std::nullopt;
}

std::optional<std::uint64_t> index_after(std::string_view id, std::string_view prefix) {
    // An id equal to the prefix has no number after it and is refused here.
    if (id.size() <= prefix.size()) return std::nullopt;
    const std::optional<std::size_t> n = parse_list_id(id, prefix);
    if (!n) return std::nullopt;
    return static_cast<std::uint64_t>(*n);
}

}  // namespace

// The parts are views into the caller's characters, so they must not outlive the string behind the
// id.
std::vector<std::string_view> split_node_id(std::string_view id) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = id.find('/', start);
        if (slash == std::string_view::npos) {
            // After a trailing slash, start equals the id's size, which substr accepts: "a/" ends
            // with an empty part.
            parts.push_back(id.substr(start));
            return parts;
        }
        parts.push_back(id.substr(start, slash - start));
        start = slash + 1;
    }
}

std::optional<std::uint64_t> read_node_number(std::string_view part) {
    // The empty prefix makes the whole part the number.
    const std::optional<std::size_t> n = parse_list_id(part, {});
    if (!n) return std::nullopt;
    return static_cast<std::uint64_t>(*n);
}

std::optional<explorer_keyframe_ref> parse_keyframe_ref(std::string_view id) {
    const std::vector<std::string_view> parts = split_node_id(id);
    // "scenes/0/cameras/1/kf2" splits into five parts. A last part shorter than two characters is
    // safe here: substr just returns what there is, which can't equal "kf".
    if (parts.size() != 5 || parts[0] != "scenes" || parts[4].substr(0, 2) != "kf") return std::nullopt;
    const std::optional<explorer_track_kind> kind = track_kind_of(parts[2], true);
    const std::optional<std::uint64_t> scene = read_node_number(parts[1]);
    const std::optional<std::uint64_t> item = read_node_number(parts[3]);
    // The check above ensures at least two characters, so substr(2) can't throw; a bare "kf"
    // leaves an empty part, which holds no number.
    const std::optional<std::uint64_t> key = read_node_number(parts[4].substr(2));
    if (!kind || !scene || !item || !key) return std::nullopt;
    return explorer_keyframe_ref{*scene, *item, *key, *kind};
}

std::optional<explorer_modifier_ref> parse_modifier_ref(std::string_view id) {
    const std::vector<std::string_view> parts = split_node_id(id);
    if (parts.size() != 6 || parts[0] != "scenes" || parts[4] != "modifiers") return std::nullopt;
    const std::optional<explorer_track_kind> kind = track_kind_of(parts[2], false);
    const std::optional<std::uint64_t> scene = read_node_number(parts[1]);
    const std::optional<std::uint64_t> item = read_node_number(parts[3]);
    const std::optional<std::uint64_t> modifier = read_node_number(parts[5]);
    if (!kind || !scene || !item || !modifier) return std::nullopt;
    return explorer_modifier_ref{*scene, *item, *modifier, *kind};
}

std::optional<explorer_item_ref> parse_item_ref(std::string_view id, std::string_view category) {
    const std::vector<std::string_view> parts = split_node_id(id);
    // Exactly four parts, so a keyframe or modifier below the item doesn't count as the item.
    if (parts.size() != 4 || parts[0] != "scenes" || parts[2] != category) return std::nullopt;
    const std::optional<std::uint64_t> scene = read_node_number(parts[1]);
    const std::optional<std::uint64_t> index = read_node_number(parts[3]);
    if (!scene || !index) return std::nullopt;
    return explorer_item_ref{*scene, *index};
}

std::optional<std::uint64_t> parse_texture_index(std::string_view id) {
    return index_after(id, "resources/textures/");
}

std::optional<std::uint64_t> parse_object_asset_index(std::string_view id) {
    return index_after(id, "resources/objects/");
}

std::optional<std::uint64_t> scene_of_node(std::string_view id) {
    // The slash is part of the comparison, so the bare "scenes" root is refused.
    if (id.size() < 7 || id.substr(0, 7) != "scenes/") return std::nullopt;
    const std::vector<std::string_view> parts = split_node_id(id);
    if (parts.size() < 2) return std::nullopt;
    // Deeper parts are ignored: "scenes/3/cameras/1" gives 3.
    return read_node_number(parts[1]);
}

}  // namespace velmar::gamedev::engine::gui

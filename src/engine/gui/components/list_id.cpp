/*
 * Joins a prefix and a decimal index into one id, and recovers the index once the prefix has
 * matched.
 */
#include "engine/gui/components/list_id.h"

#include <stdexcept>

#include <fmt/format.h>

#include "engine/project/editable_mesh.h"

namespace velmar::gamedev::engine::gui {

std::string make_list_id(std::string_view prefix, std::size_t index) { return fmt::format("{}{}", prefix, index); }

std::optional<std::size_t> parse_list_id(std::string_view id, std::string_view prefix) {
    if (id.size() < prefix.size() || id.substr(0, prefix.size()) != prefix) return std::nullopt;
    // A standard exception from reading the rest becomes an empty result, so a malformed id needs
    // no handling by the caller.
    try {
        return static_cast<std::size_t>(project_format::parse_u32(id.substr(prefix.size())));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace velmar::gamedev::engine::gui

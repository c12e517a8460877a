#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/file_identity.h"
#include "core/pixel_data.h"
#include "engine/assets/texture_factory.h"

namespace velmar::gamedev::engine::assets {

struct texture_with_revision {
    std::shared_ptr<core::pixel_data> texture;
    std::uint64_t revision = 0;
};

// Built textures by id, each with the number of stores under that id since the last clear.
// Shared across threads: every operation holds the one mutex.
class resource_manager {
public:
    resource_manager();
    ~resource_manager();
    resource_manager(const resource_manager&) = delete;
    resource_manager& operator=(const resource_manager&) = delete;

    // Takes ownership of the buffer (the caller's record is left empty) and replaces any texture of that name.
    void store_texture(const std::string& name, core::pixel_data&& pixels);
    // As store_texture, for pixels made from a file (decoded, or standing in for one that could not be):
    // `read` is the file as it was looked at just before it was read.
    void store_file_texture(const std::string& name, core::pixel_data&& pixels, const core::file_identity& read);
    // The file the texture stored under the name was made from, as it was then; none when the texture was
    // not stored from a file (or nothing is stored).
    std::optional<core::file_identity> file_read_for(const std::string& name) const;
    // Valid only until the name is stored again or the manager is cleared.
    const core::pixel_data* find_texture(const std::string& name) const;
    // The holder of the returned pointer keeps the pixels alive across later stores and clears.
    texture_with_revision find_texture_with_revision(const std::string& name) const;
    void clear();
    // Drops one name; a later store of it starts again at revision 1.
    void erase_texture(const std::string& name);
    // Removes a texture that nothing else holds and hands its buffer to the caller (who frees it);
    // {null, 0, 0} when the name is not stored or the texture is shared.
    core::pixel_data take_texture(const std::string& name);
    // Drops every texture and revision count whose name is not in the set, under one lock.
    void retain_only(const std::unordered_set<std::string>& names);

    texture_factory& factory() { return factory_; }

private:
    // Stores the pixels; `read` names the file they were made from, if any.
    void store(const std::string& name, core::pixel_data&& pixels, const core::file_identity* read);

    std::unordered_map<std::string, std::shared_ptr<core::pixel_data>> textures_;
    std::unordered_map<std::string, std::uint64_t> revisions_;
    std::unordered_map<std::string, core::file_identity> files_read_;
    mutable std::mutex mutex_;
    texture_factory factory_;
};

}  // namespace velmar::gamedev::engine::assets

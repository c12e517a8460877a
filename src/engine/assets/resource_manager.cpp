/*
 * Keeps three maps in step under one mutex: the pixels by name, the number of stores, and the
 * identity of the source file where there is one. Both public store calls end in store, which
 * takes over the caller's buffer and wraps it in a shared pointer whose deleter frees it. Readers
 * can borrow a raw pointer, share ownership, or take a buffer out when the map is its sole holder.
 */
#include "engine/assets/resource_manager.h"

#include <cstdlib>
#include <utility>

namespace velmar::gamedev::engine::assets {

namespace {

// The bytes came from calloc; the record from new.
void free_texture(core::pixel_data* image) {
    if (image == nullptr) return;
    std::free(image->pixels);
    delete image;
}

}  // namespace

// factory_ is declared last in the class, so the maps and the mutex already exist when it receives
// this pointer.
resource_manager::resource_manager() : factory_(this) {}

resource_manager::~resource_manager() { clear(); }

void resource_manager::store_texture(const std::string& name, core::pixel_data&& pixels) {
    store(name, std::move(pixels), nullptr);
}

void resource_manager::store_file_texture(const std::string& name, core::pixel_data&& pixels,
                                          const core::file_identity& read) {
    store(name, std::move(pixels), &read);
}

void resource_manager::store(const std::string& name, core::pixel_data&& pixels, const core::file_identity* read) {
    auto* record = new core::pixel_data{pixels.pixels, pixels.width, pixels.height};
    pixels = core::pixel_data{nullptr, 0, 0};
    std::shared_ptr<core::pixel_data> stored(record, free_texture);
    // Declared before the lock on purpose: locals are destroyed in reverse order, so the mutex is
    // released before this pointer lets go of the old pixels.
    std::shared_ptr<core::pixel_data> previous;
    std::lock_guard<std::mutex> lock(mutex_);
    // A new name starts at 0 here, so its first store ends at revision 1.
    std::uint64_t& revision = revisions_[name];
    // The old buffer is released after the lock is dropped when nothing else holds it.
    previous = std::exchange(textures_[name], std::move(stored));
    revision += 1;
    // A store without a file drops the earlier identity, so file_read_for cannot report a file
    // that the current pixels did not come from.
    if (read != nullptr) files_read_[name] = *read;
    else files_read_.erase(name);
}

std::optional<core::file_identity> resource_manager::file_read_for(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = files_read_.find(name);
    if (it == files_read_.end()) return std::nullopt;
    return it->second;
}

// The lock covers just the lookup. Erasing the name, retain_only or a successful take_texture can
// also end the life of the returned pointer.
const core::pixel_data* resource_manager::find_texture(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second.get();
}

// Both values are read under one lock, so the revision belongs to the returned pixels; an unknown
// name gives a null texture and revision 0.
texture_with_revision resource_manager::find_texture_with_revision(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    texture_with_revision out;
    auto it = textures_.find(name);
    if (it == textures_.end()) return out;
    out.texture = it->second;
    auto rev = revisions_.find(name);
    out.revision = rev == revisions_.end() ? 0 : rev->second;
    return out;
}

void resource_manager::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    textures_.clear();
    revisions_.clear();
    files_read_.clear();
}

void resource_manager::erase_texture(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    textures_.erase(name);
    revisions_.erase(name);
    files_read_.erase(name);
}

core::pixel_data resource_manager::take_texture(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = textures_.find(name);
    // New shares are handed out under this same mutex, so a count of 1 cannot grow while the lock
    // is held.
    if (it == textures_.end() || !it->second || it->second.use_count() != 1) return {nullptr, 0, 0};
    // The buffer is copied out and the record emptied before the erase, whose deleter would
    // otherwise free the pixels being returned.
    core::pixel_data out = *it->second;
    *it->second = core::pixel_data{nullptr, 0, 0};
    textures_.erase(it);
    revisions_.erase(name);
    files_read_.erase(name);
    return out;
}

void resource_manager::retain_only(const std::unordered_set<std::string>& names) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(textures_, [&](const auto& entry) { return names.count(entry.first) == 0; });
    std::erase_if(revisions_, [&](const auto& entry) { return names.count(entry.first) == 0; });
    std::erase_if(files_read_, [&](const auto& entry) { return names.count(entry.first) == 0; });
}

}  // namespace velmar::gamedev::engine::assets

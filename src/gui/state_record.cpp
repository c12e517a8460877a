/*
 * Appends values to one flat byte buffer, so two records compare equal when their bytes do.
 */
#include "gui/state_record.h"

#include "platform/font.h"

namespace velmar::gamedev::gui {

void state_record::add_bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
}

void state_record::add(const std::string& s) {
    // Without the length, "ab" then "c" would equal "a" then "bc".
    add(static_cast<std::uint64_t>(s.size()));
    add_bytes(s.data(), s.size());
}

void state_record::add_font(const core::font* f) {
    add(static_cast<const void*>(f));
    if (f) {
        add(f->size());
        add(f->loaded());
    }
}

}  // namespace velmar::gamedev::gui

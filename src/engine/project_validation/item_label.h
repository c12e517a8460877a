#pragma once

#include <string>

namespace velmar::gamedev::engine::project_validation {

// How messages name a record: its name, else its id, else "<unnamed>". Only an
// empty name falls back; a blank one is shown as it is.
template <class Record>
std::string item_label(const Record& record) {
    if (!record.name.empty()) return record.name;
    if (!record.id.empty()) return record.id;
    return "<unnamed>";
}

}  // namespace velmar::gamedev::engine::project_validation

#pragma once

#include <string>

#include "engine/project/record_ids.h"

namespace velmar::gamedev::engine {

// What one edit command reported: whether it applied, whether it changed the project and
// which part of it. The edit history keeps the last one; the runtime sync reads it to choose
// between a fast synchronisation and a full rebuild.
struct timeline_command_result {
    bool ok = false;
    bool changed = false;
    timeline_change_kind change_kind = timeline_change_kind::none;
    std::string message;
};

}  // namespace velmar::gamedev::engine

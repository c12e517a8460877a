#pragma once

#include <string>

namespace velmar::gamedev::engine::resource_archive {

// Every archive operation reports through an optional text: replaced on failure
// only, left alone when the caller passed none.
inline void set_archive_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace velmar::gamedev::engine::resource_archive

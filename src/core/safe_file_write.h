#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace velmar::gamedev::core {

enum class safe_write_result {
    ok,
    open_failed,   // the target (or its temporary file) could not be created
    write_failed,  // writing, flushing or the final rename failed
};

// Replaces the file's content without ever leaving it half-written: the text
// goes to a temporary file beside the target, which is then renamed over it.
// On failure the temporary file is removed and the old file stays as it was.
// The temporary is flushed to disk before the rename and the folder after it,
// and temporaries of this file left by a save whose process is gone (killed
// mid-save) are removed first. On failure *reason (when given) says why, in
// the system's words ("Permission denied").
safe_write_result write_file_replacing(const std::filesystem::path& target, std::string_view content,
                                       std::error_code* reason = nullptr);

}  // namespace velmar::gamedev::core

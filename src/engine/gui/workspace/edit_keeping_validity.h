#pragma once

#include <filesystem>
#include <string_view>

#include "engine/editing/edit_history.h"

namespace velmar::gamedev::engine::gui {

// One history edit for the editors' applies. When the project validated before it and the edit's result
// would not, the edit is refused with validation's reasons (each distinct one once) and nothing changes (no
// step). A project that did not validate is left to the edit, so a user can still mend it one apply at a time.
// The project's file paths are judged beside `project_file`.
timeline_command_result execute_edit_keeping_validity(edit_history& history, project& p,
                                                      const std::filesystem::path& project_file,
                                                      timeline_change_kind kind, std::string_view merge_key,
                                                      const edit_history::edit_function& edit);

}  // namespace velmar::gamedev::engine::gui

#include "engine/gui/workspace/editor_workspace.h"

namespace velmar::gamedev::engine::gui {

void editor_workspace::setup_resource_editors() {}

void editor_workspace::open_file_request(std::int32_t /*request*/, const std::string& /*file_name*/) {}

void editor_workspace::request_inspector(std::int32_t /*kind*/, std::uint64_t /*scene*/, std::uint64_t /*item*/,
                                         std::uint64_t /*sub*/) {}

}  // namespace velmar::gamedev::engine::gui

/*
 * Hands the workspace's modeler scene sync on to the application, which does the work.
 */
#include "engine/app/zudadedudo_app.h"
#include "engine/gui/workspace/editor_workspace.h"

namespace velmar::gamedev::engine::gui {

void editor_workspace::sync_modeler_scene_to_project() { app_.sync_modeler_scene(); }

}  // namespace velmar::gamedev::engine::gui

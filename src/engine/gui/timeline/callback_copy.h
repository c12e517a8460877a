#pragma once

#include "gui/callback_copy.h"

namespace velmar::gamedev::engine::gui {

using ::velmar::gamedev::gui::fire_copy;

}  // namespace velmar::gamedev::engine::gui

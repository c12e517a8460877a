#include "gui/gui_control.h"

#include <typeinfo>

#include "gui/state_record.h"

namespace velmar::gamedev::gui {

void gui_control::record_base_state(state_record& out) const {
    // The class too: a control replaced by another at the same address draws differently.
    out.add(static_cast<const void*>(&typeid(*this)));
    out.add(x);
    out.add(y);
    out.add(w);
    out.add(h);
    out.add(visible);
    out.add(enabled);
    out.add(fill_width);
    out.add(front_requested);
    out.add(base_layer);
}

}  // namespace velmar::gamedev::gui

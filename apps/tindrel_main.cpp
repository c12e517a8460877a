// The editor: the application in editor mode with its workspace.
#include <memory>

#include "engine/app/program_entry.h"
#include "engine/gui/workspace/editor_workspace.h"

int main(int argc, char** argv) {
    using namespace velmar::gamedev;
    return app::run_editor(argc, const_cast<const char**>(argv), [](engine::ZudaDedudoApp& application) {
        return std::make_unique<engine::gui::editor_workspace>(application);
    });
}

// The runner: plays the exported demo beside the program, or the project its configuration names.
#include "engine/app/program_entry.h"

int main(int argc, char** argv) {
    return velmar::gamedev::app::run(argc, const_cast<const char**>(argv));
}

#include "engine/project/stored_bits.h"

#include "engine/project/project_file.h"

namespace velmar::gamedev::engine {

bool same_stored_bits(const project& a, const project& b) { return write_project(a) == write_project(b); }

}  // namespace velmar::gamedev::engine

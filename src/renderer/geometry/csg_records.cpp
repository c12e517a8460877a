/*
 * Maps integer operation and classification codes to string literals, so the returned pointers
 * stay valid for the whole run and must not be freed.
 */
#include "renderer/geometry/csg_records.h"

namespace velmar::gamedev::renderer::csg {

const char* boolean_kind_name(std::int32_t kind) {
    switch (kind) {
        case 0: return "union";
        case 1: return "subtract";
        default: return "intersect";
    }
}

const char* classification_name(std::int32_t value) {
    switch (value) {
        case 0: return "inside";
        case 1: return "outside";
        case 2: return "boundary";
        case 3: return "ambiguous";
        default: return "unknown";
    }
}

}  // namespace velmar::gamedev::renderer::csg

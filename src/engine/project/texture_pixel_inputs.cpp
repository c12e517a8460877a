/*
 * Compares two texture records by id and then by parameter list, pair by pair.
 */
#include "engine/project/texture_pixel_inputs.h"

#include <algorithm>

#include "core/same_bits.h"

namespace velmar::gamedev::engine {

bool same_pixel_inputs(const texture_asset& a, const texture_asset& b) {
    // With both end iterators given, std::equal also returns false for lists of different length.
    return a.id == b.id &&
           std::equal(a.params.begin(), a.params.end(), b.params.begin(), b.params.end(),
                      [](const parameter& x, const parameter& y) {
                          return x.name == y.name && core::same_bits(x.value, y.value);
                      });
}

}  // namespace velmar::gamedev::engine

/*
 * Remembers the last stored key; holds() can match only after store() and until forget().
 */
#include "engine/app/preview_cache.h"

namespace velmar::gamedev::engine {

bool preview_cache::holds(const preview_key& key) const { return valid_ && key == key_; }

void preview_cache::store(const preview_key& key) {
    key_ = key;
    valid_ = true;
}

}  // namespace velmar::gamedev::engine

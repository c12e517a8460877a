#include "engine/project/keyframe_identity.h"

#include <atomic>

namespace velmar::gamedev::engine {

std::uint64_t keyframe_identity::next() {
    // Keys may be made on any thread; 0 is never given.
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace velmar::gamedev::engine

/*
 * Reports the hardware's thread count unless one process-wide atomic holds a forced value.
 */
#include "core/hardware_threads.h"

#include <atomic>
#include <thread>

namespace velmar::gamedev::core {

namespace {
std::atomic<int> forced_count{0};
}

int hardware_thread_count() {
    const int forced = forced_count.load(std::memory_order_relaxed);
    if (forced > 0) return forced;
    // hardware_concurrency returns 0 when the count cannot be determined, hence the fallback to 1.
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

void set_hardware_thread_count_override(int n) { forced_count.store(n > 0 ? n : 0, std::memory_order_relaxed); }

}  // namespace velmar::gamedev::core

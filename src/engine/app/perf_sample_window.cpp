/*
 * Keeps a running total over a time-limited ring: record() appends at the tail, evicts from the
 * head and adjusts the sum, so the average needs no walk over the samples.
 */
#include "engine/app/perf_sample_window.h"

#include <algorithm>

namespace velmar::gamedev::engine {

void perf_sample_window::grow() {
    std::vector<sample> bigger(std::max<std::size_t>(ring_.size() * 2, 64));
    // Copies oldest first, so head_ can restart at 0; on the very first call count_ is 0 and at()
    // is not reached with an empty ring.
    for (std::size_t i = 0; i < count_; ++i) bigger[i] = at(i);
    ring_.swap(bigger);
    head_ = 0;
}

void perf_sample_window::record(double time, double ms) {
    if (count_ == ring_.size()) grow();
    ring_[(head_ + count_) % ring_.size()] = sample{time, ms};
    ++count_;
    sum_ += ms;
    // With a span of 1.0 and time 5.0, a sample at 4.0 stays and one at 3.9 goes.
    while (count_ > 0 && span_ < time - ring_[head_].time) {
        sum_ -= ring_[head_].ms;
        head_ = (head_ + 1) % ring_.size();
        --count_;
    }
    if (count_ == 0) {
        // An emptied window starts over, and no rounding residue survives it.
        head_ = 0;
        sum_ = 0.0;
    }
    if (sum_ < 0.0) sum_ = 0.0;
}

}  // namespace velmar::gamedev::engine

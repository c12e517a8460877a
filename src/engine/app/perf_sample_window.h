#pragma once

#include <cstddef>
#include <vector>

namespace velmar::gamedev::engine {

// The timing samples of one statistics row over the last `span` seconds, with the running sum of
// their durations. Samples sit in a ring that grows to the frame rate's need and then stays, so a
// steady frame allocates nothing.
class perf_sample_window {
public:
    struct sample {
        double time = 0.0;  // seconds
        double ms = 0.0;    // duration
    };

    explicit perf_sample_window(double span = 1.0) : span_(span) {}

    // Appends one sample, then drops those older than the span before `time`.
    void record(double time, double ms);

    double span() const { return span_; }
    double sum() const { return sum_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The i-th sample, oldest first.
    const sample& at(std::size_t i) const { return ring_[(head_ + i) % ring_.size()]; }
    // Mean duration of the samples in the window; 0 when empty.
    double average() const { return count_ == 0 ? 0.0 : sum_ / static_cast<double>(count_); }

private:
    void grow();

    double span_;
    std::vector<sample> ring_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    double sum_ = 0.0;
};

}  // namespace velmar::gamedev::engine

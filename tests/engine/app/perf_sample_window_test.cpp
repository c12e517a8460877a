#include "engine/app/perf_sample_window.h"

#include <gtest/gtest.h>

namespace velmar::gamedev::engine {
namespace {

TEST(PerfSampleWindow, KeepsTheLastSpanAndItsSum) {
    perf_sample_window w;  // 1.0 s
    w.record(0.0, 4.0);
    w.record(0.5, 2.0);
    w.record(1.0, 1.0);
    EXPECT_EQ(w.size(), 3u) << "exactly one span old stays";
    EXPECT_DOUBLE_EQ(w.sum(), 7.0);
    w.record(1.25, 3.0);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_DOUBLE_EQ(w.at(0).time, 0.5);
    EXPECT_DOUBLE_EQ(w.sum(), 6.0);
    EXPECT_DOUBLE_EQ(w.average(), 2.0);
    // A jump far ahead leaves only the new sample.
    w.record(10.0, 0.5);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_DOUBLE_EQ(w.sum(), 0.5);
    EXPECT_DOUBLE_EQ(w.at(0).ms, 0.5);
}

TEST(PerfSampleWindow, GrowsPastItsFirstRingAndKeepsOrder) {
    perf_sample_window w;
    // 500 samples per second: more than the ring first holds, wrapped several times.
    double sum = 0.0;
    for (int i = 0; i < 2000; ++i) w.record(i * 0.002, 1.0 + (i % 3));
    ASSERT_EQ(w.size(), 501u);  // 1.0 s of samples, both ends in
    for (std::size_t i = 0; i < w.size(); ++i) {
        EXPECT_DOUBLE_EQ(w.at(i).time, (1499 + static_cast<int>(i)) * 0.002) << i;
        sum += w.at(i).ms;
    }
    EXPECT_NEAR(w.sum(), sum, 1e-9);
}

TEST(PerfSampleWindow, SumNeverGoesNegative) {
    perf_sample_window w;
    // Durations that do not cancel exactly in floating point.
    w.record(0.0, 0.1);
    w.record(0.0, 0.2);
    w.record(5.0, 0.3);
    EXPECT_GE(w.sum(), 0.0);
    EXPECT_NEAR(w.sum(), 0.3, 1e-12);
    perf_sample_window negative;
    negative.record(0.0, -2.0);
    EXPECT_EQ(negative.sum(), 0.0);
}

}  // namespace
}  // namespace velmar::gamedev::engine

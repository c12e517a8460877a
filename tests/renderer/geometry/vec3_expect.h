/*
 * Compares two vectors component by component within an absolute tolerance, so a failure names the
 * component that is off.
 */
#pragma once

#include <gtest/gtest.h>

#include "core/vec3.h"

namespace velmar::gamedev::renderer::testing {

inline void expect_near(const core::vec3& actual, const core::vec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace velmar::gamedev::renderer::testing

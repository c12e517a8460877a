#pragma once

namespace velmar::gamedev::core {

// The 5x5 Gaussian of the blur passes (sigma 1, entries summing to 1); entry
// (i, j), i and j in 0..4, at index i * 5 + j. Symmetric.
extern float gaussian_kernel_5x5[25];

// Fills the table. Start-up calls it before the first frame and every blur
// calls it before reading, so the table is never read unfilled (all zeros
// would blur to black). Thread-safe; calls after the first do nothing.
void fill_gaussian_kernel_5x5();

}  // namespace velmar::gamedev::core

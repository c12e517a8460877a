#pragma once

namespace velmar::gamedev::core {

// The machine's hardware thread count (at least 1). Every thread-count
// policy reads it through here so tests can pretend to have more cores.
int hardware_thread_count();

// Replaces the reported count while n > 0; 0 returns to the real value.
void set_hardware_thread_count_override(int n);

}  // namespace velmar::gamedev::core

#pragma once

// The program's operator new and delete (tests/counting_new.cpp, linked into a test or benchmark
// program that wants it) count allocations while counting is on, on every thread: a steady frame
// should make none.
namespace velmar::gamedev::counting_new {

// Sets the count to 0 and counts from now on.
void start();
// Stops counting; the count stays.
void stop();
long count();

}  // namespace velmar::gamedev::counting_new

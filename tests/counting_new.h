#pragma once

// The program's operator new and delete (tests/counting_new.cpp, linked into a test or benchmark
// program that wants it) count allocations while counting is on, on every thread: a steady frame
// should make none. They also follow the bytes held: a decode should stay within its bound.
namespace velmar::gamedev::counting_new {

// Sets the count to 0 and counts from now on.
void start();
// Stops counting; the count stays.
void stop();
long count();
// The most bytes held at once since start by blocks from operator new (blocks freed while counting are
// taken off, older ones too).
long long peak_bytes();

}  // namespace velmar::gamedev::counting_new

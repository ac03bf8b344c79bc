// Failing allocations on demand for the tools tests (see extra.cmake).
#pragma once

namespace alloc_double {

// Makes the n-th malloc or calloc from now (0 = the next one) return null;
// a negative n disarms. Only one failure per arming.
void fail_nth(int n);

// Allocations that went through the wrapper since the last arming.
int seen();

}  // namespace alloc_double

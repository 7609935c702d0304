// Counts every allocation of a program linked with penumbrix_support: the library replaces the
// global operator new and delete, so only tests and benchmarks that count allocations link it.
#pragma once

// The number of allocations made so far.
long AllocationCount();

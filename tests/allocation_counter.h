// Counts the heap allocations a stretch of code makes.  Linked into a test
// executable it sees every operator new and every malloc, calloc and
// realloc of the process, the test framework's included, so count only
// around code that makes no test assertion.
#pragma once

struct allocation_counts {
    long new_calls;      // operator new, every form
    long malloc_calls;   // malloc, calloc, realloc (under ASan: every allocation)
};

void start_counting_allocations();
allocation_counts stop_counting_allocations();

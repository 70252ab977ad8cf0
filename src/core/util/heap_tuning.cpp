// SPDX-License-Identifier: Apache-2.0

#include "heap_tuning.h"

// Any C library header defines __GLIBC__; without one the tuning below
// would be left out without a word.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void limitHeapGrowth() {
#if defined(__GLIBC__)
    // Two arenas are enough for a GUI thread and a few workers.
    mallopt(M_ARENA_MAX, 2);
    // A fixed threshold: large blocks always come from, and go back to, the system.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

#include "memory_tuning.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryTuning {

void keepLargeBlocksMapped()
{
#if defined(__GLIBC__)
    // Setting the threshold explicitly also turns off its growth (and the trim threshold's).
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
#endif
}

} // namespace MemoryTuning

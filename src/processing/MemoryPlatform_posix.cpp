// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/MemoryPlatform.h"

#include <cstdlib>  // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace torvan {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    // Every free page of the heap, not only its top.
    ::malloc_trim(0);
#endif
}

}  // namespace torvan

// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/MemoryPlatform.h"

namespace torvan {

void returnFreedMemory()
{
    // The C runtime's heap hands large blocks back to the system as they are
    // freed: nothing is held to give back.
}

}  // namespace torvan

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Giving freed memory back to the system, which the standard library leaves to
// the allocator: glibc keeps the freed buffers of a finished export or a data
// set's scratch resident in its heap, where they would sit beside the next data
// set while it is built.

namespace torvan {

// Returns to the system whatever the allocator holds freed, where it can.
void returnFreedMemory();

}  // namespace torvan

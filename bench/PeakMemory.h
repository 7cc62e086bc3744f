// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The largest resident memory this process has had so far, in bytes (0 when the
// system does not tell).
std::uint64_t peakResidentBytes();

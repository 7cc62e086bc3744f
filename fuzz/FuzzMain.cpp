// SPDX-License-Identifier: GPL-3.0-or-later
// The libFuzzer entry of one target; TORVAN_FUZZ_TARGET names its body.
#include <cstddef>
#include <cstdint>

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return torvan::fuzz::TORVAN_FUZZ_TARGET(data, size);
}

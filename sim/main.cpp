// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>

int main()
{
    std::fprintf(stderr, "torvan-sim: the instrument simulator is not built yet\n");
    return 1;
}

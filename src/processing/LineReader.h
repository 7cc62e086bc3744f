// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>

namespace torvan {

// Reads one line of a text file into `buffer` (capacity bytes, always terminated).
// A carriage return or line feed ends the line and is stored; a longer line's rest
// is read and dropped. The end of the file ends the read with -1; bytes of 0x80 and
// above are stored like any other. Returns 0 otherwise. A CR LF pair therefore gives the line
// (ending in CR) and then a line holding only the LF.
int readfile_until_cr(char* buffer, std::FILE* file, int capacity);

// The same into a std::string holding at most capacity - 1 characters.
int readfile_until_cr(std::string& line, std::FILE* file, int capacity);

}  // namespace torvan

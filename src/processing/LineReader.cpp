// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/LineReader.h"

namespace torvan {

// Only the end of the file ends the read: bytes from 0x80 up are text like any other
// (a test comment, a folder name or a test object typed with accents), so that every
// file the program writes reads back whole.

int readfile_until_cr(std::string& line, std::FILE* file, int capacity)
{
    line.clear();
    for (;;) {
        const int c = std::getc(file);
        if (c == EOF)
            return -1;
        if (static_cast<int>(line.size()) < capacity - 1)
            line.push_back(static_cast<char>(c));
        if (c == '\r' || c == '\n')
            return 0;
    }
}

int readfile_until_cr(char* buffer, std::FILE* file, int capacity)
{
    int stored = 0;
    for (;;) {
        const int c = std::getc(file);
        if (c == EOF) {
            if (capacity > 0)
                buffer[stored] = '\0';
            return -1;
        }
        if (stored < capacity - 1)
            buffer[stored++] = static_cast<char>(c);
        if (c == '\r' || c == '\n') {
            buffer[stored] = '\0';
            return 0;
        }
    }
}

}  // namespace torvan

// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FilePlatform.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace torvan {

bool flushToDisk(std::FILE* file)
{
    return std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
}

void startWriteBack(std::FILE* file, unsigned long long offset, std::size_t length)
{
#ifdef __linux__
    if (std::fflush(file) == 0)
        ::sync_file_range(::fileno(file), static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)file;
    (void)offset;
    (void)length;
#endif
}

bool moveIntoPlace(const std::string& from, const std::string& to, std::string& error)
{
    // rename() replaces the target in one step: a reader sees the old or the new one.
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    error = std::error_code(errno, std::generic_category()).message();
    return false;
}

}  // namespace torvan

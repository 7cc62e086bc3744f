// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FilePlatform.h"

#include <io.h>
#include <windows.h>

#include <system_error>

#include "files/PathText.h"

namespace torvan {

bool flushToDisk(std::FILE* file)
{
    return std::fflush(file) == 0 && ::_commit(::_fileno(file)) == 0;
}

// Windows' cache writes a file's data out by itself in the background; there is
// no call to start that for one range of it.
void startWriteBack(std::FILE*, unsigned long long, std::size_t) {}

bool moveIntoPlace(const std::string& from, const std::string& to, std::string& error)
{
    if (::MoveFileExW(fsPath(from).c_str(), fsPath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    error = std::error_code(static_cast<int>(::GetLastError()), std::system_category()).message();
    return false;
}

}  // namespace torvan

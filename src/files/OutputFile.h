// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <fstream>
#include <functional>
#include <future>
#include <string_view>
#include <vector>

namespace torvan {

// A data file written in binary mode (line ends exactly as given) through a
// large buffer, so that millions of short values cost few system calls. A full
// buffer is written on a thread of its own while the next one is filled, so
// that formatting and the system's copying of the bytes overlap.
class OutputFile {
public:
    static constexpr std::size_t BufferSize = 1 << 20;

    // Creates or truncates the file; check isOpen().
    explicit OutputFile(std::string_view path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool isOpen() const { return open_; }

    // Room for at least n characters; write there and hand the end to advance().
    char* room(std::size_t n)
    {
        if (used_ + n > buffer_.size())
            flush(n);
        return buffer_.data() + used_;
    }
    void advance(char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

    void put(std::string_view text);
    void put(char c) { *room(1) = c, ++used_; }
    void putBytes(const void* data, std::size_t n);

    // Writes what is buffered and closes; false when anything failed.
    bool close();

private:
    void flush(std::size_t wanted);
    void finishWrite();

    std::ofstream stream_;
    std::vector<char> buffer_;
    std::vector<char> writing_;  // the buffer being written by `pending_`
    std::future<bool> pending_;
    std::size_t used_ = 0;
    bool open_ = false;
    bool failed_ = false;
};

// Writes rows 0 .. rows - 1 of a table as text: format(first, last, out) writes
// rows [first, last) at `out` (at most rowRoom characters a row) and returns the
// end of its text. Blocks of rows are formatted by a few workers side by side,
// each into a buffer of its own, and written in order.
using RowFormatter = std::function<char*(std::size_t first, std::size_t last, char* out)>;
void putFormattedRows(OutputFile& file, std::size_t rows, std::size_t rowRoom, const RowFormatter& format);

}  // namespace torvan

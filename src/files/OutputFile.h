// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvan {

// The files of one export (a CSV file, a DIAdem pair, an ISO MME test folder, and
// the raw data file owed beside it), put in place together. Each file is written
// under a temporary name in its own folder, and a test folder is built under a
// temporary name beside its place; commit() renames them into place once all are
// complete, so that a reader finds the earlier file or the complete new one, never
// a part, and a failed or abandoned export leaves the earlier files untouched.
class FileBatch {
public:
    FileBatch() = default;
    // Whatever was not committed is removed.
    ~FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // Where to write the file that is to end up at `finalPath`: inside a folder
    // staged here, its place in that folder; elsewhere a new temporary name beside
    // it, renamed at commit. Empty (and the failure noted) when none can be made.
    std::string stageFile(std::string_view finalPath);
    // Creates the temporary folder that becomes `finalFolder` at commit and returns
    // its path; a folder inside a staged one is created in place. Empty (the
    // failure noted) when it cannot be created.
    std::string stageFolder(std::string_view finalFolder);

    // Renames everything staged into place, the last staged first (a DIAdem header
    // names its data file, so it comes last). False (the failure noted) when a
    // rename failed or a failure was noted before; nothing more is renamed then.
    bool commit();

    // Notes why the export failed (the first reason is kept).
    void fail(std::string reason);
    bool failed() const { return failed_.load(); }
    // The system's text of the first failure, e.g. "No space left on device".
    const std::string& error() const;

private:
    struct Staged {
        std::string temporary;
        std::string final;
        bool folder;
    };
    void failLocked(std::string reason);

    // Files of one batch may be written on several threads at once.
    mutable std::mutex mutex_;
    std::vector<Staged> staged_;
    bool committed_ = false;
    std::string error_;
    std::atomic<bool> failed_{false};
};

// A data file written in binary mode (line ends exactly as given) through a
// large buffer, so that millions of short values cost few system calls; a full
// buffer is written on a thread of its own while the next one fills, so that
// formatting and the system's copying overlap. It is written under a temporary
// name (from `batch`, or its own) and reaches its name only when close() has
// flushed it to the disk.
class OutputFile {
public:
    static constexpr std::size_t BufferSize = 1 << 20;

    // A file of its own: close() puts it in place.
    explicit OutputFile(std::string_view path);
    // A file of `batch`: close() completes it, the batch's commit() puts it in place
    // (a null batch: a file of its own).
    // `bufferSize`: the bytes gathered before a write (files written several at
    // a time may take less, so that together they hold what one file does).
    OutputFile(std::string_view path, FileBatch* batch, std::size_t bufferSize = BufferSize);
    // An unclosed file is removed, and never reaches its name.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }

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

    // Writes what is buffered, flushes the file to the disk and closes it; a file
    // of its own is then renamed into place. False when anything failed (the
    // temporary file is removed; error() says why).
    bool close();
    // The system's text of the first failure ("" while none).
    const std::string& error() const;

private:
    void open(std::string_view path, FileBatch* batch);
    void flush(std::size_t wanted);
    // Waits for the buffer being written and notes its failure.
    void finishWrite();
    void noteFailure(int errorNumber);

    FileBatch own_;
    FileBatch* batch_ = nullptr;
    std::FILE* file_ = nullptr;
    std::string temporary_;
    std::vector<char> buffer_;
    std::vector<char> writing_;   // the buffer `pending_` writes
    std::future<int> pending_;    // -1 when written, else the system's error number
    std::size_t used_ = 0;
    std::size_t bufferSize_ = BufferSize;
    unsigned long long written_ = 0;  // bytes handed to the system by the writing thread
};

// Writes rows 0 .. rows - 1 of a table as text: format(first, last, out) writes
// rows [first, last) at `out` (at most rowRoom characters a row) and returns the
// end of its text. Blocks of rows are formatted by a few workers side by side,
// each into a buffer of its own, and written in order.
using RowFormatter = std::function<char*(std::size_t first, std::size_t last, char* out)>;
void putFormattedRows(OutputFile& file, std::size_t rows, std::size_t rowRoom, const RowFormatter& format);

}  // namespace torvan

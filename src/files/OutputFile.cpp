// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/OutputFile.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <cstring>
#include <system_error>

#include "files/PathText.h"
#include "processing/DerivedColumns.h"
#include "processing/ThreadPool.h"

namespace torvan {

OutputFile::OutputFile(std::string_view path)
{
    stream_.open(fsPath(path), std::ios::out | std::ios::binary | std::ios::trunc);
    open_ = stream_.is_open();
    if (open_)
        buffer_.resize(BufferSize);
}

OutputFile::~OutputFile()
{
    if (open_)
        close();
}

void OutputFile::finishWrite()
{
    if (pending_.valid() && !pending_.get())
        failed_ = true;
}

void OutputFile::flush(std::size_t wanted)
{
    finishWrite();
    if (used_ > 0 && !failed_) {
        writing_.swap(buffer_);
        const std::streamsize n = static_cast<std::streamsize>(used_);
        auto write = [this, n] {
            stream_.write(writing_.data(), n);
            return static_cast<bool>(stream_);
        };
        try {
            pending_ = std::async(std::launch::async, write);
        } catch (const std::system_error&) {
            failed_ = !write();  // no thread to be had: written here instead
        }
    }
    used_ = 0;
    if (buffer_.size() < std::max(wanted, BufferSize))
        buffer_.resize(std::max(wanted, BufferSize));
}

void OutputFile::put(std::string_view text)
{
    char* p = room(text.size());
    std::memcpy(p, text.data(), text.size());
    used_ += text.size();
}

void OutputFile::putBytes(const void* data, std::size_t n)
{
    const char* bytes = static_cast<const char*>(data);
    while (n > 0) {
        const std::size_t chunk = n < BufferSize ? n : BufferSize;
        char* p = room(chunk);
        std::memcpy(p, bytes, chunk);
        used_ += chunk;
        bytes += chunk;
        n -= chunk;
    }
}

bool OutputFile::close()
{
    if (!open_)
        return false;
    finishWrite();
    if (used_ > 0 && !failed_) {
        stream_.write(buffer_.data(), static_cast<std::streamsize>(used_));
        failed_ = !stream_;
    }
    used_ = 0;
    stream_.close();
    open_ = false;
    return !failed_ && !stream_.fail();
}

namespace {
// Rows a worker formats at a time, and workers at once.
constexpr std::size_t RowsPerBlock = 1024;
constexpr unsigned Formatters = 4;
}  // namespace

void putFormattedRows(OutputFile& file, std::size_t rows, std::size_t rowRoom, const RowFormatter& format)
{
    const int workers = static_cast<int>(std::min<std::size_t>(
        rows / RowsPerBlock + 1, std::min(Formatters, std::max(1u, std::thread::hardware_concurrency()))));
    // Room for the widest text everywhere, of which only what the text takes is
    // ever touched.
    std::vector<std::unique_ptr<char[]>> text(static_cast<std::size_t>(workers));
    std::vector<std::size_t> used(static_cast<std::size_t>(workers));
    for (auto& t : text)
        t.reset(new char[RowsPerBlock * rowRoom]);
    std::unique_ptr<ThreadPool> pool;
    if (workers > 1)
        pool = std::make_unique<ThreadPool>(static_cast<unsigned>(workers));
    for (std::size_t first = 0; first < rows; first += RowsPerBlock * static_cast<std::size_t>(workers)) {
        forTasks(pool.get(), workers, [&](int w) {
            const std::size_t from = std::min(rows, first + static_cast<std::size_t>(w) * RowsPerBlock);
            const std::size_t to = std::min(rows, from + RowsPerBlock);
            char* const start = text[static_cast<std::size_t>(w)].get();
            used[static_cast<std::size_t>(w)] = static_cast<std::size_t>(format(from, to, start) - start);
        });
        for (int w = 0; w < workers; ++w)
            file.putBytes(text[static_cast<std::size_t>(w)].get(), used[static_cast<std::size_t>(w)]);
    }
}

}  // namespace torvan

// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/OutputFile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <memory>
#include <thread>
#include <cstring>
#include <system_error>

#include "files/PathText.h"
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
    const std::size_t blocks = (rows + RowsPerBlock - 1) / RowsPerBlock;
    const unsigned workers = static_cast<unsigned>(
        std::min<std::size_t>(blocks, std::min(Formatters, std::max(1u, std::thread::hardware_concurrency()))));
    // Room for the widest text everywhere, of which only what the text takes is
    // ever touched.
    auto formatBlock = [&](std::size_t b, char* text) {
        const std::size_t from = b * RowsPerBlock;
        return static_cast<std::size_t>(format(from, std::min(rows, from + RowsPerBlock), text) - text);
    };
    if (workers < 2) {
        const std::unique_ptr<char[]> text(new char[RowsPerBlock * rowRoom]);
        for (std::size_t b = 0; b < blocks; ++b)
            file.putBytes(text.get(), formatBlock(b, text.get()));
        return;
    }
    // The workers take blocks in order into a ring of buffers, each as soon as
    // the block that last used its buffer has been written; this thread writes
    // the blocks in order as they come. No worker waits for another, so one that
    // loses its core holds up only its own block.
    const std::size_t ringSize = 2 * static_cast<std::size_t>(workers);
    std::vector<std::unique_ptr<char[]>> ring(ringSize);
    for (auto& t : ring)
        t.reset(new char[RowsPerBlock * rowRoom]);
    std::vector<std::size_t> ready(ringSize, SIZE_MAX);  // the block whose text a buffer holds
    std::vector<std::size_t> used(ringSize, 0);
    std::atomic<std::size_t> next{0};
    std::size_t written = 0;
    std::mutex mutex;
    std::condition_variable changed;
    ThreadPool pool(workers);
    pool.start(static_cast<int>(workers), [&](int) {
        for (std::size_t b = next.fetch_add(1); b < blocks; b = next.fetch_add(1)) {
            const std::size_t slot = b % ringSize;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return b < written + ringSize; });
            }
            const std::size_t n = formatBlock(b, ring[slot].get());
            {
                std::lock_guard lock(mutex);
                used[slot] = n;
                ready[slot] = b;
            }
            changed.notify_all();
        }
    });
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t slot = b % ringSize;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return ready[slot] == b; });
        }
        file.putBytes(ring[slot].get(), used[slot]);
        {
            std::lock_guard lock(mutex);
            written = b + 1;
        }
        changed.notify_all();
    }
    pool.wait();
}

}  // namespace torvan

// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/OutputFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "files/FilePlatform.h"
#include "files/PathText.h"
#include "processing/ThreadPool.h"

namespace torvan {

namespace {

constexpr int NameAttempts = 100;

std::string systemText(int errorNumber)
{
    return std::error_code(errorNumber, std::generic_category()).message();
}

std::FILE* openForWriting(const std::string& path, bool mustBeNew)
{
#ifdef _WIN32
    return _wfopen(fsPath(path).c_str(), mustBeNew ? L"wbx" : L"wb");
#else
    return std::fopen(path.c_str(), mustBeNew ? "wbx" : "wb");
#endif
}

// A name beside `finalPath` that no reader takes for a data file: the name up to
// its first '.', '~', eight hexadecimal digits and ".tmp".
std::string temporaryName(std::string_view finalPath)
{
    thread_local std::mt19937 random{std::random_device{}()};
    const std::size_t separator = lastSeparator(finalPath);
    const std::size_t leaf = separator == std::string_view::npos ? 0 : separator + 1;
    std::string_view stem = finalPath.substr(leaf);
    stem = stem.substr(0, stem.find('.'));
    char digits[9];
    static const char hex[] = "0123456789abcdef";
    std::uint32_t value = static_cast<std::uint32_t>(random());
    for (int i = 7; i >= 0; --i, value >>= 4)
        digits[i] = hex[value & 0xF];
    digits[8] = '\0';
    return std::string(finalPath.substr(0, leaf)) + std::string(stem) + "~" + digits + ".tmp";
}

}  // namespace

// --- FileBatch ------------------------------------------------------------

FileBatch::~FileBatch()
{
    if (committed_)
        return;
    std::error_code ec;
    for (auto it = staged_.rbegin(); it != staged_.rend(); ++it) {
        if (it->temporary.empty())
            continue;  // already in place
        if (it->folder)
            std::filesystem::remove_all(fsPath(it->temporary), ec);
        else
            std::filesystem::remove(fsPath(it->temporary), ec);
    }
}

void FileBatch::fail(std::string reason)
{
    std::lock_guard lock(mutex_);
    failLocked(std::move(reason));
}

void FileBatch::failLocked(std::string reason)
{
    if (error_.empty())
        error_ = reason.empty() ? std::string("the file could not be written") : std::move(reason);
    failed_.store(true);
}

const std::string& FileBatch::error() const
{
    // Set once, by the first failure, and never changed after.
    std::lock_guard lock(mutex_);
    return error_;
}

std::string FileBatch::stageFile(std::string_view finalPath)
{
    std::lock_guard lock(mutex_);
    for (const Staged& s : staged_)
        if (s.folder && finalPath.size() > s.final.size() && finalPath.substr(0, s.final.size()) == s.final &&
            isPathSeparator(finalPath[s.final.size()]))
            return s.temporary + std::string(finalPath.substr(s.final.size()));
    // The name is taken by creating the file, so that two exports never share one.
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::string name = temporaryName(finalPath);
        errno = 0;
        if (std::FILE* f = openForWriting(name, true)) {
            std::fclose(f);
            staged_.push_back({name, std::string(finalPath), false});
            return name;
        }
        if (errno != EEXIST) {
            failLocked(systemText(errno));
            return {};
        }
    }
    failLocked(systemText(EEXIST));
    return {};
}

std::string FileBatch::stageFolder(std::string_view finalFolder)
{
    std::lock_guard lock(mutex_);
    std::error_code ec;
    for (const Staged& s : staged_)
        if (s.folder && finalFolder.size() > s.final.size() && finalFolder.substr(0, s.final.size()) == s.final &&
            isPathSeparator(finalFolder[s.final.size()])) {
            const std::string inside = s.temporary + std::string(finalFolder.substr(s.final.size()));
            if (!std::filesystem::create_directory(fsPath(inside), ec)) {
                failLocked(ec ? ec.message() : systemText(EEXIST));
                return {};
            }
            return inside;
        }
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::string name = temporaryName(finalFolder);
        if (std::filesystem::create_directory(fsPath(name), ec)) {
            staged_.push_back({name, std::string(finalFolder), true});
            return name;
        }
        if (ec) {
            failLocked(ec.message());
            return {};
        }
    }
    failLocked(systemText(EEXIST));
    return {};
}

bool FileBatch::commit()
{
    std::lock_guard lock(mutex_);
    if (failed())
        return false;
    // A file cannot replace a folder: found before anything moves, so that no
    // export is put in place in part.
    for (const Staged& s : staged_) {
        std::error_code ec;
        if (!s.folder && std::filesystem::is_directory(fsPath(s.final), ec)) {
            failLocked(systemText(EISDIR) + ": " + s.final);
            return false;
        }
    }
    for (auto it = staged_.rbegin(); it != staged_.rend(); ++it) {
        std::string why;
        if (!moveIntoPlace(it->temporary, it->final, why)) {
            failLocked(why);
            return false;
        }
        it->temporary.clear();
    }
    committed_ = true;
    return true;
}

// --- OutputFile -----------------------------------------------------------

OutputFile::OutputFile(std::string_view path)
{
    open(path, nullptr);
}

OutputFile::OutputFile(std::string_view path, FileBatch* batch, std::size_t bufferSize) : bufferSize_(bufferSize)
{
    open(path, batch);
}

void OutputFile::open(std::string_view path, FileBatch* batch)
{
    batch_ = batch ? batch : &own_;
    temporary_ = batch_->stageFile(path);
    if (temporary_.empty())
        return;
    errno = 0;
    file_ = openForWriting(temporary_, false);
    if (!file_) {
        noteFailure(errno);
        return;
    }
    buffer_.resize(bufferSize_);
}

OutputFile::~OutputFile()
{
    if (pending_.valid())
        pending_.wait();
    if (!file_)
        return;
    // Abandoned: the file is closed unfinished and its batch removes it.
    std::fclose(file_);
    file_ = nullptr;
    batch_->fail("the export was abandoned");
}

void OutputFile::noteFailure(int errorNumber)
{
    batch_->fail(errorNumber != 0 ? systemText(errorNumber) : std::string());
}

void OutputFile::finishWrite()
{
    if (!pending_.valid())
        return;
    const int error = pending_.get();
    if (error >= 0)
        noteFailure(error);
}

void OutputFile::flush(std::size_t wanted)
{
    finishWrite();
    if (used_ > 0 && file_ && !batch_->failed()) {
        writing_.swap(buffer_);
        const std::size_t n = used_;
        // Each buffer goes on to the disk while the next ones are formatted, so that
        // close() does not wait for the whole file's transfer at the end.
        auto write = [this, n] {
            errno = 0;
            if (std::fwrite(writing_.data(), 1, n, file_) != n)
                return errno;
            startWriteBack(file_, written_, n);
            written_ += n;
            return -1;
        };
        try {
            pending_ = std::async(std::launch::async, write);
        } catch (const std::system_error&) {
            const int error = write();  // no thread to be had: written here instead
            if (error >= 0)
                noteFailure(error);
        }
    }
    used_ = 0;
    if (buffer_.size() < std::max(wanted, bufferSize_))
        buffer_.resize(std::max(wanted, bufferSize_));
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
        const std::size_t chunk = n < bufferSize_ ? n : bufferSize_;
        char* p = room(chunk);
        std::memcpy(p, bytes, chunk);
        used_ += chunk;
        bytes += chunk;
        n -= chunk;
    }
}

bool OutputFile::close()
{
    if (!file_)
        return false;
    finishWrite();
    if (used_ > 0 && !batch_->failed()) {
        errno = 0;
        if (std::fwrite(buffer_.data(), 1, used_, file_) != used_)
            noteFailure(errno);
    }
    used_ = 0;
    errno = 0;
    if (!batch_->failed() && !flushToDisk(file_))
        noteFailure(errno);
    errno = 0;
    if (std::fclose(file_) != 0)
        noteFailure(errno);
    file_ = nullptr;
    if (batch_ == &own_)
        return own_.commit();
    return !batch_->failed();
}

const std::string& OutputFile::error() const
{
    return batch_->error();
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
        std::min<std::size_t>(blocks, std::min(Formatters, hardwareThreads())));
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

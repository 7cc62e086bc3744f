// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/ThreadPool.h"

namespace torvan {

namespace {
// How long a thread keeps looking for what it waits for before it sleeps.
// Batches often follow each other within microseconds, and waking a sleeping
// thread costs tens of them (more on a virtual machine); a short look costs a
// few yields of a core that would otherwise be idle.
constexpr auto LookBeforeSleeping = std::chrono::microseconds(50);

template <typename Ready>
bool lookFor(const Ready& ready)
{
    const auto until = std::chrono::steady_clock::now() + LookBeforeSleeping;
    do {
        if (ready())
            return true;
        std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < until);
    return ready();
}
}  // namespace

ThreadPool::ThreadPool(unsigned threads)
{
    if (threads == 0)
        threads = hardwareThreads();
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        workers_.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool()
{
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return remaining_ == 0 && active_ == 0; });
        stopping_ = true;
        stoppingSeen_.store(true);
    }
    wake_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

void ThreadPool::start(int count, std::function<void(int)> task)
{
    {
        std::unique_lock lock(mutex_);
        // Workers still leaving the last batch must be gone before its counter is reused.
        done_.wait(lock, [this] { return remaining_ == 0 && active_ == 0; });
        task_ = std::move(task);
        count_ = count;
        next_.store(0);
        remaining_ = count;
        remainingSeen_.store(count);
        error_ = nullptr;
        ++batch_;
        batchSeen_.store(batch_);
    }
    wake_.notify_all();
}

bool ThreadPool::waitFor(std::chrono::milliseconds timeout)
{
    if (timeout.count() > 0)
        lookFor([this] { return remainingSeen_.load() == 0; });
    std::unique_lock lock(mutex_);
    if (!done_.wait_for(lock, timeout, [this] { return remaining_ == 0; }))
        return false;
    if (error_) {
        std::exception_ptr e = error_;
        error_ = nullptr;
        std::rethrow_exception(e);
    }
    return true;
}

void ThreadPool::wait()
{
    while (!waitFor(std::chrono::milliseconds(1000))) {
    }
}

void ThreadPool::workerLoop()
{
    unsigned long long seen = 0;
    for (;;) {
        int count = 0;
        lookFor([&] { return stoppingSeen_.load() || batchSeen_.load() != seen; });
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || batch_ != seen; });
            if (stopping_)
                return;
            seen = batch_;
            count = count_;
            ++active_;
        }
        for (;;) {
            const int index = next_.fetch_add(1);
            if (index >= count)
                break;
            try {
                task_(index);
            } catch (...) {
                std::lock_guard lock(mutex_);
                if (!error_)
                    error_ = std::current_exception();
            }
            bool last = false;
            {
                std::lock_guard lock(mutex_);
                last = (--remaining_ == 0);
                remainingSeen_.store(remaining_);
            }
            if (last)
                done_.notify_all();
        }
        {
            std::lock_guard lock(mutex_);
            --active_;
        }
        done_.notify_all();
    }
}

}  // namespace torvan

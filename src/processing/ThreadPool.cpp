// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/ThreadPool.h"

namespace torvan {

ThreadPool::ThreadPool(unsigned threads)
{
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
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
        error_ = nullptr;
        ++batch_;
    }
    wake_.notify_all();
}

bool ThreadPool::waitFor(std::chrono::milliseconds timeout)
{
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

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small pool of worker threads for work that splits into independent tasks.
// One batch runs at a time; the caller starts it, keeps its own thread free (to
// process user-interface events) and polls for the end.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace torvan {

// The hardware threads this process may run on: those its processor affinity
// leaves it where the system says (a process held to two cores of fifteen gets
// two), else every hardware thread; at least 1.
unsigned hardwareThreads();

class ThreadPool {
public:
    // threads = 0: one per hardware thread it may run on.
    explicit ThreadPool(unsigned threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    unsigned size() const { return static_cast<unsigned>(workers_.size()); }

    // Runs task(0) .. task(count - 1) on the workers; returns at once. The task
    // object lives until the batch ends. Only one batch at a time.
    void start(int count, std::function<void(int)> task);
    // Waits up to `timeout` for the batch to end; true when it has. A task that
    // threw has its exception rethrown here, once the batch has ended.
    bool waitFor(std::chrono::milliseconds timeout);
    void wait();

private:
    void workerLoop();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::function<void(int)> task_;
    int count_ = 0;
    std::atomic<int> next_{0};
    int remaining_ = 0;
    int active_ = 0;  // workers inside a batch
    unsigned long long batch_ = 0;
    bool stopping_ = false;
    std::exception_ptr error_;
    // Copies of batch_ and remaining_ (and stopping_) that a thread can watch
    // for a moment without the lock before it goes to sleep.
    std::atomic<unsigned long long> batchSeen_{0};
    std::atomic<int> remainingSeen_{0};
    std::atomic<bool> stoppingSeen_{false};
};

}  // namespace torvan

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DiscoveryResponder.h"
#include "discovery/QtUdpTransport.h"

namespace torvan::discovery::testing {

// The simulator's responder serving on a thread of its own (a QThread, so that
// Qt's per-thread data goes with it), its sockets made on that thread.
class ResponderThread {
public:
    // `prepare` runs first on the thread (e.g. to enter a namespace) and
    // returns an error text, or "" to go on. With `privateNamespace` the
    // responder is told what the thread's namespace really is.
    void start(std::vector<sim::DiscoveryDevice> devices, sim::DiscoveryResponderOptions options,
               bool checkNamespace, std::function<std::string()> prepare = {})
    {
        thread_.reset(QThread::create([this, devices, options, checkNamespace, prepare]() mutable {
            if (prepare) {
                error = prepare();
                if (!error.empty()) {
                    failed = true;
                    return;
                }
            }
            if (checkNamespace)
                options.privateNamespace = sim::insidePrivateNetworkNamespace();
            QtUdpTransport transport(QtUdpTransport::Binding::Exact);
            sim::DiscoveryResponder responder(transport, devices, options);
            if (!responder.start()) {
                error = responder.error();
                failed = true;
                return;
            }
            for (std::size_t i = 0; i < devices.size(); ++i) {
                identify.push_back(responder.identifyReply(i));
                setup.push_back(responder.setupReply(i));
                announcement.push_back(responder.announcement(i));
            }
            ready = true;
            responder.serve(stop_);
            changes = responder.changes();
            queries = responder.queriesSeen();
        }));
        thread_->start();
        while (!ready && !failed)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Stops serving; afterwards `changes` and `queries` hold what it saw.
    void finish()
    {
        stop_ = true;
        if (thread_) {
            thread_->wait();
            thread_.reset();
        }
    }
    ~ResponderThread() { finish(); }

    std::atomic<bool> ready{false};
    std::atomic<bool> failed{false};
    std::string error;
    std::vector<Bytes> identify, setup, announcement;
    std::vector<sim::ReceivedChange> changes;
    std::size_t queries = 0;

private:
    std::atomic<bool> stop_{false};
    std::unique_ptr<QThread> thread_;
};

}  // namespace torvan::discovery::testing

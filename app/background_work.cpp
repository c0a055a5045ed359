#include "app/background_work.h"

#include <QMetaObject>
#include <cstdio>
#include <exception>
#include <mutex>
#include <unordered_set>

namespace pricewren {

namespace {
std::atomic<int> bodiesRunning{0};
// Whether this thread runs a body (quitting from a body does not wait for itself).
thread_local bool inBody = false;

// Every BackgroundWork there is, for quitting.
std::mutex allMutex;
std::unordered_set<BackgroundWork*>& allWork() {
    static std::unordered_set<BackgroundWork*> all;
    return all;
}
} // namespace

void postTo(QObject* receiver, std::function<void()> fn) {
    if (receiver != nullptr) {
        QMetaObject::invokeMethod(receiver, std::move(fn), Qt::QueuedConnection);
    }
}

BackgroundWork::BackgroundWork(QObject* receiver) : receiver_(receiver) {
    std::lock_guard lock(allMutex);
    allWork().insert(this);
}

BackgroundWork::~BackgroundWork() {
    {
        std::lock_guard lock(allMutex);
        allWork().erase(this);
    }
    stopAndWait();
}

bool BackgroundWork::start(Body body) {
    if (running_.load()) {
        return false;
    }
    if (thread_.joinable()) {
        thread_.join(); // the earlier body has returned; only its thread is left to reclaim
    }
    running_.store(true);
    bodiesRunning.fetch_add(1);
    thread_ = std::jthread([this, body = std::move(body)](std::stop_token stop) {
        inBody = true;
        try {
            body(stop);
        } catch (const std::exception& e) {
            // No exception leaves a module; one that does anyway must not end the program.
            std::fprintf(stderr, "pricewren: background work failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "pricewren: background work failed\n");
        }
        bodiesRunning.fetch_sub(1);
        running_.store(false);
    });
    return true;
}

void BackgroundWork::requestStop() {
    thread_.request_stop();
}

void BackgroundWork::stopAndWait() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

int BackgroundWork::runningCount() {
    return bodiesRunning.load();
}

bool BackgroundWork::stopAllAndWait(std::chrono::milliseconds bound) {
    {
        std::lock_guard lock(allMutex);
        for (BackgroundWork* work : allWork()) {
            work->requestStop();
        }
    }
    // The bodies are waited for by their count first: a body that ignores its stop must not
    // hold the quit for good.
    const int self = inBody ? 1 : 0;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (bodiesRunning.load() > self) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Every body has returned: their threads are joined at once (all but the caller's own).
    std::lock_guard lock(allMutex);
    for (BackgroundWork* work : allWork()) {
        if (work->thread_.joinable() && work->thread_.get_id() != std::this_thread::get_id()) {
            work->thread_.join();
        }
    }
    return true;
}

} // namespace pricewren

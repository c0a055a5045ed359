#include "app/background_work.h"

#include <QMetaObject>
#include <cstdio>
#include <exception>

namespace pricewren {

namespace {
std::atomic<int> bodiesRunning{0};
}

void postTo(QObject* receiver, std::function<void()> fn) {
    if (receiver != nullptr) {
        QMetaObject::invokeMethod(receiver, std::move(fn), Qt::QueuedConnection);
    }
}

BackgroundWork::BackgroundWork(QObject* receiver) : receiver_(receiver) {}

BackgroundWork::~BackgroundWork() {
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

} // namespace pricewren

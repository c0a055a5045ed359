#pragma once
// The way back to the window thread from a worker that may outlive the object it reports to:
// posting happens under the lock, and the object's destructor cuts the link under the same lock,
// so a late report is dropped instead of reaching a destroyed object.

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <mutex>

namespace pricewren {

struct GuiLink {
    std::mutex mutex;
    QObject* target = nullptr;

    void post(std::function<void()> fn) {
        std::lock_guard lock(mutex);
        if (target != nullptr) {
            QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
        }
    }
    void cut() {
        std::lock_guard lock(mutex);
        target = nullptr;
    }
};

} // namespace pricewren

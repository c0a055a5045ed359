#include "app/update_check.h"

#include "platform/platform.h"
#include "support/core/texts.h"
#include "support/core/utf8.h"
#include "support/globals/program_globals.h"
#include "support/http/charset.h"
#include "support/http/endpoints.h"
#include "support/http/http_request.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>

namespace pricewren {

namespace {

// How often the waiting GUI thread looks whether the worker is done.
constexpr int pollMs = 20;

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const int length = utf8SequenceAt(bytes, at);
        if (length <= 0) {
            return false;
        }
        at += static_cast<std::size_t>(length);
    }
    return true;
}

// One read: the worker writes the result, the waiting side takes it if it is still waiting.
struct PendingRead {
    std::mutex mutex;
    std::string bytes;
    std::atomic<bool> done{false};
};

std::string fetchBytes(const std::string& url, int boundMs) {
    HttpRequest request;
    request.setTimeouts(boundMs, boundMs, boundMs, boundMs);
    request.setTotalDeadline(boundMs);
    request.open("GET", url);
    request.send();
    if (request.status() != 200) {
        return {};
    }
    return request.responseBody();
}

} // namespace

std::string announcementText(std::string_view bytes) {
    return decodeToUtf8(bytes, isValidUtf8(bytes) ? "utf-8" : "gb18030");
}

std::string announcementMessage(std::string_view version, std::string_view text) {
    return concatTexts({"当前版本: ", version, "\r\n\r\n", text});
}

std::string readAnnouncement(std::chrono::milliseconds bound) {
    const Endpoint maker = endpoint(Service::Maker);
    if (maker.empty()) {
        return {};
    }
    const std::string url = concatTexts({"https://", maker.host, announcementPath});
    const int boundMs = static_cast<int>(std::max<long long>(1, bound.count()));
    if (!platform::isGuiThread() || QCoreApplication::instance() == nullptr) {
        return announcementText(fetchBytes(url, boundMs));
    }

    // The worker may outlive the wait (a server that never answers): it owns its share of the
    // result and touches nothing of the GUI's.
    auto pending = std::make_shared<PendingRead>();
    platform::startThread([pending, url, boundMs] {
        std::string bytes = fetchBytes(url, boundMs);
        std::lock_guard lock(pending->mutex);
        pending->bytes = std::move(bytes);
        pending->done = true;
    });
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pending->done || clock.elapsed() >= boundMs) {
            loop.quit();
        }
    });
    poll.start(pollMs);
    if (!pending->done) {
        loop.exec();
    }
    std::lock_guard lock(pending->mutex);
    return pending->done ? announcementText(pending->bytes) : std::string();
}

void checkForUpdate(std::chrono::milliseconds bound) {
    const std::string text = readAnnouncement(bound);
    if (!contains(text, announcementKeyword)) {
        return;
    }
    platform::messageBox(announcementMessage(globals().versionText, text), announcementTitle,
                         platform::Icon::None);
}

} // namespace pricewren

#include "app/update_check.h"

#include "app/background_work.h"
#include "platform/platform.h"
#include "support/core/texts.h"
#include "support/core/utf8.h"
#include "support/globals/program_globals.h"
#include "support/http/charset.h"
#include "support/http/endpoints.h"
#include "support/http/http_request.h"
#include "ui/message_box.h"

#include <QCoreApplication>
#include <QTimer>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace pricewren {

namespace {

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

// The bytes at the end of a text that begin a UTF-8 sequence the text cuts short: 0 to 3.
std::size_t cutSequenceLength(std::string_view bytes) {
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) != 0x80) { // a lead byte (or ASCII): does its sequence reach the end?
            const std::size_t needs = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return needs > back ? back : 0;
        }
    }
    return 0;
}

// The file as read: its text, and whether it is only the start of a longer file.
struct ReadBytes {
    std::string bytes;
    bool cut = false;
};

ReadBytes fetchBytes(const std::string& url, int boundMs, std::stop_token stop = {}) {
    HttpRequest request;
    request.setStopToken(std::move(stop));
    request.setTimeouts(boundMs, boundMs, boundMs, boundMs);
    request.setTotalDeadline(boundMs);
    request.setBodyCut(announcementMaxBytes);
    request.open("GET", url);
    request.send();
    if (request.status() != 200) {
        return {};
    }
    return {request.responseBody(), request.bodyWasCut()};
}

std::string textOf(const ReadBytes& read) {
    return announcementText(read.bytes, read.cut);
}

} // namespace

std::string announcementText(std::string_view bytes, bool cut) {
    if (cut) {
        const std::string_view whole = bytes.substr(0, bytes.size() - cutSequenceLength(bytes));
        if (isValidUtf8(whole)) {
            return decodeToUtf8(whole, "utf-8");
        }
    }
    return decodeToUtf8(bytes, isValidUtf8(bytes) ? "utf-8" : "gb18030");
}

std::string shownAnnouncement(std::string_view text) {
    std::size_t at = 0;
    for (std::size_t chars = 0; at < text.size(); ++chars) {
        if (chars == announcementMaxChars) {
            return concatTexts({text.substr(0, at), "…"});
        }
        const int length = utf8SequenceAt(text, at);
        at += static_cast<std::size_t>(length > 0 ? length : -length);
    }
    return std::string(text);
}

std::string announcementMessage(std::string_view version, std::string_view text) {
    return concatTexts({"当前版本: ", version, "\r\n\r\n", shownAnnouncement(text)});
}

namespace {

std::optional<std::string> announcementUrl() {
    const Endpoint maker = endpoint(Service::Maker);
    if (maker.empty()) {
        return std::nullopt;
    }
    return concatTexts({"https://", maker.host, announcementPath});
}

int boundMsOf(std::chrono::milliseconds bound) {
    return static_cast<int>(std::max<long long>(1, bound.count()));
}

} // namespace

AnnouncementRead::AnnouncementRead(QObject* receiver) : work_(receiver) {}

AnnouncementRead::~AnnouncementRead() = default;

bool AnnouncementRead::start(std::function<void(std::string text)> done,
                             std::chrono::milliseconds bound) {
    const std::optional<std::string> url = announcementUrl();
    if (!url) {
        done({});
        return true;
    }
    const int boundMs = boundMsOf(bound);
    // The bound holds for the read as a whole: the request ends then, or at once on a stop.
    return work_.start([this, url = *url, boundMs, done = std::move(done)](std::stop_token stop) {
        const ReadBytes read = fetchBytes(url, boundMs, stop);
        if (stop.stop_requested()) {
            return;
        }
        work_.post([done, text = textOf(read)] { done(text); });
    });
}

std::string readAnnouncement(std::chrono::milliseconds bound) {
    const std::optional<std::string> url = announcementUrl();
    if (!url) {
        return {};
    }
    return textOf(fetchBytes(*url, boundMsOf(bound)));
}

namespace {

// One check's read, owned by the object the check belongs to (the window): it goes when the
// check is done, or with its owner, whose going stops the read and waits for it.
class UpdateCheck : public QObject {
public:
    explicit UpdateCheck(QObject& owner) : QObject(&owner), read_(this) {}
    AnnouncementRead& read() { return read_; }
    // The first of the answer and the bound ends the check; the other then finds it ended.
    bool end() { return !std::exchange(ended_, true); }

private:
    AnnouncementRead read_;
    bool ended_ = false;
};

} // namespace

void checkForUpdate(QObject& owner, std::function<void()> done, std::chrono::milliseconds bound) {
    auto* check = new UpdateCheck(owner);
    // The answer comes back to the window thread; the start-up goes on from there, so that the
    // window thread never waits for the maker's server. A second timer ends the wait at the
    // bound even when the request's own deadline comes later.
    auto finish = std::make_shared<std::function<void(std::string)>>(
        [check, done = std::move(done)](std::string text) {
            if (!check->end()) {
                return;
            }
            check->deleteLater();
            if (contains(text, announcementKeyword)) {
                ui::messageBox(announcementMessage(globals().versionText, text),
                                     announcementTitle, ui::Icon::None);
            }
            if (done) {
                done();
            }
        });
    QTimer::singleShot(boundMsOf(bound), check, [finish] { (*finish)({}); });
    check->read().start([finish](std::string text) { (*finish)(std::move(text)); }, bound);
}

} // namespace pricewren

#include "support/http/request_batch.h"

#include "support/http/endpoints.h"
#include "support/http/http_request.h"
#include "support/http/trust_store.h"
#include "support/http/wire_text.h"

#include <algorithm>
#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <optional>

namespace pricewren {

namespace {

// A rating-sized answer is a few kilobytes; anything past this (or past the process-wide cap,
// when that is lower) is refused, not held.
constexpr std::size_t kMaxBodyBytes = std::size_t{64} * 1024 * 1024;
constexpr long kReceiveBufferBytes = 1024L * 1024L;

struct Slot {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string url;
    BatchAnswer answer;
    bool tooLarge = false;
    std::size_t cap = kMaxBodyBytes;

    Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot() {
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
        curl_slist_free_all(headers);
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto* slot = static_cast<Slot*>(self);
        const std::size_t bytes = size * count;
        if (slot->answer.body.size() + bytes > slot->cap) {
            slot->tooLarge = true;
            slot->answer.body = {}; // nothing of an oversized answer is kept
            return 0;
        }
        slot->answer.body.append(data, bytes);
        return bytes;
    }

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self) {
        // A new status line (after a redirect or an interim answer) starts a new answer: only
        // the body of the last one counts.
        if (startsWith(std::string_view(data, size * count), "HTTP/")) {
            static_cast<Slot*>(self)->answer.body.clear();
        }
        return size * count;
    }
};

bool prepare(Slot& slot, const BatchRequest& request, const BatchOptions& options,
             X509_STORE* trust) {
    slot.easy = curl_easy_init();
    if (slot.easy == nullptr) {
        return false;
    }
    const std::string full = withDefaultScheme(request.address);
    const bool secure = startsWith(asciiLower(full.substr(0, 6)), "https:");
    slot.url = wire::escapeUnsafeBytes(full);

    CURL* easy = slot.easy;
    curl_easy_setopt(easy, CURLOPT_URL, slot.url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // An https request never falls back to plain text through a redirect.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    // HTTP/2 where TLS negotiates it, HTTP/1.1 otherwise; wait for a connection that may
    // multiplex rather than opening a new one at once.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
    // A receive buffer that takes a whole answer's waiting data in one read. With the default
    // 16 KB, libcurl 7.88 sometimes leaves the rest of a multiplexed stream's data in its own
    // buffers without waking the transfer again: the answer then sits there, complete, until
    // the stall limit ends it (seen in about one batch in 15 of 23 rating answers).
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    useTrustStore(easy, trust);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    const long deadlineMs = options.totalDeadlineMs > 0
                                ? options.totalDeadlineMs
                                : static_cast<long>(requestDeadlines().otherMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, deadlineMs);
    slot.cap = std::min(kMaxBodyBytes, maxBodyBytes());
    if (request.maxBodyBytes > 0) {
        slot.cap = std::min(slot.cap, request.maxBodyBytes);
    }
    if (options.stallSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stallSeconds));
    }

    // Headers exactly as given; what curl would add on its own is switched off.
    auto append = [&slot](const std::string& line) {
        if (curl_slist* next = curl_slist_append(slot.headers, line.c_str())) {
            slot.headers = next;
        }
    };
    std::vector<std::pair<std::string, std::string>> sent;
    for (const auto& [name, value] : request.headers) {
        if (!wire::isSendableHeader(name, value)) {
            continue;
        }
        auto same = std::find_if(sent.begin(), sent.end(), [&](const auto& header) {
            return wire::sameHeaderName(header.first, name);
        });
        if (same != sent.end()) {
            same->second = value; // a header set twice keeps its place and takes the new value
        } else {
            sent.emplace_back(name, value);
        }
    }
    for (const auto& [name, value] : sent) {
        append(value.empty() ? name + ";" : name + ": " + value);
    }
    for (const char* name : {"Accept", "Expect", "Content-Type"}) {
        if (std::none_of(sent.begin(), sent.end(), [&](const auto& header) {
                return wire::sameHeaderName(header.first, name);
            })) {
            append(std::string(name) + ":");
        }
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, slot.headers);

    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Slot::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &slot);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Slot::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &slot);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &slot);
    return true;
}

struct MultiHandle {
    CURLM* multi = curl_multi_init();
    ~MultiHandle() {
        if (multi != nullptr) {
            curl_multi_cleanup(multi);
        }
    }
};

} // namespace

void runRequestBatchEach(const std::vector<BatchRequest>& requests, const BatchOptions& options,
                         const BatchAnswerSink& onAnswer, const std::function<void()>& onSettled,
                         BatchStats* stats) {
    if (stats != nullptr) {
        *stats = {};
    }
    auto deliver = [&](std::size_t i, BatchAnswer&& answer) {
        if (onAnswer) {
            onAnswer(i, std::move(answer));
        }
    };
    auto settle = [&] {
        if (onSettled) {
            onSettled();
        }
    };
    if (requests.empty()) {
        return;
    }
    if (!initHttp()) {
        for (std::size_t i = 0; i < requests.size(); ++i) {
            deliver(i, BatchAnswer{0, {}, CURLE_FAILED_INIT});
        }
        settle();
        return;
    }

    const TrustStore trust = sharedTrustStore();
    std::vector<std::unique_ptr<Slot>> slots;
    slots.reserve(requests.size());
    // The multi handle is declared after the slots so that it is cleaned up first: every
    // easy handle is taken out of it before it is freed.
    MultiHandle handle;
    CURLM* multi = handle.multi;
    if (multi != nullptr) {
        const long limit = std::max(1, options.maxConnections);
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, limit);
        curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, limit);
        curl_multi_setopt(multi, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
    }

    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> latestFinish;
    std::vector<bool> added(requests.size(), false);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        slots.push_back(std::make_unique<Slot>());
        Slot& slot = *slots.back();
        if (multi != nullptr && prepare(slot, requests[i], options, trust.get()) &&
            curl_multi_add_handle(multi, slot.easy) == CURLM_OK) {
            added[i] = true;
        }
    }
    bool anyFailedAtOnce = false;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (!added[i]) {
            latestFinish = Clock::now();
            anyFailedAtOnce = true;
            deliver(i, BatchAnswer{0, {}, CURLE_FAILED_INIT});
        }
    }
    if (anyFailedAtOnce) {
        settle();
    }

    auto indexOf = [&](CURL* easy) -> std::size_t {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (slots[i]->easy == easy) {
                return i;
            }
        }
        return slots.size();
    };
    // Ends a request that is still in the multi handle with this answer.
    auto endEarly = [&](std::size_t i, BatchAnswer&& answer) {
        curl_multi_remove_handle(multi, slots[i]->easy);
        slots[i]->answer = {};
        added[i] = false;
        deliver(i, std::move(answer));
    };

    std::size_t pending = static_cast<std::size_t>(std::count(added.begin(), added.end(), true));
    while (pending > 0) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            break;
        }
        int queued = 0;
        bool progressed = false;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            const std::size_t i = indexOf(message->easy_handle);
            if (i >= slots.size() || !added[i]) {
                continue;
            }
            Slot& slot = *slots[i];
            const CURLcode result = message->data.result;
            long connects = 0;
            curl_easy_getinfo(slot.easy, CURLINFO_NUM_CONNECTS, &connects);
            if (stats != nullptr) {
                stats->connectionsOpened += connects;
            }
            BatchAnswer answer = std::move(slot.answer);
            slot.answer = {};
            if (result == CURLE_OK && !slot.tooLarge) {
                long code = 0;
                curl_easy_getinfo(slot.easy, CURLINFO_RESPONSE_CODE, &code);
                answer.status = static_cast<int>(code);
                answer.error = 0;
            } else {
                answer.status = 0;
                answer.body = {};
                answer.error = result == CURLE_OK ? CURLE_WRITE_ERROR : result;
                answer.tooLarge = slot.tooLarge;
            }
            curl_multi_remove_handle(multi, slot.easy);
            added[i] = false;
            --pending;
            progressed = true;
            latestFinish = Clock::now();
            deliver(i, std::move(answer));
        }
        if (progressed) {
            settle();
        }
        if (pending == 0) {
            break;
        }
        if (options.stop.stop_requested()) {
            for (std::size_t i = 0; i < slots.size(); ++i) {
                if (added[i]) {
                    BatchAnswer stopped{0, {}, CURLE_ABORTED_BY_CALLBACK};
                    stopped.stopped = true;
                    endEarly(i, std::move(stopped));
                }
            }
            settle();
            pending = 0;
            break;
        }
        // Short waits while a stop can come, so that it is noticed within a moment.
        int waitMs = options.stop.stop_possible() ? 100 : 1000;
        const std::size_t finished = requests.size() - pending;
        if (options.giveUpAfterMs > 0 && latestFinish &&
            finished >= std::max<std::size_t>(1, options.giveUpOnceFinished)) {
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *latestFinish)
                    .count();
            if (waited >= options.giveUpAfterMs) {
                for (std::size_t i = 0; i < slots.size(); ++i) {
                    if (added[i]) {
                        endEarly(i, BatchAnswer{0, {}, CURLE_OPERATION_TIMEDOUT, false, true});
                    }
                }
                settle();
                pending = 0;
                break;
            }
            waitMs = static_cast<int>(std::min<long long>(waitMs, options.giveUpAfterMs - waited));
        }
        if (running > 0) {
            curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        } else if (!progressed) {
            break; // nothing runs and nothing finished: the rest can only fail below
        }
    }

    // Whatever did not complete (a multi handle that broke down) counts as failed.
    bool anyBrokenOff = false;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (added[i]) {
            anyBrokenOff = true;
            endEarly(i, BatchAnswer{0, {}, CURLE_FAILED_INIT});
        }
    }
    if (anyBrokenOff) {
        settle();
    }
}

std::vector<BatchAnswer> runRequestBatch(const std::vector<BatchRequest>& requests,
                                         const BatchOptions& options,
                                         const std::function<void(std::size_t)>& onFinished,
                                         BatchStats* stats) {
    std::vector<BatchAnswer> answers(requests.size());
    runRequestBatchEach(
        requests, options,
        [&](std::size_t i, BatchAnswer&& answer) {
            answers[i] = std::move(answer);
            if (onFinished) {
                onFinished(i);
            }
        },
        {}, stats);
    if (requests.empty() && stats != nullptr) {
        *stats = {};
    }
    return answers;
}

} // namespace pricewren

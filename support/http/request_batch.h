#pragma once
// RequestBatch: many GET requests at once over libcurl's multi interface, for callers that need
// the answers of all of them and gain nothing from asking one after the other. At most a few
// connections are opened to a host; where the server offers HTTP/2 the requests share one
// connection. Headers go out exactly as given, as with HttpRequest; TLS is always verified
// (with the extra CA file of the endpoints override); an https request follows only https
// redirects; every request has a total deadline. Failures are never raised: a failed request
// gives status 0 and an empty body. Each answer can be handed over the moment it is complete, so
// that a caller reading them one by one never holds all bodies at once.

#include "support/core/texts.h"

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace pricewren {

struct BatchRequest {
    std::string address; // absolute; "http://" is put in front when it has no scheme
    std::vector<std::pair<std::string, std::string>> headers; // in the order to send
    // The largest body this request may bring; a longer one is dropped as it arrives and the
    // request fails. 0: the batch's own cap (which also bounds any larger value given here).
    std::size_t maxBodyBytes = 0;
};

struct BatchAnswer {
    int status = 0;        // 0 when the exchange failed
    Bytes body;            // exactly as received; empty when the exchange failed
    int error = 0;         // libcurl's code, 0 when the transfer succeeded
    bool tooLarge = false; // the body passed its cap and was dropped
    bool givenUp = false;  // still unanswered when the batch stopped waiting for it
    bool stopped = false;  // ended because the caller asked the batch to stop
};

struct BatchOptions {
    int maxConnections = 6;   // per host and in all
    long totalDeadlineMs = 0; // 0: the process-wide deadline of ordinary requests
    long connectTimeoutMs = 60000;
    int stallSeconds = 30; // a transfer that moves nothing this long ends
    // Once at least giveUpOnceFinished requests have finished, the requests still running this
    // long after the latest finish are given up (and answered as failed, givenUp set). 0: each
    // request runs until it ends on its own or reaches its deadline.
    long giveUpAfterMs = 0;
    std::size_t giveUpOnceFinished = 1;
    // Once a stop is asked for, every request still running is answered at once as failed
    // (status 0, stopped set) and the batch returns.
    std::stop_token stop;
};

struct BatchStats {
    long connectionsOpened = 0; // new connections the batch had to open
};

// Runs every request and hands each answer to onAnswer(i, answer) on the calling thread as soon
// as it is complete (in whatever order they come); the batch keeps nothing of it afterwards.
// Every request is answered exactly once. onSettled, when given, is called after the answers
// that completed together have all been handed over, before the batch waits for more: a caller
// can show a burst of answers at once there instead of one by one.
using BatchAnswerSink = std::function<void(std::size_t, BatchAnswer&&)>;
void runRequestBatchEach(const std::vector<BatchRequest>& requests, const BatchOptions& options,
                         const BatchAnswerSink& onAnswer,
                         const std::function<void()>& onSettled = {}, BatchStats* stats = nullptr);

// Runs every request and returns the answers in the order of the requests. onFinished(i) is
// called on the calling thread as soon as answer i is complete (in whatever order they come).
std::vector<BatchAnswer> runRequestBatch(const std::vector<BatchRequest>& requests,
                                         const BatchOptions& options = {},
                                         const std::function<void(std::size_t)>& onFinished = {},
                                         BatchStats* stats = nullptr);

} // namespace pricewren

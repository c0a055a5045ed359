/*
 * Turns byte counts into the download caption and limits how often it is refreshed. The caption
 * gives the received megabytes and, when a length was announced, a truncated percentage. The
 * throttle admits an update only for a new count, and only once the interval has passed.
 */
#include "catalog/download_progress.h"

#include "catalog/catalog_run.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"

namespace pricewren {

namespace {

std::string megabytes(std::int64_t bytes) {
    // One decimal: 1,258,291 bytes gives 1.2 MB.
    return formatNumber(roundHalfAway(static_cast<double>(bytes) / (1024.0 * 1024.0), 1)) + " MB";
}

} // namespace

std::string downloadProgressCaption(std::int64_t received, std::int64_t announced) {
    std::string caption = concatTexts({downloadCaption, " - 已接收 ", megabytes(received)});
    if (announced > 0) {
        const double share = static_cast<double>(received) / static_cast<double>(announced);
        const auto percent = static_cast<long long>(share * 100.0); // whole percents, truncated
        caption += concatTexts({" / ", megabytes(announced), " (", formatInteger(percent), "%)"});
    }
    return caption;
}

bool ProgressThrottle::admit(std::int64_t received, Clock::time_point now) {
    // last_ starts at the constructor's start, so nothing passes within the first interval.
    if (received == lastReceived_ || now - last_ < interval_) {
        return false;
    }
    last_ = now;
    lastReceived_ = received;
    return true;
}

} // namespace pricewren

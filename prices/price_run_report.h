#pragma once
// What one price run received, handed to whoever keeps a record of runs (the price history).
// The run calls the observer on its worker thread once all answers are in; the observer must
// not block the run for long (it copies what it needs and returns).

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace pricewren {

struct ReceivedPrice {
    std::string offerId;
    int region = 0;        // 1..23, region table order
    std::string priceText; // finalTotalAmount exactly as received ("0" when the result had none)
    std::string regularText{}; // the usable regular price beside it (usableRegularPrice), or empty
};

struct PriceRunReport {
    std::chrono::system_clock::time_point time;
    std::vector<ReceivedPrice> received;   // in region order, then answer order
    std::array<std::string, 23> rateTexts; // the rate fields as the run read them

    // What the run asked and who answered, so that a record keeper can tell "unchanged" from
    // "not asked". A report that leaves askedOfferIds empty is read as asking for the offers it
    // received, of the regions it received anything from (regionAnswered is then not looked at).
    std::vector<std::string> askedOfferIds; // the offer ids sent, in row order
    std::array<bool, 23> regionAnswered{};  // slot k-1: region k's answer was read (not a failed
                                            // or given-up request)
    std::string dataRegion;                 // the data region's country code ("TW"), or empty
};

using PriceRunObserver = std::function<void(const PriceRunReport&)>;

// One observer at a time; an empty function removes it. Thread-safe.
void setPriceRunObserver(PriceRunObserver observer);
// Called by the price run; does nothing when no observer is set.
void notifyPriceRunObserver(const PriceRunReport& report);

} // namespace pricewren

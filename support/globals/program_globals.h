#pragma once
// The program-wide variables: made by setUpGlobals before any window or worker exists, freed by
// tearDownGlobals at the end. Each is written by one side of the program and read by another;
// the start-up order (the dialog before any worker starts) keeps them apart, so no lock is taken
// for the texts. Long-lived objects are owned here.

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace pricewren {

class GzipCodec;
class IniText;

// One offer's prices as the rating service returned them, slot k-1 for region k.
struct PriceRecord {
    std::string offerId;
    std::array<std::string, 23> prices;
    // Each slot's regular price as the store gave it beside the price, when it gave a usable one
    // (see usableRegularPrice); empty otherwise. A slot whose regular price is above its price
    // holds a sale.
    std::array<std::string, 23> regularPrices;
    // When the query that brought each slot's price started (the epoch while none came; for an
    // empty slot, when its region answered without naming the offer: not sold there), and
    // when the latest query that asked for the offer did. A slot received before the latest
    // query holds an older price: its region did not answer that query.
    std::array<std::chrono::system_clock::time_point, 23> receivedAt{};
    std::chrono::system_clock::time_point askedAt{};
};

struct ProgramGlobals {
    std::vector<PriceRecord> priceTable;
    int rankingSortBound = 0;
    std::string versionText;
    std::string titleText;
    std::string dataRegionName;
    std::string dataRegionCode;
    std::string nameLanguage;
    std::unique_ptr<GzipCodec> gzipCodec;
    std::unique_ptr<IniText> cookieJar;

    ProgramGlobals();
    ~ProgramGlobals();
};

// The one instance; valid between setUpGlobals and tearDownGlobals.
ProgramGlobals& globals();
bool globalsReady();

// Makes the tables and objects (the gzip codec loaded, the cookie jar empty and handed to the
// HTTP layer). Safe to call again after tearDownGlobals (tests).
void setUpGlobals();
void tearDownGlobals();

} // namespace pricewren

// pricewren_demo_store: serves the demo store on 127.0.0.1 until it is stopped.
//
//   pricewren_demo_store --dir DIR [--https-port N] [--http-port N] [--offers N]
//                        [--on-sale N] [--rate-site SITE=MODE ...] [--rating-delay MS]
//                        [--slow-region CC=MS ...] [--rating-flood N] [--http2]
//                        [--rated-price OFFER@CC=PRICE ...] [--regular-price OFFER@CC=PRICE ...]
//                        [--withdrawn OFFER ...]
//
// SITE is 123cha, ip138, 91guzhi, 55cha or ecb (the euro reference rates file; nopattern
// leaves the yuan out of it); MODE is refused, nopattern, status:N, delay:MS or
// fail:CODE (that one currency answers 500). Several --rate-site options add up. --http2 lets
// the HTTPS port offer HTTP/2 to clients that ask for it. --slow-region delays the rating
// answers of one country (TW, HK, ...) by MS instead; --rating-flood adds N results for offers
// nobody asked for to every rating answer. --rated-price makes the rating service answer PRICE
// for that offer in that country (a glitch such as 0.00; "slip" is the offer's own price with its
// decimal point two places to the left); --regular-price makes it answer PRICE as that offer's
// regular price (originalUnitPrice) in that country, so that its price there reads as a sale;
// --withdrawn leaves the offer out of every region's
// answer, as for a game the store no longer sells.
//
// Writes DIR/ca.pem (the authority to trust), DIR/endpoints.ini (an override file pointing every
// service here) and finally DIR/ready, then serves until SIGINT or SIGTERM.

#include "tools/demo_store/demo_store.h"
#include "tools/demo_store/test_ca.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) {
    stopRequested = 1;
}

int usage() {
    std::fprintf(stderr, "usage: pricewren_demo_store --dir DIR [--https-port N] [--http-port N]"
                         " [--offers N] [--on-sale N] [--rate-site SITE=MODE ...]"
                         " [--rating-delay MS] [--slow-region CC=MS ...] [--rating-flood N]"
                         " [--http2] [--rated-price OFFER@CC=PRICE ...]"
                         " [--regular-price OFFER@CC=PRICE ...] [--withdrawn OFFER ...]\n");
    return 2;
}

// "ip138=refused", "55cha=delay:2000", ...: adds the mode to that site's switch.
bool addRateSiteMode(const std::string& option,
                     pricewren::RateSiteSwitch (&switches)[pricewren::kDemoRateSourceCount]) {
    const size_t equals = option.find('=');
    if (equals == std::string::npos) {
        return false;
    }
    const std::string site = option.substr(0, equals);
    const std::string mode = option.substr(equals + 1);
    const char* const names[] = {"123cha", "ip138", "91guzhi", "55cha", "ecb"};
    int index = -1;
    for (int i = 0; i < pricewren::kDemoRateSourceCount; ++i) {
        if (site == names[i]) {
            index = i;
        }
    }
    if (index < 0) {
        return false;
    }
    pricewren::RateSiteSwitch& target = switches[index];
    const size_t colon = mode.find(':');
    const std::string name = mode.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : mode.substr(colon + 1);
    if (name == "refused" && value.empty()) {
        target.refused = true;
    } else if (name == "nopattern" && value.empty()) {
        target.withoutPattern = true;
    } else if (name == "status" && std::atoi(value.c_str()) >= 100) {
        target.status = std::atoi(value.c_str());
    } else if (name == "delay" && std::atoi(value.c_str()) > 0) {
        target.delayMs = std::atoi(value.c_str());
    } else if (name == "fail" && !value.empty()) {
        target.failingCurrency = value;
    } else {
        return false;
    }
    return true;
}

// "Origin.OFR.50.1@GB=0.00" or "...@GB=slip": the price the rating service answers for that offer
// in that country, into `prices` (the final prices or the regular ones).
bool addPriceFor(const std::string& option,
                 std::map<std::pair<std::string, std::string>, std::string>& prices) {
    const size_t at = option.rfind('@');
    const size_t equals = option.find('=', at == std::string::npos ? 0 : at);
    if (at == std::string::npos || at == 0 || equals == std::string::npos ||
        equals + 1 == option.size()) {
        return false;
    }
    const std::string offer = option.substr(0, at);
    const std::string country = option.substr(at + 1, equals - at - 1);
    std::string price = option.substr(equals + 1);
    const auto& countries = pricewren::demoCountries();
    const auto found = std::find(countries.begin(), countries.end(), country);
    if (found == countries.end()) {
        return false;
    }
    if (price == "slip") {
        const std::string& currency =
            pricewren::demoCurrencies()[static_cast<size_t>(found - countries.begin())];
        price = pricewren::demoSlippedPrice(offer, country, currency);
    }
    prices[{offer, country}] = price;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string dir;
    int httpsPort = 0;
    int httpPort = 0;
    pricewren::DemoStoreOptions options;
    pricewren::RateSiteSwitch rateSwitches[pricewren::kDemoRateSourceCount];
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--http2") {
            options.http2 = true;
            continue;
        }
        if (i + 1 >= argc) {
            return usage();
        }
        std::string value = argv[++i];
        if (arg == "--dir") {
            dir = value;
        } else if (arg == "--https-port") {
            httpsPort = std::atoi(value.c_str());
        } else if (arg == "--http-port") {
            httpPort = std::atoi(value.c_str());
        } else if (arg == "--offers") {
            options.catalogOffers = std::max(1, std::atoi(value.c_str()));
        } else if (arg == "--on-sale") {
            options.onSaleCount = std::max(0, std::atoi(value.c_str()));
        } else if (arg == "--rating-delay") {
            options.ratingDelayMs = std::max(0, std::atoi(value.c_str()));
        } else if (arg == "--slow-region") {
            const size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0) {
                return usage();
            }
            options.slowRegions[value.substr(0, equals)] =
                std::max(0, std::atoi(value.c_str() + equals + 1));
        } else if (arg == "--rating-flood") {
            options.ratingFloodOffers = std::max(0, std::atoi(value.c_str()));
        } else if (arg == "--rated-price") {
            if (!addPriceFor(value, options.ratingOverrides.prices)) {
                return usage();
            }
        } else if (arg == "--regular-price") {
            if (!addPriceFor(value, options.ratingOverrides.regulars)) {
                return usage();
            }
        } else if (arg == "--withdrawn") {
            options.ratingOverrides.withdrawn.insert(value);
        } else if (arg == "--rate-site") {
            if (!addRateSiteMode(value, rateSwitches)) {
                return usage();
            }
        } else {
            return usage();
        }
    }
    if (dir.empty()) {
        return usage();
    }

    pricewren::DemoStore store(options);
    for (int i = 0; i < pricewren::kDemoRateSourceCount; ++i) {
        store.setRateSiteSwitch(static_cast<pricewren::RateSite>(i), rateSwitches[i]);
    }
    if (!store.start(dir + "/ca.pem", httpsPort, httpPort)) {
        std::fprintf(stderr, "pricewren_demo_store: could not start\n");
        return 1;
    }
    // Make the catalogs before saying ready, so the first download does not wait for them.
    store.catalog(false);
    store.catalog(true);
    if (!pricewren::writeTextFile(dir + "/endpoints.ini", store.endpointsFileText()) ||
        !pricewren::writeTextFile(dir + "/ready", "https " + std::to_string(store.httpsPort()) +
                                                      "\nhttp " + std::to_string(store.httpPort()) +
                                                      "\n")) {
        std::fprintf(stderr, "pricewren_demo_store: cannot write to %s\n", dir.c_str());
        return 1;
    }
    std::printf("demo store: https://127.0.0.1:%d  http://127.0.0.1:%d\n", store.httpsPort(),
                store.httpPort());
    std::fflush(stdout);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (stopRequested == 0) {
        ::pause();
    }
    store.stop();
    return 0;
}

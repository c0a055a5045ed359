#pragma once
// The store's price path as logic against the demo store on loopback: a fresh folder, the
// store started there with every service pointed at it, and what the demo store would answer.

#include "prices/region_table.h"
#include "support/core/numbers.h"
#include "tests/fakes/demo_store_session.h"
#include "tests/fakes/temp_folder.h"
#include "tools/demo_store/demo_pages.h"
#include "tools/demo_store/demo_store.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace pricewren::testing {

class StorePricesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing::freshFolder("store-prices");
        DemoStoreOptions options;
        options.catalogOffers = 50;
        store = testing::startDemoStore(folder, options);
        ASSERT_TRUE(store != nullptr);
    }
    void TearDown() override {
        testing::stopDemoStore(store);
        std::filesystem::remove_all(folder);
    }

    static std::vector<std::string> demoOffers(int count, int first) {
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            ids.push_back("Origin.OFR.50." + formatInteger(first + i));
        }
        return ids;
    }

    // What the demo store answers for an offer in a region, as the run keeps it; empty when
    // the answer leaves the offer out.
    static std::string expectedAmount(const std::string& id, const Region& region) {
        const std::string country(region.countryCode);
        switch (demoRatingQuirk(id, country)) {
        case RatingQuirk::Missing:
            return "";
        case RatingQuirk::WithoutFinalAmount:
            return "0";
        default:
            return demoRatedPrice(id, country, std::string(region.currencyCode));
        }
    }

    // The rating requests the store received.
    std::vector<RecordedRequest> ratingRequests() const {
        std::vector<RecordedRequest> out;
        for (const auto& request : store->requests()) {
            if (request.path() == "/supercarp/rating/offers/anonymous") {
                out.push_back(request);
            }
        }
        return out;
    }

    // The region whose country and currency a request carried; nullptr when its pair is no
    // region's.
    static const Region* regionOfRequest(const RecordedRequest& request) {
        const std::string country = RecordedRequest::parameter(request.query(), "country");
        const std::string currency = RecordedRequest::parameter(request.query(), "currency");
        for (const Region& region : regionTable()) {
            if (region.countryCode == country && region.currencyCode == currency) {
                return &region;
            }
        }
        return nullptr;
    }

    std::filesystem::path folder;
    std::unique_ptr<DemoStore> store;
};

} // namespace pricewren::testing

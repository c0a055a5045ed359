#pragma once
// A demo store on 127.0.0.1 (free ports, its own test CA) that the program's store endpoints
// point at, plus an empty data folder for the local catalog file.

#include "support/http/endpoints.h"
#include "tests/catalog/listing_fixture.h"
#include "tests/fakes/demo_store_session.h"
#include "tests/fakes/temp_folder.h"
#include "tools/demo_store/demo_store.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace pricewren::testing {

class DemoStoreTest : public ListingTest {
protected:
    void SetUp() override {
        ListingTest::SetUp();
        folder = freshFolder("catalog");
        platform::setDataFolderOverride(folder.string());
        DemoStoreOptions options;
        options.catalogOffers = 400;
        store = startDemoStore(folder, options);
        ASSERT_TRUE(store != nullptr);
    }
    void TearDown() override {
        stopDemoStore(store);
        platform::setDataFolderOverride({});
        std::filesystem::remove_all(folder);
        ListingTest::TearDown();
    }

    // The requests whose path (without query) is `path`.
    std::vector<RecordedRequest> requestsTo(const std::string& path) const {
        std::vector<RecordedRequest> out;
        for (const auto& request : store->requests()) {
            if (request.path() == path) {
                out.push_back(request);
            }
        }
        return out;
    }

    static std::vector<std::string> headerNames(const RecordedRequest& request) {
        std::vector<std::string> names;
        for (const auto& header : request.headers) {
            names.push_back(header.first);
        }
        return names;
    }

    std::filesystem::path folder;
    std::unique_ptr<DemoStore> store;
};

} // namespace pricewren::testing

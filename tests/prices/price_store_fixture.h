#pragma once
// The price query against the demo store on loopback: fresh program globals, message boxes
// recorded, the store's endpoints pointed at the store, and a fake window whose rate fields
// are filled and whose status-line texts are all kept.

#include "app/list_wiring.h"
#include "listui/selection_details.h"
#include "platform/platform.h"
#include "prices/price_query.h"
#include "prices/region_table.h"
#include "support/globals/program_globals.h"
#include "support/http/endpoints.h"
#include "tests/fakes/demo_store_session.h"
#include "tests/fakes/fake_window.h"
#include "tests/fakes/temp_folder.h"
#include "tools/demo_store/demo_store.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pricewren::testing {

inline constexpr const char* ratingPathOnly = "/supercarp/rating/offers/anonymous";

// A fake window that also keeps every text written to the status line, in order.
class StatusWindow : public fakes::FakeWindow {
public:
    void setControlText(std::string_view name, std::string_view text) override {
        if (name == "price" || name == "status") {
            std::lock_guard lock(statusMutex_);
            statusTexts_.emplace_back(text);
        }
        FakeWindow::setControlText(name, text);
    }
    std::vector<std::string> statusTexts() const {
        std::lock_guard lock(statusMutex_);
        return statusTexts_;
    }

private:
    mutable std::mutex statusMutex_;
    std::vector<std::string> statusTexts_;
};

class PriceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUpGlobals();
        // As the program wires it: the end of a run shows the current game's ranking.
        setPriceRunEndHook([](WindowOps& ops) { showSelectionDetails(ops); });
        messages.clear();
        platform::setMessageHook(
            [this](const platform::MessageRecord& m) { messages.push_back(m); });
        folder = testing::freshFolder("prices");
        DemoStoreOptions options;
        options.catalogOffers = 50;
        store = testing::startDemoStore(folder, options);
        ASSERT_TRUE(store != nullptr);
    }
    void TearDown() override {
        setPriceRunEndHook({});
        testing::stopDemoStore(store);
        platform::setMessageHook(nullptr);
        tearDownGlobals();
        std::filesystem::remove_all(folder);
    }

    // Every rate field holds `rate`; the display mode is `mode`.
    static void prepareWindow(fakes::FakeWindow& window, const std::string& rate = "4.5",
                              const char* mode = "rmbonly") {
        for (const Region& region : regionTable()) {
            window.setControlText(region.rateFieldName, rate);
        }
        for (const char* name : {"sourceandrmb", "sourceonly", "rmbonly"}) {
            window.setChecked(name, std::string_view(name) == mode);
        }
    }

    // Rows for the offers, all selected.
    static void addSelectedRows(fakes::FakeWindow& window, const std::vector<std::string>& ids) {
        for (const std::string& id : ids) {
            window.list().selectRow(window.list().insertRow(id));
        }
    }

    // queryPrices, then waits for its worker to finish.
    static void queryAndWait(fakes::FakeWindow& window) {
        queryPrices(window);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (priceQueryRunning() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(priceQueryRunning());
    }

    std::vector<RecordedRequest> ratingRequests() const {
        std::vector<RecordedRequest> out;
        for (const auto& request : store->requests()) {
            if (request.path() == ratingPathOnly) {
                out.push_back(request);
            }
        }
        return out;
    }

    std::filesystem::path folder;
    std::unique_ptr<DemoStore> store;
    std::vector<platform::MessageRecord> messages;
};

} // namespace pricewren::testing

#pragma once
// The demo store on 127.0.0.1 with the four rate sites' endpoints pointed at it, a fresh data
// folder for Tarn.ini, and message boxes recorded instead of shown.

#include "app/rate_wiring.h"
#include "platform/platform.h"
#include "rates/rate_sources.h"
#include "rates/rate_update.h"
#include "settings/settings_file.h"
#include "support/http/endpoints.h"
#include "tests/fakes/demo_store_session.h"
#include "tests/fakes/fake_window.h"
#include "tests/fakes/temp_folder.h"
#include "tools/demo_store/demo_store.h"
#include "ui/message_box.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace pricewren::testing {

// Site behaviours for the tests' tables.
inline RateSiteSwitch refusedSite() {
    RateSiteSwitch behaviour;
    behaviour.refused = true;
    return behaviour;
}
inline RateSiteSwitch siteAnswering(int status) {
    RateSiteSwitch behaviour;
    behaviour.status = status;
    return behaviour;
}
inline RateSiteSwitch siteWithoutRateRow() {
    RateSiteSwitch behaviour;
    behaviour.withoutPattern = true;
    return behaviour;
}
inline RateSiteSwitch siteFailingFor(std::string currency) {
    RateSiteSwitch behaviour;
    behaviour.failingCurrency = std::move(currency);
    return behaviour;
}

// A fake window that also keeps every text written into the status line, with the enabled
// state of the rate update button and the selector at that moment.
class RecordingWindow : public fakes::FakeWindow {
public:
    struct StatusWrite {
        std::string text;
        bool buttonEnabled;
        bool selectorEnabled;
    };

    void setControlText(std::string_view name, std::string_view text) override {
        if (name == "status") {
            StatusWrite write{std::string(text), isControlEnabled("按钮2"),
                              isControlEnabled("ex_")};
            std::lock_guard lock(writesMutex_);
            writes_.push_back(std::move(write));
        }
        FakeWindow::setControlText(name, text);
    }

    std::vector<StatusWrite> statusWrites() const {
        std::lock_guard lock(writesMutex_);
        return writes_;
    }
    int statusWritesOf(std::string_view text) const {
        int count = 0;
        for (const StatusWrite& write : statusWrites()) {
            count += write.text == text ? 1 : 0;
        }
        return count;
    }

private:
    mutable std::mutex writesMutex_;
    std::vector<StatusWrite> writes_;
};

// The texts a run would show in the status line before its requests, in order.
class AskingLog {
public:
    RateAsking asking() {
        return [this](std::string_view code) { texts_.push_back(rateProgressText(code)); };
    }
    const std::vector<std::string>& texts() const { return texts_; }
    int count(std::string_view text) const {
        int n = 0;
        for (const std::string& t : texts_) {
            n += t == text ? 1 : 0;
        }
        return n;
    }

private:
    std::vector<std::string> texts_;
};

// A whole rate update against a fake window, on this thread: what the window's wiring does with
// its worker, without the worker. The rate table is the window's (loaded or left from an earlier
// run). The run's value is given back for the tests to look at.
inline RateUpdateResult runRateUpdate(fakes::FakeWindow& window, SettingsFile& settings,
                                      RateTable& table) {
    RateUpdateProgress progress;
    progress.asking = [&window](std::string_view code) { showRateAsking(window, code); };
    progress.got = [&window, &table](std::size_t index, const SourcedRate& rate) {
        showRate(window, table, index, rate);
    };
    const platform::Date today = localToday();
    RateUpdateResult result = updateRates(rateUpdateInput(window, today), progress);
    finishRateUpdate(window, settings, table, result, today);
    return result;
}

class RateSiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing::freshFolder("rates");
        platform::setDataFolderOverride(folder.string());
        ui::setMessageHook([this](const ui::MessageRecord& m) { messages.push_back(m.text); });
        DemoStoreOptions options;
        options.catalogOffers = 10;
        store = testing::startDemoStore(folder, options);
        ASSERT_TRUE(store != nullptr);
    }
    void TearDown() override {
        testing::stopDemoStore(store);
        ui::setMessageHook(nullptr);
        platform::setDataFolderOverride({});
        std::filesystem::remove_all(folder);
    }

    // How many requests each rate source received, in selector order (the euro reference rates
    // last).
    std::vector<int> requestsPerSite() const {
        std::vector<int> counts(5, 0);
        for (const RecordedRequest& request : store->requests()) {
            const std::string path = request.path();
            if (path == "/hl/") {
                ++counts[0];
            } else if (path == "/hl.asp") {
                ++counts[1];
            } else if (path.rfind("/CNY_", 0) == 0) {
                ++counts[2];
            } else if (path == "/" && request.method == "POST") {
                ++counts[3];
            } else if (path == euroRatesPath) {
                ++counts[4];
            }
        }
        return counts;
    }

    // The update of a fake window with the settings file of the test's folder.
    RateUpdateResult updateWindowRates(fakes::FakeWindow& window) {
        SettingsFile settings(settingsPath());
        return runRateUpdate(window, settings, table);
    }

    // The rates of the fake windows, which their fields show.
    RateTable table{};

    std::filesystem::path folder;
    std::unique_ptr<DemoStore> store;
    std::vector<std::string> messages;
};

} // namespace pricewren::testing

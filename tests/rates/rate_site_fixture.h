#pragma once
// The demo store on 127.0.0.1 with the four rate sites' endpoints pointed at it, a fresh data
// folder for Tarn.ini, and message boxes recorded instead of shown.

#include "platform/platform.h"
#include "support/http/endpoints.h"
#include "tests/fakes/demo_store_session.h"
#include "tests/fakes/fake_window.h"
#include "tests/fakes/temp_folder.h"
#include "tools/demo_store/demo_store.h"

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

class RateSiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing::freshFolder("rates");
        platform::setDataFolderOverride(folder.string());
        platform::setMessageHook(
            [this](const platform::MessageRecord& m) { messages.push_back(m.text); });
        DemoStoreOptions options;
        options.catalogOffers = 10;
        store = testing::startDemoStore(folder, options);
        ASSERT_TRUE(store != nullptr);
    }
    void TearDown() override {
        testing::stopDemoStore(store);
        platform::setMessageHook(nullptr);
        platform::setDataFolderOverride({});
        std::filesystem::remove_all(folder);
    }

    // How many requests each rate site received, in selector order.
    std::vector<int> requestsPerSite() const {
        std::vector<int> counts(4, 0);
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
            }
        }
        return counts;
    }

    std::filesystem::path folder;
    std::unique_ptr<DemoStore> store;
    std::vector<std::string> messages;
};

} // namespace pricewren::testing

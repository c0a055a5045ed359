#pragma once
// The price query against the demo store on loopback: fresh program globals, message boxes
// recorded, the store's endpoints pointed at the store, and a fake window whose rate fields
// are filled and whose status-line texts are all kept. The window's query is the program's own
// wiring, its results brought back through the test thread's event loop.

#include "app/list_wiring.h"
#include "app/price_query_wiring.h"
#include "app/price_views.h"
#include "listui/selection_details.h"
#include "platform/platform.h"
#include "prices/price_run.h"
#include "prices/region_table.h"
#include "support/globals/program_globals.h"
#include "support/http/endpoints.h"
#include "tests/fakes/demo_store_session.h"
#include "tests/fakes/fake_window.h"
#include "tests/fakes/temp_folder.h"
#include "tests/platform/test_app.h"
#include "tools/demo_store/demo_store.h"
#include "ui/message_box.h"
#include "ui/rate_field.h"

#include <QApplication>
#include <QDeadlineTimer>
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

// Runs the window thread's queued work until done() or a minute has passed.
template <typename Condition> bool pumpEventsUntil(Condition done, int ms = 60000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

class PriceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUpGlobals();
        messages.clear();
        ui::setMessageHook([this](const ui::MessageRecord& m) { messages.push_back(m); });
        folder = testing::freshFolder("prices");
        DemoStoreOptions options;
        options.catalogOffers = 50;
        store = testing::startDemoStore(folder, options);
        ASSERT_TRUE(store != nullptr);
    }
    void TearDown() override {
        testing::stopDemoStore(store);
        ui::setMessageHook(nullptr);
        tearDownGlobals();
        std::filesystem::remove_all(folder);
    }

    // Every rate field holds `rate`; the display mode is `mode`.
    static void prepareWindow(fakes::FakeWindow& window, const std::string& rate = "4.5",
                              const char* mode = "rmbonly") {
        for (const Region& region : regionTable()) {
            window.setControlText(rateFieldName(region), rate);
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

    // What the fake window stands for as the program's inputs: the rates prepareWindow put
    // into its rate fields (in the program the rate table, which the fields only show), the
    // mode of its checked button, the plain yuan comparison.
    static PriceInputs inputsOf(const fakes::FakeWindow& window) {
        PriceInputs inputs;
        for (const Region& region : regionTable()) {
            inputs.rates[static_cast<std::size_t>(region.index - 1)] =
                window.controlText(rateFieldName(region));
        }
        inputs.mode = window.isChecked("sourceandrmb") ? DisplayMode::SourceAndRmb
                      : window.isChecked("sourceonly") ? DisplayMode::SourceOnly
                                                       : DisplayMode::RmbOnly;
        inputs.modeChosen = window.isChecked("sourceandrmb") || window.isChecked("sourceonly") ||
                            window.isChecked("rmbonly");
        return inputs;
    }

    // The current row's caption, languages and ranking as the main window shows them, in the
    // fake window's controls of the same names.
    static void showDetails(fakes::FakeWindow& window) {
        const SelectionView view = selectionView(window.gameList(), inputsOf(window));
        window.setControlText("分组框4", view.caption);
        window.setControlText("语言", view.languages);
        window.setControlText("price", view.ranking);
        window.setControlToolTip("price", view.rankingTip);
    }

    // The window's price query as the program wires it: each showing of cells shows the
    // current game's ranking; the batch options and give-up time are the test's.
    std::unique_ptr<PriceQueryWiring> wiringFor(fakes::FakeWindow& window) const {
        auto wiring = std::make_unique<PriceQueryWiring>(window, nullptr);
        wiring->setInputs([&window] { return inputsOf(window); });
        wiring->setDetailsHook([&window] { showDetails(window); });
        wiring->setBatchOptions(batchOptions);
        wiring->setLateRegionGiveUp(lateRegionGiveUp);
        return wiring;
    }

    // The command "查询选中游戏的价格", then waits until the run has ended and the list is open
    // again; the run's stats are kept in lastStats.
    void queryAndWait(fakes::FakeWindow& window) {
        const std::unique_ptr<PriceQueryWiring> wiring = wiringFor(window);
        wiring->queryPrices();
        ASSERT_TRUE(pumpEventsUntil([&] { return !wiring->busy(); }));
        lastStats = wiring->lastStats();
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

    test::UsesApp app;
    std::filesystem::path folder;
    std::unique_ptr<DemoStore> store;
    BatchOptions batchOptions;
    std::chrono::milliseconds lateRegionGiveUp = kLateRegionGiveUp;
    PriceRunStats lastStats;
    std::vector<ui::MessageRecord> messages;
};

} // namespace pricewren::testing

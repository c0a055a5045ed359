// Every flow that talks to a server, driven through the real main window (offscreen) against
// the demo store with each fault a server or the network can produce. Every cell must end in
// the flow's own message or continuation: no crash, no hang, the window usable at the
// end, and Tarn.ini and the catalog file unchanged or whole. The table of outcomes is printed.

#include "app/background_work.h"
#include "app/price_query_wiring.h"
#include "app/price_views.h"
#include "app/rate_wiring.h"
#include "app/startup.h"
#include "app/update_check.h"
#include "catalog/catalog_run.h"
#include "catalog/on_sale_list.h"
#include "platform/platform.h"
#include "prices/region_table.h"
#include "rates/rate_sources.h"
#include "rates/rate_store.h"
#include "rates/rate_update.h"
#include "settings/settings_file.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"
#include "support/globals/program_globals.h"
#include "support/http/endpoints.h"
#include "support/http/http_request.h"
#include "tests/catalog/demo_store_fixture.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/rate_field.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace pricewren {
namespace {

// Deadlines and the body cap are shortened so that the time-out and cap paths run quickly.
constexpr int shortDeadlineMs = 1500;
// The PastCap fault sends four times this cap as the body, so the path for a body that outgrows
// the limit runs.
constexpr size_t shortBodyCap = 64 * 1024;

// Written to origin_data.json before the matrix runs; the catalog flow passes only when this one
// offer, LOCAL-1, is listed and the file still holds exactly these bytes.
const std::string localCatalog = R"({"offers":[{"offerId":"LOCAL-1","offerType":"Base Game",)"
                                 R"("countries":{"isPurchasable":"Y"}}]})";
// Seeded into Tarn.ini by the rate flow, which then checks that TWD, HKD and Time survive every
// fault and are never replaced by "0".
const std::string storedRates = "[EX]\nTWD=4.35\nHKD=0.9\nTime=2020/8/5\n";

enum class Fault { Refused, Status500, ResetMidBody, Garbage, TruncatedGzip, PastCap, Dripping };

const char* faultName(Fault fault) {
    switch (fault) {
    case Fault::Refused:
        return "refused";
    case Fault::Status500:
        return "500";
    case Fault::ResetMidBody:
        return "reset mid-body";
    case Fault::Garbage:
        return "garbage body";
    case Fault::TruncatedGzip:
        return "truncated gzip";
    case Fault::PastCap:
        return "body past the cap";
    case Fault::Dripping:
        return "dripping past the deadline";
    }
    // Reached only for a value outside the enum.
    return "";
}

// Lets the GUI thread run until the condition holds; false when it never did within the bound.
bool runUntil(const std::function<bool()>& condition, int boundMs = 60000) {
    // Polls the condition while pumping Qt events for up to 20 ms a turn, with a short sleep, so
    // work posted to the GUI thread gets run; a condition true at once returns true without
    // waiting.
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > boundMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct Outcome {
    bool ok = false;
    std::string what;
};

class FaultMatrixTest : public testing::DemoStoreTest {
public:
    // One QApplication for the whole suite, made only when none exists; argc and argv are static
    // because Qt keeps references to them for the application's life.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "fault_matrix_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) {
            new QApplication(argc, argv);
        }
    }

    void SetUp() override {
        DemoStoreTest::SetUp();
        // Records each message box instead of showing it, under the mutex so shown() can copy the
        // list while messages arrive.
        ui::setMessageHook([this](const ui::MessageRecord& m) {
            std::lock_guard lock(mutex_);
            shown_.push_back(m);
        });
        // The deadlines in force are saved and put back in TearDown, where the body cap is also
        // reset, so the short limits do not reach later tests.
        saved_ = requestDeadlines();
        setRequestDeadlines({shortDeadlineMs, shortDeadlineMs});
    }
    void TearDown() override {
        setRequestDeadlines(saved_);
        setMaxBodyBytes(kDefaultMaxBodyBytes);
        DemoStoreTest::TearDown();
    }

    std::vector<ui::MessageRecord> shown() {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    void forgetMessages() {
        std::lock_guard lock(mutex_);
        shown_.clear();
    }

    // Sets the store and the program up for one fault.
    void applyFault(Fault fault) {
        // Each cell starts from a clean store: earlier faults are cleared and every endpoint
        // points back at the demo store before the one fault is set.
        store->clearFaults();
        store->pointEndpointsHere();
        setMaxBodyBytes(kDefaultMaxBodyBytes);
        DemoFault f;
        switch (fault) {
        // Instead of a store fault, every service endpoint is pointed at a loopback port with
        // nothing listening, so connections are refused; the function returns before any global
        // fault is set.
        case Fault::Refused: {
            const std::string closed = "127.0.0.1:" + formatInteger(unusedLoopbackPort());
            for (Service s :
                 {Service::StoreApi, Service::Rate123Cha, Service::RateIp138, Service::Rate91Guzhi,
                  Service::Rate55Cha, Service::RateEcb, Service::Maker}) {
                overrideEndpoint(s, {"http", closed});
            }
            return;
        }
        case Fault::Status500:
            f.status = 500;
            break;
        case Fault::ResetMidBody:
            f.resetMidBody = true;
            break;
        case Fault::Garbage:
            f.garbageBody = true;
            break;
        case Fault::TruncatedGzip:
            f.truncateGzip = true;
            break;
        case Fault::PastCap:
            // The program's cap is lowered and the body made four times larger: 256 KiB sent
            // against a 64 KiB limit.
            setMaxBodyBytes(shortBodyCap);
            f.largeBodyBytes = shortBodyCap * 4;
            break;
        case Fault::Dripping:
            f.garbageBody = true;
            f.dripMs = 20; // 4 KiB at 50 bytes a second: far past the deadline
            break;
        }
        store->setGlobalFault(f);
    }

    void freshProgram() {
        // Each cell gets new globals with the TW data region, a traditional-Chinese name language
        // and a fixed title, and an empty message record, so one cell's messages cannot fail the
        // next.
        setUpGlobals();
        globals().dataRegionCode = "TW";
        globals().nameLanguage = "繁中";
        globals().titleText = "Pricewren Ver.1.4.1";
        forgetMessages();
    }

    bool windowUsable(MainWindow& window) {
        // Usable means the window and the game list's view both accept input; a flow that disables
        // them and never enables them again fails here.
        return window.isWindowEnabled() && window.gameListView()->isEnabled();
    }

    // ---- the flows ------------------------------------------------------------------------

    Outcome onSalePaging(MainWindow& window) {
        // Paging is called directly, without the window; passing needs no message at all, whatever
        // number of paths survives the fault.
        const OnSaleList list = fetchOnSaleList(endpoint(Service::StoreApi));
        Outcome o;
        o.ok = shown().empty() && windowUsable(window);
        o.what = "paging ended, " + formatInteger(static_cast<long long>(list.paths.size())) +
                 " paths kept, no message";
        return o;
    }

    Outcome catalogDownload(MainWindow& window) {
        StartupHooks hooks;
        // The hooks use the real catalog fetch and read rates from the settings file, so the
        // startup run works as in the program, only against the faulted store.
        hooks.fetchCatalog = [](const CatalogSource& source, std::stop_token stop,
                                const CaptionFn& progress) {
            return fetchCatalog(source, stop, progress);
        };
        hooks.loadRates = [&] { loadRates(window, readSettings(settingsPath()).rates); };
        auto run = std::make_unique<StartupRun>(window, std::move(hooks));
        run->startCatalog({});
        // listed() marks the run's end; whether the catalog came from the server or from the local
        // file, the list must be filled within the bound.
        const bool finished = runUntil([&] { return run->listed(); });
        run.reset(); // its workers end with it
        if (!finished) {
            return {false, "hung"};
        }
        const auto messages = shown();
        Outcome o;
        // The fallback counts only when the first message is the local-catalog text and the list
        // holds exactly the one LOCAL-1 row from the file.
        const bool fellBack = !messages.empty() && messages[0].text == localCatalogText &&
                              window.gameList().rowCount() == 1 &&
                              window.gameList().cell(0, 0) == "LOCAL-1";
        // The file must still equal the seeded bytes: a failed download must not overwrite or
        // shorten it.
        const bool fileWhole =
            platform::readWholeFile((folder / "origin_data.json").string()) == localCatalog;
        o.ok = fellBack && fileWhole && windowUsable(window);
        o.what = fellBack ? "local catalog used, its message shown" : "no fallback";
        return o;
    }

    Outcome priceRun(MainWindow& window) {
        for (const Region& region : regionTable()) {
            // Every region gets the rate 4.5 so each price column has a rate; region indices start
            // at 1, hence the minus one.
            rateUpdaterOf(window).setRate(static_cast<std::size_t>(region.index - 1), "4.5");
        }
        std::vector<GameRow> rows(3);
        for (int i = 0; i < 3; ++i) {
            // Three rows with ids Origin.OFR.50.0001 to Origin.OFR.50.0003 are listed and all
            // selected as the query's input.
            rows[static_cast<std::size_t>(i)][column::offerId] =
                "Origin.OFR.50.000" + formatInteger(i + 1);
        }
        window.gameList().appendRows(rows);
        for (int i = 0; i < 3; ++i) {
            window.gameList().selectRow(i);
        }
        queryPrices(window);
        const bool finished =
            runUntil([&] { return !priceQueryRunning() && window.gameListView()->isEnabled(); });
        int written = 0;
        // Written cells are only counted for the table; any count passes, as long as no message
        // was shown.
        for (int row = 0; row < 3; ++row) {
            for (int c = column::firstPrice; c <= column::lastPrice; ++c) {
                written += window.gameList().cell(row, c).empty() ? 0 : 1;
            }
        }
        Outcome o;
        o.ok = finished && shown().empty() && windowUsable(window);
        o.what = finished ? "run ended, " + formatInteger(written) + " cells written, list enabled"
                          : "hung";
        return o;
    }

    Outcome rateUpdate(MainWindow& window) {
        const std::string settings = (folder / "Tarn.ini").string();
        platform::writeWholeFile(settings, storedRates);
        startRateUpdate(window);
        // The run's end enables the button and says how it went in one step.
        const bool finished = runUntil([&] {
            return window.isControlEnabled(rateUpdateButton) &&
                   !window.controlText(statusLine).empty();
        });
        // Any rate field left showing "0" fails the cell.
        int zeros = 0;
        for (const Region& region : regionTable()) {
            zeros += window.controlText(rateFieldName(region)) == "0" ? 1 : 0;
        }
        // The rates kept from before are never replaced by a "0"; the file stays readable.
        const std::string twd = platform::readProfileString(settings, "EX", "TWD");
        const std::string hkd = platform::readProfileString(settings, "EX", "HKD");
        const bool whole = !twd.empty() && twd != "0" && !hkd.empty() && hkd != "0" &&
                           !platform::readProfileString(settings, "EX", "Time").empty();
        Outcome o;
        // A field without a new rate keeps what it had; none is set to "0".
        o.ok = finished && whole && zeros == 0 && shown().empty() && windowUsable(window) &&
               window.isControlEnabled(rateSourceSelector);
        o.what = finished ? "run ended, " + formatInteger(zeros) + " fields \"0\", Tarn.ini whole"
                          : "hung";
        return o;
    }

    Outcome announcement(MainWindow& window) {
        QElapsedTimer clock;
        clock.start();
        bool done = false;
        // The callback only raises a flag; runUntil's result is not checked, because the elapsed
        // time is judged against the announcement bound plus two seconds instead.
        checkForUpdate(window, [&done] { done = true; });
        runUntil([&] { return done; });
        const auto messages = shown();
        Outcome o;
        const bool withinBound = clock.elapsed() < announcementBound.count() + 2000;
        // A cut-off answer may still carry the word that makes it worth showing; any other
        // fault shows nothing.
        o.ok = withinBound && windowUsable(window) &&
               (messages.empty() || messages[0].title == announcementTitle);
        o.what = (messages.empty() ? std::string("nothing shown") : "shown: the text received") +
                 ", " + formatInteger(clock.elapsed()) + " ms";
        return o;
    }

    RequestDeadlines saved_;
    std::mutex mutex_;
    std::vector<ui::MessageRecord> shown_;
};

TEST_F(FaultMatrixTest, EveryFlowEndsAsSpecifiedUnderEveryFault) {
    std::ofstream(folder / "origin_data.json", std::ios::binary) << localCatalog;

    using Flow = Outcome (FaultMatrixTest::*)(MainWindow&);
    // Member-function pointers let one loop run every flow against every fault: 5 flows by 7
    // faults, 35 cells.
    const std::pair<const char*, Flow> flows[] = {
        {"on-sale paging", &FaultMatrixTest::onSalePaging},
        {"catalog download", &FaultMatrixTest::catalogDownload},
        {"price run", &FaultMatrixTest::priceRun},
        {"rate update", &FaultMatrixTest::rateUpdate},
        {"announcement", &FaultMatrixTest::announcement},
    };
    const Fault faults[] = {Fault::Refused, Fault::Status500,     Fault::ResetMidBody,
                            Fault::Garbage, Fault::TruncatedGzip, Fault::PastCap,
                            Fault::Dripping};

    std::string table = "| flow | fault | outcome | pass |\n|---|---|---|---|\n";
    for (const auto& [flowName, flow] : flows) {
        for (Fault fault : faults) {
            SCOPED_TRACE(std::string(flowName) + " / " + faultName(fault));
            // The order matters: new globals first, then the fault, which may override endpoints,
            // then a new window registered as the main one for the flow.
            freshProgram();
            applyFault(fault);
            MainWindow window;
            ui::setMainWindow(&window);
            const Outcome outcome = (this->*flow)(window);
            // EXPECT, not ASSERT, so a failing cell still lets the rest of the table run and
            // print.
            EXPECT_TRUE(outcome.ok) << outcome.what;
            const std::string row =
                concatTexts({"| ", flowName, " | ", faultName(fault), " | ", outcome.what, " | ",
                             outcome.ok ? "yes" : "NO", " |\n"});
            // Each row is printed and flushed as soon as its cell ends, so a hang in a later cell
            // still leaves the earlier rows visible.
            std::printf("%s", row.c_str());
            std::fflush(stdout);
            table += row;
            // Unregistered before the window is destroyed at the end of this iteration.
            ui::setMainWindow(nullptr);
            // A cell's workers must be gone before the next cell makes new globals.
            ASSERT_TRUE(runUntil([] { return BackgroundWork::runningCount() == 0; }));
        }
    }
    // The whole table is printed again once every cell has run.
    std::printf("\n%s", table.c_str());
}

} // namespace
} // namespace pricewren

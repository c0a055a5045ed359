// `pricewren --check-watchlist [--json]` as a user or a timer runs it: a child process without a
// display (QT_QPA_PLATFORM unset, DISPLAY empty) against the demo store on loopback, with its
// rates and watch list in its own data folder (a portable install: the program's folder).

#include "prices/landed_cost.h"
#include "prices/price_history.h"
#include "prices/price_history_amounts.h"
#include "prices/region_table.h"
#include "tests/fakes/demo_store_session.h"
#include "tests/fakes/temp_folder.h"
#include "tests/platform/test_app.h"
#include "tests/watch/demo_yuan_prices.h"
#include "tests/watch/half_open_bus.h"
#include "tests/watch/session_bus.h"
#include "tools/demo_store/demo_pages.h"
#include "watch/watch_check.h"
#include "watch/watch_rules.h"
#include "watch/watch_store.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pricewren {
namespace {

namespace fs = std::filesystem;

const std::string gameA = "Origin.OFR.50.1";
const std::string gameB = "Origin.OFR.50.2";

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class HeadlessCheckTest : public ::testing::Test, public test::UsesApp {
protected:
    void SetUp() override {
        folder = testing::freshFolder("headless");
        DemoStoreOptions options;
        options.catalogOffers = 50;
        store = testing::startDemoStore(folder, options);
        ASSERT_TRUE(store != nullptr);
        testing::writeBytes(folder / "endpoints.ini", store->endpointsFileText());
        // A portable install: the data folder is the program's own.
        fs::copy_file(PRICEWREN_EXE, folder / "pricewren");
        fs::permissions(folder / "pricewren", fs::perms::owner_all, fs::perm_options::add);
    }
    void TearDown() override {
        testing::stopDemoStore(store);
        fs::remove_all(folder);
    }

    // Unless a test says otherwise, the check ends as soon as its notifications are sent instead
    // of waiting for a click that no test makes.
    void writeRates(const std::string& choices = {},
                    const std::string& clickWait = "ClickWaitMinutes=0") {
        std::string ini = choices;
        if (const std::size_t watch = ini.find("[Watch]\n"); watch != std::string::npos) {
            ini.insert(watch + 8, clickWait + "\n");
        } else {
            ini += "[Watch]\n" + clickWait + "\n";
        }
        ini += "[EX]\n";
        for (const Region& region : regionTable()) {
            const std::string code(region.currencyCode);
            ini += code + "=" + demoRateText(RateSite::Cha123, code) + "\n";
        }
        ini += "Time=2026/12/1\n";
        testing::writeBytes(folder / "Tarn.ini", ini);
    }

    double cheapest(const std::string& id) const {
        const testing::DemoYuanPrice best = testing::demoYuanRange(id).cheapest;
        return best.region != nullptr ? best.yuan : -1;
    }

    // An earlier low of the game in the history: Russia (region 6) at `yuan`, at a rate of 1, on
    // 2 November 2026 at noon (UTC).
    void recordEarlierLow(const std::string& id, double yuan) {
        PriceRunReport report;
        report.time =
            std::chrono::system_clock::time_point(std::chrono::milliseconds(1'793'620'800'000LL));
        report.rateTexts.fill("1");
        report.received = {{id, 6, amountText(yuan)}};
        PriceHistory history(folder.string(), {});
        history.record(report);
        history.flush();
    }

    void watch(const std::string& id, std::optional<double> target) {
        WatchStore list(folder.string());
        WatchItem item;
        item.offerId = id;
        item.dataRegion = "TW";
        item.nameLanguage = "zh_TW";
        item.name = id == gameA ? "绝命异次元 3" : "Game \"B\"";
        item.target = target;
        item.addedMs = 1;
        ASSERT_TRUE(list.add(item));
    }

    Outcome run(const QStringList& arguments, const QString& busAddress = {},
                long fileSizeLimit = 0) {
        QProcess process;
        start(process, arguments, busAddress, fileSizeLimit);
        return finish(process);
    }

    // offscreenChildren: programs the check starts run on the offscreen platform.
    void start(QProcess& process, const QStringList& arguments, const QString& busAddress = {},
               long fileSizeLimit = 0, bool offscreenChildren = false) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (offscreenChildren) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        environment.insert(QStringLiteral("DISPLAY"), QString());
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        if (!busAddress.isEmpty()) {
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        }
        // The check's clock, ahead of the system's: a suspect price needs a check an hour on.
        environment.insert(QStringLiteral("PRICEWREN_TEST_CLOCK_AHEAD_MS"),
                           QString::number(clockAheadMs));
        environment.insert(QStringLiteral("PRICEWREN_ENDPOINTS"),
                           QString::fromStdString((folder / "endpoints.ini").string()));
        process.setProcessEnvironment(environment);
        if (fileSizeLimit > 0) {
            // No file of the check may grow past the limit (a full disk, as the history sees it);
            // writing beyond fails instead of ending the process.
            process.setChildProcessModifier([fileSizeLimit] {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{static_cast<rlim_t>(fileSizeLimit),
                                   static_cast<rlim_t>(fileSizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        process.start(QString::fromStdString((folder / "pricewren").string()), arguments);
    }

    static Outcome finish(QProcess& process) {
        Outcome outcome;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return outcome;
        }
        outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        outcome.out = process.readAllStandardOutput().toStdString();
        outcome.err = process.readAllStandardError().toStdString();
        return outcome;
    }

    // Runs the check, clicks its one notification as soon as it is shown, and waits for the
    // check's end. What the check starts runs offscreen; the check itself needs no platform.
    Outcome checkAndClick(const QString& busAddress, testing::NotificationRecorder& notifications) {
        QProcess process;
        start(process, {QStringLiteral("--check-watchlist"), QStringLiteral("--wait-for-clicks")},
              busAddress, 0, /*offscreenChildren=*/true);
        if (notifications.waitForCalls(1) && notifications.calls().size() == 1) {
            notifications.invokeAction(1, QStringLiteral("default"));
        }
        return finish(process);
    }

    fs::path folder;
    std::unique_ptr<DemoStore> store;
    std::int64_t clockAheadMs = 0;
};

constexpr std::int64_t twoHoursMs = 2 * 3600 * 1000;

// The arguments a process was started with, each followed by a NUL, as Linux keeps them.
std::string commandLineOf(uint pid) {
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
}

const QStringList check = {QStringLiteral("--check-watchlist")};
const QStringList checkJson = {QStringLiteral("--check-watchlist"), QStringLiteral("--json")};
// As the timer's unit runs it: waiting for a click after the result.
const QStringList checkForUnit = {QStringLiteral("--check-watchlist"),
                                  QStringLiteral("--wait-for-clicks")};

// A socket that accepts a connection and never says a word: a hung session bus.
class SilentBus {
public:
    explicit SilentBus(const fs::path& folder) : path_((folder / "silent-bus").string()) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        path_.copy(where.sun_path, sizeof(where.sun_path) - 1);
        listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0 &&
                     ::listen(fd_, 8) == 0;
    }
    ~SilentBus() { ::close(fd_); }
    bool listening() const { return listening_; }
    QString address() const { return QString::fromStdString("unix:path=" + path_); }

private:
    std::string path_;
    int fd_ = -1;
    bool listening_ = false;
};

TEST_F(HeadlessCheckTest, TablePrintsEachGameAndAlertsOnlyOnce) {
    writeRates();
    watch(gameA, cheapest(gameA)); // its target is met
    watch(gameB, std::nullopt);

    const Outcome first = run(check);
    EXPECT_EQ(first.status, 1) << first.err;
    EXPECT_NE(first.out.find("名称"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("绝命异次元 3"), std::string::npos);
    EXPECT_NE(first.out.find("Game \"B\""), std::string::npos);
    EXPECT_NE(first.out.find("达到目标"), std::string::npos);
    char amount[32];
    std::snprintf(amount, sizeof amount, "¥%.2f", cheapest(gameA));
    EXPECT_NE(first.out.find(amount), std::string::npos) << first.out;

    // The history was written: the same prices again alert nothing.
    EXPECT_FALSE(PriceHistory(folder.string(), {}).entriesFor(gameA).empty());
    const Outcome second = run(check);
    EXPECT_EQ(second.status, 0) << second.err << second.out;
    EXPECT_EQ(second.out.find("达到目标  "), std::string::npos);
}

TEST_F(HeadlessCheckTest, JsonGivesOneObjectPerGame) {
    writeRates();
    watch(gameA, std::nullopt);
    watch(gameB, 1.0);
    const Outcome outcome = run(checkJson);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const QStringList lines =
        QString::fromStdString(outcome.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << outcome.out;
    for (int i = 0; i < 2; ++i) {
        QJsonParseError error{};
        const QJsonObject game = QJsonDocument::fromJson(lines[i].toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[i].toStdString();
        const std::string id = i == 0 ? gameA : gameB;
        EXPECT_EQ(game[QStringLiteral("offerId")].toString().toStdString(), id);
        const QJsonObject now = game[QStringLiteral("cheapest")].toObject();
        EXPECT_EQ(cents(now[QStringLiteral("yuan")].toDouble()), cents(cheapest(id)));
        EXPECT_FALSE(now[QStringLiteral("currency")].toString().isEmpty());
        EXPECT_FALSE(now[QStringLiteral("price")].toString().isEmpty());
        EXPECT_TRUE(game[QStringLiteral("alert")].isNull());
        EXPECT_TRUE(game[QStringLiteral("alertText")].isNull());
        EXPECT_TRUE(game[QStringLiteral("historicalLow")].isObject());
        // The demo store's prices are all in line: nothing suspect, and the game is sold.
        EXPECT_TRUE(game[QStringLiteral("suspect")].isBool());
        EXPECT_FALSE(game[QStringLiteral("suspect")].toBool(true));
        EXPECT_FALSE(now[QStringLiteral("suspect")].toBool(true));
        EXPECT_TRUE(game[QStringLiteral("suspects")].toArray().isEmpty());
        EXPECT_FALSE(game[QStringLiteral("delisted")].toBool(true));
    }
    EXPECT_EQ(QJsonDocument::fromJson(lines[0].toUtf8())
                  .object()[QStringLiteral("name")]
                  .toString()
                  .toStdString(),
              "绝命异次元 3");
    EXPECT_EQ(
        QJsonDocument::fromJson(lines[1].toUtf8()).object()[QStringLiteral("target")].toDouble(),
        1.0);
}

// What the demo store asks for a game in every region, as the cost rules read it.
OfferPrices demoPrices(const std::string& id) {
    OfferPrices prices;
    for (const Region& region : regionTable()) {
        const std::string country(region.countryCode);
        if (demoRatingQuirk(id, country) == RatingQuirk::None) {
            prices[static_cast<std::size_t>(region.index - 1)] =
                demoRatedPrice(id, country, std::string(region.currencyCode));
        }
    }
    return prices;
}

TEST_F(HeadlessCheckTest, PricesAreWhatTheBuyerPaysInTheHomeCurrency) {
    std::array<std::string, kRegionCount> rateTexts;
    for (const Region& region : regionTable()) {
        rateTexts[static_cast<std::size_t>(region.index - 1)] =
            demoRateText(RateSite::Cha123, std::string(region.currencyCode));
    }
    // Leave out the region that would be cheapest for a Hong Kong buyer with a 2 % fee.
    CostSettings cost;
    cost.homeCurrency = "HKD";
    cost.cardFeePercent = 2;
    const std::vector<RegionCost> open = regionCosts(demoPrices(gameA), rateTexts, cost);
    const std::string excluded(regionAt(rankRegions(open).front())->countryCode);
    cost.excludedCountries = {excluded};
    const std::vector<RegionCost> costs = regionCosts(demoPrices(gameA), rateTexts, cost);
    const RegionCost& best = costs[static_cast<std::size_t>(rankRegions(costs).front() - 1)];
    ASSERT_TRUE(best.usable());

    writeRates("[Choices]\nHomeCurrency=HKD\nCardFeePercent=2\nExcludedRegions=" + excluded +
               ",XX\n");
    watch(gameA, std::nullopt);
    const Outcome json = run(checkJson);
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.err.find("XX"), std::string::npos) << json.err; // the unknown code is named
    const QJsonObject game = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    const QJsonObject now = game[QStringLiteral("cheapest")].toObject();
    EXPECT_EQ(now[QStringLiteral("region")].toString().toStdString(),
              std::string(regionAt(best.region)->countryCode));
    EXPECT_EQ(cents(now[QStringLiteral("cost")].toDouble()), cents(best.landed));
    EXPECT_EQ(now[QStringLiteral("costCurrency")].toString(), QStringLiteral("HKD"));
    EXPECT_TRUE(now[QStringLiteral("yuan")].isDouble()); // still there for scripts that read it
    const QJsonObject low = game[QStringLiteral("historicalLow")].toObject();
    EXPECT_EQ(cents(low[QStringLiteral("cost")].toDouble()), cents(best.landed));
    EXPECT_EQ(low[QStringLiteral("costCurrency")].toString(), QStringLiteral("HKD"));

    const Outcome table = run(check);
    EXPECT_NE(table.out.find("到手价 HKD"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find(moneyText("HKD", best.landed)), std::string::npos) << table.out;
}

TEST_F(HeadlessCheckTest, WhatCannotBeCheckedEndsWithStatus3) {
    // No rates.
    watch(gameA, std::nullopt);
    Outcome outcome = run(check);
    EXPECT_EQ(outcome.status, 3);
    EXPECT_NE(outcome.err.find("汇率"), std::string::npos) << outcome.err;
    EXPECT_TRUE(outcome.out.empty());

    // No watch list.
    writeRates();
    fs::remove(folder / "prices.sqlite");
    outcome = run(check);
    EXPECT_EQ(outcome.status, 3);
    EXPECT_NE(outcome.err.find("关注列表"), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(folder / "prices.sqlite"));

    // The store does not answer.
    watch(gameA, std::nullopt);
    testing::stopDemoStore(store);
    outcome = run(checkJson);
    EXPECT_EQ(outcome.status, 3);
    EXPECT_NE(outcome.err.find("商店"), std::string::npos) << outcome.err;
    EXPECT_TRUE(outcome.out.empty());
}

TEST_F(HeadlessCheckTest, UsageErrorsEndWithStatus2) {
    EXPECT_EQ(run({QStringLiteral("--json")}).status, 2);
    EXPECT_EQ(run({QStringLiteral("--check-watchlist"), QStringLiteral("--bogus")}).status, 2);
}

TEST_F(HeadlessCheckTest, AlertsGoToTheNotificationServiceOnTheSessionBus) {
    const testing::SessionBus& bus = testing::SessionBus::shared();
    ASSERT_TRUE(bus.running());
    writeRates();
    watch(gameA, cheapest(gameA));
    watch(gameB, std::nullopt);
    {
        // A bus without a notification service: the check completes all the same.
        const Outcome outcome = run(check, bus.address());
        EXPECT_EQ(outcome.status, 1) << outcome.err;
    }
    // A new amount to alert at: the target and the last alerted amount are cleared.
    {
        WatchStore list(folder.string());
        ASSERT_TRUE(list.remove(gameA));
    }
    watch(gameA, cheapest(gameA));
    testing::NotificationRecorder recorder(bus.address());
    ASSERT_TRUE(recorder.registered());
    const Outcome outcome = run(check, bus.address());
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    const auto calls = recorder.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].summary.toStdString(), "降价提醒");
    const std::string text = calls[0].body.toStdString();
    EXPECT_EQ(text.rfind("绝命异次元 3: ", 0), 0u) << text;
    EXPECT_NE(text.find(": 达到目标 "), std::string::npos) << text;
}

// A new low says where, what the shop asks, what the buyer pays, and the low it beat with its
// region and date.
TEST_F(HeadlessCheckTest, ANewLowNotificationExplainsItself) {
    const testing::SessionBus& bus = testing::SessionBus::shared();
    ASSERT_TRUE(bus.running());
    writeRates();
    const testing::DemoYuanPrice now = testing::demoYuanRange(gameA).cheapest;
    ASSERT_NE(now.region, nullptr);
    // The earlier low: Russia, half as dear again, on 2 November at noon.
    const double earlier = std::round(now.yuan * 150) / 100;
    ASSERT_EQ(regionAt(6)->countryCode, "RU");
    recordEarlierLow(gameA, earlier);
    watch(gameA, std::nullopt);
    testing::NotificationRecorder recorder(bus.address());
    ASSERT_TRUE(recorder.registered());
    const Outcome outcome = run(check, bus.address());
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    const auto calls = recorder.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].summary.toStdString(), "降价提醒");
    const std::string body = calls[0].body.toStdString();
    const std::string shopPrice =
        moneyText(now.region->currencyCode, std::strtod(now.priceText.c_str(), nullptr));
    const std::string expected = "绝命异次元 3: 新史低 " +
                                 std::string(now.region->priceColumnName) + " " + shopPrice +
                                 " = " + moneyText("CNY", now.yuan) + "，比此前最低 " +
                                 moneyText("CNY", earlier) + "（俄罗斯，2026-11-02）低 33%";
    EXPECT_EQ(body, expected);
    // The table says the same after the game's name.
    EXPECT_NE(outcome.out.find(expected.substr(std::string("绝命异次元 3: ").size())),
              std::string::npos)
        << outcome.out;
}

// A new low that is a sale names its discount and the region's regular price, in the shop's own
// money; the JSON gives both for the cheapest region.
TEST_F(HeadlessCheckTest, ASaleLowNamesItsDiscountAndRegularPrice) {
    const testing::SessionBus& bus = testing::SessionBus::shared();
    ASSERT_TRUE(bus.running());
    writeRates();
    const testing::DemoYuanPrice now = testing::demoYuanRange(gameA).cheapest;
    ASSERT_NE(now.region, nullptr);
    const double price = std::strtod(now.priceText.c_str(), nullptr);
    const std::string regular = amountText(price * 4); // a quarter of the regular price: -75 %
    store->setRegularPrice(gameA, std::string(now.region->countryCode), regular);
    // An earlier, dearer low, so that this check's price is a new one.
    recordEarlierLow(gameA, std::round(now.yuan * 150) / 100);
    watch(gameA, std::nullopt);
    testing::NotificationRecorder recorder(bus.address());
    ASSERT_TRUE(recorder.registered());
    const Outcome outcome = run(checkJson, bus.address());
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    const auto calls = recorder.calls();
    ASSERT_EQ(calls.size(), 1u);
    const std::string body = calls[0].body.toStdString();
    const std::string currency(now.region->currencyCode);
    const std::string expected = "新史低 " + std::string(now.region->priceColumnName) + " " +
                                 moneyText(currency, price) + "（−75%，原价 " +
                                 moneyText(currency, price * 4) +
                                 "）= " + moneyText("CNY", now.yuan) + "，比此前最低 ";
    EXPECT_NE(body.find(expected), std::string::npos) << body;

    const QJsonObject game =
        QJsonDocument::fromJson(QByteArray::fromStdString(outcome.out)).object();
    const QJsonObject cheapest = game[QStringLiteral("cheapest")].toObject();
    EXPECT_EQ(cheapest[QStringLiteral("region")].toString().toStdString(), now.region->countryCode);
    EXPECT_EQ(cheapest[QStringLiteral("regular")].toString().toStdString(), regular);
    EXPECT_EQ(cheapest[QStringLiteral("discountPercent")].toInt(), 75);

    // Without the sale the same fields say so.
    store->setRegularPrice(gameA, std::string(now.region->countryCode), {});
    const Outcome plain = run(checkJson);
    const QJsonObject after = QJsonDocument::fromJson(QByteArray::fromStdString(plain.out))
                                  .object()[QStringLiteral("cheapest")]
                                  .toObject();
    EXPECT_TRUE(after[QStringLiteral("discountPercent")].isNull()) << plain.out;
    EXPECT_EQ(after[QStringLiteral("regular")].toString().toStdString(), now.priceText);
}

// More than three games at once are one notification listing them, with the count in its
// title.
TEST_F(HeadlessCheckTest, FiveGamesAlertingAreOneNotification) {
    const testing::SessionBus& bus = testing::SessionBus::shared();
    ASSERT_TRUE(bus.running());
    writeRates();
    std::vector<std::string> ids;
    for (int i = 1; i <= 5; ++i) {
        ids.push_back("Origin.OFR.50." + std::to_string(i));
        WatchStore list(folder.string());
        WatchItem item;
        item.offerId = ids.back();
        item.name = "游戏 " + std::to_string(i);
        item.target = cheapest(ids.back()) + 1;
        item.addedMs = i;
        ASSERT_TRUE(list.add(item));
    }
    testing::NotificationRecorder recorder(bus.address());
    ASSERT_TRUE(recorder.registered());
    const Outcome outcome = run(check, bus.address());
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    const auto calls = recorder.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].summary.toStdString(), "降价提醒（5 个游戏）");
    const QStringList lines = calls[0].body.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5) << calls[0].body.toStdString();
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("游戏 %1: 达到目标 ").arg(i + 1)))
            << lines[i].toStdString();
    }
    // Sent: nothing waits, and the same prices again say nothing.
    EXPECT_TRUE(WatchStore(folder.string()).pendingAlerts().empty());
    EXPECT_EQ(run(check, bus.address()).status, 0);
    EXPECT_EQ(recorder.calls().size(), 1u);
}

// The check's notifications offer to open the watch list. Run by the timer's unit, the check
// stays while one is on screen (at most ClickWaitMinutes); a click asks the running window for its
// watch window, a notification dismissed ends the wait with nothing asked.
TEST_F(HeadlessCheckTest, AClickOnItsNotificationAsksTheWindowForTheWatchList) {
    const testing::SessionBus& bus = testing::SessionBus::shared();
    ASSERT_TRUE(bus.running());
    // A wait far longer than the test's own limit for the process: only the click or the
    // close can end it in time.
    writeRates({}, "ClickWaitMinutes=60");
    watch(gameA, cheapest(gameA));
    testing::NotificationRecorder notifications(bus.address());
    ASSERT_TRUE(notifications.registered());
    testing::ApplicationRecorder window(bus.address());
    ASSERT_TRUE(window.registered());
    for (const bool click : {true, false}) {
        SCOPED_TRACE(click ? "clicked" : "dismissed");
        if (!click) {
            // A new target to alert at again.
            WatchStore list(folder.string());
            ASSERT_TRUE(list.remove(gameA));
            watch(gameA, cheapest(gameA));
        }
        const std::size_t count = click ? 1 : 2;
        QProcess process;
        start(process, checkForUnit, bus.address());
        ASSERT_TRUE(notifications.waitForCalls(count));
        const testing::NotifyCall call = notifications.calls().back();
        ASSERT_EQ(call.actions.size(), 2);
        EXPECT_EQ(call.actions[0], QStringLiteral("default"));
        EXPECT_EQ(call.actions[1], QStringLiteral("打开关注列表"));
        if (click) {
            notifications.invokeAction(static_cast<uint>(count), QStringLiteral("default"));
        } else {
            notifications.close(static_cast<uint>(count));
        }
        const Outcome outcome = finish(process);
        EXPECT_EQ(outcome.status, 1) << outcome.err;
        EXPECT_NE(outcome.err.find("点击通知可打开关注列表"), std::string::npos) << outcome.err;
        EXPECT_EQ(window.actions(), QStringList{QStringLiteral("show-watchlist")});
    }
}

// Asking for the watch list on the command line while a window runs asks that window, and
// starts no second one (this one has no display to start on).
TEST_F(HeadlessCheckTest, TheWatchListAskedForWhileAWindowRunsOpensThere) {
    const testing::SessionBus& bus = testing::SessionBus::shared();
    ASSERT_TRUE(bus.running());
    testing::ApplicationRecorder window(bus.address());
    ASSERT_TRUE(window.registered());
    const Outcome outcome = run({QStringLiteral("--show-watchlist")}, bus.address());
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(window.actions(), QStringList{QStringLiteral("show-watchlist")});
}

// With no window running and no bus activation for it, a click starts the program itself,
// asked to show the watch window.
TEST_F(HeadlessCheckTest, WithNoWindowAClickStartsTheProgramOnTheWatchList) {
    const testing::SessionBus& bus = testing::SessionBus::shared();
    ASSERT_TRUE(bus.running());
    writeRates("[Choices]\nRegion=台湾\nLanguage=繁中\n", "ClickWaitMinutes=60");
    watch(gameA, cheapest(gameA));
    testing::NotificationRecorder notifications(bus.address());
    ASSERT_TRUE(notifications.registered());
    QDBusConnection asker = QDBusConnection::connectToBus(bus.address(), QStringLiteral("asker"));
    ASSERT_TRUE(asker.isConnected());
    const QString name = QStringLiteral("org.pricewren.Pricewren");
    ASSERT_FALSE(asker.interface()->isServiceRegistered(name).value());

    const Outcome outcome = checkAndClick(bus.address(), notifications);
    ASSERT_EQ(notifications.calls().size(), 1u);
    EXPECT_EQ(outcome.status, 1) << outcome.err;

    // The started program takes the window's bus name; its command line asks for the list.
    QElapsedTimer clock;
    clock.start();
    while (!asker.interface()->isServiceRegistered(name).value() && clock.elapsed() < 60000) {
        QThread::msleep(50);
    }
    const uint pid = asker.interface()->servicePid(name).value();
    ASSERT_NE(pid, 0u) << "no program took the window's bus name; the check said: " << outcome.err;
    const std::string arguments = commandLineOf(pid);
    // Having asked for a running window first and found none, the started window answers
    // requests itself.
    QDBusMessage request = QDBusMessage::createMethodCall(
        name, QStringLiteral("/org/pricewren/Pricewren"),
        QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
    request << QStringLiteral("show-watchlist") << QVariantList() << QVariantMap();
    const QDBusMessage reply = asker.call(request, QDBus::Block, 20000);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(arguments, (folder / "pricewren").string() + '\0' + "--show-watchlist" + '\0');
    QDBusConnection::disconnectFromBus(QStringLiteral("asker"));
}

// Installed with its bus service file, the program is started by the bus for the click: it
// takes its name in time to answer the request the bus held for it.
TEST_F(HeadlessCheckTest, WithItsBusServiceFileTheBusStartsTheWindowForAClick) {
    writeRates("[Choices]\nRegion=台湾\nLanguage=繁中\n", "ClickWaitMinutes=60");
    watch(gameA, cheapest(gameA));
    const fs::path services = folder / "services";
    fs::create_directories(services);
    testing::writeBytes(services / "org.pricewren.Pricewren.service",
                        "[D-BUS Service]\nName=org.pricewren.Pricewren\nExec=" +
                            (folder / "pricewren").string() + "\n");
    const testing::ActivatingBus bus(services.string());
    ASSERT_TRUE(bus.running());
    testing::NotificationRecorder notifications(bus.address());
    ASSERT_TRUE(notifications.registered());

    const Outcome outcome = checkAndClick(bus.address(), notifications);
    ASSERT_EQ(notifications.calls().size(), 1u);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    // The window answered: the check neither gave up on it nor started one itself.
    EXPECT_EQ(outcome.err.find("没有回应"), std::string::npos) << outcome.err;

    QDBusConnection asker =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("activation-asker"));
    const uint pid =
        asker.interface()->servicePid(QStringLiteral("org.pricewren.Pricewren")).value();
    QDBusConnection::disconnectFromBus(QStringLiteral("activation-asker"));
    ASSERT_NE(pid, 0u) << "no window owns the bus name; the check said: " << outcome.err;
    const std::string arguments = commandLineOf(pid);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    // Started as the service file says, not by the check with its option.
    EXPECT_EQ(arguments, (folder / "pricewren").string() + '\0');
}

// Whatever the names and the store's answers hold, every JSON line is valid JSON in valid UTF-8,
// and the table carries no control or reordering characters.
TEST_F(HeadlessCheckTest, HostileNamesAndAmountsGiveValidOutput) {
    writeRates();
    {
        WatchStore list(folder.string());
        WatchItem item;
        item.offerId = gameA;
        item.dataRegion = "TW";
        item.nameLanguage = "zh_TW";
        item.name =
            std::string("bad\xff utf8 \x1b]0;owned\x07 \xe2\x80\xae") + std::string(1000, 'x');
        item.target = 1e8; // met by any price: the alert text is made too
        item.addedMs = 1;
        ASSERT_TRUE(list.add(item));
    }
    store->setRatingFault("TW", RatingFault::Nonsense);
    const Outcome json = run(checkJson);
    ASSERT_TRUE(json.status == 0 || json.status == 1) << json.err;
    int lines = 0;
    for (const QByteArray& line : QByteArray::fromStdString(json.out).split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        ++lines;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        ASSERT_TRUE(document.isObject());
        EXPECT_TRUE(
            document.object().value(QStringLiteral("name")).toString().contains(QChar(0xFFFD)));
    }
    EXPECT_EQ(lines, 1);

    const Outcome table = run(check);
    for (const char bad : {'\x1b', '\x07'}) {
        EXPECT_EQ(table.out.find(bad), std::string::npos);
    }
    EXPECT_EQ(table.out.find("\xe2\x80\xae"), std::string::npos);
    EXPECT_NE(table.out.find("…"), std::string::npos); // the long name is cut
    EXPECT_LT(table.out.size(), 2000u);
}

TEST_F(HeadlessCheckTest, AnAlertNoServiceTookIsSentAtTheNextCheckOnce) {
    const testing::SessionBus& bus = testing::SessionBus::shared();
    ASSERT_TRUE(bus.running());
    writeRates();
    watch(gameA, cheapest(gameA));
    // No notification service: the check alerts, and the alert waits.
    const Outcome missed = run(check, bus.address());
    EXPECT_EQ(missed.status, 1) << missed.err;
    EXPECT_NE(missed.err.find("下次检查时再发"), std::string::npos) << missed.err;
    {
        WatchStore list(folder.string());
        ASSERT_EQ(list.pendingAlerts().size(), 1u);
    }
    // A service now: the next check has nothing new to say but delivers the waiting alert.
    testing::NotificationRecorder recorder(bus.address());
    ASSERT_TRUE(recorder.registered());
    const Outcome next = run(check, bus.address());
    EXPECT_EQ(next.status, 0) << next.err; // nothing new alerted in this check
    const auto calls = recorder.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].body.toStdString().rfind("绝命异次元 3: ", 0), 0u);
    EXPECT_NE(calls[0].body.toStdString().find(": 达到目标 "), std::string::npos);
    // Sent once.
    const Outcome after = run(check, bus.address());
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(recorder.calls().size(), 1u);
    WatchStore list(folder.string());
    EXPECT_TRUE(list.pendingAlerts().empty());
}

TEST_F(HeadlessCheckTest, AHungSessionBusDoesNotHoldTheResult) {
    SilentBus bus(folder);
    ASSERT_TRUE(bus.listening());
    writeRates();
    watch(gameA, cheapest(gameA)); // something to alert, so the bus is asked
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = run(check, bus.address());
    // Ends with its result well inside the bound a timer's run may take.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.out.find("绝命异次元 3"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find("通知"), std::string::npos) << outcome.err;
}

// A bus that authenticates and then says nothing: the check sends nothing there and ends with
// its result inside the same bound as for a bus that never answers.
TEST_F(HeadlessCheckTest, AHalfOpenSessionBusDoesNotHoldTheResult) {
    testing::HalfOpenBus bus(folder);
    ASSERT_TRUE(bus.listening());
    writeRates();
    watch(gameA, cheapest(gameA)); // something to alert, so the bus is asked
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = run(check, QString::fromStdString(bus.address()));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_GE(bus.authenticated(), 1);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.out.find("绝命异次元 3"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find("通知"), std::string::npos) << outcome.err;
}

TEST_F(HeadlessCheckTest, AMaintenancePageWithStatus200IsNoCheck) {
    writeRates();
    watch(gameA, std::nullopt);
    DemoFault maintenance;
    maintenance.maintenancePage = true;
    store->setFault("/supercarp/rating/offers/anonymous", maintenance);
    const Outcome outcome = run(checkJson);
    EXPECT_EQ(outcome.status, 3) << outcome.out;
    EXPECT_NE(outcome.err.find("商店"), std::string::npos) << outcome.err;
    EXPECT_TRUE(outcome.out.empty());
}

TEST_F(HeadlessCheckTest, AHistoryThatCannotBeWrittenAlertsNothingAndTheNextCheckDecides) {
    writeRates();
    watch(gameA, cheapest(gameA));
    { PriceHistory made(folder.string(), nullptr); } // the history's tables, before the limit
    // Not a byte more may be written to any file: the disk is full.
    const Outcome full = run(check, {}, 1);
    EXPECT_EQ(full.status, 3) << full.out << full.err;
    // Said as what failed: the list could not be opened, or the check could not be written.
    EXPECT_NE(full.err.find("无法"), std::string::npos) << full.err;
    EXPECT_EQ(full.out.find("达到目标"), std::string::npos) << full.out;
    // Room again: the check decides afresh and alerts.
    const Outcome next = run(check);
    EXPECT_EQ(next.status, 1) << next.err;
    EXPECT_NE(next.out.find("达到目标"), std::string::npos) << next.out;
}

TEST_F(HeadlessCheckTest, TwoChecksAtOnceNotifyOnce) {
    const testing::SessionBus& bus = testing::SessionBus::shared();
    ASSERT_TRUE(bus.running());
    writeRates();
    watch(gameA, cheapest(gameA));
    testing::NotificationRecorder recorder(bus.address());
    ASSERT_TRUE(recorder.registered());
    QProcess first;
    QProcess second;
    start(first, check, bus.address());
    start(second, check, bus.address());
    const Outcome a = finish(first);
    const Outcome b = finish(second);
    // One of them alerted; the other found it done, or found the check still running.
    EXPECT_EQ((a.status == 1) + (b.status == 1), 1) << a.err << b.err;
    EXPECT_EQ(recorder.calls().size(), 1u);
}

} // namespace
} // namespace pricewren

// Prices the store gets wrong and games it stops selling, as the headless check reports them.
namespace pricewren {
namespace {

// The region of an offer the demo store asks the most for: never its cheapest, so a glitch
// there shows whether the glitch is what the check counted.
const Region* dearestRegion(const std::string& id) {
    return testing::demoYuanRange(id).dearest.region;
}

QJsonObject onlyGame(const Outcome& outcome) {
    const QStringList lines =
        QString::fromStdString(outcome.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 1) << outcome.out;
    return lines.isEmpty() ? QJsonObject()
                           : QJsonDocument::fromJson(lines.front().toUtf8()).object();
}

// The table's line that names the text; empty when none does.
std::string lineWith(const std::string& table, const std::string& text) {
    const std::size_t at = table.find(text);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = table.rfind('\n', at);
    const std::size_t end = table.find('\n', at);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return table.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// A table line's cells: the columns are padded apart by at least two spaces, and no cell of
// these tests holds two spaces in a row.
std::vector<std::string> tableColumns(const std::string& line) {
    std::vector<std::string> columns;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t gap = line.find("  ", at);
        columns.push_back(line.substr(at, gap == std::string::npos ? std::string::npos : gap - at));
        if (gap == std::string::npos) {
            break;
        }
        at = line.find_first_not_of(' ', gap);
    }
    return columns;
}

std::string text(const QJsonValue& value) {
    return value.toString().toStdString();
}

// A 0 price for a paid game, or one whose decimal point slipped, is shown as suspect and counts
// for nothing at its first check; the next check that sees it again confirms it, and from then
// on it is the cheapest, the low and a new low's alert like any price.
TEST_F(HeadlessCheckTest, AGlitchPriceIsHeldBackUntilTheNextCheckSeesItAgain) {
    writeRates();
    struct Case {
        const char* what;
        std::string id;
        bool slip; // else a 0 price
        bool json; // else the table
    };
    const Case cases[] = {
        {"0 price, JSON", "Origin.OFR.50.1", false, true},
        {"0 price, table", "Origin.OFR.50.3", false, false},
        {"decimal slip, JSON", "Origin.OFR.50.4", true, true},
        {"decimal slip, table", "Origin.OFR.50.5", true, false},
    };
    std::string watched;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!watched.empty()) {
            ASSERT_TRUE(WatchStore(folder.string()).remove(watched));
        }
        watched = c.id;
        watch(c.id, std::nullopt);
        const testing::DemoYuanPrice normal = testing::demoYuanRange(c.id).cheapest;
        const Region* glitched = dearestRegion(c.id);
        ASSERT_NE(normal.region, nullptr);
        ASSERT_NE(glitched, nullptr);
        ASSERT_NE(glitched, normal.region);
        const std::string country(glitched->countryCode);
        const std::string currency(glitched->currencyCode);
        const std::string regionName(glitched->priceColumnName);
        // A paid game everywhere: nothing of this offer is free in the demo store.
        ASSERT_EQ(demoRatedPrice(c.id, country, currency), demoPrice(c.id, country, currency));
        const std::string glitch =
            c.slip ? demoSlippedPrice(c.id, country, currency) : std::string("0.00");
        const double glitchYuan =
            knownYuanAmount(glitch, demoRateText(RateSite::Cha123, currency)).value_or(-1);
        ASSERT_GE(glitchYuan, 0);
        ASSERT_LT(glitchYuan * 10, normal.yuan); // out of line with every price of the game

        // The prices as they are: the low is known before the glitch comes.
        store->clearRatingOverrides();
        const Outcome before = run(checkJson);
        ASSERT_EQ(before.status, 0) << before.err;
        EXPECT_FALSE(onlyGame(before)[QStringLiteral("suspect")].toBool(true));

        store->setRatedPrice(c.id, country, glitch);
        const Outcome first = run(c.json ? checkJson : check);
        // Seen again a minute on: still held back.
        clockAheadMs += 60 * 1000;
        const Outcome soon = run(checkJson);
        EXPECT_EQ(soon.status, 0) << soon.err << soon.out;
        EXPECT_TRUE(onlyGame(soon)[QStringLiteral("suspect")].toBool(false));
        clockAheadMs += twoHoursMs;
        const Outcome second = run(c.json ? checkJson : check);
        clockAheadMs += twoHoursMs;
        // Held back: no alert, though the price would be a new low.
        EXPECT_EQ(first.status, 0) << first.err << first.out;
        // Confirmed two hours on: a new low, below the one it beat.
        EXPECT_EQ(second.status, 1) << second.err << second.out;
        if (c.json) {
            const QJsonObject held = onlyGame(first);
            EXPECT_TRUE(held[QStringLiteral("suspect")].toBool(false));
            const QJsonArray suspects = held[QStringLiteral("suspects")].toArray();
            ASSERT_EQ(suspects.size(), 1);
            const QJsonObject price = suspects[0].toObject();
            EXPECT_EQ(text(price[QStringLiteral("region")]), country);
            EXPECT_EQ(text(price[QStringLiteral("price")]), glitch);
            EXPECT_EQ(text(price[QStringLiteral("currency")]), currency);
            EXPECT_EQ(cents(price[QStringLiteral("cost")].toDouble()), cents(glitchYuan));
            EXPECT_TRUE(price[QStringLiteral("suspect")].toBool(false));
            const QJsonObject cheapestHeld = held[QStringLiteral("cheapest")].toObject();
            EXPECT_EQ(text(cheapestHeld[QStringLiteral("region")]),
                      std::string(normal.region->countryCode));
            EXPECT_EQ(cents(cheapestHeld[QStringLiteral("cost")].toDouble()), cents(normal.yuan));
            EXPECT_FALSE(cheapestHeld[QStringLiteral("suspect")].toBool(true));
            EXPECT_EQ(
                text(held[QStringLiteral("historicalLow")].toObject()[QStringLiteral("region")]),
                std::string(normal.region->countryCode));
            EXPECT_TRUE(held[QStringLiteral("alert")].isNull());
            EXPECT_TRUE(held[QStringLiteral("badges")].toArray().contains(
                QString::fromUtf8(badgeSuspect.data(), badgeSuspect.size())));

            const QJsonObject counted = onlyGame(second);
            EXPECT_FALSE(counted[QStringLiteral("suspect")].toBool(true));
            EXPECT_TRUE(counted[QStringLiteral("suspects")].toArray().isEmpty());
            const QJsonObject cheapestNow = counted[QStringLiteral("cheapest")].toObject();
            EXPECT_EQ(text(cheapestNow[QStringLiteral("region")]), country);
            EXPECT_EQ(text(cheapestNow[QStringLiteral("price")]), glitch);
            EXPECT_EQ(cents(cheapestNow[QStringLiteral("cost")].toDouble()), cents(glitchYuan));
            const QJsonObject low = counted[QStringLiteral("historicalLow")].toObject();
            EXPECT_EQ(text(low[QStringLiteral("region")]), country);
            EXPECT_EQ(text(counted[QStringLiteral("alert")]), "新史低");
            EXPECT_NE(text(counted[QStringLiteral("alertText")])
                          .find("比此前最低 " + moneyText("CNY", normal.yuan)),
                      std::string::npos)
                << text(counted[QStringLiteral("alertText")]);
        } else {
            const std::string shown = "⚠ 可疑 " + regionName + " " + glitch + " " + currency;
            const std::string row = lineWith(first.out, shown);
            EXPECT_FALSE(row.empty()) << first.out;
            // The cheapest columns still name the region that was cheapest before.
            const std::vector<std::string> columns = tableColumns(row);
            ASSERT_GE(columns.size(), 3u) << row;
            EXPECT_EQ(columns[1], std::string(normal.region->priceColumnName)) << row;
            EXPECT_EQ(columns[2], moneyText("CNY", normal.yuan)) << row;
            EXPECT_EQ(first.out.find("新史低"), std::string::npos) << first.out;

            EXPECT_EQ(second.out.find(std::string(badgeSuspect)), std::string::npos) << second.out;
            EXPECT_NE(second.out.find("新史低 " + regionName + " "), std::string::npos)
                << second.out;
        }
    }
}

// A watched game no region answers for is marked "商店已下架" after the check that asked for it,
// also when it is the only game watched; when the store sells it again the mark goes at the
// next check.
TEST_F(HeadlessCheckTest, AGameTheStoreWithdrewIsMarkedUntilItIsSoldAgain) {
    writeRates();
    watch(gameA, std::nullopt);
    watch(gameB, std::nullopt);
    const auto delisted = [](const Outcome& outcome) {
        std::map<std::string, bool> marks;
        for (const QString& line :
             QString::fromStdString(outcome.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QJsonObject game = QJsonDocument::fromJson(line.toUtf8()).object();
            marks[text(game[QStringLiteral("offerId")])] =
                game[QStringLiteral("delisted")].toBool(false);
            EXPECT_TRUE(game[QStringLiteral("delisted")].isBool()) << line.toStdString();
        }
        return marks;
    };
    const std::string nameB = "Game \"B\"";
    const std::string mark(badgeDelisted);

    Outcome outcome = run(checkJson);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(delisted(outcome), (std::map<std::string, bool>{{gameA, false}, {gameB, false}}));

    store->setWithdrawn(gameB, true);
    outcome = run(checkJson);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(delisted(outcome), (std::map<std::string, bool>{{gameA, false}, {gameB, true}}));
    outcome = run(check);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(lineWith(outcome.out, nameB).find(mark), std::string::npos) << outcome.out;
    EXPECT_EQ(lineWith(outcome.out, "绝命异次元 3").find(mark), std::string::npos) << outcome.out;

    store->setWithdrawn(gameB, false);
    outcome = run(checkJson);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(delisted(outcome), (std::map<std::string, bool>{{gameA, false}, {gameB, false}}));
    outcome = run(check);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_FALSE(lineWith(outcome.out, nameB).empty()) << outcome.out;
    EXPECT_EQ(outcome.out.find(mark), std::string::npos) << outcome.out;

    // The only game watched, withdrawn: the store still answered, so the check was made.
    ASSERT_TRUE(WatchStore(folder.string()).remove(gameA));
    store->setWithdrawn(gameB, true);
    outcome = run(checkJson);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(delisted(outcome), (std::map<std::string, bool>{{gameB, true}}));
}

// Only a check that got the suspect price from its region again confirms it: a check in which
// that region did not answer keeps it suspect, and the one after that sees it confirms it.
TEST_F(HeadlessCheckTest, AGlitchIsConfirmedOnlyByACheckThatGotItAgain) {
    writeRates();
    watch(gameA, std::nullopt);
    const testing::DemoYuanPrice normal = testing::demoYuanRange(gameA).cheapest;
    const Region* glitched = dearestRegion(gameA);
    ASSERT_NE(glitched, nullptr);
    ASSERT_NE(glitched, normal.region);
    const std::string country(glitched->countryCode);
    ASSERT_EQ(run(checkJson).status, 0);
    store->setRatedPrice(gameA, country, "0.00");

    struct Step {
        const char* what;
        RatingFault fault; // of the glitched region's rating service
        int status;
        bool suspect;
        std::string cheapestRegion;
    };
    const Step steps[] = {
        {"first seen", RatingFault::None, 0, true, std::string(normal.region->countryCode)},
        {"its region failed", RatingFault::Status500, 0, true,
         std::string(normal.region->countryCode)},
        {"its region answered it again", RatingFault::None, 1, false, country},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        store->setRatingFault(country, step.fault);
        clockAheadMs += twoHoursMs; // each check long enough after the one before
        const Outcome outcome = run(checkJson);
        EXPECT_EQ(outcome.status, step.status) << outcome.err << outcome.out;
        const QJsonObject game = onlyGame(outcome);
        EXPECT_EQ(game[QStringLiteral("suspect")].toBool(!step.suspect), step.suspect);
        EXPECT_EQ(text(game[QStringLiteral("cheapest")].toObject()[QStringLiteral("region")]),
                  step.cheapestRegion);
    }
}

// ---- one check, one transaction; a check that never holds its caller ------------------------

// The game's cheapest region (by the demo store's own prices) asks `fraction` of its price: a
// real new low, far from a glitch.
void lowerCheapest(DemoStore& demo, const std::string& id, double fraction) {
    const Region* region = testing::demoYuanRange(id).cheapest.region;
    ASSERT_NE(region, nullptr);
    const std::string country(region->countryCode);
    const std::string price = demoRatedPrice(id, country, std::string(region->currencyCode));
    double amount = 0;
    std::from_chars(price.data(), price.data() + price.size(), amount);
    char text[40];
    const auto end =
        std::to_chars(text, text + sizeof text, amount * fraction, std::chars_format::fixed, 2).ptr;
    demo.setRatedPrice(id, country, std::string(text, end));
}

std::int64_t countRows(const fs::path& folder, const char* sql) {
    sqlite3* db = nullptr;
    std::int64_t count = -1;
    if (sqlite3_open_v2((folder / "prices.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            count = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
}

// A check killed (SIGKILL) at each of its stages while a game reaches a new low: after the next
// clean check the new low has been shown at least once and at most twice, the history holds
// the runs of whole checks only, and the log holds the alert once, sent.
TEST_F(HeadlessCheckTest, ACheckKilledAtAnyStageLosesNoNewLow) {
    const testing::SessionBus& bus = testing::SessionBus::shared();
    ASSERT_TRUE(bus.running());
    writeRates();
    testing::NotificationRecorder recorder(bus.address());
    ASSERT_TRUE(recorder.registered());
    struct Case {
        const char* stage;
        bool committed; // the killed check's transaction was committed
    };
    const Case cases[] = {
        {"answered", false}, {"judged", false}, {"writing", false},
        {"committed", true}, {"sent", true},    {"marked", true},
    };
    int n = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        const std::string id = "Origin.OFR.50." + std::to_string(n++);
        const std::string name = "游戏 " + id;
        {
            WatchStore list(folder.string());
            for (const WatchItem& item : list.items()) {
                ASSERT_TRUE(list.remove(item.offerId));
            }
            WatchItem item;
            item.offerId = id;
            item.dataRegion = "TW";
            item.nameLanguage = "zh_TW";
            item.name = name;
            item.addedMs = 1;
            ASSERT_TRUE(list.add(item));
        }
        store->clearRatingOverrides();
        const Outcome baseline = run(check, bus.address());
        ASSERT_EQ(baseline.status, 0) << baseline.err;
        const std::int64_t runsBefore = countRows(folder, "SELECT COUNT(*) FROM runs");
        const std::size_t callsBefore = recorder.calls().size();

        lowerCheapest(*store, id, 0.6);
        ::setenv("PRICEWREN_TEST_KILL_AT", c.stage, 1);
        const Outcome killed = run(check, bus.address());
        ::unsetenv("PRICEWREN_TEST_KILL_AT");
        ASSERT_EQ(killed.status, -2) << killed.err; // ended by the signal
        EXPECT_EQ(countRows(folder, "SELECT COUNT(*) FROM runs"),
                  runsBefore + (c.committed ? 1 : 0));

        const Outcome next = run(checkJson, bus.address());
        ASSERT_TRUE(next.status == 0 || next.status == 1) << next.err;
        EXPECT_EQ(next.status, c.committed ? 0 : 1) << next.out; // new only when not kept yet
        int shown = 0;
        const std::vector<testing::NotifyCall> calls = recorder.calls();
        for (std::size_t i = callsBefore; i < calls.size(); ++i) {
            const std::string body = calls[i].body.toStdString();
            if (body.rfind(name + ": 新史低 ", 0) == 0) {
                ++shown;
            }
        }
        EXPECT_GE(shown, 1);
        EXPECT_LE(shown, 2);
        // Whole checks only: the baseline, the killed one if it committed, the clean one.
        EXPECT_EQ(countRows(folder, "SELECT COUNT(*) FROM runs"),
                  runsBefore + (c.committed ? 2 : 1));
        const std::string ofGame = "SELECT COUNT(*) FROM watch_alert WHERE offer_id = '" + id + "'";
        EXPECT_EQ(countRows(folder, ofGame.c_str()), 1);
        EXPECT_EQ(countRows(folder, (ofGame + " AND state = 'sent'").c_str()), 1);
        EXPECT_TRUE(WatchStore(folder.string()).pendingAlerts().empty());
        // The history's file is whole.
        sqlite3* db = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2((folder / "prices.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        std::string verdict;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        EXPECT_EQ(verdict, "ok");
    }
}

// The alerts of this check, with their delivery, are part of each game's JSON line.
TEST_F(HeadlessCheckTest, JsonGivesEachGamesAlertsWithTheirState) {
    const testing::SessionBus& bus = testing::SessionBus::shared();
    ASSERT_TRUE(bus.running());
    writeRates();
    watch(gameA, cheapest(gameA));
    const Outcome missed = run(checkJson, bus.address()); // no notification service
    ASSERT_EQ(missed.status, 1) << missed.err;
    const QJsonObject waiting = onlyGame(missed);
    const QJsonArray alerts = waiting[QStringLiteral("alerts")].toArray();
    ASSERT_EQ(alerts.size(), 1);
    const QJsonObject alert = alerts[0].toObject();
    EXPECT_EQ(text(alert[QStringLiteral("kind")]), "达到目标");
    EXPECT_EQ(text(alert[QStringLiteral("state")]), "待发送");
    EXPECT_EQ(text(alert[QStringLiteral("costCurrency")]), "CNY");
    EXPECT_EQ(cents(alert[QStringLiteral("cost")].toDouble()), cents(cheapest(gameA)));

    testing::NotificationRecorder recorder(bus.address());
    ASSERT_TRUE(recorder.registered());
    const Outcome sent = run(checkJson, bus.address());
    ASSERT_EQ(sent.status, 0) << sent.err;
    const QJsonArray again = onlyGame(sent)[QStringLiteral("alerts")].toArray();
    ASSERT_EQ(again.size(), 1); // the waiting alert, found true again and sent
    EXPECT_EQ(text(again[0].toObject()[QStringLiteral("state")]), "已发送");
}

// With a notification service that never closes its notifications, the check from a terminal or
// a script ends right after its result; a second check meanwhile is not refused. The unit's
// check waits for a click outside the one-check lock, and ends when the service leaves the bus.
TEST_F(HeadlessCheckTest, OnlyTheUnitsCheckWaitsAndNeverHoldsTheLock) {
    const testing::SessionBus& bus = testing::SessionBus::shared();
    ASSERT_TRUE(bus.running());
    writeRates({}, "ClickWaitMinutes=60");
    watch(gameA, cheapest(gameA));
    std::optional<testing::NotificationRecorder> service(std::in_place, bus.address());
    ASSERT_TRUE(service->registered());
    {
        QProcess process;
        start(process, check, bus.address());
        ASSERT_TRUE(process.waitForReadyRead(60000));
        QElapsedTimer sinceResult;
        sinceResult.start();
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_LT(sinceResult.elapsed(), 5000);
        EXPECT_EQ(process.exitCode(), 1) << process.readAllStandardError().toStdString();
        ASSERT_EQ(service->calls().size(), 1u);
    }
    // A new target to alert at again, and the unit's check.
    {
        WatchStore list(folder.string());
        ASSERT_TRUE(list.remove(gameA));
    }
    watch(gameA, cheapest(gameA));
    QProcess unit;
    start(unit, checkForUnit, bus.address());
    ASSERT_TRUE(service->waitForCalls(2));
    ASSERT_TRUE(unit.waitForReadyRead(30000));
    // Waiting: still running a while after its notification was taken.
    EXPECT_FALSE(unit.waitForFinished(2000));
    const Outcome second = run(check, bus.address());
    EXPECT_EQ(second.status, 0) << second.err; // checked, not refused (3)
    EXPECT_EQ(unit.state(), QProcess::Running);
    QElapsedTimer sinceGone;
    sinceGone.start();
    service.reset(); // the notification service leaves the bus
    ASSERT_TRUE(unit.waitForFinished(30000));
    EXPECT_LT(sinceGone.elapsed(), 10000);
    EXPECT_EQ(unit.exitCode(), 1) << unit.readAllStandardError().toStdString();
}

} // namespace
} // namespace pricewren

#pragma once
// The rates in force and the rate update on the window. The rate table is kept here, one per
// window, and handed to whatever converts; the rate fields show it and change it, and nothing
// reads a rate back from a field. The button's click reads the rate-source selector on the
// window thread, the update runs on a BackgroundWork of its own, and what it gives comes back to
// the window thread: the progress text before each request, each rate into the table and its
// field as it comes (a currency without a new rate keeps its value), then the controls enabled
// again, the rates saved through the settings file, the caption and how the run went.
// Each field's tool tip says where and when its value came from; the rate area and the ranking
// line say so when the rates in use have grown old.

#include "app/background_work.h"
#include "rates/rate_store.h"
#include "rates/rate_update.h"
#include "settings/settings_file.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pricewren {

class MainWindow;
class WindowOps;

// The controls of the rate code, by the names the window gives them.
inline constexpr std::string_view rateSourceSelector = "ex_";
inline constexpr std::string_view rateUpdateButton = "按钮2";
inline constexpr std::string_view statusLine = "status";
inline constexpr std::string_view rateGroupBox = "分组框2";
inline constexpr std::string_view staleRatesNote = "汇率过期提示";
inline constexpr std::string_view staleRankingNote = "旧汇率提示";

// Today in local time.
platform::Date localToday();

// Shows the table in the rate fields: each rate (empty where there is none) and where it came
// from in the field's tool tip.
void showRateTable(WindowOps& window, const RateTable& table);

// Makes the table the stored rates with their origins and shows it, the stored update time ("无"
// when there is none) in the caption, and the notes on old rates as of `today`.
void loadRates(WindowOps& window, const RateSettings& rates, RateTable& table,
               const platform::Date& today);
// The same for the start-up: on the main window its rate updater keeps the table; on another
// window the rates are shown and not kept.
void loadRates(WindowOps& window, const RateSettings& rates);

// Writes one rate unless it is exactly "0".
bool saveRate(SettingsFile& settings, std::string_view code, std::string_view rate);
// Stores every rate of the table, with the origins of those that have one, and `updateDay` as
// the update time when there is one; then shows the update time as the file holds it in the
// rate group box's caption. False when the file could not be written.
bool saveRates(WindowOps& window, SettingsFile& settings, const RateTable& table,
               const std::optional<platform::Date>& updateDay);

// The notes on old rates: "汇率已 N 天未更新" in the rate area, and in the ranking line that its
// amounts (in `money`: "人民币" or the home currency's name) rest on them; both empty while the
// rates in use are fresh.
void showRatesAge(WindowOps& window, const RateTable& table, const platform::Date& today,
                  std::string_view money = "人民币");

// What the update needs of the window, read on the window thread.
RateUpdateInput rateUpdateInput(const WindowOps& window,
                                const platform::Date& today = localToday());
// The window's side of a run, each on the window thread: the progress text before a request;
// one currency's rate into the table and its field, with its origin in the tool tip (or,
// without a rate, the rate left as it is and its tool tip saying so); the end of the run.
void showRateAsking(WindowOps& window, std::string_view code);
void showRate(WindowOps& window, RateTable& table, std::size_t index, const SourcedRate& rate);
void finishRateUpdate(WindowOps& window, SettingsFile& settings, const RateTable& table,
                      const RateUpdateResult& result, const platform::Date& today);

// A rate typed by hand for region index + 1, read once as the edit ends. A usable rate (or
// nothing, which leaves the currency without one) goes into the table with the origin "手动"
// today and is kept in the settings file with it (the update time stays); true then. Anything
// else is refused: the field shows the table's rate again and the status line says why.
bool keepTypedRate(WindowOps& window, SettingsFile& settings, RateTable& table, std::size_t index,
                   std::string_view typed, const platform::Date& today);

// The rate update of one window and the rates it keeps. Lives on the window thread; destroying
// it stops a run in flight and waits for it, and whatever the run still sends back is dropped.
class RateUpdater : public QObject {
    Q_OBJECT

public:
    RateUpdater(WindowOps& window, std::shared_ptr<SettingsFile> settings,
                QObject* parent = nullptr);
    ~RateUpdater() override;

    // The button's click: disables the button and the selector, so that no second run starts
    // and the site cannot change, and starts the run. False when a run is under way.
    bool start();
    bool running() const { return work_.running(); }

    // The stored rates, with their origins, become the table.
    void load(const RateSettings& rates);
    // The user has typed into the field of region index + 1 (its text now `text`);
    // `finished`: and left it.
    void typed(std::size_t index, std::string_view text, bool finished);
    // A rate put in by the program (the start-up's hooks, tests): into the table and its field,
    // with `origin`; not written to the file.
    void setRate(std::size_t index, std::string text, const RateOrigin& origin = {});
    // The notes on old rates as of today.
    void showAge();
    // What the ranking's amounts are in, for the note on old rates ("人民币" by default).
    void setMoneyName(std::string name);

    // The rates in force.
    const RateTable& table() const { return table_; }
    const RateTexts& rates() const { return table_.texts; }
    const RateOrigins& origins() const { return table_.origins; }

signals:
    // The rates in force changed: an update brought some, one was typed, or they were loaded.
    void ratesChanged();

private:
    WindowOps& window_;
    std::shared_ptr<SettingsFile> settings_;
    RateTable table_{};
    std::string moneyName_ = "人民币";
    BackgroundWork work_;
    QTimer ageTimer_; // the notes grow with the days while the program runs
    bool changesDue_ = false;
    void changedSoon();
};

// The rate updater of the main window (made on first use).
RateUpdater& rateUpdaterOf(MainWindow& window);
// Starts a rate update on the main window, as its button does.
void startRateUpdate(MainWindow& window);
// The rates in force on the main window.
inline const RateTexts& ratesOf(MainWindow& window) {
    return rateUpdaterOf(window).rates();
}

} // namespace pricewren

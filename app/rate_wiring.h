#pragma once
// The rate fields and the rate update on the window: the button's click reads the rate-source
// selector on the window thread, the update runs on a BackgroundWork of its own, and what it
// gives comes back to the window thread: the progress text before each request, each rate into
// its field as it comes (a currency without a new rate keeps its value), then the controls
// enabled again, the rates saved through the settings file, the caption and how the run went.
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

// The 23 rate fields' texts as the window holds them now, in region-table order.
RateTexts rateFieldTexts(const WindowOps& window);

// Puts the stored rates into the rate fields (empty where there are none), their origins into
// `origins` and the fields' tool tips, the stored update time ("无" when there is none) into the
// caption, and the notes on old rates as of `today`.
void loadRates(WindowOps& window, const RateSettings& rates, RateOrigins& origins,
               const platform::Date& today);
// The same for the start-up: on the main window its rate updater keeps the origins; on another
// window they are shown and not kept.
void loadRates(WindowOps& window, const RateSettings& rates);

// Writes one rate unless it is exactly "0".
bool saveRate(SettingsFile& settings, std::string_view code, std::string_view rate);
// Stores every rate field, with the origins of those that have one, and `updateDay` as the update
// time when there is one; then shows the update time as the file holds it in the rate group box's
// caption. False when the file could not be written. A run that updated nothing saves nothing:
// the file keeps its rates and the date of the last run that brought some.
bool saveRates(WindowOps& window, SettingsFile& settings, const RateOrigins& origins,
               const std::optional<platform::Date>& updateDay);
bool saveRates(WindowOps& window, SettingsFile& settings, const platform::Date& today);

// The notes on old rates: "汇率已 N 天未更新" in the rate area, and in the ranking line that its
// yuan amounts rest on them; both empty while the rates in use are fresh.
void showRatesAge(WindowOps& window, const RateOrigins& origins, const platform::Date& today);

// What the update needs of the window, read on the window thread.
RateUpdateInput rateUpdateInput(const WindowOps& window,
                                const platform::Date& today = localToday());
// The window's side of a run, each on the window thread: the progress text before a request;
// one currency's rate into its field with its origin in the tool tip (or, without a rate, the
// field left as it is and its tool tip saying so); the end of the run.
void showRateAsking(WindowOps& window, std::string_view code);
void showRate(WindowOps& window, RateOrigins& origins, std::size_t index, const SourcedRate& rate);
void finishRateUpdate(WindowOps& window, SettingsFile& settings, const RateOrigins& origins,
                      const RateUpdateResult& result, const platform::Date& today);

// A rate typed by hand into the field of region index + 1: its origin becomes "手动" today, and
// the rate is kept in the settings file with it (the update time stays).
void keepTypedRate(WindowOps& window, SettingsFile& settings, RateOrigins& origins,
                   std::size_t index, const platform::Date& today);

// The rate update of one window, and what the window knows of its fields' origins. Lives on the
// window thread; destroying it stops a run in flight and waits for it, and whatever the run
// still sends back is dropped.
class RateUpdater : public QObject {
public:
    RateUpdater(WindowOps& window, std::shared_ptr<SettingsFile> settings,
                QObject* parent = nullptr);
    ~RateUpdater() override;

    // The button's click: disables the button and the selector, so that no second run starts
    // and the site cannot change, and starts the run. False when a run is under way.
    bool start();
    bool running() const { return work_.running(); }

    // The stored rates into the fields, with their origins.
    void load(const RateSettings& rates);
    // The user has typed into the field of region index + 1; `finished`: and left it.
    void typed(std::size_t index, bool finished);
    // The notes on old rates as of today.
    void showAge();
    const RateOrigins& origins() const { return origins_; }

private:
    WindowOps& window_;
    std::shared_ptr<SettingsFile> settings_;
    RateOrigins origins_{};
    BackgroundWork work_;
    QTimer ageTimer_; // the notes grow with the days while the program runs
};

// The rate updater of the main window (made on first use).
RateUpdater& rateUpdaterOf(MainWindow& window);
// Starts a rate update on the main window, as its button does.
void startRateUpdate(MainWindow& window);

} // namespace pricewren

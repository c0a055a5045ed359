#pragma once
// The rate fields and the rate update on the window: the button's click reads the rate-source
// selector on the window thread, the update runs on a BackgroundWork of its own, and what it
// gives comes back to the window thread: the progress text before each request, each rate into
// its field as it comes, then the controls enabled again, the rates saved through the settings
// file, the caption and the completion text.

#include "app/background_work.h"
#include "rates/rate_store.h"
#include "rates/rate_update.h"
#include "settings/settings_file.h"

#include <QObject>
#include <memory>
#include <string_view>

namespace pricewren {

class MainWindow;
class WindowOps;

// The controls of the rate code, by the names the window gives them.
inline constexpr std::string_view rateSourceSelector = "ex_";
inline constexpr std::string_view rateUpdateButton = "按钮2";
inline constexpr std::string_view statusLine = "status";
inline constexpr std::string_view rateGroupBox = "分组框2";

// Today in local time.
platform::Date localToday();

// The 23 rate fields' texts as the window holds them now, in region-table order.
RateTexts rateFieldTexts(const WindowOps& window);

// Puts the stored rates into the rate fields (empty where there are none, without a source in
// their tool tips) and the stored update time ("无" when there is none) into the caption.
void loadRates(WindowOps& window, const RateSettings& rates);

// Writes one rate unless it is exactly "0".
bool saveRate(SettingsFile& settings, std::string_view code, std::string_view rate);
// Stores every rate field and `today` as the update time, then shows the update time as the
// file holds it in the rate group box's caption. A file that cannot be written is ignored.
void saveRates(WindowOps& window, SettingsFile& settings, const platform::Date& today);

// What the update needs of the window, read on the window thread.
RateUpdateInput rateUpdateInput(const WindowOps& window);
// The window's side of a run, each on the window thread: the progress text before a request;
// one currency's rate into its field (and its source into the tool tip); the end of the run.
void showRateAsking(WindowOps& window, std::string_view code);
void showRate(WindowOps& window, std::size_t index, const SourcedRate& rate);
void finishRateUpdate(WindowOps& window, SettingsFile& settings, const platform::Date& today);

// The rate update of one window. Lives on the window thread; destroying it stops a run in flight
// and waits for it, and whatever the run still sends back is dropped.
class RateUpdater : public QObject {
public:
    RateUpdater(WindowOps& window, std::shared_ptr<SettingsFile> settings,
                QObject* parent = nullptr);
    ~RateUpdater() override;

    // The button's click: disables the button and the selector, so that no second run starts
    // and the site cannot change, and starts the run. False when a run is under way.
    bool start();
    bool running() const { return work_.running(); }

private:
    WindowOps& window_;
    std::shared_ptr<SettingsFile> settings_;
    BackgroundWork work_;
};

// Starts a rate update on the main window, as its button does.
void startRateUpdate(MainWindow& window);

} // namespace pricewren

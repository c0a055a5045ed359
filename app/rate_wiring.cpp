#include "app/rate_wiring.h"

#include "app/feature_wiring.h"
#include "app/settings_wiring.h"
#include "ui/window_ops.h"
#include "prices/region_table.h"
#include "ui/main_window.h"
#include "ui/rate_field.h"

#include <QDate>
#include <QPushButton>

namespace pricewren {

namespace {

void enableRateControls(WindowOps& window, bool enabled) {
    window.setControlEnabled(rateUpdateButton, enabled);
    window.setControlEnabled(rateSourceSelector, enabled);
}

RateUpdater* updaterOf(MainWindow& window) {
    for (QObject* child : window.children()) {
        if (auto* updater = dynamic_cast<RateUpdater*>(child)) {
            return updater;
        }
    }
    return nullptr;
}

} // namespace

platform::Date localToday() {
    const QDate today = QDate::currentDate();
    return {today.year(), today.month(), today.day()};
}

RateTexts rateFieldTexts(const WindowOps& window) {
    RateTexts texts;
    for (const Region& region : regionTable()) {
        texts[static_cast<std::size_t>(region.index - 1)] =
            window.controlText(rateFieldName(region));
    }
    return texts;
}

void loadRates(WindowOps& window, const RateSettings& rates) {
    const RateTexts stored = storedRates(rates);
    for (const Region& region : regionTable()) {
        window.setControlText(rateFieldName(region),
                              stored[static_cast<std::size_t>(region.index - 1)]);
        // The field now holds the stored rate, whatever site an earlier fetch named.
        window.setControlToolTip(rateFieldName(region), {});
    }
    window.setControlText(rateGroupBox, rateCaption(rates));
}

bool saveRate(SettingsFile& settings, std::string_view code, std::string_view rate) {
    if (rate == noRate) {
        return true;
    }
    return settings.write(rateSection, {{std::string(code), std::string(rate)}});
}

void saveRates(WindowOps& window, SettingsFile& settings, const platform::Date& today) {
    // One replacement of the file for the whole set: a crash in the middle of a save leaves the
    // earlier set or this one, never some rates of each.
    settings.write(rateSection, rateEntries(rateFieldTexts(window), today));
    // The caption shows what the file says, so a file that could not be written shows the
    // date it still holds rather than one that was never kept.
    window.setControlText(rateGroupBox, rateCaption(settings.settings().rates));
}

RateUpdateInput rateUpdateInput(const WindowOps& window) {
    return {rateSourceAt(window.selectedItem(rateSourceSelector)), configuredRateEndpoints()};
}

void showRateAsking(WindowOps& window, std::string_view code) {
    window.setControlText(statusLine, rateProgressText(code));
}

void showRate(WindowOps& window, std::size_t index, const SourcedRate& rate) {
    const Region& region = regionTable()[index];
    window.setControlText(rateFieldName(region), rate.rate);
    window.setControlToolTip(rateFieldName(region),
                             rate.source ? rateOriginText(*rate.source) : std::string());
}

void finishRateUpdate(WindowOps& window, SettingsFile& settings, const platform::Date& today) {
    enableRateControls(window, true);
    saveRates(window, settings, today);
    window.setControlText(statusLine, rateUpdateDoneText);
}

RateUpdater::RateUpdater(WindowOps& window, std::shared_ptr<SettingsFile> settings, QObject* parent)
    : QObject(parent), window_(window), settings_(std::move(settings)), work_(this) {}

RateUpdater::~RateUpdater() = default;

bool RateUpdater::start() {
    if (work_.running()) {
        return false;
    }
    const RateUpdateInput input = rateUpdateInput(window_);
    enableRateControls(window_, false);
    const bool started = work_.start([this, input](std::stop_token stop) {
        // Every step goes back as its own queued call, in the order the run makes them, so the
        // window shows each request and each rate as it comes.
        RateUpdateProgress progress;
        progress.asking = [this](std::string_view code) {
            work_.post([this, code = std::string(code)] { showRateAsking(window_, code); });
        };
        progress.got = [this](std::size_t index, const SourcedRate& rate) {
            work_.post([this, index, rate] { showRate(window_, index, rate); });
        };
        const RateUpdateResult result = updateRates(input, progress, stop);
        if (result.stopped) {
            return; // the window is going away: nothing to show or keep
        }
        work_.post([this] { finishRateUpdate(window_, *settings_, localToday()); });
    });
    if (!started) {
        enableRateControls(window_, true);
    }
    return started;
}

void startRateUpdate(MainWindow& window) {
    RateUpdater* updater = updaterOf(window);
    if (updater == nullptr) {
        updater = new RateUpdater(window, windowSettings(window), &window);
    }
    updater->start();
}

void wireRates(MainWindow& window) {
    auto* updater = new RateUpdater(window, windowSettings(window), &window);
    if (auto* button = qobject_cast<QPushButton*>(window.control(rateUpdateButton))) {
        QObject::connect(button, &QPushButton::clicked, updater, [updater] { updater->start(); });
    }
}

} // namespace pricewren

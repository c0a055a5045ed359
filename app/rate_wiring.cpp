#include "app/rate_wiring.h"

#include "app/feature_wiring.h"
#include "app/settings_wiring.h"
#include "prices/region_table.h"
#include "ui/main_window.h"
#include "ui/rate_field.h"
#include "ui/window_ops.h"

#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <chrono>
#include <utility>

namespace pricewren {

namespace {

// How often the notes on old rates are brought up to date while the program runs.
constexpr std::chrono::hours ageCheckInterval{1};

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

bool holdsRate(std::string_view text) {
    return !text.empty() && text != noRate;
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

void loadRates(WindowOps& window, const RateSettings& rates, RateOrigins& origins,
               const platform::Date& today) {
    const RateTexts stored = storedRates(rates);
    origins = storedOrigins(rates);
    for (const Region& region : regionTable()) {
        const auto index = static_cast<std::size_t>(region.index - 1);
        window.setControlText(rateFieldName(region), stored[index]);
        window.setControlToolTip(rateFieldName(region), rateOriginTip(origins[index]));
    }
    window.setControlText(rateGroupBox, rateCaption(rates));
    showRatesAge(window, origins, today);
}

void loadRates(WindowOps& window, const RateSettings& rates) {
    if (auto* main = dynamic_cast<MainWindow*>(&window)) {
        rateUpdaterOf(*main).load(rates);
        return;
    }
    RateOrigins origins;
    loadRates(window, rates, origins, localToday());
}

bool saveRate(SettingsFile& settings, std::string_view code, std::string_view rate) {
    if (rate == noRate) {
        return true;
    }
    return settings.write(rateSection, {{std::string(code), std::string(rate)}});
}

bool saveRates(WindowOps& window, SettingsFile& settings, const RateOrigins& origins,
               const std::optional<platform::Date>& updateDay) {
    // One replacement of the file for the whole set: a crash in the middle of a save leaves the
    // earlier set or this one, never some rates of each.
    const bool saved =
        settings.write(rateSection, rateEntries(rateFieldTexts(window), origins, updateDay));
    // The caption shows what the file says, so a file that could not be written shows the
    // date it still holds rather than one that was never kept.
    window.setControlText(rateGroupBox, rateCaption(settings.settings().rates));
    return saved;
}

bool saveRates(WindowOps& window, SettingsFile& settings, const platform::Date& today) {
    return saveRates(window, settings, RateOrigins{}, today);
}

void showRatesAge(WindowOps& window, const RateOrigins& origins, const platform::Date& today) {
    const std::optional<int> age = ratesAgeDays(rateFieldTexts(window), origins, today);
    const std::pair<std::string_view, std::string> notes[] = {
        {staleRatesNote, staleRatesText(age)}, {staleRankingNote, staleRankingText(age)}};
    for (const auto& [name, text] : notes) {
        window.setControlText(name, text);
        // An empty note takes no room: the ranking starts at the line's left edge.
        if (auto* main = dynamic_cast<MainWindow*>(&window)) {
            if (QWidget* note = main->control(name)) {
                note->setVisible(!text.empty());
            }
        }
    }
}

RateUpdateInput rateUpdateInput(const WindowOps& window, const platform::Date& today) {
    return {rateSourceAt(window.selectedItem(rateSourceSelector)), configuredRateEndpoints(),
            today};
}

void showRateAsking(WindowOps& window, std::string_view code) {
    window.setControlText(statusLine, rateProgressText(code));
}

void showRate(WindowOps& window, RateOrigins& origins, std::size_t index, const SourcedRate& rate) {
    const std::string field = rateFieldName(regionTable()[index]);
    if (!rate.source) {
        // No source had a rate: the field keeps the value it had, and says so.
        window.setControlToolTip(field, keptRateTip(origins[index]));
        return;
    }
    origins[index] = fetchedOrigin(rate);
    window.setControlText(field, rate.rate);
    window.setControlToolTip(field, rateOriginTip(origins[index]));
}

void finishRateUpdate(WindowOps& window, SettingsFile& settings, const RateOrigins& origins,
                      const RateUpdateResult& result, const platform::Date& today) {
    enableRateControls(window, true);
    bool saved = true;
    if (result.updated() > 0) {
        saved = saveRates(window, settings, origins, today);
    } else {
        // Nothing new to keep: the file stays as it is, with the date of the last update that
        // brought rates.
        window.setControlText(rateGroupBox, rateCaption(settings.settings().rates));
    }
    window.setControlText(statusLine, rateUpdateSummary(result, saved));
    showRatesAge(window, origins, today);
}

void keepTypedRate(WindowOps& window, SettingsFile& settings, RateOrigins& origins,
                   std::size_t index, const platform::Date& today) {
    const Region& region = regionTable()[index];
    const std::string field = rateFieldName(region);
    const std::string text = window.controlText(field);
    origins[index] = typedOrigin(today);
    window.setControlToolTip(field, rateOriginTip(origins[index]));
    // An emptied field or a "0" is no rate to keep: the stored one stays for the next start.
    if (holdsRate(text)) {
        settings.write(rateSection,
                       {{std::string(region.currencyCode), text},
                        {originKey(region.currencyCode), originValue(origins[index], text)}});
    }
    showRatesAge(window, origins, today);
}

RateUpdater::RateUpdater(WindowOps& window, std::shared_ptr<SettingsFile> settings, QObject* parent)
    : QObject(parent), window_(window), settings_(std::move(settings)), work_(this) {
    ageTimer_.setInterval(ageCheckInterval);
    connect(&ageTimer_, &QTimer::timeout, this, [this] { showAge(); });
    ageTimer_.start();
}

RateUpdater::~RateUpdater() = default;

void RateUpdater::load(const RateSettings& rates) {
    loadRates(window_, rates, origins_, localToday());
}

void RateUpdater::typed(std::size_t index, bool finished) {
    if (index >= origins_.size()) {
        return;
    }
    if (!finished) {
        origins_[index] = typedOrigin(localToday());
        window_.setControlToolTip(rateFieldName(regionTable()[index]),
                                  rateOriginTip(origins_[index]));
        return;
    }
    keepTypedRate(window_, *settings_, origins_, index, localToday());
}

void RateUpdater::showAge() {
    showRatesAge(window_, origins_, localToday());
}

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
            work_.post([this, index, rate] { showRate(window_, origins_, index, rate); });
        };
        RateUpdateResult result = updateRates(input, progress, stop);
        if (result.stopped) {
            return; // the window is going away: nothing to show or keep
        }
        work_.post([this, result = std::move(result), today = input.today] {
            finishRateUpdate(window_, *settings_, origins_, result, today);
        });
    });
    if (!started) {
        enableRateControls(window_, true);
    }
    return started;
}

RateUpdater& rateUpdaterOf(MainWindow& window) {
    RateUpdater* updater = updaterOf(window);
    if (updater == nullptr) {
        updater = new RateUpdater(window, windowSettings(window), &window);
    }
    return *updater;
}

void startRateUpdate(MainWindow& window) {
    rateUpdaterOf(window).start();
}

void wireRates(MainWindow& window) {
    RateUpdater* updater = &rateUpdaterOf(window);
    if (auto* button = qobject_cast<QPushButton*>(window.control(rateUpdateButton))) {
        QObject::connect(button, &QPushButton::clicked, updater, [updater] { updater->start(); });
    }
    // A rate typed by hand is the user's: its tool tip says so from the first key, and it is
    // kept once the field is left.
    for (const Region& region : regionTable()) {
        auto* field = qobject_cast<QLineEdit*>(window.control(rateFieldName(region)));
        if (field == nullptr) {
            continue;
        }
        const auto index = static_cast<std::size_t>(region.index - 1);
        auto edited = std::make_shared<bool>(false);
        QObject::connect(field, &QLineEdit::textEdited, updater, [updater, index, edited] {
            *edited = true;
            updater->typed(index, false);
        });
        QObject::connect(field, &QLineEdit::editingFinished, updater, [updater, index, edited] {
            if (*edited) {
                *edited = false;
                updater->typed(index, true);
            }
        });
    }
}

} // namespace pricewren

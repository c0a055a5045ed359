#include "app/rate_wiring.h"

#include "app/feature_wiring.h"
#include "app/settings_wiring.h"
#include "prices/price_cells.h"
#include "prices/region_table.h"
#include "support/core/texts.h"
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

void showRateTable(WindowOps& window, const RateTable& table) {
    for (const Region& region : regionTable()) {
        const auto index = static_cast<std::size_t>(region.index - 1);
        window.setControlText(rateFieldName(region), table.texts[index]);
        window.setControlToolTip(rateFieldName(region), rateOriginTip(table.origins[index]));
    }
}

void loadRates(WindowOps& window, const RateSettings& rates, RateTable& table,
               const platform::Date& today) {
    table.texts = storedRates(rates);
    table.origins = storedOrigins(rates);
    showRateTable(window, table);
    window.setControlText(rateGroupBox, rateCaption(rates));
    showRatesAge(window, table, today);
}

void loadRates(WindowOps& window, const RateSettings& rates) {
    if (auto* main = dynamic_cast<MainWindow*>(&window)) {
        rateUpdaterOf(*main).load(rates);
        return;
    }
    RateTable table;
    loadRates(window, rates, table, localToday());
}

bool saveRate(SettingsFile& settings, std::string_view code, std::string_view rate) {
    if (rate == noRate) {
        return true;
    }
    return settings.write(rateSection, {{std::string(code), std::string(rate)}});
}

bool saveRates(WindowOps& window, SettingsFile& settings, const RateTable& table,
               const std::optional<platform::Date>& updateDay) {
    // One replacement of the file for the whole set: a crash in the middle of a save leaves the
    // earlier set or this one, never some rates of each.
    const bool written =
        settings.write(rateSection, rateEntries(table.texts, table.origins, updateDay));
    // The caption shows what the file says, so a file that could not be written shows the
    // date it still holds rather than one that was never kept.
    window.setControlText(rateGroupBox, rateCaption(settings.settings().rates));
    return written;
}

void showRatesAge(WindowOps& window, const RateTable& table, const platform::Date& today,
                  std::string_view money) {
    const std::optional<int> age = ratesAgeDays(table.texts, table.origins, today);
    const std::pair<std::string_view, std::string> notes[] = {
        {staleRatesNote, staleRatesText(age)}, {staleRankingNote, staleRankingText(age, money)}};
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

void showRate(WindowOps& window, RateTable& table, std::size_t index, const SourcedRate& rate) {
    const std::string field = rateFieldName(regionTable()[index]);
    if (!rate.source) {
        // No source had a rate: the currency keeps the rate it had, and its field says so.
        window.setControlToolTip(field, keptRateTip(table.origins[index]));
        return;
    }
    table.origins[index] = fetchedOrigin(rate);
    table.texts[index] = rate.rate;
    window.setControlText(field, rate.rate);
    window.setControlToolTip(field, rateOriginTip(table.origins[index]));
}

void finishRateUpdate(WindowOps& window, SettingsFile& settings, const RateTable& table,
                      const RateUpdateResult& result, const platform::Date& today) {
    enableRateControls(window, true);
    bool saved = true;
    if (result.updated() > 0) {
        saved = saveRates(window, settings, table, today);
    } else {
        // Nothing new to keep: the file stays as it is, with the date of the last update that
        // brought rates.
        window.setControlText(rateGroupBox, rateCaption(settings.settings().rates));
    }
    // A save that failed is said, and the rates are never called saved then.
    window.setControlText(statusLine, rateUpdateSummary(result, saved));
    showRatesAge(window, table, today);
}

bool keepTypedRate(WindowOps& window, SettingsFile& settings, RateTable& table, std::size_t index,
                   std::string_view typed, const platform::Date& today) {
    const Region& region = regionTable()[index];
    const std::string field = rateFieldName(region);
    const std::string text(trimSpaces(typed));
    if (!text.empty() && !usableRate(text)) {
        // Not a rate any currency has: the one in force stays, and the field shows it again.
        window.setControlText(field, table.texts[index]);
        window.setControlToolTip(field, rateOriginTip(table.origins[index]));
        window.setControlText(statusLine, concatTexts({"“", text, "”不是可用的汇率,",
                                                       region.currencyCode, " 仍用原汇率"}));
        return false;
    }
    table.texts[index] = text;
    table.origins[index] = typedOrigin(today);
    window.setControlToolTip(field, rateOriginTip(table.origins[index]));
    // An emptied field is no rate to keep: the stored one stays for the next start.
    if (holdsRate(text) &&
        !settings.write(rateSection, {{std::string(region.currencyCode), text},
                                      {originKey(region.currencyCode),
                                       originValue(table.origins[index], text)}})) {
        window.setControlText(statusLine, "汇率无法保存到 Tarn.ini");
    }
    showRatesAge(window, table, today);
    return true;
}

RateUpdater::RateUpdater(WindowOps& window, std::shared_ptr<SettingsFile> settings, QObject* parent)
    : QObject(parent), window_(window), settings_(std::move(settings)), work_(this) {
    ageTimer_.setInterval(ageCheckInterval);
    connect(&ageTimer_, &QTimer::timeout, this, [this] { showAge(); });
    ageTimer_.start();
}

RateUpdater::~RateUpdater() = default;

void RateUpdater::changedSoon() {
    // The rates of one update arrive one by one: the views follow once per turn of the event
    // loop, with every rate that came in it.
    if (changesDue_) {
        return;
    }
    changesDue_ = true;
    QTimer::singleShot(0, this, [this] {
        changesDue_ = false;
        emit ratesChanged();
    });
}

void RateUpdater::load(const RateSettings& rates) {
    loadRates(window_, rates, table_, localToday());
    showAge();
    emit ratesChanged();
}

void RateUpdater::typed(std::size_t index, std::string_view text, bool finished) {
    if (index >= table_.texts.size()) {
        return;
    }
    if (!finished) {
        // The tool tip says whose the value is from the first key; the rate in force changes
        // only when the edit ends.
        window_.setControlToolTip(rateFieldName(regionTable()[index]),
                                  rateOriginTip(typedOrigin(localToday())));
        return;
    }
    const RateTexts before = table_.texts;
    if (keepTypedRate(window_, *settings_, table_, index, text, localToday())) {
        showAge();
        if (table_.texts != before) {
            emit ratesChanged();
        }
    }
}

void RateUpdater::setRate(std::size_t index, std::string text, const RateOrigin& origin) {
    if (index >= table_.texts.size()) {
        return;
    }
    table_.texts[index] = std::move(text);
    table_.origins[index] = origin;
    const std::string field = rateFieldName(regionTable()[index]);
    window_.setControlText(field, table_.texts[index]);
    window_.setControlToolTip(field, rateOriginTip(origin));
    emit ratesChanged();
}

void RateUpdater::showAge() {
    showRatesAge(window_, table_, localToday(), moneyName_);
}

void RateUpdater::setMoneyName(std::string name) {
    moneyName_ = std::move(name);
    showAge();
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
            work_.post([this, index, rate] {
                const std::string before = table_.texts[index];
                showRate(window_, table_, index, rate);
                if (table_.texts[index] != before) {
                    changedSoon();
                }
            });
        };
        RateUpdateResult result = updateRates(input, progress, stop);
        if (result.stopped) {
            return; // the window is going away: nothing to show or keep
        }
        work_.post([this, result = std::move(result), today = input.today] {
            finishRateUpdate(window_, *settings_, table_, result, today);
            showAge();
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
        QObject::connect(field, &QLineEdit::textEdited, updater,
                         [updater, index, edited](const QString& text) {
                             *edited = true;
                             updater->typed(index, text.toStdString(), false);
                         });
        // The edit's text is read once, as the edit ends: from then on the table holds it.
        QObject::connect(field, &QLineEdit::editingFinished, updater,
                         [updater, index, edited, field] {
                             if (*edited) {
                                 *edited = false;
                                 updater->typed(index, field->text().toStdString(), true);
                             }
                         });
    }
}

} // namespace pricewren

// The rate update button of the real main window (offscreen) against the demo store, and the
// tool tips of its fields.

#include "app/background_work.h"
#include "app/feature_wiring.h"
#include "app/rate_wiring.h"
#include "app/settings_wiring.h"
#include "platform/platform.h"
#include "prices/region_table.h"
#include "rates/rate_store.h"
#include "tests/platform/test_app.h"
#include "tests/rates/rate_site_fixture.h"
#include "tools/demo_store/demo_pages.h"
#include "ui/main_window.h"
#include "ui/rate_field.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

namespace pricewren {
namespace {

// Lets the window thread's events run for about ms milliseconds.
void pumpEvents(int ms) {
    // Each processEvents call is capped at 5 ms, so the loop can run a few milliseconds past ms.
    // An ms of zero or less returns without processing any event.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The whole status text of a run that got every rate and saved them. Several tests compare the
// status line to it exactly, so any other suffix or prefix counts as not done.
constexpr const char* doneText = "汇率查询完成,已保存方便下次使用! (长时间不更新可能微小有误差)";

// Each test of this fixture also holds a test::UsesApp for its whole lifetime, on top of the rate
// site fixture's folder and demo store that the tests use.
class RateWindowTest : public testing::RateSiteTest {
protected:
    test::UsesApp app_;
};

// The object names and texts in this file are UTF-8 literals, many of them Chinese. fromUtf8 turns
// them into QString without going through the local code page.
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST_F(RateWindowTest, TheButtonRunsAnUpdateOffTheGuiThread) {
    MainWindow window;
    wireRates(window);
    auto* button = window.findChild<QPushButton*>(q("按钮2"));
    auto* selector = window.findChild<QComboBox*>(q("ex_"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(selector, nullptr);
    // Index 2 picks the third source. The test then expects VND as 3454.71 with a 91guzhi tool
    // tip.
    selector->setCurrentIndex(2);

    // The enabled checks right after the click only hold if click() returns before the run ends,
    // which is what shows the run is off the GUI thread.
    button->click();
    // The click returns at once with both controls off; the run goes on in the background.
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(selector->isEnabled());

    // One 60 second deadline covers both waits in this test: the one for the status text and the
    // one for the background work.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (window.controlText("status") != doneText &&
           std::chrono::steady_clock::now() < deadline) {
        pumpEvents(20);
    }
    // An ASSERT here ends the test on a timed-out run, before the field checks can fail on
    // half-filled fields.
    ASSERT_EQ(window.controlText("status"), doneText);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(selector->isEnabled());

    auto* vnd = window.findChild<QLineEdit*>(q("越南盾_edit"));
    ASSERT_NE(vnd, nullptr);
    EXPECT_EQ(vnd->text(), q("3454.71"));
    const std::string today = isoDate(localToday());
    EXPECT_EQ(vnd->toolTip().toStdString(), "来源: 91guzhi " + today);
    // The narrow field shows the rate's first digits.
    EXPECT_EQ(vnd->cursorPosition(), 0);
    for (const Region& region : regionTable()) {
        const auto* field =
            window.findChild<QLineEdit*>(QString::fromStdString(rateFieldName(region)));
        ASSERT_NE(field, nullptr);
        EXPECT_FALSE(field->text().isEmpty());
        EXPECT_NE(field->text(), q("0"));
    }
    EXPECT_TRUE(window.findChild<QGroupBox*>(q("分组框2"))
                    ->title()
                    .startsWith(q("汇率设置 - 1人民币 - 本地汇率最后更新时间: 2")));
    EXPECT_TRUE(std::filesystem::exists(folder / "Tarn.ini"));
    // Waits until no background work is left, so nothing from the finished run is still running
    // when the second window is built and reads the settings file.
    while (BackgroundWork::runningCount() > 0 && std::chrono::steady_clock::now() < deadline) {
        pumpEvents(20);
    }

    // A later start-up puts the stored rates back with where and when they came from.
    MainWindow next;
    // The second window has no wiring and no update of its own. Whatever it shows can only come
    // from the file that the first run saved.
    loadRates(next, readSettings(settingsPath()).rates);
    EXPECT_EQ(next.controlText("越南盾_edit"), "3454.71");
    EXPECT_EQ(next.controlToolTip("越南盾_edit"), "来源: 91guzhi " + today);
}

TEST_F(RateWindowTest, TheButtonAndTheSelectorAreOffDuringTheRun) {
    testing::RecordingWindow window;
    window.setSelectedItem("ex_", 0);
    {
        // The updater lives only inside this block. Its destruction at the closing brace ends its
        // run before the recorded writes are inspected.
        RateUpdater updater(window, std::make_shared<SettingsFile>(settingsPath()));
        ASSERT_TRUE(updater.start());
        // A second click while the run is under way starts nothing.
        EXPECT_FALSE(updater.start());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (window.controlText("status") != doneText &&
               std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_EQ(window.controlText("status"), doneText);
    }

    const auto writes = window.statusWrites();
    // 24 writes means 23 progress texts, one per currency, plus the final text. All but the last
    // must see both controls off, and only the last sees them on again.
    ASSERT_EQ(writes.size(), 24u);
    for (size_t i = 0; i + 1 < writes.size(); ++i) {
        EXPECT_FALSE(writes[i].buttonEnabled) << writes[i].text;
        EXPECT_FALSE(writes[i].selectorEnabled) << writes[i].text;
    }
    EXPECT_TRUE(writes.back().buttonEnabled);
    EXPECT_TRUE(writes.back().selectorEnabled);
    EXPECT_TRUE(window.isControlEnabled("按钮2"));
    EXPECT_TRUE(window.isControlEnabled("ex_"));
    EXPECT_EQ(window.controlText("越南盾_edit"), "3456.78");
    // Selector 0 is the first site, and its VND rate is the one both shown in the field and read
    // back from the saved settings.
    EXPECT_EQ(readSettings(settingsPath()).rates.rate("VND"), "3456.78");
}

TEST_F(RateWindowTest, ClosingTheWindowDuringARunStopsItAndKeepsNothing) {
    // The run is in flight when its owner goes away: whatever it had still to send back is
    // dropped, nothing is saved.
    testing::RecordingWindow window;
    window.setSelectedItem("ex_", 0);
    {
        RateUpdater updater(window, std::make_shared<SettingsFile>(settingsPath()));
        ASSERT_TRUE(updater.start());
        EXPECT_TRUE(updater.running());
    } // stops the run and waits for it
    // Gives any result the stopped run had queued a chance to be delivered. If it were not
    // dropped, it would now show up in the status line or the file.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(BackgroundWork::runningCount(), 0);
    EXPECT_NE(window.controlText("status"), doneText);
    EXPECT_FALSE(std::filesystem::exists(folder / "Tarn.ini"));
}

TEST_F(RateWindowTest, ToolTipsAreShownAsPlainText) {
    MainWindow window;
    struct Case {
        const char* text;
        bool escaped;
    };
    // Three cases: a plain source text, text that would be rich text if taken as markup, and an
    // empty tool tip.
    const Case cases[] = {
        {"来源: IP138 2026-12-13", false},
        {"<b>bold</b>", true},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // controlToolTip must give back exactly what was set. The widget's own tool tip differs
        // only for markup, which appears escaped so it shows as literal characters.
        window.setControlToolTip("美元_edit", c.text);
        EXPECT_EQ(window.controlToolTip("美元_edit"), c.text);
        const QString shown = window.findChild<QLineEdit*>(q("美元_edit"))->toolTip();
        if (c.escaped) {
            EXPECT_TRUE(shown.contains(q("&lt;b&gt;"))) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, q(c.text));
        }
    }
    // Asking for the tool tip of an unknown control gives an empty string rather than failing.
    EXPECT_EQ(window.controlToolTip("no such control"), "");
}

// Runs the events until the rate update that the window's button started has ended (the button
// is enabled again and the status line says how it went); false after a minute.
bool waitForRateUpdate(MainWindow& window) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        pumpEvents(20);
        // The run counts as ended only when the button is on again and the status line is
        // non-empty. The line must also not start with the per-currency progress prefix, since a
        // progress text alone does not mean the run is over.
        if (window.isControlEnabled("按钮2") && !window.controlText("status").empty() &&
            window.controlText("status").rfind("正在查询", 0) != 0) {
            return true;
        }
    }
    return false;
}

// A Tarn.ini whose 23 rates were kept a month ago by a copy of the program that knew nothing of
// sources.
std::string monthOldFile() {
    // The date is 30 days before today, and the notes below expect exactly "30 天". It is written
    // as year/month/day without padding, and no currency gets an origin key.
    const QDate then = QDate::currentDate().addDays(-30);
    std::string text = "[EX]\n";
    for (const Region& region : regionTable()) {
        text += std::string(region.currencyCode) + "=1.5\n";
    }
    return text + "Time=" + std::to_string(then.year()) + "/" + std::to_string(then.month()) + "/" +
           std::to_string(then.day()) + "\n";
}

TEST_F(RateWindowTest, OldRatesAreNotedUntilTheEuroReferenceRatesReplaceThem) {
    ASSERT_TRUE(platform::writeWholeFile((folder / "Tarn.ini").string(), monthOldFile()));
    MainWindow window;
    wireRates(window);
    loadRates(window, readSettings(settingsPath()).rates);
    auto* rateNote = window.findChild<QLabel*>(q("汇率过期提示"));
    auto* rankingNote = window.findChild<QLabel*>(q("旧汇率提示"));
    ASSERT_NE(rateNote, nullptr);
    ASSERT_NE(rankingNote, nullptr);
    // Each note must sit in its own group box: the rate note beside the rates, the ranking note in
    // the ranking line.
    EXPECT_EQ(rateNote->parentWidget()->objectName(), q("分组框2"));    // in the rate area
    EXPECT_EQ(rankingNote->parentWidget()->objectName(), q("分组框4")); // in the ranking line
    EXPECT_EQ(rateNote->text(), q("汇率已 30 天未更新"));
    EXPECT_EQ(rankingNote->text(), q("人民币金额按 30 天前的旧汇率折算"));
    EXPECT_FALSE(rateNote->isHidden());
    EXPECT_FALSE(rankingNote->isHidden());
    const QDate then = QDate::currentDate().addDays(-30);
    // With no origin recorded, the tool tip says "未记录" and gives the file's Time converted to ISO
    // form.
    EXPECT_EQ(window.controlToolTip("美元_edit"),
              "来源: 未记录 " + then.toString(Qt::ISODate).toStdString());

    auto* selector = window.findChild<QComboBox*>(q("ex_"));
    ASSERT_NE(selector, nullptr);
    // The source is picked by its visible text, and the ASSERT then ties that text to index 4, the
    // index the euro rates use.
    selector->setCurrentIndex(selector->findText(q("汇率接口:欧洲央行")));
    ASSERT_EQ(selector->currentIndex(), 4);
    window.findChild<QPushButton*>(q("按钮2"))->click();
    ASSERT_TRUE(waitForRateUpdate(window));

    EXPECT_EQ(window.controlText("status"), doneText);
    const std::string today = isoDate(localToday());
    const auto& lacking = demoCurrenciesWithoutEuroRate();
    int fromFile = 0;
    int byFallback = 0;
    for (const Region& region : regionTable()) {
        const std::string code(region.currencyCode);
        SCOPED_TRACE(code);
        const auto* field =
            window.findChild<QLineEdit*>(QString::fromStdString(rateFieldName(region)));
        ASSERT_NE(field, nullptr);
        EXPECT_FALSE(field->text().isEmpty());
        EXPECT_NE(field->text(), q("1.5"));
        EXPECT_NE(field->text(), q("0"));
        if (std::find(lacking.begin(), lacking.end(), code) == lacking.end()) {
            ++fromFile;
            EXPECT_EQ(field->toolTip().toStdString(), "来源: 欧洲央行 " + demoEuroRatesDate());
        } else {
            ++byFallback;
            EXPECT_EQ(field->toolTip().toStdString(), "来源: 123CHA " + today);
        }
    }
    // 19 plus 4 makes the 23 regions. Every field was either taken from the euro file or filled by
    // the fallback site.
    EXPECT_EQ(fromFile, 19);
    EXPECT_EQ(byFallback, 4);
    // The update removed both notes.
    EXPECT_EQ(rateNote->text(), QString());
    EXPECT_EQ(rankingNote->text(), QString());
    EXPECT_TRUE(rateNote->isHidden());
    EXPECT_TRUE(rankingNote->isHidden());
    // There is no deadline here. The test only waits for the leftover background work to end, so
    // none of it outlives the window.
    while (BackgroundWork::runningCount() > 0) {
        pumpEvents(20);
    }
}

// With every source out of reach the fields keep what they showed, and nothing claims success.
TEST_F(RateWindowTest, EverySourceUnreachableLeavesTheFieldsAsTheyWere) {
    ASSERT_TRUE(platform::writeWholeFile((folder / "Tarn.ini").string(), monthOldFile()));
    // The file's exact bytes are kept, so the check below can show that a failed run left the file
    // untouched.
    const std::string before = platform::readWholeFile((folder / "Tarn.ini").string()).value();
    MainWindow window;
    wireRates(window);
    loadRates(window, readSettings(settingsPath()).rates);
    // Stopping the store makes every source refuse, the euro reference rates included.
    store->stop();
    window.findChild<QPushButton*>(q("按钮2"))->click();
    ASSERT_TRUE(waitForRateUpdate(window));

    for (const Region& region : regionTable()) {
        EXPECT_EQ(window.controlText(rateFieldName(region)), "1.5") << region.currencyCode;
        EXPECT_NE(window.controlToolTip(rateFieldName(region)).find("本次更新未取得新汇率"),
                  std::string::npos);
    }
    const std::string status = window.controlText("status");
    EXPECT_EQ(status.find("汇率查询完成"), std::string::npos) << status;
    EXPECT_EQ(status.rfind("汇率更新未完成: 已更新 0/23 种", 0), 0u) << status;
    EXPECT_NE(status.find("欧洲央行(无法连接)"), std::string::npos) << status;
    EXPECT_EQ(platform::readWholeFile((folder / "Tarn.ini").string()), before);
    // Nothing was updated, so the stale note still counts from the month-old date.
    EXPECT_EQ(window.controlText("汇率过期提示"), "汇率已 30 天未更新");
}

// A rate typed by hand says so from the first key, and is kept once the field is left.
TEST_F(RateWindowTest, ATypedRateIsMarkedAndKept) {
    MainWindow window;
    wireRates(window);
    loadRates(window, readSettings(settingsPath()).rates);
    auto* field = window.findChild<QLineEdit*>(q("美元_edit"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->toolTip(), QString());
    for (const char* key : {"0", ".", "1", "4"}) {
        // Each key is sent as a text-only event with key code 0, the way typed characters arrive,
        // so the field edits its text as if typed.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, q(key));
        QCoreApplication::sendEvent(field, &press);
    }
    EXPECT_EQ(field->text(), q("0.14"));
    const std::string today = isoDate(localToday());
    // The mark appears on the first key press, with today's date, before the field is left.
    EXPECT_EQ(field->toolTip().toStdString(), "手动 " + today);
    // Typing alone saves nothing. The file only appears once Return ends the edit.
    EXPECT_FALSE(std::filesystem::exists(folder / "Tarn.ini")); // not yet left
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &enter);
    const std::string ini = (folder / "Tarn.ini").string();
    EXPECT_EQ(platform::readProfileString(ini, "EX", "USD"), "0.14");
    EXPECT_EQ(platform::readProfileString(ini, "EX", "USD.Origin"), "manual," + today + ",0.14");
    // A typed rate gets its own origin entry with the value, but it does not set the file's update
    // time.
    EXPECT_EQ(platform::readProfileString(ini, "EX", "Time"), "");
}

} // namespace
} // namespace pricewren

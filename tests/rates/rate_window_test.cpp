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
#include "ui/main_window.h"
#include "ui/rate_field.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <gtest/gtest.h>

namespace pricewren {
namespace {

// Lets the window thread's events run for about ms milliseconds.
void pumpEvents(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

constexpr const char* doneText = "汇率查询完成,已保存方便下次使用! (长时间不更新可能微小有误差)";

class RateWindowTest : public testing::RateSiteTest {
protected:
    test::UsesApp app_;
};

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
    selector->setCurrentIndex(2);

    button->click();
    // The click returns at once with both controls off; the run goes on in the background.
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(selector->isEnabled());

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (window.controlText("status") != doneText &&
           std::chrono::steady_clock::now() < deadline) {
        pumpEvents(20);
    }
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
    while (BackgroundWork::runningCount() > 0 && std::chrono::steady_clock::now() < deadline) {
        pumpEvents(20);
    }

    // A later start-up puts the stored rates back with where and when they came from.
    MainWindow next;
    loadRates(next, readSettings(settingsPath()).rates);
    EXPECT_EQ(next.controlText("越南盾_edit"), "3454.71");
    EXPECT_EQ(next.controlToolTip("越南盾_edit"), "来源: 91guzhi " + today);
}

TEST_F(RateWindowTest, TheButtonAndTheSelectorAreOffDuringTheRun) {
    testing::RecordingWindow window;
    window.setSelectedItem("ex_", 0);
    {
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
    const Case cases[] = {
        {"来源: IP138 2026-12-13", false},
        {"<b>bold</b>", true},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        window.setControlToolTip("美元_edit", c.text);
        EXPECT_EQ(window.controlToolTip("美元_edit"), c.text);
        const QString shown = window.findChild<QLineEdit*>(q("美元_edit"))->toolTip();
        if (c.escaped) {
            EXPECT_TRUE(shown.contains(q("&lt;b&gt;"))) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, q(c.text));
        }
    }
    EXPECT_EQ(window.controlToolTip("no such control"), "");
}

} // namespace
} // namespace pricewren

// The buyer's row in the main window: "不可购买" takes several regions in one visit to its menu,
// and its button names them without its arrow ever covering the text.

#include "prices/region_table.h"
#include "tests/platform/test_app.h"
#include "ui/cost_box.h"
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace pricewren {
namespace {

bool waitFor(const std::function<bool()>& condition, int ms = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

class CostBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        box = window.findChild<CostBox*>();
        ASSERT_NE(box, nullptr);
        window.show();
        ASSERT_TRUE(waitFor([&] { return window.windowHandle()->isExposed(); }));
    }

    // Opens the menu where a click on the button opens it (without the click's own wait for the
    // menu to close).
    QMenu* openMenu() {
        QPushButton* button = box->excludedButton();
        QMenu* menu = box->excludedMenu();
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        waitFor([&] { return menu->isVisible(); });
        return menu;
    }

    void clickAction(QMenu* menu, QAction* action) {
        const QPointF at = menu->actionGeometry(action).center();
        const QPointF global = menu->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(menu, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(menu, &release);
    }

    QAction* regionAction(const char* country) {
        for (QAction* action : box->excludedMenu()->actions()) {
            if (action->data().toString() == QLatin1String(country)) {
                return action;
            }
        }
        return nullptr;
    }

    test::UsesApp app_;
    MainWindow window;
    CostBox* box = nullptr;
};

TEST_F(CostBoxTest, SeveralRegionsAreTickedInOneVisitAndTheButtonNamesThem) {
    int changes = 0;
    QObject::connect(box, &CostBox::changed, [&] { ++changes; });
    QPushButton* button = box->excludedButton();
    EXPECT_EQ(button->text(), QStringLiteral("无"));
    EXPECT_EQ(button->menu(), box->excludedMenu());

    QMenu* menu = openMenu();
    ASSERT_TRUE(menu->isVisible());
    struct Step {
        const char* country;
        const char* shown;
    };
    const Step steps[] = {
        {"RU", "俄罗斯"}, {"AR", "俄罗斯、阿根廷"}, {"TR", "俄罗斯、阿根廷 等 3 个"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.country);
        QAction* action = regionAction(step.country);
        ASSERT_NE(action, nullptr);
        clickAction(menu, action);
        EXPECT_TRUE(action->isChecked());
        // The menu stays open for the next tick.
        EXPECT_TRUE(menu->isVisible());
    }
    // By the keyboard too: Space ticks the highlighted region and the menu stays.
    QAction* keyed = regionAction("IN");
    ASSERT_NE(keyed, nullptr);
    menu->setActiveAction(keyed);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(menu, &space);
    EXPECT_TRUE(keyed->isChecked());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(changes, 4);

    // A second click on a ticked region unticks it.
    clickAction(menu, regionAction("TR"));
    EXPECT_FALSE(regionAction("TR")->isChecked());
    EXPECT_TRUE(menu->isVisible());
    menu->close();

    const std::set<std::string> expected{"RU", "AR", "IN"};
    EXPECT_EQ(box->settings().excludedCountries, expected);
    // The names come in the table's order, whatever order they were ticked in.
    const QStringList inOrder = [] {
        QStringList names;
        for (const Region& region : regionTable()) {
            const std::string code(region.countryCode);
            if (code == "RU" || code == "AR" || code == "IN") {
                names << QString::fromUtf8(region.priceColumnName.data(),
                                           static_cast<qsizetype>(region.priceColumnName.size()));
            }
        }
        return names;
    }();
    EXPECT_EQ(button->text(),
              inOrder.mid(0, 2).join(QStringLiteral("、")) + QStringLiteral(" 等 3 个"));
}

// For a few ticks and for every region ticked, the label's room beside the menu arrow holds the
// whole text once the window has laid the button out.
TEST_F(CostBoxTest, TheArrowNeverCoversTheText) {
    QPushButton* button = box->excludedButton();
    CostSettings settings;
    const std::vector<std::vector<std::string>> ticks = {
        {}, {"RU"}, {"RU", "AR"}, {"RU", "AR", "TR"}, {"PH", "AR", "ZA", "TR"}};
    std::vector<std::vector<std::string>> all = ticks;
    std::vector<std::string> every;
    for (const Region& region : regionTable()) {
        every.emplace_back(region.countryCode);
    }
    all.push_back(every);
    for (const auto& countries : all) {
        settings.excludedCountries = {countries.begin(), countries.end()};
        box->showSettings(settings);
        QApplication::processEvents();
        window.layout()->activate();
        QApplication::processEvents();
        SCOPED_TRACE(button->text().toStdString());
        QStyleOptionButton option;
        option.initFrom(button);
        option.features = QStyleOptionButton::HasMenu;
        option.text = button->text();
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const int arrow =
            button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
        EXPECT_GE(contents.width() - arrow, button->fontMetrics().horizontalAdvance(button->text()))
            << "button " << button->width() << " px";
    }
}

} // namespace
} // namespace pricewren

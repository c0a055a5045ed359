/*
 * Tests the region dialog: its title, stay-on-top flag, the place and text of each designed
 * control, its region list, which button Enter presses, and what each way of closing it returns.
 * Each test builds dialogs while the fixture's app_ exists. answerDialog arms a polling timer that
 * acts on the dialog once askRegionAndLanguage has it showing as the active modal widget. So the
 * timer must be armed before that call, and one answerDialog is queued for each call.
 */
#include "prices/region_table.h"
#include "tests/platform/test_app.h"
#include "ui/region_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace pricewren {
namespace {

class RegionDialogTest : public ::testing::Test {
protected:
    test::UsesApp app_;
};

TEST_F(RegionDialogTest, DesignedControlsAndItems) {
    RegionDialog dialog(dataRegionNames());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "选择游戏名称显示语言及数据区域");
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    struct Designed {
        const char* name;
        QRect place;
        const char* text; // button or label text; nullptr for the list
    };
    const Designed controls[] = {
        {"按钮1", {16, 16, 104, 32}, "繁中"},
        {"按钮2", {144, 16, 104, 32}, "英文"},
        {"标签1", {24, 58, 64, 24}, "数据区域:"},
        {"组合框1", {96, 62, 128, 20}, nullptr},
        {"标签2", {5, 82, 254, 24}, "部分区域ID可能异同,建议选择目标购买区域"},
    };
    // The dialog is as wide as its whole title needs; the designed controls stay centred.
    EXPECT_GE(dialog.width(), dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 100);
    // 264 is the width the designed places assume, and the controls are shifted right by half the
    // extra width only. For example, a dialog 364 wide gives dx 50, so 按钮1 is expected at (66,
    // 16).
    const int dx = (dialog.width() - 264) / 2;
    for (const Designed& d : controls) {
        SCOPED_TRACE(d.name);
        auto* widget = dialog.findChild<QWidget*>(QString::fromUtf8(d.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), d.place.translated(dx, 0));
        EXPECT_TRUE(dialog.rect().contains(widget->geometry()));
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text().toStdString(), d.text);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text().toStdString(), d.text);
        } else {
            // The one control without text must be the region list.
            EXPECT_NE(qobject_cast<QComboBox*>(widget), nullptr);
        }
    }

    auto* list = dialog.findChild<QComboBox*>(QStringLiteral("组合框1"));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) {
        items.push_back(list->itemText(i).toStdString());
    }
    // The list holds every data region in table order, with nothing added or sorted.
    EXPECT_EQ(items, dataRegionNames());
    ASSERT_EQ(items.size(), 23u);
    EXPECT_EQ(items[7], "美国");
    EXPECT_EQ(items[8], "欧洲");
    EXPECT_EQ(items[10], "澳大利亚");
    // Before any button is pressed, the choice is the first region, 台湾, with no name language.
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(dialog.choice().dataRegionName, "台湾");
    EXPECT_EQ(dialog.choice().nameLanguage, "");
}

// On a first start as after one, Enter has a button to press.
TEST_F(RegionDialogTest, EnterPressesTheLastLanguageOrTheFirst) {
    struct Case {
        const char* last;
        const char* defaultButton;
    };
    // With no remembered language, Enter still has a default: the first button.
    const Case cases[] = {{"", "按钮1"}, {"繁中", "按钮1"}, {"英文", "按钮2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        RegionChoice last;
        last.nameLanguage = c.last;
        RegionDialog dialog(dataRegionNames(), nullptr, last);
        auto* button = dialog.findChild<QPushButton*>(QString::fromUtf8(c.defaultButton));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isDefault());
    }
}

enum class Close { TraditionalButton, EnglishButton, CloseBox };

// Picks the region and closes the dialog the given way as soon as it is open.
void answerDialog(Close how, int regionIndex) {
    // Parented to qApp so the timer outlives this function. It removes itself with deleteLater
    // once it has acted.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, how, regionIndex] {
        auto* dialog = qobject_cast<RegionDialog*>(QApplication::activeModalWidget());
        // Ticks before the dialog opens, or while another modal widget is active, just wait for
        // the next 5 ms tick.
        if (dialog == nullptr) {
            return;
        }
        // Stopped first so a later tick cannot act on the same dialog again.
        poll->stop();
        poll->deleteLater();
        dialog->findChild<QComboBox*>(QStringLiteral("组合框1"))->setCurrentIndex(regionIndex);
        if (how == Close::CloseBox) {
            // Closing this way keeps the picked region but leaves nameLanguage empty, as the
            // CloseBox cases expect.
            dialog->close();
            return;
        }
        const char* name = how == Close::TraditionalButton ? "按钮1" : "按钮2";
        dialog->findChild<QPushButton*>(QString::fromUtf8(name))->click();
    });
    poll->start(5);
}

TEST_F(RegionDialogTest, EachWayOfClosingGivesTheShownRegion) {
    struct Case {
        Close how;
        int regionIndex;
        const char* region;
        const char* language;
    };
    const Case cases[] = {
        {Close::TraditionalButton, 22, "越南", "繁中"},
        {Close::EnglishButton, 7, "美国", "英文"},
        {Close::CloseBox, 10, "澳大利亚", ""},
        {Close::CloseBox, 0, "台湾", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        // Armed before the call because the timer only fires from within the dialog's modal run.
        // This is how the dialog is answered without a user.
        answerDialog(c.how, c.regionIndex);
        const RegionChoice choice = askRegionAndLanguage(dataRegionNames());
        EXPECT_EQ(choice.dataRegionName, c.region);
        EXPECT_EQ(choice.nameLanguage, c.language);
    }
}

} // namespace
} // namespace pricewren

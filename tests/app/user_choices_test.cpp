/*
 * Tests that the user's choices persist in the settings file and come back on the next run.
 * Covered are the window's controls, geometry and column widths written while it runs, the start
 * dialog's region and language, and the fallbacks for damaged values. Each test sets a fresh
 * folder as the platform data folder override, so settingsPath() points into it, and removes the
 * folder afterwards. Choices are read back through readSettings and loadUserChoices and put on a
 * window with restoreWindowChoices. formatPlace, parsePlace and parseWidths are also checked on
 * their own.
 */
#include "app/choices_wiring.h"
#include "app/user_choices.h"
#include "platform/platform.h"
#include "prices/region_table.h"
#include "settings/settings_file.h"
#include "tests/fakes/temp_folder.h"
#include "tests/platform/test_app.h"
#include "ui/game_list_columns.h"
#include "ui/main_window.h"
#include "ui/region_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace pricewren {
namespace {

// Turns the event loop in 20 ms slices until the condition holds or ms milliseconds pass. It
// returns the condition's final value, not whether time ran out.
bool waitFor(const std::function<bool()>& condition, int ms = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

class UserChoicesTest : public ::testing::Test {
protected:
    // The override is set before anything reads settingsPath(), and TearDown clears it before
    // deleting the folder.
    void SetUp() override {
        folder = testing::freshFolder("choices");
        platform::setDataFolderOverride(folder.string());
    }
    void TearDown() override {
        platform::setDataFolderOverride({});
        std::filesystem::remove_all(folder);
    }
    std::string ini() const { return settingsPath(); }

    test::UsesApp app_;
    std::filesystem::path folder;
};

// Choices are kept from one MainWindow, which is then destroyed, and a second window restored from
// the file must match them.
TEST_F(UserChoicesTest, WindowChoicesSurviveARestart) {
    // What the user leaves behind in one run is what the next run starts with.
    struct Expected {
        const char* what;
        std::function<bool(MainWindow&)> holds;
    };
    QRect left;
    {
        MainWindow first;
        first.show();
        // Once shown, the window is brought inside the (small) offscreen screen; the user moves
        // and resizes it afterwards.
        for (QElapsedTimer shown; !shown.isValid() || shown.elapsed() < 400;) {
            if (!shown.isValid()) {
                shown.start();
            }
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // Tracking starts before the changes below, so each change is expected to reach the file
        // while the window is still alive, and waitFor then polls the file.
        keepWindowChoices(first);
        qobject_cast<QComboBox*>(first.control("ex_"))->setCurrentIndex(3);
        qobject_cast<QComboBox*>(first.control("组合框1"))->setCurrentIndex(2);
        qobject_cast<QRadioButton*>(first.control("sourceandrmb"))->setChecked(true);
        first.setGeometry(120, 90, 1100, 640);
        // The user drags the name column's edge.
        first.gameListView()->header()->resizeSection(column::displayName, 333);
        // The offscreen screen is small: the window keeps at least its minimum size.
        // What is kept: the frame's place and the client area's size.
        left = QRect(first.pos(), first.size());
        // Polls for up to 3 s until the width entry "3:333" and a Window value built from the
        // window's position and size, with the flag false, are both on disk.
        ASSERT_TRUE(waitFor([&] {
            return platform::readProfileString(ini(), choicesSection, "ColumnWidths") == "3:333" &&
                   platform::readProfileString(ini(), choicesSection, "Window") ==
                       formatPlace({left.x(), left.y(), left.width(), left.height(), false});
        })) << platform::readProfileString(ini(), choicesSection, "Window")
            << " kept, " << formatPlace({left.x(), left.y(), left.width(), left.height(), false})
            << " shown";
    }
    // By now the first window is gone, so these choices come only from the file.
    const UserChoices kept = loadUserChoices(readSettings(ini()));
    ASSERT_TRUE(kept.place.has_value());
    EXPECT_EQ(QRect(kept.place->x, kept.place->y, kept.place->width, kept.place->height), left);
    MainWindow second;
    restoreWindowChoices(second, kept);
    // Put back as the window places any wanted rectangle: inside the current screen.
    MainWindow reference;
    reference.placeInside(left);
    const Expected expected[] = {
        {"rate source", [](MainWindow& w) { return w.selectedItem("ex_") == 3; }},
        {"sort order", [](MainWindow& w) { return w.selectedItem("组合框1") == 2; }},
        {"display mode", [](MainWindow& w) { return w.isChecked("sourceandrmb"); }},
        {"geometry", [&](MainWindow& w) { return w.geometry() == reference.geometry(); }},
        {"column width",
         [](MainWindow& w) {
             return w.gameListView()->header()->sectionSize(column::displayName) == 333;
         }},
        {"dragged width stays through a listing's fit",
         [](MainWindow& w) {
             // Fitting the name column for a new listing must not override a width the user
             // dragged.
             w.columnWidths().fitNameColumn();
             return w.gameListView()->header()->sectionSize(column::displayName) == 333;
         }},
    };
    for (const Expected& e : expected) {
        EXPECT_TRUE(e.holds(second)) << e.what;
    }
}

// The start choices are stored, the dialog opens with them preselected, and a single Return
// accepts them unchanged.
TEST_F(UserChoicesTest, StartChoicesArePreselectedAndEnterStartsWithThem) {
    SettingsFile file(ini());
    keepStartChoices(file, "日本", "英文");
    const UserChoices kept = loadUserChoices(readSettings(ini()));
    EXPECT_EQ(kept.dataRegion, "日本");
    EXPECT_EQ(kept.nameLanguage, "英文");

    RegionChoice answer;
    // A zero delay queues this until askRegionAndLanguage's modal loop is running, and the Return
    // key goes to whichever modal dialog is active.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(dialog, &enter);
    });
    answer = askRegionAndLanguage(dataRegionNames(), nullptr, {kept.dataRegion, kept.nameLanguage});
    EXPECT_EQ(answer.dataRegionName, "日本");
    EXPECT_EQ(answer.nameLanguage, "英文");

    // Closing the dialog without a language keeps the language of last time.
    keepStartChoices(file, "香港", "");
    EXPECT_EQ(loadUserChoices(readSettings(ini())).dataRegion, "香港");
    EXPECT_EQ(loadUserChoices(readSettings(ini())).nameLanguage, "英文");
}

TEST_F(UserChoicesTest, OtherSectionsStayAndDamagedValuesFallBack) {
    // An unrelated EX section sits beside a Choices section in which every value is damaged. The
    // zero window width and the out-of-range column entry are each rejected.
    ASSERT_TRUE(platform::writeWholeFile(ini(), "[EX]\r\nTWD=4.52\r\nTime=2020/8/5\r\n"
                                                "[Choices]\r\n"
                                                "Region=Atlantis\r\n"
                                                "Language=klingon\r\n"
                                                "RateSource=7\r\n"
                                                "DisplayMode=-1\r\n"
                                                "SortOrder=two\r\n"
                                                "Window=10,10,0,300,0\r\n"
                                                "ColumnWidths=3:250,99:10\r\n"));
    const UserChoices damaged = loadUserChoices(readSettings(ini()));
    const UserChoices defaults;
    EXPECT_EQ(damaged.dataRegion, "");
    EXPECT_EQ(damaged.nameLanguage, "");
    EXPECT_EQ(damaged.rateSource, defaults.rateSource);
    EXPECT_EQ(damaged.displayMode, defaults.displayMode);
    EXPECT_EQ(damaged.sortOrder, defaults.sortOrder);
    EXPECT_FALSE(damaged.place.has_value());
    // A single bad width entry discards the whole list, not just that entry.
    EXPECT_TRUE(damaged.columnWidths.empty());

    MainWindow window;
    restoreWindowChoices(window, damaged);
    SettingsFile file(ini());
    EXPECT_EQ(window.selectedItem("ex_"), defaults.rateSource);
    // With the defaults restored, the sort box shows item 3 and the rmbonly button is checked.
    EXPECT_EQ(window.selectedItem("组合框1"), 3);
    EXPECT_TRUE(window.isChecked("rmbonly"));

    keepStartChoices(file, "台湾", "繁中");
    // Writing the start choices leaves the other section's values exactly as they were.
    EXPECT_EQ(platform::readProfileString(ini(), "EX", "TWD"), "4.52");
    EXPECT_EQ(platform::readProfileString(ini(), "EX", "Time"), "2020/8/5");
}

TEST_F(UserChoicesTest, ValueTexts) {
    struct PlaceCase {
        const char* text;
        bool valid;
    };
    // Place text is x,y,width,height and a flag of 0 or 1. A negative x is accepted, but a
    // negative or oversized size, a missing or extra field, a non-number or a flag of 2 is
    // rejected. Every valid text must round-trip through formatPlace unchanged.
    const PlaceCase places[] = {
        {"10,20,800,600,0", true},      {"-1920,0,800,600,1", true},
        {"10,20,800,600", false},       {"10,20,800,600,2", false},
        {"10,20,-5,600,0", false},      {"a,20,800,600,0", false},
        {"10,20,800,600,0,", false},    {"", false},
        {"10,20,800,9999999,0", false},
    };
    for (const PlaceCase& c : places) {
        SCOPED_TRACE(c.text);
        const std::optional<WindowPlace> place = parsePlace(c.text);
        EXPECT_EQ(place.has_value(), c.valid);
        if (place) {
            EXPECT_EQ(formatPlace(*place), c.text);
        }
    }
    struct WidthCase {
        const char* text;
        std::map<int, int> widths;
    };
    // Width text is comma-separated index:width pairs. An out-of-range index such as 31, a
    // negative width, or '=' in place of ':' makes the whole result empty.
    const WidthCase widths[] = {
        {"", {}},
        {"3:250", {{3, 250}}},
        {"3:250,6:120", {{3, 250}, {6, 120}}},
        {"3:250,31:10", {}},
        {"3:-1", {}},
        {"3=250", {}},
    };
    for (const WidthCase& c : widths) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseWidths(c.text), c.widths);
    }
}

} // namespace
} // namespace pricewren

// Start, quit, start, quit: the place kept in Tarn.ini is the window's frame's top left corner
// and its client area's size, and the next start puts the window back there to the pixel,
// whatever frame it is drawn with.
// The offscreen platform draws a thin frame; its screen is made wide enough for the main
// window here (a process of its own, so that the screen can be chosen before the application
// exists).

#include "app/choices_wiring.h"
#include "app/settings_wiring.h"
#include "platform/platform.h"
#include "settings/settings_file.h"
#include "tests/fakes/temp_folder.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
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

class WindowPlaceRoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QApplication::instance() == nullptr) {
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + PRICEWREN_APP_FIXTURES
                                           "/wide_screen.json");
            static int argc = 1;
            static char name[] = "window_place_round_trip_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
    void SetUp() override {
        folder = testing::freshFolder("window-place");
        platform::setDataFolderOverride(folder.string());
    }
    void TearDown() override {
        platform::setDataFolderOverride({});
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
};

TEST_F(WindowPlaceRoundTrip, TheKeptPlaceStaysTheSameOverThreeStarts) {
    const std::string ini = settingsPath();
    const QRect area = MainWindow().availableArea();
    const QSize least = MainWindow().minimumSizeHint();
    ASSERT_EQ(area.size(), QSize(1920, 1080));
    ASSERT_LE(least.width() + 200, area.width());
    ASSERT_LE(least.height() + 200, area.height());
    struct Case {
        const char* name;
        QRect place;
        // Whether the first start shows it there: a client area whose frame would reach past
        // the screen's edge is moved until the frame is inside; from then on it stays.
        bool firstStartExact;
    };
    const Case cases[] = {
        {"where a user left it", {47, 40, least.width() + 50, least.height() + 30}, true},
        {"its frame near the bottom right corner",
         {area.right() + 1 - least.width() - 110, area.bottom() + 1 - least.height() - 30,
          least.width() + 100, least.height() + 20},
         true},
        {"its client area against the bottom right corner, the frame past it",
         {area.right() + 1 - least.width() - 100, area.bottom() + 1 - least.height() - 20,
          least.width() + 100, least.height() + 20},
         false},
        {"in the top left corner, frame and all off the screen",
         {0, 0, least.width(), least.height()},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            SettingsFile file(ini);
            UserChoices choices;
            choices.place =
                WindowPlace{c.place.x(), c.place.y(), c.place.width(), c.place.height(), false};
            ASSERT_TRUE(writeWindowChoices(file, choices));
        }
        std::vector<std::string> kept;
        for (int start = 1; start <= 3; ++start) {
            SCOPED_TRACE(start);
            MainWindow window;
            restoreWindowChoices(window, loadUserChoices(readSettings(ini)));
            window.showAndActivate();
            ASSERT_TRUE(waitFor([&] {
                return window.windowHandle() != nullptr && window.windowHandle()->isExposed();
            }));
            QApplication::processEvents();
            // The frame is drawn around the client area.
            EXPECT_NE(window.frameGeometry(), window.geometry());
            if (c.firstStartExact) {
                EXPECT_EQ(QRect(window.pos(), window.size()), c.place);
            }
            // What the window keeps of itself once shown (a window manager's move makes it
            // keep it) is where the next start puts it.
            SettingsFile file(ini);
            ASSERT_TRUE(writeWindowChoices(file, currentWindowChoices(window)));
            kept.push_back(platform::readProfileString(ini, choicesSection, "Window"));
        }
        EXPECT_EQ(kept[1], kept[0]);
        EXPECT_EQ(kept[2], kept[0]);
    }
}

} // namespace
} // namespace pricewren

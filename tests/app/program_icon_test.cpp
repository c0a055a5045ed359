// The program's icon: the installed theme's when the theme has one, the built-in one otherwise.

#include "app/program_icon.h"
#include "tests/platform/test_app.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pricewren {
namespace {

// A hicolor theme under `root` whose program icon is one flat colour at 48 pixels.
void writeTheme(const QString& root, QColor colour) {
    // The folder names must match the Directories entry written below, because a theme lookup
    // searches only the directories that index.theme lists.
    const QString theme = root + QStringLiteral("/hicolor");
    ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/48x48/apps")));
    QFile index(theme + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
                "[48x48/apps]\nSize=48\nType=Fixed\n");
    index.close();
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(colour);
    // The picture is saved under programIconName, so a theme lookup by that name finds this flat
    // colour.
    ASSERT_TRUE(image.save(theme + QStringLiteral("/48x48/apps/") +
                           QString::fromLatin1(programIconName) + QStringLiteral(".png")));
}

QColor centreOf(const QIcon& icon) {
    // A flat theme icon gives exactly its fill colour at the centre, which lets the test tell the
    // theme icon from the built-in one.
    return icon.pixmap(48, 48).toImage().pixelColor(24, 24);
}

class ProgramIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The theme paths, theme name and window icon are shared by the whole process, so SetUp
        // saves them and TearDown puts them back for the tests that follow.
        savedPaths_ = QIcon::themeSearchPaths();
        savedTheme_ = QIcon::themeName();
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }
    void TearDown() override {
        QIcon::setThemeSearchPaths(savedPaths_);
        QIcon::setThemeName(savedTheme_);
        QApplication::setWindowIcon(QIcon());
    }
    test::UsesApp app_;
    QStringList savedPaths_;
    QString savedTheme_;
};

TEST_F(ProgramIconTest, TheInstalledThemeIconComesFirstTheBuiltInOneOtherwise) {
    QTemporaryDir empty;
    // An empty search folder gives the hicolor theme no program icon, so programIcon has to use
    // the built-in picture.
    QIcon::setThemeSearchPaths({empty.path()});
    const QIcon builtIn = programIcon();
    ASSERT_FALSE(builtIn.isNull());
    const QColor builtInCentre = centreOf(builtIn);
    EXPECT_GT(builtInCentre.alpha(), 0) << "the built-in picture did not load";
    EXPECT_TRUE(builtIn.availableSizes().contains(QSize(256, 256)));

    QTemporaryDir themed;
    writeTheme(themed.path(), QColor(255, 0, 255));
    QIcon::setThemeSearchPaths({themed.path()});
    setUpProgramIcon();
    EXPECT_EQ(centreOf(QApplication::windowIcon()), QColor(255, 0, 255));
    // This guards against a pass that proves nothing, which would happen if the built-in centre
    // were magenta too.
    EXPECT_NE(builtInCentre, QColor(255, 0, 255));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QString::fromLatin1(programIconName));
}

} // namespace
} // namespace pricewren

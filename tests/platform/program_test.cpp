/*
 * Tests how the program ends, where its folders are, and which addresses it hands on to the
 * browser. The death tests run their block in a child process and check its exit code and error
 * output. The other tests first make the shared QApplication through testApp. The address test
 * routes every scheme it tries to a catching object, so an address passed on is recorded rather
 * than opened.
 */
#include "platform/platform.h"
#include "tests/platform/test_app.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace pricewren::platform {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(EndProgramDeathTest, RunsTheExitRoutineOnceThenEndsWithTheCode) {
    // The threadsafe style starts the child by re-running the test binary, which suits a process
    // that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static int runs = 0;
            setExitRoutine([] { std::fprintf(stderr, "routine run %d\n", ++runs); });
            // A hook that unwinds lets the test call endProgram more than once.
            setEndProgramHook([](int code) { throw code; });
            for (int code : {1, 2}) {
                // Each thrown code is caught so the loop goes on. The expected output allows
                // "routine run 1" only, so the routine runs on the first of the three calls and
                // never again.
                try {
                    endProgram(code);
                } catch (int) {
                }
            }
            setEndProgramHook({});
            endProgram(5);
        },
        ::testing::ExitedWithCode(5),
        AllOf(HasSubstr("routine run 1"), Not(HasSubstr("routine run 2"))));
}

// A thread that never ends and is never joined: the process must end all the same.
void startEndlessThread() {
    // A function-local static made once; nothing ever joins it.
    static std::thread endless([] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
}

TEST(EndProgramDeathTest, DoesNotWaitForWorkers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            startEndlessThread();
            endProgram(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ProgramFolders, ProgramFolderHoldsTheExecutable) {
    test::testApp();
    const std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    // The folder has no trailing slash, so callers append "/name".
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(fileExists(folder + "/platform_test"));
}

TEST(ProgramFolders, DataFolderIsTheProgramFolderWhenWritableOrTheOverride) {
    test::testApp();
    // The build folder is writable.
    EXPECT_EQ(dataFolder(), programFolder());
    // An override replaces the answer. It is cleared at the end because the setting lives beyond
    // this test.
    setDataFolderOverride("/tmp/somewhere");
    EXPECT_EQ(dataFolder(), "/tmp/somewhere");
    setDataFolderOverride({});
}

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

TEST(OpenUrl, OnlyWebAddressesReachTheBrowser) {
    test::testApp();
    UrlCatcher catcher;
    for (const char* scheme : {"http", "https", "file", "javascript", "ftp"}) {
        // Qt sends QDesktopServices::openUrl for a scheme with a handler to the named slot, so a
        // refused scheme is also caught if openUrl passes it on.
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    }
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://www.origin.com/usa/zh-tw/store/battlefield/bf1", true},
        {"http://127.0.0.1:8080/page", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://host/file", false},
        {"https://", false},
        {"", false},
    };
    for (const Case& c : cases) {
        catcher.opened.clear();
        EXPECT_EQ(openUrl(c.url), c.opens) << c.url;
        ASSERT_EQ(catcher.opened.size(), c.opens ? 1u : 0u) << c.url;
        if (c.opens) {
            EXPECT_EQ(catcher.opened[0].toString().toStdString(), c.url);
        }
    }
    for (const char* scheme : {"http", "https", "file", "javascript", "ftp"}) {
        // Handlers are removed so later tests get Qt's normal handling of these schemes.
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
}

} // namespace
} // namespace pricewren::platform

#include "program_test.moc"

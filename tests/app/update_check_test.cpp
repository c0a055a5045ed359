/*
 * Tests the start-up announcement check, first as pure conversion from fetched bytes to shown
 * text, then as the whole check against a demo store or a loopback TLS server. The fixture sets up
 * the app, HTTP and globals with version 1.4.1, and installs a message hook that records every box
 * under a mutex, so tests read what would be shown without any dialog appearing.
 * checkForUpdateAndWait drives one check to completion by turning the event loop on the test's own
 * thread. announcementRequests counts only the store's requests for announcementPath.
 */
#include "app/startup.h"
#include "app/startup_hooks.h"
#include "app/update_check.h"
#include "platform/platform.h"
#include "support/globals/program_globals.h"
#include "support/http/endpoints.h"
#include "support/http/http_request.h"
#include "tests/fakes/demo_store_session.h"
#include "tests/fakes/temp_folder.h"
#include "tests/platform/test_app.h"
#include "tools/demo_store/demo_store.h"
#include "tools/demo_store/loopback_server.h"
#include "tools/demo_store/test_ca.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace pricewren {
namespace {

// The window's check, waited for here: the test's own loop turns while the read is out.
void checkForUpdateAndWait() {
    // The owner is handed to checkForUpdate and is destroyed when this function returns, which is
    // only after the loop below has ended.
    QObject owner;
    bool done = false;
    checkForUpdate(owner, [&done] { done = true; });
    QElapsedTimer clock;
    clock.start();
    // Events are processed in slices of up to 20 ms so the completion callback can run here. If
    // the callback never fires, the 60-second cap still returns, and the caller's expectations
    // then fail.
    while (!done && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

class UpdateCheckTest : public ::testing::Test {
protected:
    // setUpGlobals must run before versionText is written. The hook is installed last, so every
    // box raised during the test body is recorded.
    void SetUp() override {
        test::testApp();
        initHttp();
        setUpGlobals();
        globals().versionText = "1.4.1";
        folder = testing::freshFolder("update");
        // Appends are made under the same mutex that shown() and the per-case clearing in
        // OnlyAFileThatSpeaksOfVersionsIsShown take.
        ui::setMessageHook([this](const ui::MessageRecord& message) {
            std::lock_guard lock(mutex);
            messages.push_back(message);
        });
    }
    // The hook is cleared first, so no box raised while the store stops or the globals go reaches
    // a fixture being torn down.
    void TearDown() override {
        ui::setMessageHook({});
        // This runs even for tests that never started a store, in which case store is still null.
        testing::stopDemoStore(store);
        tearDownGlobals();
        std::filesystem::remove_all(folder);
    }

    void startDemoStore() {
        store = testing::startDemoStore(folder, DemoStoreOptions{});
        ASSERT_TRUE(store != nullptr);
    }

    // Only requests for announcementPath are counted, so other traffic the store records leaves
    // the count unchanged.
    int announcementRequests() const {
        int count = 0;
        for (const RecordedRequest& request : store->requests()) {
            count += request.path() == announcementPath ? 1 : 0;
        }
        return count;
    }

    // Returns a copy taken under the lock, so callers iterate without holding it.
    std::vector<ui::MessageRecord> shown() {
        std::lock_guard lock(mutex);
        return messages;
    }

    std::filesystem::path folder;
    std::unique_ptr<DemoStore> store;
    std::mutex mutex;
    std::vector<ui::MessageRecord> messages;
};

// Each case pairs raw bytes with the UTF-8 text that announcementText must give back. Valid UTF-8
// passes through unchanged and a leading byte-order mark is removed. Any other bytes are read as
// GB18030, and empty input gives empty text.
TEST(AnnouncementText, ValidUtf8StaysOtherBytesAreGb18030) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"UTF-8", "最新版本: 2.0\r\n", "最新版本: 2.0\r\n"},
        {"GB18030", "\xD7\xEE\xD0\xC2\xB0\xE6\xB1\xBE: 2.0", "最新版本: 2.0"},
        {"GB18030 four-byte form", "\x81\x30\x81\x30", "\xC2\x80"},
        {"a UTF-8 byte-order mark is dropped", "\xEF\xBB\xBF版本", "版本"},
        {"ASCII", "version 2.0", "version 2.0"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(announcementText(c.bytes), c.text);
    }
    // announcementMessage puts a fixed line carrying the current version, then \r\n\r\n, in front
    // of the announcement text.
    EXPECT_EQ(announcementMessage("1.4.1", "版本 2"), "当前版本: 1.4.1\r\n\r\n版本 2");
}

// With true as the second argument, the bytes are the start of a longer file, so an incomplete
// character at the end is dropped. For example, one or two of ban's three bytes leave just "版本 2".
// A GB18030 text cut after a lead byte keeps a placeholder character instead of losing it.
TEST(AnnouncementText, TheStartOfALongerFileDropsOnlyACharacterItCutsShort) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    const std::string ban = "版"; // three bytes in UTF-8
    const std::vector<Case> cases = {
        {"whole characters", "版本 2" + ban, "版本 2" + ban},
        {"one of three bytes", "版本 2" + ban.substr(0, 1), "版本 2"},
        {"two of three bytes", "版本 2" + ban.substr(0, 2), "版本 2"},
        {"three of four bytes", "版本 \xF0\x9F\x98", "版本 "},
        {"GB18030 whole", "\xB0\xE6\xB1\xBE 2.0", "版本 2.0"},
        {"GB18030 cut after a lead byte", "\xB0\xE6\xB1\xBE\xB0", "版本\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(announcementText(c.bytes, true), c.text);
    }
    // A whole file that ends in half a character is no UTF-8.
    EXPECT_EQ(announcementText("\xB0\xE6\xB1\xBE" + ban.substr(0, 1)), "版本\xEF\xBF\xBD");
}

// shownAnnouncement counts code points, not bytes: it keeps announcementMaxChars of them and
// appends "…" only when the text is longer.
TEST(AnnouncementText, TheBoxShowsAtMostItsFirstCharacters) {
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    const auto repeat = [](std::string_view piece, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) {
            out += piece;
        }
        return out;
    };
    const std::size_t max = announcementMaxChars;
    // Worked cases: repeat("a版", max) has 2*max characters, so max/2 pairs are kept. "\r\n" counts
    // as two characters, so again only max/2 pairs survive. max+7 four-byte characters keep max.
    const std::vector<Case> cases = {
        {"nothing", "", ""},
        {"exactly the most, one byte each", repeat("a", max), repeat("a", max)},
        {"one more", repeat("a", max + 1), repeat("a", max) + "…"},
        {"exactly the most, three bytes each", repeat("版", max), repeat("版", max)},
        {"a cut between characters of different lengths", repeat("a版", max),
         repeat("a版", max / 2) + "…"},
        {"four-byte characters", repeat("\xF0\x9F\x98\x80", max + 7),
         repeat("\xF0\x9F\x98\x80", max) + "…"},
        {"line ends count", repeat("\r\n", max), repeat("\r\n", max / 2) + "…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shownAnnouncement(c.text), c.shown);
    }
    EXPECT_EQ(announcementMessage("1.4.1", repeat("版", max + 1)),
              "当前版本: 1.4.1\r\n\r\n" + repeat("版", max) + "…");
}

// Two checks in a row give two boxes and two requests, so nothing records that the announcement
// was already shown. Each box has the title "Announcement" and no icon.
TEST_F(UpdateCheckTest, TheDemoStoresAnnouncementIsShownAtEveryStart) {
    startDemoStore();
    for (int start = 0; start < 2; ++start) {
        checkForUpdateAndWait();
    }
    const auto boxes = shown();
    ASSERT_EQ(boxes.size(), 2U);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.title, "Announcement");
        EXPECT_EQ(box.icon, ui::Icon::None);
        EXPECT_EQ(box.text, "当前版本: 1.4.1\r\n\r\n" + announcementText());
    }
    EXPECT_EQ(announcementRequests(), 2);
}

// An empty Maker endpoint ends the check before any network use: no box appears and the store
// records no request at all.
TEST_F(UpdateCheckTest, NoMakerHostMeansNoRequest) {
    startDemoStore();
    overrideEndpoint(Service::Maker, Endpoint{});
    checkForUpdateAndWait();
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(announcementRequests(), 0);
    EXPECT_TRUE(store->requests().empty());
}

// Each case serves one body from a fresh TLS loopback server. A box appears only for a 200 answer
// containing 版本, in either encoding, and markup is shown as literal text. A 404 or 500 shows
// nothing, whatever its body says.
TEST_F(UpdateCheckTest, OnlyAFileThatSpeaksOfVersionsIsShown) {
    struct Case {
        const char* what;
        int status;
        std::string body;
        bool shown;
        std::string text; // as shown after the version line
    };
    const std::vector<Case> cases = {
        {"no 版本: never shown", 200, "新活动开始了!\r\n全场五折。\r\n", false, ""},
        {"a UTF-8 file", 200, "Pricewren 最新版本 2.0\r\n", true, "Pricewren 最新版本 2.0\r\n"},
        {"a GB18030 file", 200, "\xD7\xEE\xD0\xC2\xB0\xE6\xB1\xBE: 2.0\r\n", true,
         "最新版本: 2.0\r\n"},
        {"markup stays text", 200, "<b>版本</b> &amp;", true, "<b>版本</b> &amp;"},
        {"a missing file, whatever its page says", 404, "版本", false, ""},
        {"a server error", 500, "版本", false, ""},
    };
    // One test CA signs the loopback certificate. Its PEM is written to a file and given to
    // setExtraCaFile so the HTTPS read accepts the server.
    const TlsIdentity identity = makeLoopbackIdentity("Pricewren update test CA");
    ASSERT_FALSE(identity.empty());
    const std::string caFile = (folder / "maker-ca.pem").string();
    ASSERT_TRUE(writeTextFile(caFile, identity.caPem));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The handler ignores the request and returns the case's status and body. It holds c by
        // reference, and c outlives the server, which is stopped and destroyed within the same
        // iteration.
        LoopbackServer server([&c](const RecordedRequest&) {
            ServerResponse response;
            response.status = c.status;
            response.reason = c.status == 200 ? "OK" : "Error";
            response.headers = {{"Content-Type", "text/plain"}};
            response.body = c.body;
            return response;
        });
        ASSERT_TRUE(server.start(&identity));
        overrideEndpoint(Service::Maker,
                         Endpoint{"https", "127.0.0.1:" + std::to_string(server.port())});
        setExtraCaFile(caFile);
        {
            std::lock_guard lock(mutex);
            messages.clear();
        }
        checkForUpdateAndWait();
        const auto requests = server.requests();
        // Every case, whatever its status, makes exactly one request over TLS for the same fixed
        // target.
        ASSERT_EQ(requests.size(), 1U);
        EXPECT_TRUE(requests[0].tls);
        EXPECT_EQ(requests[0].target, "/Lumaro/TarnPatch.cfg");
        const auto boxes = shown();
        if (c.shown) {
            ASSERT_EQ(boxes.size(), 1U);
            EXPECT_EQ(boxes[0].text, "当前版本: 1.4.1\r\n\r\n" + c.text);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        server.stop();
    }
}

// A body of about a megabyte checks both limits. readAnnouncement keeps at most
// announcementMaxBytes, cut back to whole characters, and the box keeps announcementMaxChars
// characters plus "…".
TEST_F(UpdateCheckTest, ALargeAnnouncementIsReadInPartAndShownCut) {
    // About a megabyte in lines of mixed one- and three-byte characters, so that neither cut
    // falls on a line or character boundary by luck.
    std::string body = "Pricewren 最新版本 2.0\r\n";
    // Lines are appended until the body reaches 1024*1024 bytes. The line numbers change the line
    // lengths, so cut points do not line up with line ends.
    for (int line = 0; body.size() < 1024 * 1024; ++line) {
        body += "第" + std::to_string(line) + "行:价格比较 price comparison\r\n";
    }
    const TlsIdentity identity = makeLoopbackIdentity("Pricewren update test CA");
    ASSERT_FALSE(identity.empty());
    const std::string caFile = (folder / "maker-ca.pem").string();
    ASSERT_TRUE(writeTextFile(caFile, identity.caPem));
    LoopbackServer server([&body](const RecordedRequest&) {
        ServerResponse response;
        response.headers = {{"Content-Type", "text/plain"}};
        response.body = body;
        return response;
    });
    ASSERT_TRUE(server.start(&identity));
    overrideEndpoint(Service::Maker,
                     Endpoint{"https", "127.0.0.1:" + std::to_string(server.port())});
    setExtraCaFile(caFile);

    // What is read: the whole characters of the first 64 KiB.
    const std::string read = readAnnouncement();
    // The read stays within announcementMaxBytes and loses at most two bytes, the partial tail of
    // a three-byte character. It must also be an exact prefix of the body.
    ASSERT_LE(read.size(), announcementMaxBytes);
    EXPECT_GT(read.size(), announcementMaxBytes - 3);
    EXPECT_EQ(read, body.substr(0, read.size()));

    // What is shown: the first 4,000 characters and "…".
    checkForUpdateAndWait();
    const auto boxes = shown();
    ASSERT_EQ(boxes.size(), 1U);
    const std::string head = "当前版本: 1.4.1\r\n\r\n";
    ASSERT_TRUE(boxes[0].text.starts_with(head));
    const std::string text = boxes[0].text.substr(head.size());
    ASSERT_TRUE(text.ends_with("…"));
    // Removing the "…" leaves the kept text. It must be a prefix of the body and exactly
    // announcementMaxChars code points long, as counted through Qt's UCS-4 conversion.
    const std::string kept = text.substr(0, text.size() - std::string("…").size());
    EXPECT_EQ(kept, body.substr(0, kept.size()));
    EXPECT_EQ(QString::fromUtf8(kept).toUcs4().size(),
              static_cast<qsizetype>(announcementMaxChars));
    server.stop();
}

// The store delays the announcement by 120 s, and the window is shown through onWindowCreated with
// only the real checkForUpdate hook set. The window must appear after about announcementBound, far
// sooner than the delay.
TEST_F(UpdateCheckTest, AServerThatNeverAnswersLetsTheWindowShowWithinTheBound) {
    startDemoStore();
    DemoFault silent;
    silent.delayMs = 120000;
    store->setFault(std::string(announcementPath), silent);

    MainWindow window;
    const StartupHooks real = makeStartupHooks(window);
    StartupHooks hooks;
    hooks.checkForUpdate = real.checkForUpdate;
    int ticks = 0;
    // A 50 ms ticker counts event-loop turns, so more than 50 ticks means the loop kept running
    // during the wait instead of blocking.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);

    QElapsedTimer clock;
    clock.start();
    bool shownWindow = false;
    onWindowCreated(window, hooks, [&] {
        window.showAndActivate();
        shownWindow = true;
    });
    // The loop is capped at the bound plus 10 s, so a window that never shows still ends the test.
    while (!shownWindow && clock.elapsed() < announcementBound.count() + 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const qint64 elapsed = clock.elapsed();

    EXPECT_TRUE(window.isVisible());
    // The allowed window runs from 100 ms below the bound to 3 s above it. No box appears because
    // no answer came, yet exactly one request was made.
    EXPECT_GE(elapsed, announcementBound.count() - 100) << "it waited for the server";
    EXPECT_LT(elapsed, announcementBound.count() + 3000);
    EXPECT_GT(ticks, 50) << "the window thread went on processing events while it waited";
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(announcementRequests(), 1);
}

} // namespace
} // namespace pricewren

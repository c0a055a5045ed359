// The marker that stands for an open history, when several processes use the same data folder
// (the window and a check run by a timer): each holds its own share, none takes away another's,
// a killed holder leaves it for the next open to find, and it is never written through a link.
#include "platform/open_marker.h"
#include "prices/price_history.h"
#include "tests/fakes/temp_folder.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pricewren {
namespace {

namespace fs = std::filesystem;

class HistoryMarkerTest : public ::testing::Test {
protected:
    fs::path folder = testing::freshFolder("marker");
    fs::path marker = folder / "prices.sqlite.open";
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(HistoryMarkerTest, AnotherUserClosingLeavesTheMarkerOfTheOneStillOpen) {
    auto window = std::make_unique<PriceHistory>(folder.string(), nullptr);
    window->flush();
    ASSERT_TRUE(fs::exists(marker));
    {
        // A second user of the same folder comes and goes; the first is still open.
        PriceHistory headless(folder.string(), nullptr);
        headless.flush();
        EXPECT_TRUE(headless.isOpen());
        EXPECT_FALSE(headless.checkedOnOpen()); // a marker someone holds is no unclean end
    }
    EXPECT_TRUE(fs::exists(marker));
    window.reset();
    EXPECT_FALSE(fs::exists(marker)); // the last one out removes it
}

TEST_F(HistoryMarkerTest, AMarkerHeldByALiveProcessIsNotTakenForAnUncleanEnd) {
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        {
            platform::OpenMarker held(marker.string());
            char byte = held.held() ? '1' : '0';
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(done[0], &byte, 1); // hold it until the parent has looked
        }                                     // lets go here, as a process ending cleanly does
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, '1');
    {
        platform::OpenMarker mine(marker.string());
        EXPECT_TRUE(mine.held());
        EXPECT_FALSE(mine.foundLeftBehind());
    }
    EXPECT_TRUE(fs::exists(marker)); // the child's share keeps it
    ASSERT_EQ(::write(done[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(fs::exists(marker)); // the child let go last
    for (int fd : {ready[0], ready[1], done[0], done[1]}) {
        ::close(fd);
    }
}

TEST_F(HistoryMarkerTest, AKilledHolderLeavesItBehindForTheNextOne) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::OpenMarker held(marker.string());
        ::raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(fs::exists(marker));
    platform::OpenMarker next(marker.string());
    EXPECT_TRUE(next.held());
    EXPECT_TRUE(next.foundLeftBehind());
}

// A program that ends without destroying its history (the window's exit) finishes it first: what
// was queued is written, the marker goes, and the next opening has nothing to check.
TEST_F(HistoryMarkerTest, FinishingWritesWhatIsQueuedAndLetsGoOfTheMarker) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* history = new PriceHistory(folder.string(), nullptr); // never destroyed
        PriceRunReport report;
        report.time = std::chrono::system_clock::time_point(std::chrono::hours(490'000));
        report.rateTexts.fill("4.5");
        report.received = {{"Origin.OFR.50.1", 1, "100.00"}, {"Origin.OFR.50.1", 2, "90.00"}};
        history->record(report);
        const bool finished = history->finish(std::chrono::seconds(20));
        // Nothing is kept after it, and nobody waits for it forever.
        history->record(report);
        history->flush();
        ::_exit(finished ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(marker));
    PriceHistory next(folder.string(), nullptr);
    next.flush();
    EXPECT_FALSE(next.checkedOnOpen());
    EXPECT_EQ(next.entriesFor("Origin.OFR.50.1").size(), 2u);
}

TEST_F(HistoryMarkerTest, ALinkInItsPlaceIsNeverWrittenThrough) {
    const fs::path target = folder / "precious.txt";
    testing::writeBytes(target, "keep me");
    fs::create_symlink(target, marker);
    {
        PriceHistory history(folder.string(), nullptr);
        history.flush();
        EXPECT_TRUE(history.isOpen());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(marker)));
    }
    EXPECT_EQ(testing::readBytes(target), "keep me");
    EXPECT_FALSE(fs::exists(fs::symlink_status(marker)));
}

} // namespace
} // namespace pricewren

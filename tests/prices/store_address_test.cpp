#include "app/price_query_wiring.h"
#include "platform/platform.h"
#include "prices/store_address_query.h"
#include "support/globals/program_globals.h"
#include "tests/fakes/fake_window.h"
#include "tests/platform/test_app.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

namespace pricewren {
namespace {

// The command on a fake window through the program's wiring: rows whose store paths differ in
// case, a row with a query string in its path, and rows selected before the command. The rate
// fields stay empty, so a query that gets as far as the price run's checks shows the
// missing-rate message and asks no one.
class StoreAddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUpGlobals();
        ui::setMessageHook([this](const ui::MessageRecord& m) { messages.push_back(m); });
        ui::setInputHook([this](std::string_view prompt, std::string_view title) {
            prompts.emplace_back(std::string(prompt) + "|" + std::string(title));
            return answer;
        });
        const char* paths[] = {"/other/game", "/a/b", "/A/B/c", "/a/b?x=1", "/A/B"};
        for (const char* path : paths) {
            const int row = window.list().insertRow("Origin.OFR.50." + std::to_string(row_++));
            window.list().setCell(row, column::offerPath, path);
        }
        window.list().selectRow(0);
        window.list().selectRow(2);
    }
    void TearDown() override {
        ui::setMessageHook(nullptr);
        ui::setInputHook(nullptr);
        tearDownGlobals();
    }

    test::UsesApp app;
    std::string answer;
    std::vector<std::string> prompts;
    std::vector<ui::MessageRecord> messages;
    fakes::FakeWindow window;
    PriceQueryWiring wiring{window, nullptr};
    int row_ = 1;
};

TEST_F(StoreAddressTest, AddressesFindTheirRowOrLeaveTheSelection) {
    struct Case {
        const char* address;
        int row;             // the one selected and current row after a hit; -1: unchanged
        const char* message; // the message box shown, if any
    };
    const char* const noRate = "请先更新/手动输入汇率! ";
    const char* const notFound = "未找到匹配的游戏";
    const std::string notStoreText(notStoreAddressText);
    const char* const notStore = notStoreText.c_str();
    const Case cases[] = {
        {"https://www.example.com/usa/zh-tw/store/a/b/", 1, noRate}, // a final slash goes
        {"https://www.example.com/usa/zh-tw/store/a/b", 1, noRate},
        {"/store/A/B", 4, noRate},               // nothing before it
        {"https://x/store/a/b//", -1, notFound}, // only one final slash goes
        {"https://x/store/a/B", -1, notFound},   // case matters
        // A copied address's query string and fragment are no part of the page's path.
        {"https://x/store/a/b?intcmp=abc", 1, noRate},
        {"https://x/store/a/b/#reviews", 1, noRate},
        {"https://x/store/a/store/b", -1, notStore},     // "/store/" twice
        {"https://x/usa/zh-tw/store/", -1, notStore},    // nothing after "/store/"
        {"https://x/usa/zh-tw/Store/a/b", -1, notStore}, // no "/store/" at all
        {"battlefield", -1, notStore},
        {"", -1, nullptr}, // cancelled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        window.list().deselectRow(1);
        window.list().deselectRow(3);
        window.list().deselectRow(4);
        window.list().selectRow(0);
        window.list().selectRow(2);
        window.list().setCurrentRow(2);
        messages.clear();
        prompts.clear();
        answer = c.address;

        wiring.queryByStoreAddress();
        QDeadlineTimer deadline(10000);
        while (wiring.busy() && !deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        ASSERT_FALSE(wiring.busy());

        EXPECT_EQ(prompts, std::vector<std::string>{
                               "请输入需要查询的游戏的购买地址|输入Origin游戏购买地址"});
        const std::vector<int> want = c.row < 0 ? std::vector<int>{0, 2} : std::vector<int>{c.row};
        EXPECT_EQ(window.list().selectedRows(), want);
        EXPECT_EQ(window.list().currentRow(), c.row < 0 ? 2 : c.row);
        if (c.message == nullptr) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, c.message);
            EXPECT_EQ(messages[0].title, "提示");
        }
        EXPECT_TRUE(window.list().enabled()); // no query started without rates
    }
}

TEST(StorePathOfAddressTest, MatchFindsTheFirstRowWithTheExactPath) {
    const std::vector<std::string> paths = {"/other/game", "/a/b", "/A/B/c",
                                            "/a/b?x=1",    "/A/B", "/a/b"};
    struct Case {
        const char* address;
        StoreAddressMatch::Outcome outcome;
        int row;
    };
    const Case cases[] = {
        {"https://x/store/a/b/", StoreAddressMatch::Found, 1}, // the first of two equal paths
        {"https://x/store/A/B", StoreAddressMatch::Found, 4},
        {"https://x/store/a/b?x=1", StoreAddressMatch::Found, 1}, // the query string goes
        {"https://x/store/a/B", StoreAddressMatch::NotFound, -1},
        {"https://x/store/a/b//", StoreAddressMatch::NotFound, -1},
        {"https://x/store/", StoreAddressMatch::NotStore, -1},
        {"no address", StoreAddressMatch::NotStore, -1},
        {"", StoreAddressMatch::NoPath, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const StoreAddressMatch match = matchStoreAddress(c.address, paths);
        EXPECT_EQ(match.outcome, c.outcome);
        EXPECT_EQ(match.row, c.row);
    }
    EXPECT_EQ(matchStoreAddress("https://x/store/a/b", {}).outcome, StoreAddressMatch::NotFound);
}

TEST(StorePathOfAddressTest, SplitsAtTheOneStoreMarker) {
    struct Case {
        const char* address;
        const char* path;
    };
    const Case cases[] = {
        {"https://h/usa/zh-tw/store/mass-effect/me3/standard", "/mass-effect/me3/standard"},
        {"https://h/usa/zh-tw/store/mass-effect/me3/standard/", "/mass-effect/me3/standard"},
        {"store/a", ""}, // "/store/" needs its leading slash
        {"/store/a", "/a"},
        {"x/store//", "/"},
        {"x/store/a#top", "/a"},
        {"x/store/a/b/?intcmp=abc#x", "/a/b"},
        {"x?next=/store/a", ""}, // "/store/" only in the query string
        {"x/store/a/store/b", ""},
        {"x/store//store/b", ""},
        {"x/store/", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storePathOfAddress(c.address), c.path) << c.address;
    }
}

} // namespace
} // namespace pricewren

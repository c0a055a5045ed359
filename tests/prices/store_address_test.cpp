#include "platform/platform.h"
#include "prices/store_address_query.h"
#include "support/globals/program_globals.h"
#include "tests/fakes/fake_window.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

// Rows whose store paths differ in case, a row with a query string in its path, and rows
// selected before the command. The rate fields stay empty, so a query that gets as far as
// queryPrices shows the missing-rate message and asks no one.
class StoreAddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUpGlobals();
        platform::setMessageHook(
            [this](const platform::MessageRecord& m) { messages.push_back(m); });
        platform::setInputHook([this](std::string_view prompt, std::string_view title) {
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
        platform::setMessageHook(nullptr);
        platform::setInputHook(nullptr);
        tearDownGlobals();
    }

    std::string answer;
    std::vector<std::string> prompts;
    std::vector<platform::MessageRecord> messages;
    fakes::FakeWindow window;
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
    const Case cases[] = {
        {"https://www.example.com/usa/zh-tw/store/a/b/", 1, noRate}, // a final slash goes
        {"https://www.example.com/usa/zh-tw/store/a/b", 1, noRate},
        {"/store/A/B", 4, noRate},               // nothing before it
        {"https://x/store/a/b//", -1, notFound}, // only one final slash goes
        {"https://x/store/a/B", -1, notFound},   // case matters
        {"https://x/store/a/b?x=1", 3, noRate},  // the query string is part of the path
        {"https://x/store/a/b?y=2", -1, notFound},
        {"https://x/store/a/store/b", -1, nullptr},     // "/store/" twice
        {"https://x/usa/zh-tw/store/", -1, nullptr},    // nothing after "/store/"
        {"https://x/usa/zh-tw/Store/a/b", -1, nullptr}, // no "/store/" at all
        {"", -1, nullptr},                              // cancelled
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

        queryByStoreAddress(window);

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
        {"x/store/a#top", "/a#top"},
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

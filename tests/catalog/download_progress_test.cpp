/*
 * Checks the caption built from received and announced byte counts, and a throttle that admits a
 * progress figure only when its interval has passed since the last admitted one and the figure has
 * changed.
 */
#include "catalog/download_progress.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

TEST(DownloadProgress, CaptionTable) {
    const std::string head =
        "当前下载最新的商店数据...请稍候! - 下载速度取决于当前网络环境 - 已接收 ";
    struct Case {
        std::int64_t received;
        std::int64_t announced;
        std::string tail;
    };
    // Example: 1258291 / 1048576 bytes gives 1.2 MB, and 1258291 / 29360128 is 4.29%, which is
    // shown as 4%.
    const Case cases[] = {
        {1258291, 0, "1.2 MB"},                     // no length announced
        {1258291, 29360128, "1.2 MB / 28 MB (4%)"}, // 4.29% truncated to whole percents
        {29360128, 29360128, "28 MB / 28 MB (100%)"},
        {512, 29360128, "0 MB / 28 MB (0%)"},
        {104858, -1, "0.1 MB"}, // an unknown length reads as none
    };
    for (const Case& c : cases) {
        EXPECT_EQ(downloadProgressCaption(c.received, c.announced), head + c.tail)
            << c.received << "/" << c.announced;
    }
}

TEST(DownloadProgress, ThrottleLetsAFewUpdatesThroughASecond) {
    using namespace std::chrono_literals;
    const auto start = ProgressThrottle::Clock::time_point{};
    ProgressThrottle throttle(250ms, start);
    EXPECT_FALSE(throttle.admit(100, start + 10ms)); // too soon after the start
    EXPECT_TRUE(throttle.admit(200, start + 260ms));
    EXPECT_FALSE(throttle.admit(300, start + 400ms)); // within the interval
    // At 600ms the 250ms interval since 260ms has passed, but 200 was the last admitted figure, so
    // it is refused.
    EXPECT_FALSE(throttle.admit(200, start + 600ms)); // the same figure again
    EXPECT_TRUE(throttle.admit(400, start + 610ms));
    int admitted = 0;
    for (int ms = 0; ms < 1000; ms += 5) {
        admitted += throttle.admit(1000 + ms, start + 1s + std::chrono::milliseconds(ms)) ? 1 : 0;
    }
    // Counting from 610ms, figures are admitted at 1000, 1250, 1500 and 1750ms; 2000ms is outside
    // the loop.
    EXPECT_EQ(admitted, 4);
}

} // namespace
} // namespace pricewren

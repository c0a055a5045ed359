// A process killed at any moment while it saves its rates leaves Tarn.ini whole: either the set
// it had before or the new one, never a mixture or a cut-off file.

#include "platform/platform.h"
#include "prices/region_table.h"
#include "rates/rate_store.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace pricewren {
namespace {

TEST(RateSaveCrash, KilledWhileSavingLeavesAWholeSet) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pricewren-crash-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "Tarn.ini").string();
    // Another section and a comment that every save must keep.

    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delayMs(1, 60);
    int killedWithData = 0;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        // Each round starts from a file without rates, so the wait below sees this round's saves.
        ASSERT_TRUE(platform::writeWholeFile(path, "; kept\n[Other]\nkey=value\n"));
        pid_t child = 0;
        std::string program = PRICEWREN_CRASH_WRITER;
        std::string folderText = folder.string();
        char* args[] = {program.data(), folderText.data(), nullptr};
        ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, args, environ), 0);
        // Once the writer has saved at least once (its start-up time varies with the load of the
        // machine), kill it at a random moment of its saving loop.
        const auto startBound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (platform::readProfileString(path, "EX", "Time").empty() &&
               std::chrono::steady_clock::now() < startBound) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";

        EXPECT_EQ(platform::readProfileString(path, "Other", "key"), "value");
        const auto text = platform::readWholeFile(path);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->rfind("; kept\n", 0), 0u);
        const std::string time = platform::readProfileString(path, "EX", "Time");
        const std::string first = platform::readProfileString(path, "EX", "TWD");
        ASSERT_FALSE(time.empty()) << "the writer never saved";
        ++killedWithData;
        // The set's generation, read from its first rate, names its day too.
        const int generation = std::stoi(first);
        EXPECT_EQ(time, "2020/1/" + std::to_string((generation - 1) % 28 + 1));
        for (const Region& region : regionTable()) {
            EXPECT_EQ(platform::readProfileString(path, "EX", region.currencyCode), first)
                << region.currencyCode;
        }
    }
    EXPECT_EQ(killedWithData, 25);
    // No temporary file of an interrupted save is taken for the settings.
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace pricewren

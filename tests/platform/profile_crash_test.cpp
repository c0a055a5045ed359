// A process killed at any moment while it saves its settings leaves the file whole: either the
// set it had before or the new one, never a mixture or a cut-off file.

#include "platform/platform.h"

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

namespace pricewren::platform {
namespace {

TEST(ProfileCrash, KilledWhileSavingLeavesAWholeSet) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pricewren-crash-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "Tarn.ini").string();
    // Another section and a comment that every save must keep.
    ASSERT_TRUE(writeWholeFile(path, "; kept\n[Other]\nkey=value\n"));

    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delayMs(1, 60);
    int killedWithData = 0;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        pid_t child = 0;
        std::string program = PRICEWREN_CRASH_WRITER;
        char* args[] = {program.data(), const_cast<char*>(path.c_str()), nullptr};
        ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, args, environ), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";

        EXPECT_EQ(readProfileString(path, "Other", "key"), "value");
        const auto text = readWholeFile(path);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->rfind("; kept\n", 0), 0u);
        const std::string generation = readProfileString(path, "Rates", "Time");
        if (generation.empty()) {
            // Killed before its first save: no rate may be there either.
            for (int k = 1; k <= 23; ++k) {
                EXPECT_EQ(readProfileString(path, "Rates", "Rate" + std::to_string(k)), "");
            }
            continue;
        }
        ++killedWithData;
        for (int k = 1; k <= 23; ++k) {
            EXPECT_EQ(readProfileString(path, "Rates", "Rate" + std::to_string(k)), generation)
                << "Rate" << k;
        }
    }
    EXPECT_GT(killedWithData, 0);
    // No temporary file of an interrupted save is taken for the settings.
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace pricewren::platform

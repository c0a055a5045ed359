// Closing the window while a worker is busy ends the program at once, and the exit routine
// leaves the program-wide objects to the worker that still uses them (no crash at exit). The
// real start-up runs in its own process against a slowed demo store.

#include "tests/catalog/demo_store_fixture.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace pricewren {
namespace {

struct ProbeResult {
    int status = -1;
    std::string output;
    double seconds = 0;
};

ProbeResult runProbe(const std::string& endpoints, const std::string& folder,
                     const std::string& phase) {
    const std::string command = std::string("QT_QPA_PLATFORM=offscreen timeout 40 '") +
                                PRICEWREN_EXIT_PROBE + "' '" + endpoints + "' '" + folder + "' " +
                                phase + " 2>&1";
    const auto start = std::chrono::steady_clock::now();
    ProbeResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        result.output += buffer.data();
    }
    result.status = ::pclose(pipe);
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

class ExitDuringWorkTest : public testing::DemoStoreTest {};

TEST_F(ExitDuringWorkTest, ClosingWhileAWorkerRunsStopsItAndEndsAtOnce) {
    struct Case {
        const char* phase;
        std::string slowPath;
    };
    const Case cases[] = {
        {"paging", "/xsearch/store/zh_tw/usa/products"},
        {"download", DemoStore::catalogPath("TW", true)},
    };
    const std::string endpoints = (folder / "endpoints.ini").string();
    std::ofstream(endpoints) << store->endpointsFileText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        store->clearFaults();
        DemoFault slow;
        slow.delayMs = 20000; // far longer than the probe may take
        store->setFault(c.slowPath, slow);

        const ProbeResult result = runProbe(endpoints, folder.string(), c.phase);

        EXPECT_TRUE(WIFEXITED(result.status)) << result.output;
        EXPECT_EQ(WEXITSTATUS(result.status), 0) << result.output;
        EXPECT_NE(result.output.find(std::string("closing during ") + c.phase), std::string::npos)
            << result.output;
        // The busy worker was asked to stop and waited for before the objects it reads were
        // freed: none is left running when they go.
        EXPECT_NE(result.output.find("exit workers=0 globals=freed"), std::string::npos)
            << result.output;
        EXPECT_LT(result.seconds, 15.0) << "the program waited for the slowed request";
    }
}

} // namespace
} // namespace pricewren

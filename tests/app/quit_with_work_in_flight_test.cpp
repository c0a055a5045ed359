// Quitting while a price query, a rate update and a watch check all wait for the store: the
// program ends at once, and cleanly: every piece of work was asked to stop and has returned,
// and no thread it started is left. The real window runs in a process of its own (quit_probe)
// against a demo store on loopback that holds every rating answer and every rate page.

#include "tests/fakes/demo_store_session.h"
#include "tests/fakes/temp_folder.h"
#include "tools/demo_store/demo_store.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/wait.h>

namespace pricewren {
namespace {

struct ProbeResult {
    int status = -1;
    std::string output;
};

ProbeResult runProbe(const std::string& endpoints, const std::string& folder,
                     const std::string& offers, const std::string& how) {
    const std::string command = std::string("QT_QPA_PLATFORM=offscreen timeout 60 '") +
                                PRICEWREN_QUIT_PROBE + "' '" + endpoints + "' '" + folder + "' '" +
                                offers + "' " + how + " 2>&1";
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
    return result;
}

// The number after "name=" on the probe's exit line; nullopt when there is none.
std::optional<long long> exitValue(const std::string& output, const std::string& name) {
    const std::size_t line = output.find("exit ms=");
    if (line == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t at = output.find(" " + name + "=", line - 1);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const char* first = output.data() + at + name.size() + 2;
    long long value = 0;
    const auto [end, error] = std::from_chars(first, output.data() + output.size(), value);
    if (error != std::errc() || end == first) {
        return std::nullopt;
    }
    return value;
}

class QuitWithWorkInFlightTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing::freshFolder("quit");
        DemoStoreOptions options;
        options.catalogOffers = 60;
        options.ratingDelayMs = 30000; // far longer than the probe may take
        store = testing::startDemoStore(folder, options);
        ASSERT_TRUE(store != nullptr);
        RateSiteSwitch held;
        held.delayMs = 30000;
        for (RateSite site :
             {RateSite::Cha123, RateSite::Ip138, RateSite::Guzhi91, RateSite::Cha55}) {
            store->setRateSiteSwitch(site, held);
        }
    }
    void TearDown() override {
        testing::stopDemoStore(store);
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::unique_ptr<DemoStore> store;
};

TEST_F(QuitWithWorkInFlightTest, QuitWhileAPriceQueryARateUpdateAndAWatchCheckRunEndsAtOnce) {
    const std::string endpoints = (folder / "endpoints.ini").string();
    std::ofstream(endpoints) << store->endpointsFileText();
    const std::string offers = (folder / "offers.txt").string();
    {
        std::ofstream out(offers);
        int written = 0;
        for (const GeneratedOffer& offer : store->catalog(true).offers) {
            if (offer.purchasable && !offer.displayName.empty() && written < 8) {
                out << offer.offerId << '\t' << offer.displayName << '\t' << offer.offerPath
                    << '\n';
                ++written;
            }
        }
        ASSERT_EQ(written, 8);
    }

    for (const char* how : {"close", "exit-button"}) {
        SCOPED_TRACE(how);
        const std::filesystem::path data = folder / (std::string("data-") + how);
        std::filesystem::create_directories(data);
        const ProbeResult result = runProbe(endpoints, data.string(), offers, how);

        ASSERT_TRUE(WIFEXITED(result.status)) << result.output;
        EXPECT_EQ(WEXITSTATUS(result.status), 0) << result.output;
        ASSERT_NE(result.output.find("in flight: prices rates watch"), std::string::npos)
            << result.output;
        ASSERT_NE(result.output.find(std::string("closing by ") + how), std::string::npos)
            << result.output;
        const auto ms = exitValue(result.output, "ms");
        ASSERT_TRUE(ms.has_value()) << result.output;
        // Promptly: the held answers would take half a minute.
        EXPECT_LT(*ms, 2000) << result.output;
        // Cleanly: nothing still runs, and no thread the work started is left.
        EXPECT_EQ(exitValue(result.output, "background"), 0) << result.output;
        EXPECT_EQ(exitValue(result.output, "workers"), 0) << result.output;
        const auto tasks = exitValue(result.output, "tasks");
        const auto baseline = exitValue(result.output, "baseline");
        ASSERT_TRUE(tasks && baseline) << result.output;
        EXPECT_LE(*tasks, *baseline) << result.output;
        // No box was shown on the way out.
        EXPECT_EQ(result.output.find("message: "), std::string::npos) << result.output;
        // The history was closed as a normal end closes it: the next start checks nothing.
        EXPECT_TRUE(std::filesystem::exists(data / "prices.sqlite"));
        EXPECT_FALSE(std::filesystem::exists(data / "prices.sqlite.open"));
    }
}

} // namespace
} // namespace pricewren

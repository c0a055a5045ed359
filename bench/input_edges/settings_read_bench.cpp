// Reading and writing a Tarn.ini whose [EX] section holds 20,000 keys besides the rates, as a
// file grown by hand or by another program may: the read every start and every headless check
// makes, and the write of one rate save. The baseline is one pass of the INI reader over the
// same file's lines, in the same run.
//
// Prints: RESULT name=settings_read keys=<n> ms=<read; median of 5> write_ms=<one save of the
//                23 rates; median of 5> baseline_ms=<reading the file's lines> ratio=<ms /
//                baseline>
// Options: --keys N (20000).

#include "platform/platform.h"
#include "settings/settings_file.h"
#include "support/ini/ini_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace pricewren;

namespace {

using Clock = std::chrono::steady_clock;

const char* const codes[] = {"TWD", "HKD", "KRW", "SGD", "JPY", "RUB", "THB", "USD",
                             "EUR", "GBP", "AUD", "PLN", "SEK", "NOK", "BRL", "INR",
                             "ZAR", "CAD", "PHP", "MYR", "ARS", "TRY", "VND"};

template <typename Work> double medianMs(Work work) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        work(i);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

} // namespace

int main(int argc, char** argv) {
    int keys = 20000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--keys") == 0) {
            keys = std::atoi(argv[i + 1]);
        }
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("pricewren-settings-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "Tarn.ini").string();

    std::string text = "[EX]\r\n";
    for (const char* code : codes) {
        text += std::string(code) + "=1.25\r\n";
    }
    text += "Time=2026/12/11\r\n";
    for (int k = 0; k < keys; ++k) {
        text += "Extra" + std::to_string(k) + "=" + std::to_string(k) + ".5\r\n";
    }
    text += "[Choices]\r\nRegion=美国\r\nLanguage=繁中\r\n[Watch]\r\nCheckHours=6\r\n";
    platform::writeWholeFile(path, text);

    std::size_t seen = 0;
    const double baseline = medianMs([&](int) {
        const std::string read = platform::readWholeFile(path).value_or(std::string());
        seen += readIniLines(read, IniRules::Profile).size();
    });
    const double readMs = medianMs([&](int) { seen += readSettings(path).rates.texts.size(); });
    const double writeMs = medianMs([&](int round) {
        SettingsFile file(path);
        ProfileEntries entries;
        for (const char* code : codes) {
            entries.emplace_back(code, std::to_string(round + 2) + ".5");
        }
        entries.emplace_back("Time", "2026/12/1" + std::to_string(round));
        file.write("EX", entries);
    });
    std::filesystem::remove_all(folder);
    std::printf("RESULT name=settings_read keys=%d ms=%.1f write_ms=%.1f baseline_ms=%.1f "
                "ratio=%.1f\n",
                keys, readMs, writeMs, baseline, readMs / baseline);
    return seen == 0 ? 1 : 0;
}

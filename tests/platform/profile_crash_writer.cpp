// Saves a full set of rates into a settings file again and again until it is killed: the
// generation number counts up and every key of one set carries the same one.
//   profile_crash_writer <file>

#include "platform/platform.h"

#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::string path = argv[1];
    for (long generation = 1;; ++generation) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (int k = 1; k <= 23; ++k) {
            entries.emplace_back("Rate" + std::to_string(k), std::to_string(generation));
        }
        entries.emplace_back("Time", std::to_string(generation));
        if (!pricewren::platform::writeProfileStrings(path, "Rates", entries)) {
            return 1;
        }
    }
}

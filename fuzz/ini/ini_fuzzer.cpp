// Loads arbitrary text into an IniText and checks the store's invariants through its queries.
#include "support/ini/ini_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

using pricewren::IniText;

namespace {

// Aborts on a broken invariant, so the fuzzer reports it as a crash.
void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    IniText ini;
    // Requires loading to succeed exactly for non-empty input, and loadText to leave the passed
    // string empty.
    require(ini.loadText(text) == (size > 0));
    require(text.empty());

    std::vector<std::string> sections;
    // Section names must be distinct, and their number must match sectionCount.
    require(ini.listSections(sections) == ini.sectionCount());
    require(std::set<std::string>(sections.begin(), sections.end()).size() == sections.size());

    int total = 0;
    for (const std::string& section : sections) {
        std::vector<std::string> keys;
        const int count = ini.listKeys(section, keys);
        require(count == ini.entryCount(section));
        require(std::set<std::string>(keys.begin(), keys.end()).size() == keys.size());
        total += count;
        for (const std::string& key : keys) {
            const std::string value = ini.getValue(section, key);
            // Each write goes to a copy, so the loop keeps reading the loaded store; appending "x"
            // makes the new value differ from the old one.
            IniText copy = ini;
            require(copy.setValue(section, key, value + "x"));
            require(copy.entryCount() == ini.entryCount());
            require(copy.getValue(section, key) == value + "x");
        }
    }
    // The per-section counts must add up to the overall entryCount, so no entry stands outside a
    // listed section.
    require(total == ini.entryCount());

    if (!sections.empty()) {
        IniText copy = ini;
        // Removing the first section drops exactly one section and its entries.
        require(copy.remove(sections.front()));
        require(copy.sectionCount() == ini.sectionCount() - 1);
        require(copy.entryCount() == ini.entryCount() - ini.entryCount(sections.front()));
    }
    // clearEntries must empty every section yet keep all of them.
    ini.clearEntries();
    require(ini.entryCount() == 0 && ini.sectionCount() == static_cast<int>(sections.size()));
    return 0;
}

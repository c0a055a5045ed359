// Reads arbitrary text as a settings file under the private-profile rules and checks that the
// lines cover the text, that every value read through a section is the value read by key, and
// that writing one key changes no other section.
#include "support/ini/ini_reader.h"
#include "support/ini/profile_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace pricewren;

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<IniLine> lines = readIniLines(text, IniRules::Profile);

    std::vector<std::string> sections;
    std::size_t at = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    for (const IniLine& line : lines) {
        require(line.begin == at && line.begin <= line.end && line.end <= text.size());
        require(line.text.data() == text.data() + line.begin);
        at = line.end;
        if (line.kind == IniLineKind::Section) {
            sections.emplace_back(line.name);
        }
    }
    require(at == text.size() || lines.empty());

    for (const std::string& section : sections) {
        for (const auto& [key, value] : profileSection(text, section)) {
            require(profileValue(text, section, key) == value);
        }
    }

    const std::string section = sections.empty() ? std::string("EX") : sections.front();
    if (!isWritableProfileEntry(section, "FuzzKey", "value")) {
        return 0;
    }
    const std::string written = withProfileEntry(text, section, "FuzzKey", "value");
    require(profileValue(written, section, "fuzzkey") == "value");
    for (const std::string& other : sections) {
        if (!sameProfileName(other, section)) {
            require(profileSection(written, other) == profileSection(text, other));
        }
    }
    return 0;
}

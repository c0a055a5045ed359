#pragma once
// The user's choices kept between starts, in a section of their own ("Choices") of Tarn.ini:
// the data region and name language of the start dialog, the rate source, the display mode,
// the sort order, the window's place and size and the widths the user gave the list's columns.
// Other sections of the file are left as they are; a missing or damaged value reads as its
// default.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

inline constexpr std::string_view choicesSection = "Choices";

struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximised = false;
};

struct UserChoices {
    std::string dataRegion;   // empty: the dialog's first region
    std::string nameLanguage; // "繁中", "英文" or empty (nothing remembered)
    int rateSource = 1;       // item of "ex_"
    int displayMode = 0;      // 0 "rmbonly", 1 "sourceonly", 2 "sourceandrmb"
    int sortOrder = 3;        // item of "组合框1"
    std::optional<WindowPlace> place;
    std::map<int, int> columnWidths; // column -> pixels, only the ones the user dragged
};

// Reads the section; regionNames are the data regions the dialog offers (another name is
// damaged).
UserChoices readUserChoices(std::string_view iniPath, const std::vector<std::string>& regionNames);

// The two parts are written at different times: the start dialog's answer once, the window's
// state whenever it changes.
bool writeStartChoices(std::string_view iniPath, const UserChoices& choices);
bool writeWindowChoices(std::string_view iniPath, const UserChoices& choices);

// The values as they stand in the file (for tests and the writers).
std::string formatPlace(const WindowPlace& place);
std::optional<WindowPlace> parsePlace(std::string_view text);
std::string formatWidths(const std::map<int, int>& widths);
std::map<int, int> parseWidths(std::string_view text);

} // namespace pricewren

#pragma once
// The program's settings as one value: what Tarn.ini holds, read once when the program starts
// and handed to whoever needs a part of it. The file keeps its sections and keys:
//   [EX]       one rate text per currency code and "Time", the date of the last rate update;
//              beside each rate, where and when it came from ("USD.Origin", read in rates/);
//   [Choices]  the user's choices kept between starts;
//   [Watch]    how often the running program checks the watch list and the drop that alerts.
// A missing or damaged value reads as its default. SettingsFile (settings_file.h) is the one
// place that writes the file back.

#include "support/ini/profile_text.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

inline constexpr std::string_view settingsFileName = "Tarn.ini";
inline constexpr std::string_view rateSection = "EX";
inline constexpr std::string_view updateTimeKey = "Time";
inline constexpr std::string_view choicesSection = "Choices";
inline constexpr std::string_view watchSection = "Watch";

// [EX]: the rate texts exactly as stored (not numbers: a field holds free text).
struct RateSettings {
    ProfileEntries texts;                  // currency code -> rate text, in file order, no "Time"
    std::optional<std::string> updateTime; // none when no update was ever kept
    // The stored text of a currency (the code matched without regard to case); empty when none.
    std::string rate(std::string_view code) const;
};

struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximised = false;
};

// [Choices]: the data region and name language of the start dialog, the rate source, the display
// mode, the sort order, the window's place and size and the widths the user gave the columns.
struct UserChoices {
    std::string dataRegion;   // as stored; whoever offers the regions checks that it is one
    std::string nameLanguage; // "繁中", "英文" or empty (nothing remembered)
    int rateSource = 4;       // item of the rate-source selector; a new file starts with the
                              // euro reference rates
    int displayMode = 0;      // 0 yuan only, 1 the region's currency only, 2 both
    int sortOrder = 3;        // item of the sort selector
    std::optional<WindowPlace> place;
    std::map<int, int> columnWidths; // column -> pixels, only the ones the user dragged
    // What the buyer really pays, as stored: the home currency's code, the card fee in percent
    // and the country codes of the regions the buyer cannot use. Kept as text: the landed-cost
    // rules read them and say what they could not take.
    std::string homeCurrency;
    std::string cardFeePercent;
    std::string excludedRegions;
};

// [Watch]: hours between automatic checks (0 turns them off) and the drop that alerts (percent).
// CheckHours: 0 turns the automatic checks off, anything else lies within kMinCheckHours to
// kMaxCheckHours (a value outside is moved to the nearer bound). DropPercent lies from
// kMinAlertPercent to kMaxDropPercent. A value that is no number, or out of bounds, is the
// default; every value not taken as written leaves a note. LowMarginPercent, how far below the
// recorded low a price must be to count as a new low, lies in the same bounds, with the same notes.
// ClickWaitMinutes, how long a check run without a window keeps its notifications' click
// answered (0: it ends at once), lies from 0 to kMaxClickWaitMinutes, with the same notes.
inline constexpr double kMinCheckHours = 0.25;
inline constexpr double kMaxCheckHours = 720;
inline constexpr double kMinAlertPercent = 0.01;
inline constexpr double kMaxDropPercent = 90;
inline constexpr double kMaxClickWaitMinutes = 60;
struct WatchSettings {
    double checkHours = 6;
    double dropPercent = 10;
    double lowMarginPercent = 1;
    double clickWaitMinutes = 10;
    std::vector<std::string> notes;
};

struct Settings {
    RateSettings rates;
    UserChoices choices;
    WatchSettings watch;
};

// The value of a settings file's text under the private-profile rules.
Settings parseSettings(std::string_view text);

// The values as they stand in the file.
std::string formatPlace(const WindowPlace& place);
std::optional<WindowPlace> parsePlace(std::string_view text);
std::string formatWidths(const std::map<int, int>& widths);
std::map<int, int> parseWidths(std::string_view text);

} // namespace pricewren

// Saves a full set of rates again and again until it is killed: the generation number counts up
// and every rate of one set, and its update day, carry the same one.
//   rate_save_crash_writer <data folder>

#include "platform/platform.h"
#include "prices/region_table.h"
#include "rates/rate_store.h"
#include "settings/settings_file.h"

#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    pricewren::platform::setDataFolderOverride(argv[1]);
    pricewren::SettingsFile settings(pricewren::settingsPath());
    for (int generation = 1;; ++generation) {
        pricewren::RateTexts texts;
        texts.fill(std::to_string(generation) + ".25");
        // The day names the generation too (1..28), so a mixed set cannot hide. The whole set
        // goes through the settings file's one writer, as the window's save does.
        settings.write(pricewren::rateSection,
                       pricewren::rateEntries(texts, {2020, 1, (generation - 1) % 28 + 1}));
    }
}

// Saves a full set of rates again and again until it is killed: the generation number counts up
// and every rate of one set, and its update day, carry the same one.
//   rate_save_crash_writer <data folder>

#include "platform/platform.h"
#include "prices/region_table.h"
#include "rates/rate_store.h"
#include "tests/fakes/fake_window.h"

#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    pricewren::platform::setDataFolderOverride(argv[1]);
    pricewren::fakes::FakeWindow window;
    for (int generation = 1;; ++generation) {
        const std::string rate = std::to_string(generation) + ".25";
        for (const pricewren::Region& region : pricewren::regionTable()) {
            window.setControlText(region.rateFieldName, rate);
        }
        // The day names the generation too (1..28), so a mixed set cannot hide.
        pricewren::saveRates(window, {2020, 1, (generation - 1) % 28 + 1});
    }
}

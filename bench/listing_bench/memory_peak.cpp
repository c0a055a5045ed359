/*
 * Reads this process's resident memory from /proc/self/status, converting its kB figures to MB,
 * and restarts the peak by writing to clear_refs.
 */
#include "bench/listing_bench/memory_peak.h"

#include <fstream>
#include <string>

namespace pricewren::bench {

namespace {

double statusFieldMb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            // For example "VmHWM:   204800 kB" yields stod of "   204800 kB", which skips the
            // spaces and stops at the unit, so 204800 / 1024 = 200 MB.
            return std::stod(line.substr(field.size() + 1)) / 1024.0; // kB
        }
    }
    // 0 when the file cannot be read or has no such field.
    return 0;
}

} // namespace

double residentMb() {
    return statusFieldMb("VmRSS");
}
double peakResidentMb() {
    return statusFieldMb("VmHWM");
}

bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

} // namespace pricewren::bench

#pragma once
// Resident memory of this process from /proc (Linux): the current size and the peak since the
// last reset.

namespace pricewren::bench {

double residentMb();
double peakResidentMb();
// Starts a new peak measurement (clear_refs 5); returns whether the kernel allowed it.
bool resetPeak();

} // namespace pricewren::bench

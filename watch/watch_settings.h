#pragma once
// The watch list's settings are part of the settings value (settings/settings.h), section "Watch"
// of Tarn.ini: how often the running program checks (hours; 0 turns the automatic checks off) and
// the drop that alerts (percent). They are read once with the rest of the file and handed to the
// watch list's wiring.

#include "settings/settings.h"

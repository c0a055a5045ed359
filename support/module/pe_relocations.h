#pragma once
// Base relocations of a mapped module.

#include "support/module/pe_span.h"

#include <cstdint>

namespace pricewren {

// Adds `delta` (wrapping, 32-bit) to every whole 32-bit address that the relocation directory
// names; other entry types are skipped. The walk ends at a block whose page address is 0.
// False when a block or a relocated address leaves the mapped block, or a block is shorter
// than its own header (such a walk would never move on).
bool applyRelocations(PeMutableSpan block, std::uint32_t delta);

} // namespace pricewren

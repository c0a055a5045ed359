/*
 * Rebases a mapped module by walking its relocation blocks and adding the base delta to each
 * 32-bit HIGHLOW slot, reading and writing every slot through the bounded span.
 */
#include "support/module/pe_relocations.h"

#include "support/module/pe_format.h"
#include "support/module/pe_headers.h"

namespace pricewren {

bool applyRelocations(PeMutableSpan block, std::uint32_t delta) {
    auto directory = readDataDirectory(block, pe::kRelocationDirectory);
    if (!directory)
        return false;
    if (directory->size == 0)
        return true;

    std::uint64_t at = directory->address;
    for (;;) {
        auto page = block.u32(at);
        if (!page)
            return false;
        if (*page == 0)
            return true;
        auto blockSize = block.u32(at + 4);
        if (!blockSize || *blockSize < pe::kRelocationBlockHeader ||
            !block.contains(at, *blockSize))
            return false;
        // The whole block was checked to fit, so each entry read below succeeds; a block size of
        // 12 gives (12 - 8) / 2 = 2 entries.
        const std::uint64_t entries = (*blockSize - pe::kRelocationBlockHeader) / 2;
        for (std::uint64_t i = 0; i < entries; ++i) {
            const std::uint16_t entry = *block.u16(at + pe::kRelocationBlockHeader + 2 * i);
            if ((entry >> 12) != pe::kRelocationHighLow)
                continue;
            // The type is in the top 4 bits and the offset in the low 12: page 0x1000 with entry
            // 0x3ABC patches 0x1ABC.
            const std::uint64_t target = std::uint64_t{*page} + (entry & 0x0FFFu);
            auto value = block.u32(target);
            if (!value || !block.putU32(target, *value + delta))
                return false;
        }
        at += *blockSize;
    }
}

} // namespace pricewren

#pragma once
// The header checks that decide whether an image can be mapped, and the values the mapping
// takes from them. Only the source image is read.

#include "support/module/pe_span.h"

#include <cstdint>
#include <optional>

namespace pricewren {

struct DataDirectory {
    std::uint32_t address = 0;
    std::uint32_t size = 0;
};

struct PeHeaders {
    std::uint32_t lfanew = 0;
    std::uint16_t numberOfSections = 0;
    std::uint16_t characteristics = 0;
    std::uint32_t imageBase = 0;
    std::uint32_t entryPoint = 0;
    // Bytes from the start of the image to the end of the section table.
    std::uint32_t headersSize = 0;
    // The size of the block to map: SizeOfImage or the furthest aligned section end.
    std::uint32_t imageSize = 0;
};

// Checks the DOS and PE headers, the section table and the image size; nullopt when the image
// cannot be mapped.
std::optional<PeHeaders> checkImage(PeSpan image);

// Data directory `index` as the headers at the start of `block` give it; nullopt when the
// headers there do not reach it.
std::optional<DataDirectory> readDataDirectory(PeSpan block, int index);

} // namespace pricewren

#pragma once
// Writes small PE32 images for the loader's tests: chosen header fields, sections, and the
// relocation, import and export tables laid out at chosen image addresses. Every field that a
// test may want to break is a plain member, so a broken image is a good one with one change.

#include "support/core/texts.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pricewren::testing {

struct BuiltSection {
    std::uint32_t virtualAddress = 0x1000;
    std::uint32_t virtualSize = 0; // 0: the size of `data`
    Bytes data;
    std::optional<std::uint32_t> rawPointer; // default: placed after the previous section
    std::optional<std::uint32_t> rawSize;    // default: the size of `data`
};

struct PeBuilder {
    std::uint16_t dosMagic = 0x5A4D;
    std::uint32_t lfanew = 0x80;
    std::uint32_t signature = 0x00004550;
    std::uint16_t machine = 0x014C;
    // Executable image, 32-bit machine, DLL.
    std::uint16_t characteristics = 0x2102;
    std::uint16_t sizeOfOptionalHeader = 224;
    std::optional<std::uint16_t> numberOfSections; // default: sections.size()
    std::uint32_t entryPoint = 0;
    std::uint32_t imageBase = 0x10000000;
    std::uint32_t sectionAlignment = 0x1000;
    std::uint32_t fileAlignment = 0x200;
    std::optional<std::uint32_t> sizeOfImage; // default: the aligned end of the last section
    std::array<std::pair<std::uint32_t, std::uint32_t>, 16> directories{}; // address, size
    std::vector<BuiltSection> sections;

    Bytes build() const;
};

// Little-endian writes into a byte string, growing it when needed.
void putU16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void putU32(Bytes& bytes, std::size_t offset, std::uint32_t value);
std::uint32_t getU32(std::string_view bytes, std::size_t offset);

// One base relocation block: a page address and 16-bit entries (type << 12 | offset).
struct RelocationBlock {
    std::uint32_t page = 0;
    std::vector<std::uint16_t> entries;
};
// The blocks in order, ended by a block with page address 0.
Bytes relocationTable(const std::vector<RelocationBlock>& blocks);
inline std::uint16_t highLow(std::uint16_t offset) {
    return 0x3000 | (offset & 0x0FFF);
}

// One imported function: by name (with a hint) or by ordinal.
struct ImportFunction {
    std::string name;
    std::optional<std::uint16_t> ordinal;
};
struct ImportLibrary {
    std::string name;
    std::vector<ImportFunction> functions;
    bool withLookupTable = true; // false: only FirstThunk, OriginalFirstThunk 0
};
struct ImportTable {
    Bytes bytes;            // to be placed at the address given to importTable
    std::uint32_t size = 0; // the directory size: the descriptors and their end marker
    // Per library, the image address of each function's address slot.
    std::vector<std::vector<std::uint32_t>> slots;
    // Per library, the image address of its descriptor.
    std::vector<std::uint32_t> descriptors;
};
ImportTable importTable(std::uint32_t address, const std::vector<ImportLibrary>& libraries);

struct ExportName {
    std::string name;
    std::uint16_t index = 0; // into the function table
};
struct ExportTable {
    Bytes bytes;
    std::uint32_t size = 0;
};
// Function addresses and names; the names are written in the given order.
ExportTable exportTable(std::uint32_t address, std::uint32_t ordinalBase,
                        const std::vector<std::uint32_t>& functions,
                        const std::vector<ExportName>& names);

} // namespace pricewren::testing

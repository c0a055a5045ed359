/*
 * Finds an export of a mapped module using the export directory in the mapped block, not in the
 * source image. findExport reads data directory 0 and turns its fields into an ExportDirectory. It
 * then either subtracts the ordinal base to index the function table, or walks the name table
 * through findByName. Both paths end in functionAddress, which turns an RVA inside the block into
 * a host address.
 */
#include "support/module/memory_module.h"
#include "support/module/pe_format.h"
#include "support/module/pe_headers.h"

namespace pricewren {
namespace {

// The export-directory fields the lookups use, as read from the block; functions, names and
// nameOrdinals are RVAs into the block.
struct ExportDirectory {
    std::uint32_t ordinalBase = 0;
    std::uint32_t numberOfFunctions = 0;
    std::uint32_t numberOfNames = 0;
    std::uint32_t functions = 0;
    std::uint32_t names = 0;
    std::uint32_t nameOrdinals = 0;
};

std::optional<ExportDirectory> readExportDirectory(PeSpan block, std::uint64_t at) {
    auto ordinalBase = block.u32(at + pe::kOrdinalBase);
    auto numberOfFunctions = block.u32(at + pe::kNumberOfFunctions);
    auto numberOfNames = block.u32(at + pe::kNumberOfNames);
    auto functions = block.u32(at + pe::kAddressOfFunctions);
    auto names = block.u32(at + pe::kAddressOfNames);
    auto nameOrdinals = block.u32(at + pe::kAddressOfNameOrdinals);
    // A field that does not lie wholly inside the block rejects the whole directory, so later code
    // can rely on all six.
    if (!ordinalBase || !numberOfFunctions || !numberOfNames || !functions || !names ||
        !nameOrdinals)
        return std::nullopt;
    return ExportDirectory{*ordinalBase, *numberOfFunctions, *numberOfNames, *functions,
                           *names,       *nameOrdinals};
}

// The host address of function `index`; 0 when its entry or its address leaves the block.
std::uintptr_t functionAddress(const MappedModule& module, PeSpan block,
                               const ExportDirectory& exports, std::uint32_t index) {
    auto address = block.u32(std::uint64_t{exports.functions} + 4 * std::uint64_t{index});
    if (!address || *address >= block.size())
        return 0;
    return reinterpret_cast<std::uintptr_t>(module.base) + *address;
}

std::uintptr_t findByName(const MappedModule& module, PeSpan block, const ExportDirectory& exports,
                          std::string_view key) {
    for (std::uint64_t i = 0; i < exports.numberOfNames; ++i) {
        auto index = block.u16(exports.nameOrdinals + 2 * i);
        if (!index)
            return 0;
        // A name whose ordinal index points past the function table is skipped, while a read that
        // leaves the block ends the whole search with 0.
        if (*index >= exports.numberOfFunctions)
            continue;
        auto nameAddress = block.u32(exports.names + 4 * i);
        if (!nameAddress)
            return 0;
        auto name = block.zeroTerminated(*nameAddress);
        if (!name)
            return 0;
        if (*name == key)
            return functionAddress(module, block, exports, *index);
    }
    return 0;
}

} // namespace

std::uintptr_t findExport(const MappedModule& module, const ExportKey& key) {
    if (!module || (key.isOrdinal() && key.ordinalValue() == 0))
        return 0;
    try {
        PeSpan block(module.base, module.size);
        auto directory = readDataDirectory(block, pe::kExportDirectory);
        if (!directory || directory->size == 0)
            return 0;
        auto exports = readExportDirectory(block, directory->address);
        if (!exports)
            return 0;
        if (key.isOrdinal()) {
            // The subtraction is unsigned: ordinal 3 with base 5 wraps to 0xFFFFFFFE, which the
            // next check refuses like any ordinal past the table.
            const std::uint32_t index = key.ordinalValue() - exports->ordinalBase;
            if (index >= exports->numberOfFunctions)
                return 0;
            return functionAddress(module, block, *exports, index);
        }
        return findByName(module, block, *exports, key.nameValue());
    } catch (...) {
        return 0;
    }
}

} // namespace pricewren

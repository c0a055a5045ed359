/*
 * Binds a mapped module's imports in place, walking its import descriptors, loading each
 * descriptor's library and filling that descriptor's address table entry by entry. bindImports
 * owns the descriptor walk and the record of loaded handles. bindThunks resolves each entry, first
 * through the resolver and then through the services' findProcedure, and writes the 32-bit result
 * into the block.
 */
#include "support/module/pe_imports.h"

#include "support/module/pe_format.h"
#include "support/module/pe_headers.h"

#include <limits>
#include <string>

namespace pricewren {
namespace {

// Resolves and stores the functions of one descriptor's thunk list.
bool bindThunks(PeMutableSpan block, std::uint64_t thunks, std::uint64_t addressTable,
                const std::string& library, LibraryHandle handle, const ImportResolver& resolver,
                std::uint32_t context, const ModuleServices& services) {
    // The thunk list ends at a zero entry; entry j is written to slot j of the address table, so
    // the two tables are walked in step.
    for (std::uint64_t j = 0;; ++j) {
        auto entry = block.u32(thunks + 4 * j);
        if (!entry)
            return false;
        if (*entry == 0)
            return true;

        ImportedItem item;
        item.library = library;
        if (*entry & pe::kImportByOrdinal) {
            item.byOrdinal = true;
            // Only the low 16 bits are the ordinal: entry 0x80000010 asks for ordinal 16.
            item.ordinal = static_cast<std::uint16_t>(*entry & 0xFFFFu);
        } else {
            // The name follows a 16-bit hint.
            auto name = block.zeroTerminated(std::uint64_t{*entry} + 2);
            if (!name)
                return false;
            item.name = *name;
        }

        std::uintptr_t address = resolver ? resolver(item, context) : 0;
        if (address == 0)
            address = services.findProcedure(handle, item);
        // The image keeps 32-bit addresses: one that does not fit cannot be bound.
        if (address == 0 || address > std::numeric_limits<std::uint32_t>::max())
            return false;
        if (!block.putU32(addressTable + 4 * j, static_cast<std::uint32_t>(address)))
            return false;
    }
}

} // namespace

bool bindImports(PeMutableSpan block, const ImportResolver& resolver, std::uint32_t context,
                 const ModuleServices& services, std::vector<LibraryHandle>& loaded) {
    auto directory = readDataDirectory(block, pe::kImportDirectory);
    if (!directory)
        return false;
    if (directory->size == 0)
        return true;

    for (std::uint64_t descriptor = directory->address;; descriptor += pe::kImportDescriptorSize) {
        auto nameAddress = block.u32(descriptor + pe::kImportName);
        if (!nameAddress)
            return false;
        if (*nameAddress == 0)
            return true;
        auto originalFirstThunk = block.u32(descriptor + pe::kOriginalFirstThunk);
        auto firstThunk = block.u32(descriptor + pe::kFirstThunk);
        auto name = block.zeroTerminated(*nameAddress);
        if (!originalFirstThunk || !firstThunk || !name)
            return false;

        // A copy: binding writes into the block and may overwrite the name.
        const std::string library(*name);
        const LibraryHandle handle = services.loadLibrary(library);
        // The handle is recorded before binding and even when it is 0, so a failed bind still
        // leaves the caller every loadLibrary result to free.
        loaded.push_back(handle);

        // The lookup table is read when present; otherwise the address table itself is read, and
        // binding overwrites it entry by entry.
        const std::uint32_t thunks = *originalFirstThunk ? *originalFirstThunk : *firstThunk;
        if (!bindThunks(block, thunks, *firstThunk, library, handle, resolver, context, services))
            return false;
    }
}

} // namespace pricewren

#pragma once
// Import binding of a mapped module.

#include "support/module/memory_module.h"
#include "support/module/pe_span.h"

#include <cstdint>
#include <vector>

namespace pricewren {

// Loads the library of every import descriptor and writes each imported function's address
// into the module's address table; the resolver is asked first, the services' findProcedure
// second. Every handle that loadLibrary returned is appended to `loaded`, also on failure, so
// that the caller can free exactly what this call loaded. False when an import is found
// nowhere, its address does not fit the image's 32-bit slot, or a descriptor, thunk list or
// name leaves the mapped block.
bool bindImports(PeMutableSpan block, const ImportResolver& resolver, std::uint32_t context,
                 const ModuleServices& services, std::vector<LibraryHandle>& loaded);

} // namespace pricewren

#include "support/module/memory_module.h"

#include <sys/mman.h>

namespace pricewren {
namespace {

std::byte* mapAnywhere(std::size_t size) {
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : static_cast<std::byte*>(block);
}

std::byte* mapAt(std::uint32_t wishedBase, std::size_t size) {
    void* wished = reinterpret_cast<void*>(static_cast<std::uintptr_t>(wishedBase));
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_FIXED_NOREPLACE
    flags |= MAP_FIXED_NOREPLACE;
#endif
    void* block = mmap(wished, size, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    // Without MAP_FIXED_NOREPLACE (or on a kernel that ignores it) the address is only a hint.
    if (block != wished) {
        munmap(block, size);
        return nullptr;
    }
    return static_cast<std::byte*>(block);
}

} // namespace

ModuleServices defaultModuleServices() {
    ModuleServices services;
    // Read and write only: nothing on this host ever runs the image's code, so the block is
    // never executable.
    services.allocate = [](std::uint32_t wishedBase, std::size_t size) -> std::byte* {
        if (size == 0)
            return nullptr;
        return wishedBase != 0 ? mapAt(wishedBase, size) : mapAnywhere(size);
    };
    services.release = [](std::byte* block, std::size_t size) {
        if (block)
            munmap(block, size);
    };
    // No Windows libraries exist here.
    services.loadLibrary = [](const std::string&) -> LibraryHandle { return 0; };
    services.freeLibrary = [](LibraryHandle) { return false; };
    services.findProcedure = [](LibraryHandle, const ImportedItem&) -> std::uintptr_t { return 0; };
    services.moduleHandle = [](const std::string&) -> LibraryHandle { return 0; };
    // The images are i386 Windows code: running it here would be running foreign machine code,
    // so the entry point always refuses and a DLL that has one does not load.
    services.callEntryPoint = [](std::uintptr_t, std::byte*, std::uint32_t) -> std::int32_t {
        return 0;
    };
    return services;
}

} // namespace pricewren

// Arbitrary bytes as a PE image: the loader must map them inside its block or refuse them,
// and a refused load must give back every library reference it took and its block.

#include "support/module/memory_module.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using namespace pricewren;

void require(bool condition) {
    if (!condition)
        std::abort();
}

// One block at a time, of exactly the size the loader asked for, so that AddressSanitizer sees
// any access past its end; two libraries that exist only as reference counts.
class ArenaSystem {
public:
    static constexpr std::size_t kLargestBlock = 1u << 20;

    std::array<int, 3> references{}; // by handle; handle 0 is none
    bool blockOut = false;

    ModuleServices services(std::uint8_t flavour) {
        ModuleServices s;
        s.allocate = [this](std::uint32_t wished, std::size_t size) -> std::byte* {
            require(!blockOut);
            // A 64-bit heap block never lies at the image's preferred 32-bit base.
            if (size == 0 || size > kLargestBlock || wished != 0)
                return nullptr;
            block_.reset(new std::byte[size]());
            blockSize_ = size;
            blockOut = true;
            return block_.get();
        };
        s.release = [this](std::byte* block, std::size_t size) {
            require(blockOut && block == block_.get() && size == blockSize_);
            block_.reset();
            blockOut = false;
        };
        s.loadLibrary = [this](const std::string& name) -> LibraryHandle {
            const LibraryHandle handle = name == "kernel32.dll" ? 1 : name == "user32.dll" ? 2 : 0;
            if (handle)
                ++references[handle];
            return handle;
        };
        s.freeLibrary = [this](LibraryHandle handle) {
            // Freeing a reference this process never took is the fault looked for here.
            require(handle < references.size() && references[handle] > 0);
            --references[handle];
            return true;
        };
        s.findProcedure = [](LibraryHandle handle, const ImportedItem& item) -> std::uintptr_t {
            if (handle == 0)
                return 0;
            if (item.byOrdinal)
                return item.ordinal % 7 == 0 ? 0 : 0x70000000u + item.ordinal;
            return item.name.starts_with('x') ? 0 : 0x71000000u + item.name.size();
        };
        s.moduleHandle = [this](const std::string& name) -> LibraryHandle {
            const LibraryHandle handle = name == "kernel32.dll" ? 1 : name == "user32.dll" ? 2 : 0;
            return handle && references[handle] > 0 ? handle : 0;
        };
        s.callEntryPoint = [this, flavour](std::uintptr_t entry, std::byte* base,
                                           std::uint32_t reason) -> std::int32_t {
            require(base == block_.get());
            require(entry >= reinterpret_cast<std::uintptr_t>(base) &&
                    entry < reinterpret_cast<std::uintptr_t>(base) + blockSize_);
            return reason == 1 ? (flavour & 1) : 1;
        };
        return s;
    }

private:
    std::unique_ptr<std::byte[]> block_;
    std::size_t blockSize_ = 0;
};

void lookUpExports(const MappedModule& module) {
    const ExportKey keys[] = {ExportKey::ordinal(0),       ExportKey::ordinal(1),
                              ExportKey::ordinal(2),       ExportKey::ordinal(0xFFFFFFFFu),
                              ExportKey::name("Compress"), ExportKey::name("Decompress"),
                              ExportKey::name(""),         ExportKey::name("A")};
    const auto begin = reinterpret_cast<std::uintptr_t>(module.base);
    for (const ExportKey& key : keys) {
        const std::uintptr_t address = findExport(module, key);
        require(address == 0 || (address >= begin && address < begin + module.size));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ArenaSystem system;
    const std::uint8_t flavour = size ? data[size - 1] : 0;
    const ModuleServices services = system.services(flavour);

    ImportResolver resolver;
    if (flavour & 2) {
        resolver = [](const ImportedItem& item, std::uint32_t context) -> std::uintptr_t {
            require(context == 0x5EED);
            return item.library == "user32.dll" ? 0 : 0x72000000u + item.ordinal;
        };
    }
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    MappedModule module = loadImage(image, resolver, 0x5EED, services);
    if (!module) {
        require(!system.blockOut);
        for (int references : system.references)
            require(references == 0);
        return 0;
    }
    require(module.size <= kMaxMappedImageSize);
    lookUpExports(module);
    releaseImports(module, services);
    releaseBlock(module, services);
    require(!system.blockOut);
    // Tables that binding overwrote can make releaseImports free fewer libraries than were
    // loaded; start the next input from nothing.
    system.references = {};
    return 0;
}

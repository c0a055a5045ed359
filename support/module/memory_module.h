#pragma once
// MemoryModule: maps a 32-bit Windows DLL image (PE32, i386) that the program holds in memory,
// so that its exports can be found: checks the headers, reserves a block, copies headers and
// sections, applies base relocations, binds imports and runs the DLL entry point.
//
// Addresses inside the image are 32-bit and image-relative (RVAs). The mapped block is a host
// pointer; every read and write of the image's tables is checked against the given image or the
// mapped block, so any bytes at all give either a mapped module or a failed load, never a stray
// access. Everything the loader needs from the system comes through ModuleServices, so the
// same code runs over the real system, over test doubles, or inside a fuzzing arena.
//
// No exception leaves these functions.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pricewren {

// Images whose mapped size would exceed this are refused.
inline constexpr std::uint32_t kMaxMappedImageSize = 256u * 1024u * 1024u;

// A library handle as the system's module services know it; 0 is none.
using LibraryHandle = std::uintptr_t;

// One imported function: by ordinal (the entry's top bit set) or by name.
struct ImportedItem {
    std::string_view library;
    bool byOrdinal = false;
    std::uint16_t ordinal = 0; // when byOrdinal
    std::string_view name;     // when not byOrdinal
    // The flag a resolver is told: the import entry's top bit.
    std::uint32_t flag() const { return byOrdinal ? 0x80000000u : 0u; }
};

// Asked first for every import; returns the function's address, or 0 to let the loader look it
// up with the system's services. `context` is the value given to loadImage.
using ImportResolver =
    std::function<std::uintptr_t(const ImportedItem& item, std::uint32_t context)>;

// The system services the loader stands on. A missing member makes each step that needs it
// fail as a missing system service does.
struct ModuleServices {
    // A zero-filled, readable and writable block of `size` bytes at the 32-bit address
    // `wishedBase`, or anywhere when `wishedBase` is 0; nullptr when it cannot be had.
    std::function<std::byte*(std::uint32_t wishedBase, std::size_t size)> allocate;
    // Gives back a block that `allocate` returned, with the size it was asked for.
    std::function<void(std::byte* block, std::size_t size)> release;
    // Loads a library by name (taking a reference); 0 when it cannot.
    std::function<LibraryHandle(const std::string& name)> loadLibrary;
    // Drops one reference taken by loadLibrary.
    std::function<bool(LibraryHandle library)> freeLibrary;
    // The address of a function of a loaded library; 0 when it has none.
    std::function<std::uintptr_t(LibraryHandle library, const ImportedItem& item)> findProcedure;
    // The handle of an already loaded library, without taking a reference; 0 when not loaded.
    std::function<LibraryHandle(const std::string& name)> moduleHandle;
    // Runs the DLL entry point at `entry` with (module base, reason, 0) and returns its answer;
    // 0 means the module refused.
    std::function<std::int32_t(std::uintptr_t entry, std::byte* base, std::uint32_t reason)>
        callEntryPoint;
};

// The services of this host: anonymous memory mappings (read and write, never executable), no
// Windows libraries (loading one fails, so every import that no resolver answers fails), and no
// running of the image's machine code (an entry point refuses, so a DLL with one does not load).
ModuleServices defaultModuleServices();

// A mapped module: its base and the size of its block. Empty after a failed load.
struct MappedModule {
    std::byte* base = nullptr;
    std::uint32_t size = 0;
    explicit operator bool() const { return base != nullptr; }
};

// Maps `image` (only read; the mapping is a copy). Empty on any failed check, a failed
// reservation, an import that can be resolved neither by `resolver` nor by the services, a
// table that leaves the image or the block, or an entry point that refuses process attach; in
// every such case what was done is undone first (libraries freed, block released).
MappedModule loadImage(std::string_view image, const ImportResolver& resolver,
                       std::uint32_t context, const ModuleServices& services);
MappedModule loadImage(std::string_view image, const ModuleServices& services);

// Frees the library of every import descriptor of a mapped module (one reference each, found
// by name through moduleHandle). Stops at a table that leaves the block.
void releaseImports(const MappedModule& module, const ModuleServices& services);

// Gives the module's block back to the services. The module is empty afterwards.
void releaseBlock(MappedModule& module, const ModuleServices& services);

// What findExport looks for: an ordinal, or an exact, case-sensitive name.
class ExportKey {
public:
    static ExportKey ordinal(std::uint32_t value) { return ExportKey(value, {}, true); }
    static ExportKey name(std::string_view value) { return ExportKey(0, value, false); }

    bool isOrdinal() const { return isOrdinal_; }
    std::uint32_t ordinalValue() const { return ordinal_; }
    std::string_view nameValue() const { return name_; }

private:
    ExportKey(std::uint32_t ordinal, std::string_view name, bool isOrdinal)
        : ordinal_(ordinal), name_(name), isOrdinal_(isOrdinal) {}
    std::uint32_t ordinal_;
    std::string_view name_;
    bool isOrdinal_;
};

// The host address of an export of a mapped module, or 0: no module, ordinal 0, no export
// directory, no such export, or a table or address outside the block. A forwarded export (its
// address inside the export directory) is returned as it is; forwarding is not followed.
std::uintptr_t findExport(const MappedModule& module, const ExportKey& key);

} // namespace pricewren

/*
 * Tests loadImage, findExport, releaseImports and releaseBlock on 32-bit PE images that PeBuilder
 * builds in memory. TestImage lays out code, a mostly virtual data section, import, export and
 * relocation tables and a filler page at fixed image addresses, and writes known 32-bit values
 * into address slots so that relocation can be checked slot by slot. FakeSystem supplies
 * ModuleServices over one arena and a map of libraries that exist only as records, and it records
 * each allocation, release, library load, free and entry call. The tests then require that a
 * failed load either reserves nothing or releases its block and frees each library it took,
 * leaving no reference over. A few tests use defaultModuleServices to see real mappings and what
 * the host services refuse.
 */
#include "support/module/memory_module.h"
#include "tests/support/module/pe_builder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace pricewren {
namespace {

using testing::BuiltSection;
using testing::ExportTable;
using testing::ImportLibrary;
using testing::ImportTable;
using testing::PeBuilder;
using testing::RelocationBlock;

// Where the pieces of the test image live.
constexpr std::uint32_t kCode = 0x1000;
constexpr std::uint32_t kBss = 0x2000;
// The data section has 0x10 raw bytes but 0x1800 bytes of address space, so the loader must fill
// the rest with zero.
constexpr std::uint32_t kBssRaw = 0x10;
constexpr std::uint32_t kBssVirtual = 0x1800;
constexpr std::uint32_t kImports = 0x4000;
constexpr std::uint32_t kExports = 0x5000;
constexpr std::uint32_t kRelocations = 0x6000;
constexpr std::uint32_t kFiller = 0x7000; // a page of 'A': no zero byte until the block ends
// Every table above lies below this size; cases that aim past the block use addresses at or near
// it.
constexpr std::uint32_t kImageSize = 0x8000;

// 32-bit addresses that the relocations name, and ones they must leave alone.
const std::vector<std::uint32_t> kRelocatedSlots = {kCode + 0x10, kCode + 0x14, kCode + 0x40,
                                                    kBss + 0x8};
// Each relocated slot has a highLow entry. kCode+0x20 and kCode+0x24 have entries of other types
// and kCode+0x30 has none, so these three must keep their built values.
const std::vector<std::uint32_t> kUntouchedSlots = {kCode + 0x20, kCode + 0x24, kCode + 0x30};

std::vector<ImportLibrary> standardImports() {
    // An item with an empty name and 5 is imported by ordinal 5, which the FakeSystem's user32.dll
    // answers with its own address.
    return {{"kernel32.dll", {{"GetTickCount", {}}, {"Sleep", {}}}, true},
            {"user32.dll", {{"", 5}, {"MessageBoxA", {}}}, false}};
}

// The test image: code with absolute addresses, a mostly virtual data section, imports,
// exports, relocations and a filler page. Tests change the tables before building.
struct TestImage {
    PeBuilder pe;
    bool withImports = true;
    bool withExports = true;
    bool withRelocations = true;
    ImportTable imports = testing::importTable(kImports, standardImports());
    ExportTable exports =
        testing::exportTable(kExports, 1, {kCode, kCode + 0x10, kCode + 0x20},
                             {{"Compress", 0}, {"Decompress", 1}, {"Hidden", 7}, {"Reset", 2}});
    // The top four bits of an entry are its type: 0x0020 is type 0 and 0xA024 type 10, so only the
    // highLow entries are expected to move their slots.
    Bytes relocations = testing::relocationTable(
        {{kCode,
          {testing::highLow(0x10), testing::highLow(0x14), 0x0020, 0xA024, testing::highLow(0x40)}},
         {kBss, {testing::highLow(0x8)}}});

    // 0x0002 marks an executable image and 0x0100 a 32-bit machine; tests add 0x2000 to make it a
    // DLL.
    TestImage() { pe.characteristics = 0x0102; } // executable, not a DLL

    // The value stored in each address slot: an address in the image at its ImageBase.
    std::uint32_t slotValue(std::uint32_t slot) const { return pe.imageBase + slot + 0x100; }

    Bytes build() const {
        // Works on a copy, so build stays const and gives the same bytes each time it is called.
        PeBuilder out = pe;
        Bytes code(0x100, '\0');
        // 0xC3 is the x86 ret opcode.
        code[0] = '\xC3';
        // Filled with 'Z' (0x5A) so that raw bytes can be told apart from zero fill. The slot at
        // kBss+0x8 overwrites bytes 8 to 11.
        Bytes bss(kBssRaw, '\x5A');
        for (std::uint32_t slot : kRelocatedSlots)
            testing::putU32(slot < kBss ? code : bss, slot - (slot < kBss ? kCode : kBss),
                            slotValue(slot));
        for (std::uint32_t slot : kUntouchedSlots)
            testing::putU32(code, slot - kCode, slotValue(slot));
        // A directory that a test has set already is kept as the test set it.
        auto directory = [&](int index, std::uint32_t address, std::size_t size) {
            // An all-zero entry counts as unset.
            if (out.directories[index] == std::pair<std::uint32_t, std::uint32_t>{})
                out.directories[index] = {address, static_cast<std::uint32_t>(size)};
        };
        out.sections.push_back({kCode, 0, code, {}, {}});
        out.sections.push_back({kBss, kBssVirtual, bss, {}, {}});
        if (withImports) {
            out.sections.push_back({kImports, 0, imports.bytes, {}, {}});
            // Directory indices follow the PE table: 0 exports, 1 imports, 5 base relocations.
            directory(1, kImports, imports.size);
        }
        if (withExports) {
            out.sections.push_back({kExports, 0, exports.bytes, {}, {}});
            directory(0, kExports, exports.size);
        }
        if (withRelocations) {
            out.sections.push_back({kRelocations, 0, relocations, {}, {}});
            directory(5, kRelocations, relocations.size());
        }
        // The filler page ends exactly at kImageSize, so a string that starts in it runs to the
        // block's end without a terminator.
        out.sections.push_back({kFiller, 0, Bytes(0x1000, 'A'), {}, {}});
        return out.build();
    }
};

// System services over an arena, with libraries that exist only as records. Every call is
// recorded so that tests can see what a load did and undid.
class FakeSystem {
public:
    // Offset of the second place a block can go. A block at the wished base must also fit in this
    // many bytes.
    static constexpr std::size_t kAnywhere = 0x10000;

    // The arena holds the wished-base block at its start and the anywhere block at 0x10000.
    // Library handles and addresses are fixed numbers that the tests compare against.
    FakeSystem() : arena_(0x40000) {
        libraries_["kernel32.dll"] = {
            0x100, 0, {{"GetTickCount", 0x7001000}, {"Sleep", 0x7001010}}, {}};
        libraries_["user32.dll"] = {0x200, 0, {{"MessageBoxA", 0x7002010}}, {{5, 0x7002000}}};
    }

    // The 32-bit address at which a block counts as "at the wished base".
    std::uint32_t wishedBase() const { return low32(arena_.data()); }
    std::byte* atWished() { return arena_.data(); }
    std::byte* anywhere() { return arena_.data() + kAnywhere; }

    bool allowWished = true;
    bool allowAnywhere = true;
    // What the entry point returns for reason 1; any other reason gets 1.
    std::int32_t attachAnswer = 1;
    // When nonzero, every findProcedure call returns it, whatever the library or item.
    std::uintptr_t procedureOverride = 0;

    int allocations = 0;
    std::vector<std::byte*> released;
    std::vector<std::string> loadCalls;
    std::vector<LibraryHandle> freeCalls;
    std::vector<std::string> handleCalls;
    // Frees of a handle that has no reference left.
    int badFrees = 0;
    struct EntryCall {
        std::uintptr_t entry;
        std::byte* base;
        std::uint32_t reason;
    };
    std::vector<EntryCall> entryCalls;

    void removeFunction(const std::string& library, const std::string& name) {
        libraries_[library].byName.erase(name);
    }
    void removeLibrary(const std::string& library) { libraries_.erase(library); }

    // Outstanding loads summed over all libraries; a load that undid itself leaves 0.
    int references() const {
        int total = 0;
        for (const auto& [name, library] : libraries_)
            total += library.references;
        return total;
    }

    std::uintptr_t address(const std::string& library, const std::string& name) const {
        // at() throws when a name is missing, so only present entries may be asked for.
        return libraries_.at(library).byName.at(name);
    }

    ModuleServices services() {
        ModuleServices s;
        s.allocate = [this](std::uint32_t wished, std::size_t size) -> std::byte* {
            ++allocations;
            std::byte* block = nullptr;
            // A block at the wished base is given only for the arena's own low 32 bits and a size
            // up to 0x10000, and a request with wished 0 gets offset 0x10000 if it fits. Any other
            // or disallowed request returns null, which is how a load ends up away from ImageBase.
            if (wished != 0 && allowWished && wished == wishedBase() && size <= kAnywhere)
                block = arena_.data();
            else if (wished == 0 && allowAnywhere && kAnywhere + size <= arena_.size())
                block = anywhere();
            if (block)
                std::memset(block, 0, size); // fresh memory is zero, as the services promise
            return block;
        };
        // Only recorded: the arena stays owned by FakeSystem, so a released block can still be
        // read.
        s.release = [this](std::byte* block, std::size_t) { released.push_back(block); };
        s.loadLibrary = [this](const std::string& name) -> LibraryHandle {
            loadCalls.push_back(name);
            auto found = libraries_.find(name);
            // A missing library gives handle 0 and takes no reference.
            if (found == libraries_.end())
                return 0;
            ++found->second.references;
            return found->second.handle;
        };
        s.freeLibrary = [this](LibraryHandle handle) {
            freeCalls.push_back(handle);
            for (auto& [name, library] : libraries_) {
                // Only a handle with a reference left counts; anything else is a bad free.
                if (library.handle == handle && library.references > 0) {
                    --library.references;
                    return true;
                }
            }
            ++badFrees;
            return false;
        };
        s.findProcedure = [this](LibraryHandle handle, const ImportedItem& item) -> std::uintptr_t {
            if (procedureOverride)
                return procedureOverride;
            for (auto& [name, library] : libraries_) {
                if (library.handle != handle)
                    continue;
                // Ordinal items are looked up in byOrdinal and named ones in byName; an unknown
                // handle or item gives 0.
                if (item.byOrdinal) {
                    auto found = library.byOrdinal.find(item.ordinal);
                    return found == library.byOrdinal.end() ? 0 : found->second;
                }
                auto found = library.byName.find(std::string(item.name));
                return found == library.byName.end() ? 0 : found->second;
            }
            return 0;
        };
        s.moduleHandle = [this](const std::string& name) -> LibraryHandle {
            handleCalls.push_back(name);
            auto found = libraries_.find(name);
            // A library is found by name only while it holds a reference, so a name lookup finds
            // only what is still loaded.
            return found != libraries_.end() && found->second.references > 0 ? found->second.handle
                                                                             : 0;
        };
        s.callEntryPoint = [this](std::uintptr_t entry, std::byte* base,
                                  std::uint32_t reason) -> std::int32_t {
            entryCalls.push_back({entry, base, reason});
            // Reason 1 is process attach; any other reason, such as 0 for detach, is answered with
            // 1.
            return reason == 1 ? attachAnswer : 1;
        };
        return s;
    }

    // Keeps only the low 32 bits, since the image's addresses are 32-bit.
    static std::uint32_t low32(const void* p) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
    }

private:
    struct Library {
        LibraryHandle handle = 0;
        int references = 0;
        std::map<std::string, std::uintptr_t> byName;
        std::map<std::uint16_t, std::uintptr_t> byOrdinal;
    };
    std::map<std::string, Library> libraries_;
    std::vector<std::byte> arena_;
};

// Reads the 32-bit value at an image address inside the mapped block, which is bounded by
// module.size.
std::uint32_t mappedU32(const MappedModule& module, std::uint32_t address) {
    return testing::getU32(
        std::string_view(reinterpret_cast<const char*>(module.base), module.size), address);
}

std::string_view mappedBytes(const MappedModule& module, std::uint32_t address,
                             std::size_t length) {
    return std::string_view(reinterpret_cast<const char*>(module.base) + address, length);
}

// ---------------------------------------------------------------------------------------------
// Header checks: every failing check gives nothing and reserves nothing.

TEST(MemoryModuleChecks, EachFailedCheckGivesNothingAndReservesNothing) {
    // edit changes the image before it is built, and cut changes the built bytes.
    struct Case {
        const char* what;
        std::function<void(TestImage&)> edit;
        std::function<void(Bytes&)> cut;
        bool loads;
    };
    auto noEdit = [](TestImage&) {};
    auto noCut = [](Bytes&) {};
    // Built images put e_lfanew at 0x80 and need 248 bytes after it (4-byte signature, 20-byte
    // file header, 224-byte optional header), so 0x80 + 247 is one short, and an e_lfanew near 4
    // GiB wraps that sum. 63 bytes cannot hold e_lfanew at offset 60, and 0x4D5A stored
    // little-endian swaps the two magic bytes.
    const Case cases[] = {
        {"a good image", noEdit, noCut, true},
        {"empty", noEdit, [](Bytes& b) { b.clear(); }, false},
        {"63 bytes", noEdit, [](Bytes& b) { b.resize(63); }, false},
        {"no MZ", [](TestImage& t) { t.pe.dosMagic = 0x4D5A; }, noCut, false},
        {"shorter than e_lfanew + 248", noEdit, [](Bytes& b) { b.resize(0x80 + 247); }, false},
        {"e_lfanew near 4 GiB", noEdit, [](Bytes& b) { testing::putU32(b, 60, 0xFFFFFFF0); },
         false},
        {"PE signature", [](TestImage& t) { t.pe.signature = 0x00004551; }, noCut, false},
        {"64-bit machine", [](TestImage& t) { t.pe.machine = 0x8664; }, noCut, false},
        {"not an executable image", [](TestImage& t) { t.pe.characteristics = 0x2100; }, noCut,
         false},
        {"optional header of 223 bytes", [](TestImage& t) { t.pe.sizeOfOptionalHeader = 223; },
         noCut, false},
        {"raw data past the end",
         [](TestImage& t) {
             // The last two section fields set the raw data's file offset and size directly; here
             // the raw data claims 0x10000 bytes in a file far shorter.
             t.pe.sections.push_back({0x9000, 0, "x", {}, 0x10000});
         },
         noCut, false},
        {"raw data end wraps 32 bits",
         [](TestImage& t) {
             // 0xFFFFFF00 + 0x200 passes 2^32, so an unchecked sum would wrap to 0x100.
             t.pe.sections.push_back({0x9000, 0, "", 0xFFFFFF00u, 0x200});
         },
         noCut, false},
        {"section table past the end", [](TestImage& t) { t.pe.numberOfSections = 0x0FFF; }, noCut,
         false},
        {"image size over 256 MiB", [](TestImage& t) { t.pe.sizeOfImage = 0x10000001; }, noCut,
         false},
        {"section end wraps 32 bits",
         [](TestImage& t) {
             // 0xFFFFF000 + 0x2000 wraps to 0x1000.
             t.pe.sections.push_back({0xFFFFF000u, 0x2000, "", {}, {}});
         },
         noCut, false},
        {"section alignment 0", [](TestImage& t) { t.pe.sectionAlignment = 0; }, noCut, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystem system;
        TestImage image;
        // ImageBase at the wished base lets the good image take the first allocation, so it makes
        // exactly one.
        image.pe.imageBase = system.wishedBase();
        c.edit(image);
        Bytes bytes = image.build();
        c.cut(bytes);
        const MappedModule module = loadImage(bytes, system.services());
        EXPECT_EQ(static_cast<bool>(module), c.loads);
        // Zero allocations show that each refusal comes before any memory is reserved.
        EXPECT_EQ(system.allocations, c.loads ? 1 : 0);
    }
}

TEST(MemoryModuleChecks, ImageSizeZeroOrBelowHeadersIsRefused) {
    struct Case {
        const char* what;
        std::uint32_t sizeOfImage;
        bool loads;
    };
    // A headers-only image of one page loads; 0 and 0x100, which is smaller than its headers, do
    // not.
    const Case cases[] = {
        {"zero", 0, false}, {"smaller than headers", 0x100, false}, {"one page", 0x1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystem system;
        PeBuilder pe; // headers only
        pe.imageBase = system.wishedBase();
        pe.characteristics = 0x0102;
        pe.sizeOfImage = c.sizeOfImage;
        const MappedModule module = loadImage(pe.build(), system.services());
        EXPECT_EQ(static_cast<bool>(module), c.loads);
        EXPECT_EQ(system.allocations, c.loads ? 1 : 0);
    }
    FakeSystem system;
    EXPECT_FALSE(loadImage(std::string_view{}, system.services()));
}

// ---------------------------------------------------------------------------------------------
// Failures after the block is reserved: each one releases the block and frees every library
// this load took. The image is mapped at its ImageBase (delta 0), which also shows that the
// relocation walk runs, and is checked, when nothing has to move.

TEST(MemoryModuleLoad, FailureAfterReservingUndoesEverything) {
    // Writes value at image address address of a table that starts at image address tableAddress.
    auto patch = [](Bytes& table, std::uint32_t tableAddress, std::uint32_t address,
                    std::uint32_t value) { testing::putU32(table, address - tableAddress, value); };
    // The first entry of kernel32.dll's lookup table.
    auto firstLookup = [](const TestImage& t) {
        // descriptors holds each import descriptor's image address; the descriptor's first 32-bit
        // field is its lookup table's address.
        return testing::getU32(t.imports.bytes, t.imports.descriptors[0] - kImports);
    };
    struct Case {
        const char* what;
        std::function<void(TestImage&)> edit;
        std::size_t librariesLoaded; // before the failure; each must be freed again
        std::function<void(ModuleServices&)> services = [](ModuleServices&) {};
    };
    // In the last case moduleHandle is removed: the load still reserves the block, then gives up
    // before loading any library.
    const Case cases[] = {
        {"relocation block header past the block",
         [](TestImage& t) {
             // An 8-byte block header that starts 4 bytes before the block's end.
             t.pe.directories[5] = {kImageSize - 4, 8};
         },
         0},
        {"relocated address past the block",
         [](TestImage& t) {
             // 0xFFE into the filler page puts a 4-byte slot at 0x7FFE, two bytes past the block.
             t.relocations = testing::relocationTable({{kFiller, {testing::highLow(0xFFE)}}});
         },
         0},
        {"relocation block shorter than its header",
         [](TestImage& t) {
             // A block whose size field, 4, is smaller than the 8-byte header it sits in.
             t.relocations = Bytes(16, '\0');
             testing::putU32(t.relocations, 0, kCode);
             testing::putU32(t.relocations, 4, 4);
         },
         0},
        {"relocation block longer than the block",
         [](TestImage& t) {
             // A size of 0x4000 from 0x6000 runs to 0xA000, past the 0x8000 block.
             t.relocations = Bytes(16, '\0');
             testing::putU32(t.relocations, 0, kCode);
             testing::putU32(t.relocations, 4, 0x4000);
         },
         0},
        {"import descriptor past the block",
         [](TestImage& t) {
             // A 20-byte import descriptor that starts 8 bytes before the end.
             t.pe.directories[1] = {kImageSize - 8, 20};
         },
         0},
        {"second library name without an end in the block",
         [&](TestImage& t) {
             // Offset 12 of a descriptor is its name's address, and the filler gives that name no
             // terminator. kernel32.dll was loaded first and must be freed.
             patch(t.imports.bytes, kImports, t.imports.descriptors[1] + 12, kFiller);
         },
         1},
        {"second thunk list past the block",
         [&](TestImage& t) {
             // Offset 16 is the address table. user32.dll is already loaded when its table is
             // found bad, so both libraries are freed.
             patch(t.imports.bytes, kImports, t.imports.descriptors[1] + 16, kImageSize);
         },
         2},
        {"first lookup table past the block",
         [&](TestImage& t) {
             // Offset 0 is the lookup table, which is read only after kernel32.dll is loaded.
             patch(t.imports.bytes, kImports, t.imports.descriptors[0], kImageSize);
         },
         1},
        {"function name past the block",
         [&](TestImage& t) { patch(t.imports.bytes, kImports, firstLookup(t), kImageSize + 0x10); },
         1},
        {"function name without an end in the block",
         [&](TestImage& t) {
             // A name entry starts with a 2-byte hint, so the name itself begins at kFiller+0x100
             // and runs through 'A's to the end.
             patch(t.imports.bytes, kImports, firstLookup(t), kFiller + 0x100 - 2);
         },
         1},
        {"address table past the block",
         [&](TestImage& t) {
             // A 4-byte address slot at kImageSize-2 straddles the end.
             patch(t.imports.bytes, kImports, t.imports.descriptors[0] + 16, kImageSize - 2);
         },
         1},
        {"entry point past the block",
         [](TestImage& t) {
             // A DLL flag with an entry point outside the image. Imports are already bound by
             // then, so both libraries are freed.
             t.pe.characteristics = 0x2102;
             t.pe.entryPoint = kImageSize + 0x10;
         },
         2},
        {"no library services", [](TestImage&) {}, 0,
         [](ModuleServices& s) { s.moduleHandle = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystem system;
        TestImage image;
        // Mapped at ImageBase, so the one released block must be the arena start.
        image.pe.imageBase = system.wishedBase();
        c.edit(image);
        ModuleServices services = system.services();
        c.services(services);
        const MappedModule module = loadImage(image.build(), services);
        EXPECT_FALSE(module);
        EXPECT_EQ(system.allocations, 1);
        // Equal load and free counts, zero references and zero bad frees together show each loaded
        // library was freed exactly once.
        EXPECT_EQ(system.loadCalls.size(), c.librariesLoaded);
        EXPECT_EQ(system.freeCalls.size(), c.librariesLoaded);
        EXPECT_EQ(system.released, std::vector<std::byte*>{system.atWished()});
        EXPECT_EQ(system.references(), 0);
        EXPECT_EQ(system.badFrees, 0);
        EXPECT_TRUE(system.entryCalls.empty());
    }
}

TEST(MemoryModuleLoad, NoBlockAnywhereGivesNothing) {
    FakeSystem system;
    // With both placements refused nothing is reserved, so nothing may be released and no library
    // loaded.
    system.allowWished = false;
    system.allowAnywhere = false;
    TestImage image;
    EXPECT_FALSE(loadImage(image.build(), system.services()));
    EXPECT_EQ(system.allocations, 2); // at ImageBase, then anywhere
    EXPECT_TRUE(system.released.empty());
    EXPECT_TRUE(system.loadCalls.empty());
}

// ---------------------------------------------------------------------------------------------
// Mapping and relocation.

TEST(MemoryModuleLoad, RelocationMovesEveryAddressByTheDelta) {
    struct Case {
        const char* what;
        std::int64_t imageBaseOffset; // ImageBase relative to the block's low 32 bits
    };
    // delta is the block's low 32 bits minus ImageBase, modulo 2^32: an offset of -0x3000 gives
    // 0x3000, 0x5000 gives 0xFFFFB000, and 2^31 gives 0x80000000.
    const Case cases[] = {
        {"up", -0x3000}, {"down, wrapping", 0x5000}, {"half the space", 1LL << 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystem system;
        // Refusing the wished base puts the block at offset 0x10000, away from ImageBase.
        system.allowWished = false;
        TestImage image;
        image.pe.imageBase =
            static_cast<std::uint32_t>(FakeSystem::low32(system.anywhere()) + c.imageBaseOffset);
        const MappedModule module = loadImage(image.build(), system.services());
        ASSERT_TRUE(module);
        EXPECT_EQ(module.base, system.anywhere());
        EXPECT_EQ(module.size, kImageSize);
        const std::uint32_t delta = FakeSystem::low32(module.base) - image.pe.imageBase;
        EXPECT_EQ(delta, static_cast<std::uint32_t>(-c.imageBaseOffset));
        // Relocated slots gain delta with 32-bit wrap; the others keep their built values.
        for (std::uint32_t slot : kRelocatedSlots)
            EXPECT_EQ(mappedU32(module, slot), image.slotValue(slot) + delta) << slot;
        for (std::uint32_t slot : kUntouchedSlots)
            EXPECT_EQ(mappedU32(module, slot), image.slotValue(slot)) << slot;
    }
}

TEST(MemoryModuleLoad, AtImageBaseContentsEqualTheImage) {
    FakeSystem system;
    TestImage image;
    image.withImports = false; // binding would write into the image's address tables
    image.pe.imageBase = system.wishedBase();
    const Bytes bytes = image.build();
    const MappedModule module = loadImage(bytes, system.services());
    ASSERT_TRUE(module);
    EXPECT_EQ(module.base, system.atWished());

    // Headers up to the end of the section table, then each section's raw data at its address.
    const std::uint32_t sections = testing::getU32(bytes, 0x80 + 4) >> 16; // NumberOfSections
    // The section table follows the 4-byte signature, the 20-byte file header and the 224-byte
    // optional header.
    const std::size_t table = 0x80 + 24 + 224;
    const std::size_t headersEnd = table + 40 * sections;
    EXPECT_EQ(mappedBytes(module, 0, headersEnd), std::string_view(bytes).substr(0, headersEnd));
    for (std::uint32_t i = 0; i < sections; ++i) {
        // In each 40-byte section header, offset 12 is the address, 16 the raw size and 20 the raw
        // data's file offset.
        const std::uint32_t address = testing::getU32(bytes, table + 40 * i + 12);
        const std::uint32_t rawSize = testing::getU32(bytes, table + 40 * i + 16);
        const std::uint32_t rawPointer = testing::getU32(bytes, table + 40 * i + 20);
        EXPECT_EQ(mappedBytes(module, address, rawSize),
                  std::string_view(bytes).substr(rawPointer, rawSize))
            << "section at " << address;
    }
}

TEST(MemoryModuleLoad, MemoryPastRawDataReadsZero) {
    // The host's own services: real anonymous mappings.
    const ModuleServices services = defaultModuleServices();
    TestImage image;
    image.withImports = false;
    MappedModule module = loadImage(image.build(), services);
    ASSERT_TRUE(module);
    const std::string_view bss = mappedBytes(module, kBss, kBssVirtual);
    // Only the first 8 bytes are still 'Z'; the relocated slot at kBss+0x8 covers bytes 8 to 11.
    EXPECT_EQ(bss.substr(0, 8), "ZZZZZZZZ");
    // Past the 0x10 raw bytes the section reads zero.
    EXPECT_EQ(bss.substr(kBssRaw).find_first_not_of('\0'), std::string_view::npos);
    // The gap between the data section and the import page is untouched too.
    const std::string_view gap = mappedBytes(module, kBss + kBssVirtual, 0x800);
    EXPECT_EQ(gap.find_first_not_of('\0'), std::string_view::npos);
    EXPECT_EQ(mappedBytes(module, kFiller, 0x1000), Bytes(0x1000, 'A'));
    // releaseBlock empties the module, so it reads false afterwards.
    releaseBlock(module, services);
    EXPECT_FALSE(module);
}

TEST(MemoryModuleLoad, OptionalDirectoriesMayBeAbsent) {
    struct Case {
        const char* what;
        bool imports, relocations, exports;
    };
    const Case cases[] = {{"no imports", false, true, true},
                          {"no relocations", true, false, true},
                          {"neither", false, false, true},
                          {"no exports", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystem system;
        system.allowWished = false; // mapped away from ImageBase
        TestImage image;
        image.withImports = c.imports;
        image.withRelocations = c.relocations;
        image.withExports = c.exports;
        const MappedModule module = loadImage(image.build(), system.services());
        ASSERT_TRUE(module);
        // Each library is loaded once when imports are present, and none otherwise.
        EXPECT_EQ(system.loadCalls.size(), c.imports ? 2u : 0u);
        // Without relocations nothing moves, though the block is away from ImageBase.
        const std::uint32_t delta =
            c.relocations ? FakeSystem::low32(module.base) - image.pe.imageBase : 0;
        EXPECT_EQ(mappedU32(module, kRelocatedSlots[0]),
                  image.slotValue(kRelocatedSlots[0]) + delta);
        // Compress names function index 0, at kCode.
        const std::uintptr_t compress = findExport(module, ExportKey::name("Compress"));
        EXPECT_EQ(compress, c.exports ? reinterpret_cast<std::uintptr_t>(module.base) + kCode : 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Import binding.

struct ResolverCall {
    std::string library;
    bool byOrdinal;
    std::uint16_t ordinal;
    std::string name;
    // 0 for a named import and 0x80000000 for one by ordinal, as the test below checks.
    std::uint32_t flag;
    std::uint32_t context;
};

TEST(MemoryModuleImports, AddressesComeFromTheResolverFirstThenTheSystem) {
    struct Case {
        const char* what;
        bool withResolver;
        std::uintptr_t resolverAnswer; // 0: leave it to the system
        bool kernelExists;
    };
    // In the third case kernel32.dll is missing: the load still asks for it, yet succeeds because
    // the resolver answers for each of its items.
    const Case cases[] = {{"no resolver", false, 0, true},
                          {"resolver declines", true, 0, true},
                          {"resolver answers, library missing", true, 0x6000000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystem system;
        if (!c.kernelExists)
            system.removeLibrary("kernel32.dll");
        std::vector<ResolverCall> calls;
        ImportResolver resolver;
        if (c.withResolver) {
            resolver = [&](const ImportedItem& item, std::uint32_t context) -> std::uintptr_t {
                calls.push_back({std::string(item.library), item.byOrdinal, item.ordinal,
                                 std::string(item.name), item.flag(), context});
                // Adding the call count makes each answer distinct: the first item gets answer+1,
                // and the fourth, user32.dll's MessageBoxA, gets answer+4.
                return c.resolverAnswer ? c.resolverAnswer + calls.size() : 0;
            };
        }
        TestImage image;
        // The context value must reach each resolver call unchanged.
        const MappedModule module = loadImage(image.build(), resolver, 0xC0FFEE, system.services());
        ASSERT_TRUE(module);
        EXPECT_EQ(system.loadCalls, (std::vector<std::string>{"kernel32.dll", "user32.dll"}));

        // slots[library][item] is the image address of each bound address slot.
        const auto& slots = image.imports.slots;
        if (c.resolverAnswer) {
            EXPECT_EQ(mappedU32(module, slots[0][0]), c.resolverAnswer + 1);
            EXPECT_EQ(mappedU32(module, slots[1][1]), c.resolverAnswer + 4);
        } else {
            EXPECT_EQ(mappedU32(module, slots[0][0]),
                      system.address("kernel32.dll", "GetTickCount"));
            EXPECT_EQ(mappedU32(module, slots[0][1]), system.address("kernel32.dll", "Sleep"));
            EXPECT_EQ(mappedU32(module, slots[1][0]), 0x7002000u); // by ordinal 5
            EXPECT_EQ(mappedU32(module, slots[1][1]), system.address("user32.dll", "MessageBoxA"));
        }
        if (c.withResolver) {
            ASSERT_EQ(calls.size(), 4u);
            EXPECT_EQ(calls[0].library, "kernel32.dll");
            EXPECT_EQ(calls[0].name, "GetTickCount");
            EXPECT_EQ(calls[0].flag, 0u);
            EXPECT_EQ(calls[2].library, "user32.dll");
            EXPECT_TRUE(calls[2].byOrdinal);
            EXPECT_EQ(calls[2].ordinal, 5);
            // The high bit marks an ordinal import in a 32-bit lookup entry.
            EXPECT_EQ(calls[2].flag, 0x80000000u);
            EXPECT_EQ(calls[3].name, "MessageBoxA");
            for (const ResolverCall& call : calls)
                EXPECT_EQ(call.context, 0xC0FFEEu);
        }
    }
}

TEST(MemoryModuleImports, UnresolvedImportFreesWhatThisLoadTook) {
    struct Case {
        const char* what;
        std::function<void(FakeSystem&)> prepare;
        std::vector<LibraryHandle> freed;
    };
    // The expected frees are the handles this load got before the failing item. A library that
    // failed to load gave no handle, and an address of 2^32 cannot fit a 32-bit slot, so that case
    // fails on kernel32.dll's first item.
    const Case cases[] = {
        {"function missing from the second library",
         [](FakeSystem& s) { s.removeFunction("user32.dll", "MessageBoxA"); },
         {0x100, 0x200}},
        {"function missing from the first library",
         [](FakeSystem& s) { s.removeFunction("kernel32.dll", "Sleep"); },
         {0x100}},
        {"second library cannot be loaded",
         [](FakeSystem& s) { s.removeLibrary("user32.dll"); },
         {0x100}},
        {"address beyond 32 bits",
         [](FakeSystem& s) { s.procedureOverride = 0x100000000ull; },
         {0x100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystem system;
        c.prepare(system);
        TestImage image;
        // A DLL with an entry point, to show that no entry call happens when binding fails.
        image.pe.characteristics = 0x2102;
        image.pe.entryPoint = kCode;
        EXPECT_FALSE(loadImage(image.build(), system.services()));
        EXPECT_EQ(system.freeCalls, c.freed);
        EXPECT_EQ(system.references(), 0);
        EXPECT_EQ(system.badFrees, 0);
        EXPECT_EQ(system.released.size(), 1u);
        EXPECT_TRUE(system.entryCalls.empty());
    }
}

TEST(MemoryModuleImports, ReleaseImportsFreesEachLibraryByName) {
    FakeSystem system;
    TestImage image;
    const ModuleServices services = system.services();
    MappedModule module = loadImage(image.build(), services);
    ASSERT_TRUE(module);
    // One reference for each of the two libraries.
    EXPECT_EQ(system.references(), 2);
    releaseImports(module, services);
    // Each library is found by name through moduleHandle, in import order, before it is freed.
    EXPECT_EQ(system.handleCalls, (std::vector<std::string>{"kernel32.dll", "user32.dll"}));
    EXPECT_EQ(system.references(), 0);
    EXPECT_EQ(system.badFrees, 0);
    releaseBlock(module, services);
    EXPECT_EQ(system.released.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// The DLL entry point.

TEST(MemoryModuleEntry, AttachRefusalDetachesAndUnmaps) {
    struct Case {
        const char* what;
        std::uint16_t characteristics;
        std::uint32_t entryPoint;
        std::int32_t attachAnswer;
        bool loads;
        std::vector<std::uint32_t> reasons;
    };
    // A DLL with an entry point is called with reason 1; if it answers 0 it is called again with
    // reason 0, then unmapped and its libraries freed. Images without the DLL flag, or with entry
    // point 0, get no call.
    const Case cases[] = {
        {"DLL accepts attach", 0x2102, kCode, 1, true, {1}},
        {"DLL refuses attach", 0x2102, kCode, 0, false, {1, 0}},
        {"not a DLL", 0x0102, kCode, 0, true, {}},
        {"DLL without entry point", 0x2102, 0, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystem system;
        system.attachAnswer = c.attachAnswer;
        TestImage image;
        image.pe.characteristics = c.characteristics;
        image.pe.entryPoint = c.entryPoint;
        const MappedModule module = loadImage(image.build(), system.services());
        EXPECT_EQ(static_cast<bool>(module), c.loads);
        std::vector<std::uint32_t> reasons;
        for (const auto& call : system.entryCalls) {
            reasons.push_back(call.reason);
            EXPECT_EQ(call.entry, reinterpret_cast<std::uintptr_t>(call.base) + kCode);
            // After a refusal the module is empty, so the base is checked against the released
            // block instead.
            EXPECT_EQ(call.base, system.released.empty() ? module.base : system.released[0]);
        }
        EXPECT_EQ(reasons, c.reasons);
        EXPECT_EQ(system.released.size(), c.loads ? 0u : 1u);
        EXPECT_EQ(system.references(), c.loads ? 2 : 0);
        EXPECT_EQ(system.badFrees, 0);
    }
}

TEST(MemoryModuleEntry, HostServicesRefuseForeignCodeAndKnowNoLibraries) {
    struct Case {
        const char* what;
        bool imports;
        std::uint16_t characteristics;
        std::uint32_t entryPoint;
        bool resolveAll;
        bool loads;
    };
    // The host services here neither load libraries nor run entry points. Imports load only when a
    // resolver answers for each item, and a DLL with an entry point is refused.
    const Case cases[] = {
        {"plain image", false, 0x0102, kCode, false, true},
        {"DLL with an entry point", false, 0x2102, kCode, false, false},
        {"imports, no resolver", true, 0x0102, 0, false, false},
        {"imports, all resolved", true, 0x0102, 0, true, true},
    };
    const ModuleServices services = defaultModuleServices();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestImage image;
        image.withImports = c.imports;
        image.pe.characteristics = c.characteristics;
        image.pe.entryPoint = c.entryPoint;
        ImportResolver resolver;
        if (c.resolveAll)
            resolver = [](const ImportedItem&, std::uint32_t) -> std::uintptr_t { return 0x1234; };
        MappedModule module = loadImage(image.build(), resolver, 0, services);
        EXPECT_EQ(static_cast<bool>(module), c.loads);
        if (module && c.resolveAll) {
            // slots[1][1] is MessageBoxA's slot, which holds the resolver's answer.
            EXPECT_EQ(mappedU32(module, image.imports.slots[1][1]), 0x1234u);
        }
        releaseBlock(module, services);
    }
}

// ---------------------------------------------------------------------------------------------
// Export lookup.

TEST(MemoryModuleExports, ByOrdinalAndByExactName) {
    FakeSystem system;
    TestImage image;
    const MappedModule module = loadImage(image.build(), system.services());
    ASSERT_TRUE(module);
    const auto at = [&](std::uint32_t address) {
        return reinterpret_cast<std::uintptr_t>(module.base) + address;
    };
    struct Case {
        const char* what;
        ExportKey key;
        std::uintptr_t expected;
    };
    // With ordinal base 1, ordinal n is function n-1. Hidden names function index 7 of 3, and
    // names match only exactly, case included.
    const Case cases[] = {
        {"ordinal 1 is the first function", ExportKey::ordinal(1), at(kCode)},
        {"ordinal 3", ExportKey::ordinal(3), at(kCode + 0x20)},
        {"ordinal 0", ExportKey::ordinal(0), 0},
        {"ordinal past the table", ExportKey::ordinal(4), 0},
        {"ordinal far past the table", ExportKey::ordinal(0xFFFFFFFF), 0},
        {"exact name", ExportKey::name("Decompress"), at(kCode + 0x10)},
        {"last name", ExportKey::name("Reset"), at(kCode + 0x20)},
        {"other case", ExportKey::name("decompress"), 0},
        {"prefix", ExportKey::name("Decompres"), 0},
        {"longer", ExportKey::name("DecompressX"), 0},
        {"empty name", ExportKey::name(""), 0},
        {"name whose index is past the functions", ExportKey::name("Hidden"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(findExport(module, c.key), c.expected);
    }
    // An empty module gives 0.
    EXPECT_EQ(findExport(MappedModule{}, ExportKey::ordinal(1)), 0u);
}

TEST(MemoryModuleExports, OrdinalBaseShiftsOrdinals) {
    struct Case {
        std::uint32_t ordinal;
        std::uint32_t expected; // image address, 0 for none
    };
    // With base 5, ordinals 5 to 7 reach the three functions; 4 and 1 fall below and 8 past.
    const Case cases[] = {{5, kCode}, {7, kCode + 0x20}, {4, 0}, {1, 0}, {8, 0}};
    FakeSystem system;
    TestImage image;
    image.exports = testing::exportTable(kExports, 5, {kCode, kCode + 0x10, kCode + 0x20}, {});
    const MappedModule module = loadImage(image.build(), system.services());
    ASSERT_TRUE(module);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ordinal);
        EXPECT_EQ(findExport(module, ExportKey::ordinal(c.ordinal)),
                  c.expected ? reinterpret_cast<std::uintptr_t>(module.base) + c.expected : 0);
    }
}

TEST(MemoryModuleExports, ForwardedExportIsReturnedAsItIs) {
    // First pass learns where the forwarder text will go: at the end of the table.
    const std::string forwarder = "NTDLL.RtlFoo";
    const auto table = [&](std::uint32_t forwardTo) {
        auto t = testing::exportTable(kExports, 1, {kCode, forwardTo}, {{"Forwarded", 1}});
        // The text goes right after the table, so its address follows from the table's size.
        const std::uint32_t at = kExports + static_cast<std::uint32_t>(t.bytes.size());
        t.bytes += forwarder + '\0';
        // The directory size covers the text, which puts its address inside the export directory,
        // the range that marks a forwarder.
        t.size = static_cast<std::uint32_t>(t.bytes.size());
        return std::make_pair(t, at);
    };
    // Building with 0 first gives the same size, since a function entry is fixed-width, and so
    // gives the text's address.
    const std::uint32_t forwardAt = table(0).second;
    FakeSystem system;
    TestImage image;
    image.exports = table(forwardAt).first;
    const MappedModule module = loadImage(image.build(), system.services());
    ASSERT_TRUE(module);
    for (const ExportKey& key : {ExportKey::ordinal(2), ExportKey::name("Forwarded")}) {
        const std::uintptr_t address = findExport(module, key);
        EXPECT_EQ(address, reinterpret_cast<std::uintptr_t>(module.base) + forwardAt);
        // The returned address points at the forwarder text itself.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(address)), forwarder);
    }
}

TEST(MemoryModuleExports, TablesOutsideTheBlockGiveNothing) {
    // Each case breaks one field of a mapped module's export tables in place.
    constexpr std::uint32_t kDirectoryEntry = 0x80 + 24 + 96; // data directory 0
    struct Case {
        const char* what;
        std::uint32_t field; // image address of the 32-bit field to overwrite
        std::uint32_t value;
        ExportKey key;
    };
    FakeSystem system;
    TestImage image;
    const Bytes bytes = image.build();
    // Offsets 28 and 32 of the export directory hold the functions and names tables' addresses, so
    // these are the image addresses of the first function entry and the first name pointer.
    const std::uint32_t firstFunction = testing::getU32(image.exports.bytes, 28);
    const std::uint32_t firstName = testing::getU32(image.exports.bytes, 32);
    // Offsets 24, 28, 32 and 36 of the export directory are the name count and the functions,
    // names and name-ordinals tables.
    const Case cases[] = {
        {"directory at the end", kDirectoryEntry, kImageSize - 8, ExportKey::ordinal(1)},
        {"functions table past the end", kExports + 28, kImageSize - 2, ExportKey::ordinal(1)},
        {"function address past the end", firstFunction, kImageSize + 0x100, ExportKey::ordinal(1)},
        {"names table past the end", kExports + 32, kImageSize - 2, ExportKey::name("Reset")},
        {"name ordinals past the end", kExports + 36, kImageSize, ExportKey::name("Reset")},
        {"name without an end in the block", firstName, kFiller, ExportKey::name("Reset")},
        {"name count beyond the tables", kExports + 24, 0xFFFFFFFF, ExportKey::name("Nope")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case maps afresh from the same bytes with the same FakeSystem, which hands back the
        // same arena block.
        MappedModule module = loadImage(bytes, system.services());
        ASSERT_TRUE(module);
        const Bytes before(mappedBytes(module, 0, module.size));
        Bytes patched = before;
        testing::putU32(patched, c.field, c.value);
        // The break is written into the mapped block after loading, so only findExport meets it.
        std::memcpy(module.base, patched.data(), patched.size());
        EXPECT_EQ(findExport(module, c.key), 0u);
        // The same lookup in the unbroken module finds something, so the break is what failed.
        std::memcpy(module.base, before.data(), before.size());
        // Nope is not exported and finds nothing even unbroken, so that check is skipped for it.
        if (c.key.isOrdinal() || c.key.nameValue() != "Nope") {
            EXPECT_NE(findExport(module, c.key), 0u);
        }
        releaseBlock(module, system.services());
    }
}

// ---------------------------------------------------------------------------------------------
// Seeds for the fuzz target: written only when asked, and every one must map.

TEST(MemoryModuleSeeds, WriteFuzzSeedsWhenAsked) {
    const char* dir = std::getenv("PRICEWREN_WRITE_MODULE_SEEDS");
    if (!dir)
        GTEST_SKIP() << "set PRICEWREN_WRITE_MODULE_SEEDS to a folder to write the seeds";
    // operator[] default-constructs a TestImage, so each seed differs from the full image only in
    // the fields set below.
    std::map<std::string, TestImage> seeds;
    seeds["full"] = TestImage();
    seeds["dll_entry"].pe.characteristics = 0x2102;
    seeds["dll_entry"].pe.entryPoint = kCode;
    seeds["no_imports"].withImports = false;
    seeds["no_relocations"].withRelocations = false;
    seeds["exports_only"].withImports = false;
    seeds["exports_only"].withRelocations = false;
    for (const auto& [name, image] : seeds) {
        FakeSystem system;
        const Bytes bytes = image.build();
        // Each seed must load with the fake services before it is written.
        EXPECT_TRUE(loadImage(bytes, system.services())) << name;
        std::ofstream(std::filesystem::path(dir) / (name + ".dll"), std::ios::binary) << bytes;
    }
}

} // namespace
} // namespace pricewren

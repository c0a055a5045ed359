#pragma once
// Field places of the PE32 format that the loader reads, as byte offsets.

#include <cstdint>

namespace pricewren::pe {

inline constexpr std::uint16_t kDosMagic = 0x5A4D;        // "MZ"
inline constexpr std::uint32_t kPeSignature = 0x00004550; // "PE\0\0"
inline constexpr std::uint16_t kMachineI386 = 0x014C;
inline constexpr std::uint16_t kExecutableImage = 0x0002;
inline constexpr std::uint16_t kDllImage = 0x2000;
inline constexpr std::uint32_t kMinOptionalHeaderSize = 224;

// DOS header.
inline constexpr std::uint64_t kDosHeaderSize = 64;
inline constexpr std::uint64_t kLfanew = 60;

// From e_lfanew: the signature, then the 20-byte file header, then the optional header.
inline constexpr std::uint64_t kMachine = 4;
inline constexpr std::uint64_t kNumberOfSections = 6;
inline constexpr std::uint64_t kSizeOfOptionalHeader = 20;
inline constexpr std::uint64_t kCharacteristics = 22;
inline constexpr std::uint64_t kOptionalHeader = 24;

// From the start of the 32-bit optional header.
inline constexpr std::uint64_t kAddressOfEntryPoint = 16;
inline constexpr std::uint64_t kImageBase = 28;
inline constexpr std::uint64_t kSectionAlignment = 32;
inline constexpr std::uint64_t kSizeOfImage = 56;
inline constexpr std::uint64_t kDataDirectories = 96;
inline constexpr std::uint64_t kDataDirectorySize = 8;

// Section header.
inline constexpr std::uint64_t kSectionHeaderSize = 40;
inline constexpr std::uint64_t kVirtualSize = 8;
inline constexpr std::uint64_t kVirtualAddress = 12;
inline constexpr std::uint64_t kSizeOfRawData = 16;
inline constexpr std::uint64_t kPointerToRawData = 20;

// Data directory numbers.
inline constexpr int kExportDirectory = 0;
inline constexpr int kImportDirectory = 1;
inline constexpr int kRelocationDirectory = 5;

// Import descriptor (20 bytes).
inline constexpr std::uint64_t kImportDescriptorSize = 20;
inline constexpr std::uint64_t kOriginalFirstThunk = 0;
inline constexpr std::uint64_t kImportName = 12;
inline constexpr std::uint64_t kFirstThunk = 16;
inline constexpr std::uint32_t kImportByOrdinal = 0x80000000u;

// Export directory.
inline constexpr std::uint64_t kOrdinalBase = 16;
inline constexpr std::uint64_t kNumberOfFunctions = 20;
inline constexpr std::uint64_t kNumberOfNames = 24;
inline constexpr std::uint64_t kAddressOfFunctions = 28;
inline constexpr std::uint64_t kAddressOfNames = 32;
inline constexpr std::uint64_t kAddressOfNameOrdinals = 36;

// Base relocation block header and the one entry type applied.
inline constexpr std::uint64_t kRelocationBlockHeader = 8;
inline constexpr unsigned kRelocationHighLow = 3;

// DLL entry point notices.
inline constexpr std::uint32_t kProcessDetach = 0;
inline constexpr std::uint32_t kProcessAttach = 1;

} // namespace pricewren::pe

/*
 * Validates the headers of a PE32 i386 image before mapping and derives the values the mapper
 * uses; it also reads data directories back out of a mapped block. checkImage works in order: DOS
 * header and e_lfanew, a size check covering the NT headers, then signature, machine,
 * characteristics and optional-header size, and last the section table. Each section must have its
 * raw bytes inside the image, and the block size grows to the furthest aligned section end.
 * readDataDirectory works on any span that starts with the headers, so it also serves the mapped
 * block once the headers are copied there.
 */
#include "support/module/pe_headers.h"

#include "support/module/memory_module.h"
#include "support/module/pe_format.h"

#include <algorithm>

namespace pricewren {
namespace {

// PE signature, file header and the smallest optional header accepted.
constexpr std::uint64_t kNtHeadersMinSize = 4 + 20 + pe::kMinOptionalHeaderSize;

// The end of one section in the mapped block, rounded up to the section alignment.
std::optional<std::uint64_t> alignedSectionEnd(PeSpan image, std::uint64_t header,
                                               std::uint32_t alignment) {
    auto virtualAddress = image.u32(header + pe::kVirtualAddress);
    auto virtualSize = image.u32(header + pe::kVirtualSize);
    auto rawSize = image.u32(header + pe::kSizeOfRawData);
    if (!virtualAddress || !virtualSize || !rawSize || alignment == 0)
        return std::nullopt;
    // A section occupies the larger of its virtual and raw sizes. For example, address 0x1000 with
    // sizes 0x234 and 0x400 ends at 0x1400, and alignment 0x1000 rounds that up to 0x2000.
    std::uint64_t end = std::uint64_t{*virtualAddress} + std::max(*virtualSize, *rawSize);
    return (end + alignment - 1) / alignment * alignment;
}

} // namespace

std::optional<PeHeaders> checkImage(PeSpan image) {
    if (!image.data() || image.size() < pe::kDosHeaderSize || image.u16(0) != pe::kDosMagic)
        return std::nullopt;

    PeHeaders headers;
    // These dereferences cannot fail: the 64-byte DOS header check covers e_lfanew, and the size
    // check below covers every NT header field read before the section table.
    headers.lfanew = *image.u32(pe::kLfanew);
    const std::uint64_t nt = headers.lfanew;
    if (image.size() < nt + kNtHeadersMinSize)
        return std::nullopt;

    const std::uint64_t optional = nt + pe::kOptionalHeader;
    const std::uint16_t optionalSize = *image.u16(nt + pe::kSizeOfOptionalHeader);
    headers.characteristics = *image.u16(nt + pe::kCharacteristics);
    if (image.u32(nt) != pe::kPeSignature || image.u16(nt + pe::kMachine) != pe::kMachineI386 ||
        (headers.characteristics & pe::kExecutableImage) == 0 ||
        optionalSize < pe::kMinOptionalHeaderSize)
        return std::nullopt;

    headers.numberOfSections = *image.u16(nt + pe::kNumberOfSections);
    headers.imageBase = *image.u32(optional + pe::kImageBase);
    headers.entryPoint = *image.u32(optional + pe::kAddressOfEntryPoint);
    const std::uint32_t alignment = *image.u32(optional + pe::kSectionAlignment);

    // The section table itself must lie inside the image before any of it is read.
    const std::uint64_t sectionTable = optional + optionalSize;
    const std::uint64_t headersEnd =
        sectionTable + pe::kSectionHeaderSize * headers.numberOfSections;
    if (headersEnd > image.size())
        return std::nullopt;
    headers.headersSize = static_cast<std::uint32_t>(headersEnd);

    std::uint64_t imageSize = *image.u32(optional + pe::kSizeOfImage);
    // Every section header read here lies below headersEnd, which was checked against the image
    // size. A zero section alignment rejects the image only when at least one section exists.
    for (std::uint16_t i = 0; i < headers.numberOfSections; ++i) {
        const std::uint64_t header = sectionTable + pe::kSectionHeaderSize * i;
        const std::uint64_t rawEnd = std::uint64_t{*image.u32(header + pe::kPointerToRawData)} +
                                     *image.u32(header + pe::kSizeOfRawData);
        if (rawEnd > image.size())
            return std::nullopt;
        auto end = alignedSectionEnd(image, header, alignment);
        if (!end)
            return std::nullopt;
        imageSize = std::max(imageSize, *end);
    }
    // The header copy has to fit in the block, and the block has to stay a sane size.
    if (imageSize == 0 || imageSize > kMaxMappedImageSize || imageSize < headersEnd)
        return std::nullopt;
    headers.imageSize = static_cast<std::uint32_t>(imageSize);
    return headers;
}

std::optional<DataDirectory> readDataDirectory(PeSpan block, int index) {
    auto lfanew = block.u32(pe::kLfanew);
    if (!lfanew)
        return std::nullopt;
    // The sum is 64-bit, so a large e_lfanew cannot wrap; an entry past the end of the block gives
    // nullopt.
    const std::uint64_t entry = std::uint64_t{*lfanew} + pe::kOptionalHeader +
                                pe::kDataDirectories + pe::kDataDirectorySize * index;
    auto address = block.u32(entry);
    auto size = block.u32(entry + 4);
    if (!address || !size)
        return std::nullopt;
    return DataDirectory{*address, *size};
}

} // namespace pricewren

/*
 * Builds little-endian PE32 images and their relocation, import and export payloads in memory for
 * tests. PeBuilder::build writes the DOS header, file header, optional header and section table,
 * then lays out section data, all from the builder's fields. Optional overrides (numberOfSections,
 * sizeOfImage, rawPointer, rawSize) replace the computed values, so tests can build inconsistent
 * images. The table helpers lay their bytes out as if placed at a given RVA, so each internal
 * pointer is that base plus the byte's offset. Every field write goes through putBytes, which
 * grows the buffer with zeros, so fields can be written in any order.
 */
#include "tests/support/module/pe_builder.h"

#include <algorithm>

namespace pricewren::testing {
namespace {

std::uint32_t alignUp(std::uint32_t value, std::uint32_t alignment) {
    // Rounds up to a multiple of alignment, e.g. alignUp(0x1C8, 0x200) is 0x200; an alignment of
    // zero returns the value unchanged.
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

void putBytes(Bytes& bytes, std::size_t offset, std::string_view data) {
    // Writing past the end grows the buffer, and any gap before offset becomes zero bytes.
    if (bytes.size() < offset + data.size())
        bytes.resize(offset + data.size(), '\0');
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

} // namespace

void putU16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    // Low byte first, so 0x5A4D is stored as 4D 5A.
    const char raw[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    putBytes(bytes, offset, std::string_view(raw, 2));
}

void putU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    putU16(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    putU16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

std::uint32_t getU32(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    // Walks from the most significant byte down, shifting left each time; at() throws
    // std::out_of_range when fewer than four bytes remain at offset.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
    return value;
}

Bytes PeBuilder::build() const {
    Bytes image;
    putU16(image, 0, dosMagic);
    // e_lfanew sits at offset 60 of the DOS header and gives where the NT headers start.
    putU32(image, 60, lfanew);

    // File header.
    const std::size_t nt = lfanew;
    putU32(image, nt, signature);
    putU16(image, nt + 4, machine);
    // Defaults to the real section count unless a test forces another value.
    putU16(image, nt + 6, numberOfSections.value_or(static_cast<std::uint16_t>(sections.size())));
    putU16(image, nt + 20, sizeOfOptionalHeader);
    putU16(image, nt + 22, characteristics);

    // Optional header; the fields past a short header are still written so that the image
    // has the length a good one would have.
    const std::size_t optional = nt + 24;
    const std::size_t sectionTable = optional + sizeOfOptionalHeader;
    // Each section header is 40 bytes. With lfanew 0x80, a 224-byte optional header and two
    // sections: optional is 0x98, sectionTable 0x178, headersEnd 0x1C8.
    const std::size_t headersEnd = sectionTable + 40 * sections.size();

    std::uint32_t imageEnd = alignUp(static_cast<std::uint32_t>(headersEnd), sectionAlignment);
    for (const BuiltSection& section : sections) {
        // Uses virtualSize when set, but never less than the data length; a zero virtualSize means
        // the data length.
        const auto size = std::max<std::uint32_t>(
            section.virtualSize ? section.virtualSize
                                : static_cast<std::uint32_t>(section.data.size()),
            static_cast<std::uint32_t>(section.data.size()));
        // imageEnd ends up as the highest section-aligned end among the headers and all sections.
        imageEnd = std::max(imageEnd, alignUp(section.virtualAddress + size, sectionAlignment));
    }

    putU16(image, optional, 0x010B);
    putU32(image, optional + 16, entryPoint);
    putU32(image, optional + 28, imageBase);
    putU32(image, optional + 32, sectionAlignment);
    putU32(image, optional + 36, fileAlignment);
    putU32(image, optional + 56, sizeOfImage.value_or(imageEnd));
    // SizeOfHeaders is headersEnd rounded to the file alignment, e.g. 0x1C8 becomes 0x200 at 0x200
    // alignment.
    putU32(image, optional + 60, alignUp(static_cast<std::uint32_t>(headersEnd), fileAlignment));
    // The directory count is always 16, whatever the length of directories.
    putU32(image, optional + 92, 16);
    // Each directory is an (RVA, size) pair at 96 + 8*i in the optional header.
    for (std::size_t i = 0; i < directories.size(); ++i) {
        putU32(image, optional + 96 + 8 * i, directories[i].first);
        putU32(image, optional + 100 + 8 * i, directories[i].second);
    }
    // A good image is never shorter than its headers, also when the optional header is short.
    if (image.size() < std::max(headersEnd, optional + 224))
        image.resize(std::max(headersEnd, optional + 224), '\0');

    // rawAt is the next free file offset for sections whose data the builder places itself.
    std::uint32_t rawAt = alignUp(static_cast<std::uint32_t>(headersEnd), fileAlignment);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const BuiltSection& section = sections[i];
        const std::size_t header = sectionTable + 40 * i;
        const auto dataSize = static_cast<std::uint32_t>(section.data.size());
        // A section with rawPointer only gets its header pointing there; its data is not written
        // and rawAt does not move.
        const std::uint32_t pointer = section.rawPointer.value_or(rawAt);
        // Every section gets the same name.
        putBytes(image, header, std::string_view(".sect\0\0\0", 8));
        putU32(image, header + 8, section.virtualSize ? section.virtualSize : dataSize);
        putU32(image, header + 12, section.virtualAddress);
        putU32(image, header + 16, section.rawSize.value_or(dataSize));
        putU32(image, header + 20, pointer);
        putU32(image, header + 36, 0xE0000060); // code, data, read, write, execute
        if (!section.rawPointer) {
            putBytes(image, pointer, section.data);
            rawAt = alignUp(pointer + dataSize, fileAlignment);
        }
    }
    // Pads the file to the aligned end of the last placed section.
    if (image.size() < rawAt)
        image.resize(rawAt, '\0');
    return image;
}

// Each block is the page RVA, then its byte size 8 + 2*n (14 for three entries), then the 16-bit
// entries.
Bytes relocationTable(const std::vector<RelocationBlock>& blocks) {
    Bytes table;
    for (const RelocationBlock& block : blocks) {
        const std::size_t at = table.size();
        putU32(table, at, block.page);
        putU32(table, at + 4, static_cast<std::uint32_t>(8 + 2 * block.entries.size()));
        for (std::size_t i = 0; i < block.entries.size(); ++i)
            putU16(table, at + 8 + 2 * i, block.entries[i]);
    }
    // An all-zero block header ends the table.
    const std::size_t end = table.size();
    putU32(table, end, 0);
    putU32(table, end + 4, 0);
    return table;
}

ImportTable importTable(std::uint32_t address, const std::vector<ImportLibrary>& libraries) {
    ImportTable table;
    // One 20-byte descriptor per library plus a zero one that ends the list; size counts only the
    // descriptors.
    const std::size_t descriptorsSize = 20 * (libraries.size() + 1);
    table.size = static_cast<std::uint32_t>(descriptorsSize);
    table.bytes.assign(descriptorsSize, '\0');

    // Appends data and returns its RVA, i.e. address plus its offset in the table.
    auto append = [&](std::string_view data) {
        const std::size_t at = table.bytes.size();
        putBytes(table.bytes, at, data);
        return address + static_cast<std::uint32_t>(at);
    };
    // Writes a zero-terminated list of 32-bit thunks and returns its RVA.
    auto appendThunks = [&](const std::vector<std::uint32_t>& entries) {
        Bytes list;
        for (std::size_t i = 0; i < entries.size(); ++i)
            putU32(list, 4 * i, entries[i]);
        putU32(list, 4 * entries.size(), 0);
        return append(list);
    };

    for (std::size_t l = 0; l < libraries.size(); ++l) {
        const ImportLibrary& library = libraries[l];
        std::vector<std::uint32_t> entries;
        for (const ImportFunction& function : library.functions) {
            if (function.ordinal) {
                // Setting the high bit marks an import by ordinal.
                entries.push_back(0x80000000u | *function.ordinal);
            } else {
                // A hint/name entry is a fixed 16-bit hint, the name and a terminating NUL.
                Bytes hintName("\x07\x00", 2);
                hintName += function.name;
                hintName += '\0';
                entries.push_back(append(hintName));
            }
        }
        const std::uint32_t nameAddress = append(library.name + '\0');
        // Without a lookup table the descriptor's first field stays zero and only the address
        // table exists.
        const std::uint32_t lookup = library.withLookupTable ? appendThunks(entries) : 0;
        const std::uint32_t addresses = appendThunks(entries);

        // Slot RVAs of each address-table entry let tests find where each import is bound.
        std::vector<std::uint32_t> slots;
        for (std::size_t i = 0; i < entries.size(); ++i)
            slots.push_back(addresses + static_cast<std::uint32_t>(4 * i));
        table.slots.push_back(slots);
        table.descriptors.push_back(address + static_cast<std::uint32_t>(20 * l));

        // Fields at 0, 12 and 16 are the lookup table, name and address table; the time stamp and
        // forwarder chain stay zero.
        putU32(table.bytes, 20 * l, lookup);
        putU32(table.bytes, 20 * l + 12, nameAddress);
        putU32(table.bytes, 20 * l + 16, addresses);
    }
    return table;
}

ExportTable exportTable(std::uint32_t address, std::uint32_t ordinalBase,
                        const std::vector<std::uint32_t>& functions,
                        const std::vector<ExportName>& names) {
    ExportTable table;
    // The 40-byte export directory comes first; strings and arrays follow it.
    table.bytes.assign(40, '\0');
    auto append = [&](std::string_view data) {
        const std::size_t at = table.bytes.size();
        putBytes(table.bytes, at, data);
        return address + static_cast<std::uint32_t>(at);
    };

    const std::uint32_t moduleName = append(std::string_view("built.dll\0", 10));
    Bytes functionList, nameList, ordinalList;
    for (std::size_t i = 0; i < functions.size(); ++i)
        putU32(functionList, 4 * i, functions[i]);
    std::vector<std::uint32_t> nameAddresses;
    for (const ExportName& name : names)
        nameAddresses.push_back(append(name.name + '\0'));
    for (std::size_t i = 0; i < names.size(); ++i) {
        putU32(nameList, 4 * i, nameAddresses[i]);
        // Each name maps to names[i].index in the function array, in the order given.
        putU16(ordinalList, 2 * i, names[i].index);
    }
    const std::uint32_t functionsAt = append(functionList);
    const std::uint32_t namesAt = append(nameList);
    const std::uint32_t ordinalsAt = append(ordinalList);

    putU32(table.bytes, 12, moduleName);
    putU32(table.bytes, 16, ordinalBase);
    putU32(table.bytes, 20, static_cast<std::uint32_t>(functions.size()));
    putU32(table.bytes, 24, static_cast<std::uint32_t>(names.size()));
    putU32(table.bytes, 28, functionsAt);
    putU32(table.bytes, 32, namesAt);
    putU32(table.bytes, 36, ordinalsAt);
    // Size covers the directory and everything appended after it.
    table.size = static_cast<std::uint32_t>(table.bytes.size());
    return table;
}

} // namespace pricewren::testing

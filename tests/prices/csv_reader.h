#pragma once
// A small RFC 4180 reader for the export tests, written independently of the writer: quoted
// fields with doubled quotes, CR LF between records, no trailing empty record.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren::testing {

using CsvRecords = std::vector<std::vector<std::string>>;

// nullopt when the text breaks the format (a stray quote, a bare CR or LF, a missing final CR LF).
inline std::optional<CsvRecords> readCsv(std::string_view text) {
    CsvRecords records;
    std::vector<std::string> record;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size()) {
                    return std::nullopt;
                }
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == '"') {
                    return std::nullopt;
                }
                field += text[i++];
            }
        }
        if (i < text.size() && text[i] == ',') {
            record.push_back(std::move(field));
            field.clear();
            ++i;
            continue;
        }
        if (text.substr(i, 2) != "\r\n") {
            return std::nullopt;
        }
        record.push_back(std::move(field));
        field.clear();
        records.push_back(std::move(record));
        record.clear();
        i += 2;
    }
    return records;
}

} // namespace pricewren::testing

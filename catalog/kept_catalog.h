#pragma once
// Kept catalogs: the gzip bytes of the last catalog download for each data region and name
// language, kept in the data folder, so that a start whose download fails lists that region's
// own last catalog before falling back to the local catalog file.

#include "support/core/large_text.h"
#include "support/core/texts.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace pricewren {

// What a store's catalog inflates to, give or take: tens of megabytes (the decoder's memory is
// prepared for a text this large from the start).
inline constexpr std::size_t kCatalogTextBytes = std::size_t{16} << 20;

// "catalog-<region code>-<locale>.json.gz", the locale as the catalog address has it
// ("zh_TW" for the Chinese name language, "en_<region code>" for any other); empty when the
// region code is not two ASCII letters.
std::string keptCatalogName(std::string_view regionCode, std::string_view nameLanguage);

// Replaces the kept catalog of the region and language in `folder` with a download's gzip
// bytes (a new file renamed over the old one), when they decoded whole into decodedSize bytes
// (more than none): a stream cut short decodes to a prefix and is not kept. Returns whether it
// was written.
bool keepCatalog(std::string_view folder, std::string_view gzipBytes, std::size_t decodedSize,
                 std::string_view regionCode, std::string_view nameLanguage);

// The kept catalog's text from `folder`: decompressed and parsed once as a check. nullopt when
// there is none, or it does not decompress or parse, or a stop was asked for meanwhile: then it
// counts as missing.
std::optional<LargeText> keptCatalogText(std::string_view folder, std::string_view regionCode,
                                         std::string_view nameLanguage, std::stop_token stop = {});

// When the kept catalog of the region and language in `folder` was written (its file's time);
// nullopt when there is none.
std::optional<std::chrono::system_clock::time_point> keptCatalogTime(std::string_view folder,
                                                                     std::string_view regionCode,
                                                                     std::string_view nameLanguage);

// "2026-12-13 19:40": a moment as the user's clock showed it, to the minute.
std::string localMinuteText(std::chrono::system_clock::time_point moment);

} // namespace pricewren

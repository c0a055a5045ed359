#include "catalog/kept_catalog.h"

#include "platform/platform.h"
#include "support/json/json_document.h"
#include "support/module/gzip_codec.h"

#include <cstdint>

namespace pricewren {

namespace {

// The decoder is fed in slices of this size, so that a stop is noticed between two of them.
constexpr std::size_t decodeSlice = 64 * 1024;

bool isRegionCode(std::string_view code) {
    if (code.size() != 2) {
        return false;
    }
    for (const char c : code) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            return false;
        }
    }
    return true;
}

// Whether a gzip stream decoded whole: its last four bytes hold the decoded size (mod 2^32),
// and a stream cut short decodes to a prefix.
bool decodedWhole(std::string_view gzipBytes, std::size_t decodedSize) {
    if (gzipBytes.size() < 18) { // the smallest gzip stream
        return false;
    }
    std::uint32_t size = 0;
    for (std::size_t i = gzipBytes.size(); i > gzipBytes.size() - 4; --i) {
        size = (size << 8) | static_cast<unsigned char>(gzipBytes[i - 1]);
    }
    return size == static_cast<std::uint32_t>(decodedSize);
}

std::string keptCatalogPath(std::string_view folder, std::string_view regionCode,
                            std::string_view nameLanguage) {
    const std::string name = keptCatalogName(regionCode, nameLanguage);
    return name.empty() ? std::string() : concatTexts({folder, "/", name});
}

} // namespace

std::string keptCatalogName(std::string_view regionCode, std::string_view nameLanguage) {
    if (!isRegionCode(regionCode)) {
        return {};
    }
    const std::string locale =
        nameLanguage == "繁中" ? std::string("zh_TW") : concatTexts({"en_", regionCode});
    return concatTexts({"catalog-", regionCode, "-", locale, ".json.gz"});
}

bool keepCatalog(std::string_view folder, std::string_view gzipBytes, std::size_t decodedSize,
                 std::string_view regionCode, std::string_view nameLanguage) {
    const std::string path = keptCatalogPath(folder, regionCode, nameLanguage);
    return !path.empty() && decodedSize > 0 && decodedWhole(gzipBytes, decodedSize) &&
           platform::writeWholeFile(path, gzipBytes);
}

std::optional<LargeText> keptCatalogText(std::string_view folder, std::string_view regionCode,
                                         std::string_view nameLanguage, std::stop_token stop) {
    const std::string path = keptCatalogPath(folder, regionCode, nameLanguage);
    if (path.empty()) {
        return std::nullopt;
    }
    std::optional<Bytes> bytes = platform::readWholeFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    GzipStream stream(GzipCodec::kMaxOutputBytes, kCatalogTextBytes);
    const std::string_view data(*bytes);
    for (std::size_t at = 0; at < data.size() && !stream.failed() && !stream.ended();
         at += decodeSlice) {
        if (stop.stop_requested()) {
            return std::nullopt;
        }
        stream.feed(data.substr(at, decodeSlice));
    }
    LargeText text = stream.take();
    const bool whole = decodedWhole(data, text.size());
    bytes.reset();
    if (text.empty() || !whole) {
        return std::nullopt;
    }
    // The listing parses it again; this parse only decides whether the kept file is usable,
    // so that a damaged one falls through to the local catalog file instead of ending the run.
    {
        JsonDocument check;
        if (!check.parse(text)) {
            return std::nullopt;
        }
    }
    return text;
}

} // namespace pricewren

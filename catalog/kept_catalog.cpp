#include "catalog/kept_catalog.h"

#include "platform/platform.h"
#include "support/json/json_document.h"
#include "support/module/gzip_codec.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <system_error>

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

std::optional<std::chrono::system_clock::time_point>
keptCatalogTime(std::string_view folder, std::string_view regionCode,
                std::string_view nameLanguage) {
    const std::string path = keptCatalogPath(folder, regionCode, nameLanguage);
    if (path.empty()) {
        return std::nullopt;
    }
    std::error_code error;
    const std::filesystem::file_time_type written =
        std::filesystem::last_write_time(std::filesystem::path(path), error);
    if (error) {
        return std::nullopt;
    }
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(written));
}

std::string localMinuteText(std::chrono::system_clock::time_point moment) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return {};
    }
    // Written digit by digit: the user's locale has no say in how the numbers look.
    const auto digits = [](int value, int width) {
        std::array<char, 16> buffer{};
        const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        std::string text(buffer.data(), ec == std::errc() ? end : buffer.data());
        if (static_cast<int>(text.size()) < width) {
            text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
        }
        return text;
    };
    return concatTexts({digits(local.tm_year + 1900, 4), "-", digits(local.tm_mon + 1, 2), "-",
                        digits(local.tm_mday, 2), " ", digits(local.tm_hour, 2), ":",
                        digits(local.tm_min, 2)});
}

} // namespace pricewren

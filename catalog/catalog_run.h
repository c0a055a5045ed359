#pragma once
// Getting the catalog of the chosen data region and name language: the store's download, or
// when that fails this region's kept catalog, or the local catalog file. What was had and from
// where is the result; whoever asked decides what to tell the user.

#include "support/core/large_text.h"
#include "support/core/texts.h"
#include "support/http/endpoints.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace pricewren {

inline constexpr std::string_view downloadCaption =
    "当前下载最新的商店数据...请稍候! - 下载速度取决于当前网络环境";
inline constexpr std::string_view loadingCaption = "当前正在加载数据...请稍候!";
inline constexpr std::string_view catalogFileName = "origin_data.json";

// Where the catalog comes from.
struct CatalogSource {
    std::string regionCode;   // the data region's two letters
    std::string nameLanguage; // "繁中" for the traditional-Chinese names, else English
    Endpoint store;           // the store API
    std::string dataFolder;   // holds the kept catalogs and the local catalog file
    int deadlineMs = 0;       // the download's total deadline; 0: the program's catalog deadline
};

enum class CatalogOrigin {
    Download,  // the store's catalog, downloaded now
    Kept,      // the data region's kept catalog of an earlier download
    LocalFile, // the local catalog file (its text may still be unusable)
    None,      // no catalog anywhere
    Stopped,   // a stop was asked for before a catalog was had
};

// Why the download gave no catalog.
enum class DownloadProblem {
    None,       // it gave the catalog
    NoAnswer,   // no answer came: the network, the store's host, a time-out
    HttpStatus, // the store answered with another status than 200 (httpStatus)
    BadBody,    // a 200 answer whose body is no whole catalog
    Stopped,    // a stop was asked for
};

struct CatalogFetch {
    CatalogOrigin origin = CatalogOrigin::None;
    LargeText text;
    // Why the download gave no catalog (empty when it did): for the log, not for the user.
    std::string downloadFailure;
    // The same for the user: what went wrong and, for an answer, its status.
    DownloadProblem problem = DownloadProblem::None;
    int httpStatus = 0;
    // When the kept catalog that was listed instead was written.
    std::optional<std::chrono::system_clock::time_point> keptAt;
    // A download's gzip bytes and what they decoded to, for keepDownload.
    Bytes downloadedGzip;
    std::size_t decodedSize = 0;
};

// Whether the catalog came from elsewhere than the download (the user is told the latest data
// could not be loaded).
inline bool isFallback(CatalogOrigin origin) {
    return origin == CatalogOrigin::Kept || origin == CatalogOrigin::LocalFile;
}

// What kept the download from giving the catalog, in the user's words ("网络错误,无法连接商店",
// "商店返回了 HTTP 503"); empty when nothing did.
std::string downloadProblemText(const CatalogFetch& fetch);

// Downloads the catalog, decompressing it as it arrives, or falls back. progress is called on
// the calling thread with the captions to show: the download caption first, then the bytes
// received a few times a second. A stop ends the download at once.
CatalogFetch fetchCatalog(const CatalogSource& source, std::stop_token stop = {},
                          const std::function<void(std::string caption)>& progress = {});

// Keeps a download's gzip bytes as the region's kept catalog for a start without the store
// (nothing for a catalog that did not come from the download). Returns whether it was written.
bool keepDownload(const CatalogSource& source, const CatalogFetch& fetch);

} // namespace pricewren

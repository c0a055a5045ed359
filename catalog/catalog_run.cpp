#include "catalog/catalog_run.h"

#include "catalog/download_progress.h"
#include "catalog/kept_catalog.h"
#include "catalog/store_requests.h"
#include "platform/platform.h"
#include "support/core/numbers.h"
#include "support/http/http_request.h"
#include "support/module/gzip_codec.h"

namespace pricewren {

namespace {

constexpr std::chrono::milliseconds progressInterval{250};

// The downloaded catalog, decompressed as it arrives; empty text and the cause when the
// download failed or its body does not decompress (a 200 answer that is no gzip is as useless
// as no answer).
void downloadCatalog(const CatalogSource& source, std::stop_token stop,
                     const std::function<void(std::string)>& progress, CatalogFetch& fetch) {
    HttpRequest request;
    request.setStopToken(stop);
    request.setTotalDeadline(source.deadlineMs > 0 ? source.deadlineMs
                                                   : requestDeadlines().catalogMs);
    ProgressThrottle throttle(progressInterval, ProgressThrottle::Clock::now());
    if (progress) {
        request.setProgressCallback([&](std::int64_t received, std::int64_t announced) {
            if (received > 0 && throttle.admit(received, ProgressThrottle::Clock::now())) {
                progress(downloadProgressCaption(received, announced));
            }
        });
    }
    // The body is inflated on this thread while the next pieces are on their way, so the
    // text is ready when the last piece has come. Only the 200 answer's body is the catalog
    // (a redirect's page comes before it).
    GzipStream stream(GzipCodec::kMaxOutputBytes, kCatalogTextBytes);
    request.setBodyPieceCallback([&stream, &stop](int status, std::string_view piece) {
        if (status == 200) {
            stream.feed(piece);
        }
        return !stop.stop_requested();
    });
    openStoreRequest(request, source.store, catalogPath(source.regionCode, source.nameLanguage),
                     true);
    request.send();
    if (stop.stop_requested()) {
        fetch.downloadFailure = "stopped";
        fetch.problem = DownloadProblem::Stopped;
        return;
    }
    if (request.status() != 200) {
        fetch.httpStatus = request.status();
        fetch.problem =
            request.status() == 0 ? DownloadProblem::NoAnswer : DownloadProblem::HttpStatus;
        fetch.downloadFailure = request.status() == 0
                                    ? "no answer"
                                    : concatTexts({"HTTP ", formatInteger(request.status())});
        return;
    }
    fetch.httpStatus = 200;
    // A body cut short decodes to a prefix of the catalog, which would list as if it were all
    // of it: such a download counts as failed, and so does one past the output bound.
    if (!stream.ended() || stream.failed()) {
        fetch.downloadFailure = "the body is no whole gzip stream";
        fetch.problem = DownloadProblem::BadBody;
        return;
    }
    fetch.text = stream.take();
    if (fetch.text.empty()) {
        fetch.downloadFailure = "the catalog is empty";
        fetch.problem = DownloadProblem::BadBody;
        return;
    }
    fetch.origin = CatalogOrigin::Download;
    fetch.decodedSize = fetch.text.size();
    fetch.downloadedGzip = request.responseBody();
}

} // namespace

std::string downloadProblemText(const CatalogFetch& fetch) {
    switch (fetch.problem) {
    case DownloadProblem::None:
        return {};
    case DownloadProblem::NoAnswer:
        return "网络错误,无法连接商店";
    case DownloadProblem::HttpStatus:
        return concatTexts({"商店返回了 HTTP ", formatInteger(fetch.httpStatus)});
    case DownloadProblem::BadBody:
        return "商店发来的数据不完整或已损坏";
    case DownloadProblem::Stopped:
        return "下载已中止";
    }
    return {};
}

CatalogFetch fetchCatalog(const CatalogSource& source, std::stop_token stop,
                          const std::function<void(std::string caption)>& progress) {
    CatalogFetch fetch;
    if (progress) {
        progress(std::string(downloadCaption));
    }
    downloadCatalog(source, stop, progress, fetch);
    if (fetch.origin == CatalogOrigin::Download) {
        return fetch;
    }
    if (stop.stop_requested()) {
        fetch.origin = CatalogOrigin::Stopped;
        return fetch;
    }
    // This region's kept catalog comes before the local file; a damaged one counts as none.
    if (std::optional<LargeText> kept =
            keptCatalogText(source.dataFolder, source.regionCode, source.nameLanguage, stop)) {
        fetch.origin = CatalogOrigin::Kept;
        fetch.text = std::move(*kept);
        fetch.keptAt = keptCatalogTime(source.dataFolder, source.regionCode, source.nameLanguage);
        return fetch;
    }
    if (stop.stop_requested()) {
        fetch.origin = CatalogOrigin::Stopped;
        return fetch;
    }
    const std::string path = concatTexts({source.dataFolder, "/", catalogFileName});
    if (!platform::fileExists(path)) {
        fetch.origin = CatalogOrigin::None;
        return fetch;
    }
    fetch.origin = CatalogOrigin::LocalFile;
    fetch.text = platform::readWholeFile(path).value_or(Bytes());
    return fetch;
}

bool keepDownload(const CatalogSource& source, const CatalogFetch& fetch) {
    return fetch.origin == CatalogOrigin::Download &&
           keepCatalog(source.dataFolder, fetch.downloadedGzip, fetch.decodedSize,
                       source.regionCode, source.nameLanguage);
}

} // namespace pricewren

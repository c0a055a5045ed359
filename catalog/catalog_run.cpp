#include "catalog/catalog_run.h"

#include "catalog/catalog_listing.h"
#include "catalog/download_progress.h"
#include "catalog/kept_catalog.h"
#include "catalog/store_requests.h"
#include "platform/platform.h"
#include "platform/window_ops.h"
#include "support/core/texts.h"
#include "support/globals/program_globals.h"
#include "support/http/http_request.h"
#include "support/module/gzip_codec.h"

namespace pricewren {

namespace {

// The local catalog file, when the download failed; ends the program when there is none.
Bytes readCatalogFile() {
    const std::string path = concatTexts({platform::dataFolder(), "/", catalogFileName});
    if (!platform::fileExists(path)) {
        platform::messageBox(noCatalogText, noCatalogTitle);
        platform::endProgram(0);
    }
    platform::messageBox(localCatalogText, localCatalogTitle);
    return platform::readWholeFile(path).value_or(Bytes());
}

constexpr std::chrono::milliseconds progressInterval{250};

// The downloaded catalog, decompressed; empty when the download failed or its body does not
// decompress (a 200 answer that is no gzip is as useless as no answer).
Bytes downloadCatalog(WindowOps& window) {
    ProgramGlobals& g = globals();
    HttpRequest request;
    window.setCaption(downloadCaption);
    request.setTotalDeadline(requestDeadlines().catalogMs);
    ProgressThrottle throttle(progressInterval, ProgressThrottle::Clock::now());
    request.setProgressCallback([&](std::int64_t received, std::int64_t announced) {
        if (received > 0 && throttle.admit(received, ProgressThrottle::Clock::now())) {
            window.setCaption(downloadProgressCaption(received, announced));
        }
    });
    openStoreRequest(request, catalogPath(g.dataRegionCode, g.nameLanguage), true);
    request.send();
    if (request.status() != 200 || !g.gzipCodec) {
        return {};
    }
    // A body cut short decodes to a prefix of the catalog, which would list as if it were all
    // of it: such a download counts as failed.
    bool whole = false;
    Bytes text =
        g.gzipCodec->decompress(request.responseBody(), GzipCodec::kMaxOutputBytes, &whole);
    if (!whole) {
        return {};
    }
    // A download that decompresses is kept for this region's next start without the store.
    if (!text.empty()) {
        keepCatalog(request.responseBody(), text, g.dataRegionCode, g.nameLanguage);
    }
    return text;
}

void runCatalog(WindowOps& window, const CatalogRunHooks& hooks) {
    ProgramGlobals& g = globals();
    g.catalogText = downloadCatalog(window);
    if (g.catalogText.empty()) {
        // This region's kept catalog comes before the local file; a damaged one counts as none.
        if (std::optional<Bytes> kept = keptCatalogText(g.dataRegionCode, g.nameLanguage)) {
            platform::messageBox(localCatalogText, localCatalogTitle);
            g.catalogText = std::move(*kept);
        } else {
            g.catalogText = readCatalogFile();
        }
    }
    window.setCaption(loadingCaption);
    window.setWindowEnabled(false);
    if (hooks.loadRates) {
        hooks.loadRates();
    }
    listCatalog(window);
}

} // namespace

void catalogRun(WindowOps& window, const CatalogRunHooks& hooks) {
    try {
        runCatalog(window, hooks);
    } catch (...) {
        if (platform::programEnding()) {
            throw;
        }
        // Whatever broke the listing (memory, a reader's fault), the window must not stay
        // disabled with a loading caption: the catalog counts as unreadable.
        platform::messageBox(parseFailedText, parseFailedTitle);
        platform::endProgram(0);
    }
}

} // namespace pricewren

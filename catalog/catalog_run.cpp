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

#include <memory>
#include <system_error>
#include <thread>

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

// Writes the kept catalog beside the listing, which does not need it: the file (with its
// flush to disk) costs tens of milliseconds that would otherwise hold the window disabled.
// The write has ended when the catalog run ends, whichever way it ends.
class KeptCatalogWrite {
public:
    KeptCatalogWrite() = default;
    KeptCatalogWrite(const KeptCatalogWrite&) = delete;
    KeptCatalogWrite& operator=(const KeptCatalogWrite&) = delete;
    ~KeptCatalogWrite() {
        if (writer_.joinable()) {
            writer_.join();
        }
    }

    void start(Bytes gzipBytes, std::size_t decodedSize, std::string regionCode,
               std::string nameLanguage) {
        auto write = [gzip = std::make_shared<const Bytes>(std::move(gzipBytes)), decodedSize,
                      region = std::move(regionCode), language = std::move(nameLanguage)] {
            keepCatalog(*gzip, decodedSize, region, language);
        };
        try {
            writer_ = std::thread(write);
        } catch (const std::system_error&) {
            // No thread to be had: the listing waits for the file instead.
            write();
        }
    }

private:
    std::thread writer_;
};

// The downloaded catalog, decompressed as it arrives; empty when the download failed or its
// body does not decompress (a 200 answer that is no gzip is as useless as no answer).
LargeText downloadCatalog(WindowOps& window, KeptCatalogWrite& keeping) {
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
    // The body is inflated on this thread while the next pieces are on their way, so the
    // text is ready when the last piece has come. Only the 200 answer's body is the catalog
    // (a redirect's page comes before it).
    GzipStream stream(GzipCodec::kMaxOutputBytes, kCatalogTextBytes);
    request.setBodyPieceCallback([&stream](int status, std::string_view piece) {
        if (status == 200) {
            stream.feed(piece);
        }
        return true;
    });
    openStoreRequest(request, catalogPath(g.dataRegionCode, g.nameLanguage), true);
    request.send();
    if (request.status() != 200 || !g.gzipCodec) {
        return {};
    }
    // A body cut short decodes to a prefix of the catalog, which would list as if it were all
    // of it: such a download counts as failed, and so does one past the output bound.
    if (!stream.ended() || stream.failed()) {
        return {};
    }
    LargeText text = stream.take();
    // A download that decompresses is kept for this region's next start without the store.
    if (!text.empty()) {
        keeping.start(request.responseBody(), text.size(), g.dataRegionCode, g.nameLanguage);
    }
    return text;
}

void runCatalog(WindowOps& window, const CatalogRunHooks& hooks) {
    ProgramGlobals& g = globals();
    KeptCatalogWrite keeping;
    g.catalogText = downloadCatalog(window, keeping);
    if (g.catalogText.empty()) {
        // This region's kept catalog comes before the local file; a damaged one counts as none.
        if (std::optional<LargeText> kept = keptCatalogText(g.dataRegionCode, g.nameLanguage)) {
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

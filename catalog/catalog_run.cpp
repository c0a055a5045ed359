#include "catalog/catalog_run.h"

#include "catalog/catalog_listing.h"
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

} // namespace

void catalogRun(WindowOps& window, const CatalogRunHooks& hooks) {
    ProgramGlobals& g = globals();
    {
        HttpRequest request;
        window.setCaption(downloadCaption);
        openStoreRequest(request, catalogPath(g.dataRegionCode, g.nameLanguage), true);
        request.send();
        if (request.status() == 200) {
            g.catalogText = g.gzipCodec ? g.gzipCodec->decompress(request.responseBody()) : Bytes();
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

} // namespace pricewren

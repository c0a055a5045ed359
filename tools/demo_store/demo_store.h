#pragma once
// The demo store: the store API, the store web site, the four rate sites and the maker's
// announcement, served on 127.0.0.1 over HTTPS (with a certificate made at start) and over plain
// HTTP. Tests start it in-process; the pricewren_demo_store program serves it for a person.
// Faults can be switched on per path or for every path, and every request is recorded.

#include "tools/catalog_gen/catalog_generator.h"
#include "tools/demo_store/demo_pages.h"
#include "tools/demo_store/loopback_server.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pricewren {

struct DemoFault {
    int status = 0;               // answer with this status (and a short page) instead
    int delayMs = 0;              // wait this long before answering
    bool resetMidBody = false;    // reset the connection halfway through the body
    bool truncateGzip = false;    // send only the first half of the body
    bool garbageBody = false;     // send 4 KiB of noise with status 200
    bool maintenancePage = false; // send an HTML page saying the service is down, status 200
    size_t largeBodyBytes = 0;    // send this many bytes of noise with status 200
    int dripMs = 0;               // send the body one byte at a time, this long apart
};

// How one rate site behaves; the default answers every currency it knows with its page.
struct RateSiteSwitch {
    bool refused = false;        // reset the connection without any answer (a transport failure)
    int status = 0;              // answer every currency with this status instead (500, ...)
    bool withoutPattern = false; // a page in the site's layout but without the rate row
    int delayMs = 0;             // wait this long before answering
    std::string failingCurrency; // this one currency alone is answered with status 500
};

// A failure of the rating service's answer for one region.
enum class RatingFault {
    None,
    Reset,     // half the answer, then the connection is reset
    Status500, // an error page with status 500
    EmptyBody, // status 200 without a body
    NotXml,    // status 200 with text that is no XML
    OtherRoot, // status 200 with XML whose root is not offerRatingResults
    Nonsense,  // a rating answer whose every amount is "NaN", as a broken service might send
};

struct DemoStoreOptions {
    int catalogOffers = 3000;
    unsigned seed = 1;
    int onSaleCount = 65;
    int ratingDelayMs = 0; // every rating answer waits this long
    // Countries whose rating answers wait this long instead (a slow regional shop).
    std::map<std::string, int> slowRegions;
    // Every rating answer also carries this many results for offers nobody asked for, as a
    // broken or hostile rating service might send.
    int ratingFloodOffers = 0;
    // Prices set by hand and offers withdrawn (see DemoStore::setRatedPrice, setWithdrawn).
    RatingOverrides ratingOverrides;
    bool http2 = false; // the HTTPS listener also offers HTTP/2 (ALPN "h2")
};

class DemoStore {
public:
    explicit DemoStore(DemoStoreOptions options = {});
    ~DemoStore();

    // Makes the certificate, writes the authority's certificate to caFilePath and starts both
    // listeners (ports 0: free ones).
    bool start(const std::string& caFilePath, int httpsPort = 0, int httpPort = 0);
    void stop();

    int httpsPort() const { return https_.port(); }
    int httpPort() const { return http_.port(); }
    const std::string& caFile() const { return caFile_; }

    // Points every service of the program's endpoints at this store and trusts its authority.
    void pointEndpointsHere() const;
    // The same as an override file's text.
    std::string endpointsFileText() const;

    void setOnSaleCount(int count);
    // Path without query, e.g. "/Lumaro/TarnPatch.cfg".
    void setFault(const std::string& path, DemoFault fault);
    void setGlobalFault(DemoFault fault);
    void clearFaults();
    // Delays every answer of the rating service by ms milliseconds (0: none).
    void setRatingDelay(int ms);
    // Delays the rating answers for one country by ms milliseconds instead (0: as the others).
    void setRegionDelay(const std::string& country, int ms);
    // Adds this many results for offers never asked for to every rating answer (0: none).
    void setRatingFlood(int extraOffers);
    // Makes the rating answer for one country fail that way (RatingFault::None: normal again).
    void setRatingFault(const std::string& country, RatingFault fault);
    // Makes the rating service answer `price` (as written, e.g. "0.00") for one offer in one
    // country instead of the offer's own price there; an empty price gives it back its own.
    void setRatedPrice(const std::string& offerId, const std::string& country, std::string price);
    // A withdrawn offer is in no region's rating answer, as for an offer the store no longer
    // sells; withdrawn false sells it again.
    // The regular price (originalUnitPrice) the rating service answers for an offer in a country,
    // above its price for a sale; an empty one gives the price again.
    void setRegularPrice(const std::string& offerId, const std::string& country,
                         std::string regular);
    void setWithdrawn(const std::string& offerId, bool withdrawn);
    // Every price set and every withdrawal undone.
    void clearRatingOverrides();
    // Switches one rate site's behaviour; a default RateSiteSwitch puts it back to normal.
    void setRateSiteSwitch(RateSite site, RateSiteSwitch behaviour);

    // Every request of both listeners: the HTTPS ones in arrival order, then the HTTP ones.
    std::vector<RecordedRequest> requests() const;
    void clearRequests();
    int connectionCount() const { return https_.connectionCount() + http_.connectionCount(); }
    // How many of the HTTPS connections chose HTTP/2.
    int http2ConnectionCount() const { return https_.http2ConnectionCount(); }

    // The catalog offered for a name language (generated once, then kept).
    const GeneratedCatalog& catalog(bool chinese);
    // The catalog path of a region for a name language, as the download asks for it.
    static std::string catalogPath(const std::string& country, bool chinese);
    // The store paths the on-sale search reports, in order.
    std::vector<std::string> onSalePaths();

private:
    ServerResponse handle(const RecordedRequest& request);
    ServerResponse route(const RecordedRequest& request);
    ServerResponse rateSiteAnswer(RateSite site, const std::string& currency);
    const std::string& compressedCatalog(bool chinese);

    DemoStoreOptions options_;
    TlsIdentity identity_;
    std::string caFile_;
    LoopbackServer https_;
    LoopbackServer http_;

    mutable std::mutex mutex_;
    std::map<std::string, DemoFault> faults_;
    DemoFault globalFault_;
    bool hasGlobalFault_ = false;
    std::map<std::string, RatingFault> ratingFaults_;
    RateSiteSwitch rateSwitches_[kDemoRateSourceCount];
    std::unique_ptr<GeneratedCatalog> catalogs_[2];
    std::string compressed_[2];
};

} // namespace pricewren

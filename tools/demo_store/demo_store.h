#pragma once
// The demo store: the store API, the store web site, the four rate sites and the maker's
// announcement, served on 127.0.0.1 over HTTPS (with a certificate made at start) and over plain
// HTTP. Tests start it in-process; the pricewren_demo_store program serves it for a person.
// Faults can be switched on per path or for every path, and every request is recorded.

#include "bench/catalog_gen/catalog_generator.h"
#include "tools/demo_store/loopback_server.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pricewren {

struct DemoFault {
    int status = 0;            // answer with this status (and a short page) instead
    int delayMs = 0;           // wait this long before answering
    bool resetMidBody = false; // reset the connection halfway through the body
    bool truncateGzip = false; // send only the first half of the body
    bool garbageBody = false;  // send 4 KiB of noise with status 200
    size_t largeBodyBytes = 0; // send this many bytes of noise with status 200
};

struct DemoStoreOptions {
    int catalogOffers = 3000;
    unsigned seed = 1;
    int onSaleCount = 65;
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

    // Every request of both listeners: the HTTPS ones in arrival order, then the HTTP ones.
    std::vector<RecordedRequest> requests() const;
    void clearRequests();
    int connectionCount() const { return https_.connectionCount() + http_.connectionCount(); }

    // The catalog offered for a name language (generated once, then kept).
    const GeneratedCatalog& catalog(bool chinese);
    // The catalog path of a region for a name language, as the download asks for it.
    static std::string catalogPath(const std::string& country, bool chinese);
    // The store paths the on-sale search reports, in order.
    std::vector<std::string> onSalePaths();

private:
    ServerResponse handle(const RecordedRequest& request);
    ServerResponse route(const RecordedRequest& request);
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
    std::unique_ptr<GeneratedCatalog> catalogs_[2];
    std::string compressed_[2];
};

} // namespace pricewren

#include "tools/demo_store/demo_store.h"

#include "support/http/endpoints.h"
#include "support/module/gzip_codec.h"
#include "tools/demo_store/demo_pages.h"

#include <algorithm>
#include <cstdlib>
#include <random>

namespace pricewren {

namespace {

// Deterministic junk: the same seed and size always give the same bytes, so tests can compare
// bodies. Each byte is the low 8 bits of one mt19937 output.
std::string noise(size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::string out(bytes, '\0');
    for (char& c : out) {
        c = static_cast<char>(random() & 0xFF);
    }
    return out;
}

// The only header set is Content-Type. Delay, reset and drip keep the defaults of ServerResponse
// unless the caller sets them.
ServerResponse page(int status, const std::string& reason, const std::string& contentType,
                    std::string body) {
    ServerResponse response;
    response.status = status;
    response.reason = reason;
    response.headers.emplace_back("Content-Type", contentType);
    response.body = std::move(body);
    return response;
}

ServerResponse notFound() {
    return page(404, "Not Found", "text/html; charset=utf-8",
                "<html><body><h1>404 Not Found</h1></body></html>\n");
}

// Reason phrases for the statuses that faults may inject. Any other code gets the generic
// "Status", so 418 is sent as "418 Status".
std::string reasonFor(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Keeps empty pieces: "a,,b" gives {"a","","b"} and "a," gives {"a",""}. Only an empty text gives
// no pieces at all. When no separator is left, end is npos and substr takes the rest of the text.
std::vector<std::string> splitList(const std::string& text, char separator) {
    std::vector<std::string> parts;
    if (text.empty()) {
        return parts;
    }
    size_t pos = 0;
    while (true) {
        size_t end = text.find(separator, pos);
        parts.push_back(text.substr(pos, end == std::string::npos ? end : end - pos));
        if (end == std::string::npos) {
            break;
        }
        pos = end + 1;
    }
    return parts;
}

// The raw value of a query key: the rating service reads offer ids without decoding.
std::string rawParameter(const std::string& query, const std::string& name) {
    // The first pair whose key matches wins. A key written without '=' yields an empty value, the
    // same as an absent key.
    for (const std::string& pair : splitList(query, '&')) {
        size_t equals = pair.find('=');
        if (pair.substr(0, equals) == name) {
            return equals == std::string::npos ? std::string() : pair.substr(equals + 1);
        }
    }
    return {};
}

} // namespace

// Both servers share one handler, so routing never depends on which port a request came in on. The
// lambdas capture this, and the destructor stops both servers before the members go away.
DemoStore::DemoStore(DemoStoreOptions options)
    : options_(options), https_([this](const RecordedRequest& r) { return handle(r); }),
      http_([this](const RecordedRequest& r) { return handle(r); }) {}

DemoStore::~DemoStore() {
    stop();
}

// A fresh loopback identity is made on every start, and its CA is written to disk before anything
// listens. If the plain server fails to start, the HTTPS one is stopped, so a false return leaves
// nothing running. HTTP/2 is set before the HTTPS server starts.
bool DemoStore::start(const std::string& caFilePath, int httpsPort, int httpPort) {
    identity_ = makeLoopbackIdentity();
    if (identity_.empty() || !writeTextFile(caFilePath, identity_.caPem)) {
        return false;
    }
    caFile_ = caFilePath;
    https_.setHttp2(options_.http2);
    if (!https_.start(&identity_, httpsPort)) {
        return false;
    }
    if (!http_.start(nullptr, httpPort)) {
        https_.stop();
        return false;
    }
    return true;
}

void DemoStore::stop() {
    https_.stop();
    http_.stop();
}

// The two rate sites read over plain HTTP (ip138 and 55cha) go to the http port, and every other
// service goes to the https port. The extra CA file lets clients trust the loopback identity. This
// split must match endpointsFileText.
void DemoStore::pointEndpointsHere() const {
    std::string secure = "127.0.0.1:" + std::to_string(httpsPort());
    std::string plain = "127.0.0.1:" + std::to_string(httpPort());
    overrideEndpoint(Service::StoreApi, Endpoint{"https", secure});
    overrideEndpoint(Service::StoreWeb, Endpoint{"https", secure});
    overrideEndpoint(Service::Rate123Cha, Endpoint{"https", secure});
    overrideEndpoint(Service::RateIp138, Endpoint{"http", plain});
    overrideEndpoint(Service::Rate91Guzhi, Endpoint{"https", secure});
    overrideEndpoint(Service::Rate55Cha, Endpoint{"http", plain});
    overrideEndpoint(Service::RateEcb, Endpoint{"https", secure});
    overrideEndpoint(Service::Maker, Endpoint{"https", secure});
    setExtraCaFile(caFile_);
}

// The same service-to-port mapping as pointEndpointsHere, written as sections for a process that
// reads an endpoints file. Keep the two lists in step.
std::string DemoStore::endpointsFileText() const {
    std::string text = "; Every service on the demo store\n";
    auto section = [&](const char* name, const char* scheme, int port) {
        text += std::string("[") + name + "]\nscheme = " + scheme +
                "\nhost = 127.0.0.1\nport = " + std::to_string(port) + "\n";
    };
    section("store_api", "https", httpsPort());
    section("store_web", "https", httpsPort());
    section("rate_123cha", "https", httpsPort());
    section("rate_ip138", "http", httpPort());
    section("rate_91guzhi", "https", httpsPort());
    section("rate_55cha", "http", httpPort());
    section("rate_ecb", "https", httpsPort());
    section("maker", "https", httpsPort());
    text += "[tls]\nca_file = " + caFile_ + "\n";
    return text;
}

// A negative count is clamped to 0, which makes the on-sale search empty.
void DemoStore::setOnSaleCount(int count) {
    std::lock_guard lock(mutex_);
    options_.onSaleCount = std::max(0, count);
}

// A per-path fault beats the global fault in handle. The key is compared with request.path(), so
// the query is not part of the match.
void DemoStore::setFault(const std::string& path, DemoFault fault) {
    std::lock_guard lock(mutex_);
    faults_[path] = fault;
}

// hasGlobalFault_ records whether a global fault is set. clearFaults resets only this flag and
// leaves the stored fault as it is.
void DemoStore::setGlobalFault(DemoFault fault) {
    std::lock_guard lock(mutex_);
    globalFault_ = fault;
    hasGlobalFault_ = true;
}

void DemoStore::setRatingDelay(int ms) {
    std::lock_guard lock(mutex_);
    options_.ratingDelayMs = std::max(0, ms);
}

// Zero or a negative delay removes the region, so its answers fall back to ratingDelayMs.
void DemoStore::setRegionDelay(const std::string& country, int ms) {
    std::lock_guard lock(mutex_);
    if (ms > 0) {
        options_.slowRegions[country] = ms;
    } else {
        options_.slowRegions.erase(country);
    }
}

void DemoStore::setRatingFlood(int extraOffers) {
    std::lock_guard lock(mutex_);
    options_.ratingFloodOffers = std::max(0, extraOffers);
}

// RatingFault::None removes the country's entry, so the rating fault lookup in route then finds
// nothing for it.
void DemoStore::setRatingFault(const std::string& country, RatingFault fault) {
    std::lock_guard lock(mutex_);
    if (fault == RatingFault::None) {
        ratingFaults_.erase(country);
    } else {
        ratingFaults_[country] = fault;
    }
}

// An empty price removes the override, so an override can never set an empty price.
void DemoStore::setRatedPrice(const std::string& offerId, const std::string& country,
                              std::string price) {
    std::lock_guard lock(mutex_);
    if (price.empty()) {
        options_.ratingOverrides.prices.erase({offerId, country});
    } else {
        options_.ratingOverrides.prices[{offerId, country}] = std::move(price);
    }
}

void DemoStore::setRegularPrice(const std::string& offerId, const std::string& country,
                                std::string regular) {
    std::lock_guard lock(mutex_);
    if (regular.empty()) {
        options_.ratingOverrides.regulars.erase({offerId, country});
    } else {
        options_.ratingOverrides.regulars[{offerId, country}] = std::move(regular);
    }
}

void DemoStore::setWithdrawn(const std::string& offerId, bool withdrawn) {
    std::lock_guard lock(mutex_);
    if (withdrawn) {
        options_.ratingOverrides.withdrawn.insert(offerId);
    } else {
        options_.ratingOverrides.withdrawn.erase(offerId);
    }
}

// Clears set prices, regular prices and withdrawn offers together. Faults and delays are left
// alone.
void DemoStore::clearRatingOverrides() {
    std::lock_guard lock(mutex_);
    options_.ratingOverrides = {};
}

void DemoStore::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    hasGlobalFault_ = false;
}

// The switch is indexed by the enum's position, from Cha123 at 0 to Ecb at 4.
void DemoStore::setRateSiteSwitch(RateSite site, RateSiteSwitch behaviour) {
    std::lock_guard lock(mutex_);
    rateSwitches_[static_cast<int>(site)] = std::move(behaviour);
}

// All HTTPS requests come first, then the plain ones, so the result is not in arrival order across
// the two servers.
std::vector<RecordedRequest> DemoStore::requests() const {
    std::vector<RecordedRequest> all = https_.requests();
    std::vector<RecordedRequest> plain = http_.requests();
    all.insert(all.end(), plain.begin(), plain.end());
    return all;
}

void DemoStore::clearRequests() {
    https_.clearRequests();
    http_.clearRequests();
}

// Each language's catalog is generated once and cached for the store's lifetime. Later changes to
// catalogOffers or seed do not regenerate it, and the returned reference stays valid because the
// slot is never reset.
const GeneratedCatalog& DemoStore::catalog(bool chinese) {
    std::lock_guard lock(mutex_);
    auto& slot = catalogs_[chinese ? 1 : 0];
    if (!slot) {
        CatalogOptions catalogOptions;
        catalogOptions.offers = options_.catalogOffers;
        catalogOptions.seed = options_.seed;
        catalogOptions.chineseNames = chinese;
        slot = std::make_unique<GeneratedCatalog>(generateCatalog(catalogOptions));
    }
    return *slot;
}

const std::string& DemoStore::compressedCatalog(bool chinese) {
    // catalog takes mutex_ itself, so it is called before this function locks.
    const GeneratedCatalog& generated = catalog(chinese);
    std::lock_guard lock(mutex_);
    std::string& slot = compressed_[chinese ? 1 : 0];
    // The catalog is compressed once per language, and the cached bytes serve every country's
    // path.
    if (slot.empty()) {
        GzipCodec codec;
        codec.load();
        slot = codec.compress(generated.json);
    }
    return slot;
}

// For example, "US" gives "/supercat/US/en_US/supercat-PCWIN_MAC-US-en_US.json.gz", and with
// chinese set it gives "/supercat/US/zh_TW/supercat-PCWIN_MAC-US-zh_TW.json.gz".
std::string DemoStore::catalogPath(const std::string& country, bool chinese) {
    if (chinese) {
        return "/supercat/" + country + "/zh_TW/supercat-PCWIN_MAC-" + country + "-zh_TW.json.gz";
    }
    return "/supercat/" + country + "/en_" + country + "/supercat-PCWIN_MAC-" + country + "-en_" +
           country + ".json.gz";
}

// Takes distinct offer paths of purchasable offers from the English catalog, in catalog order,
// until onSaleCount paths are collected. The count is read under the lock, and the loop runs
// unlocked.
std::vector<std::string> DemoStore::onSalePaths() {
    const GeneratedCatalog& generated = catalog(false);
    int wanted;
    {
        std::lock_guard lock(mutex_);
        wanted = options_.onSaleCount;
    }
    std::vector<std::string> paths;
    for (const GeneratedOffer& offer : generated.offers) {
        if (static_cast<int>(paths.size()) >= wanted) {
            break;
        }
        if (offer.purchasable && !offer.offerPath.empty() &&
            std::find(paths.begin(), paths.end(), offer.offerPath) == paths.end()) {
            paths.push_back(offer.offerPath);
        }
    }
    return paths;
}

// The fault is copied under the lock, so the response is built without holding it.
ServerResponse DemoStore::handle(const RecordedRequest& request) {
    DemoFault fault;
    bool faulty = false;
    {
        std::lock_guard lock(mutex_);
        auto it = faults_.find(request.path());
        if (it != faults_.end()) {
            fault = it->second;
            faulty = true;
        } else if (hasGlobalFault_) {
            fault = globalFault_;
            faulty = true;
        }
    }
    if (!faulty) {
        return route(request);
    }
    ServerResponse response;
    // An injected status wins over the maintenance page, which wins over a garbage body, which
    // wins over a large body. A fault with none of these still routes normally but keeps the
    // transport effects below.
    if (fault.status != 0) {
        response = page(fault.status, reasonFor(fault.status), "text/html; charset=utf-8",
                        "<html><body>" + std::to_string(fault.status) + "</body></html>\n");
    } else if (fault.maintenancePage) {
        response = page(200, "OK", "text/html; charset=utf-8",
                        "<!DOCTYPE html><html><head><title>维护中</title></head><body>"
                        "<h1>系统维护中,请稍后再试</h1></body></html>\n");
    } else if (fault.garbageBody) {
        response = page(200, "OK", "application/octet-stream", noise(4096, 7));
    } else if (fault.largeBodyBytes > 0) {
        response = page(200, "OK", "application/octet-stream", noise(fault.largeBodyBytes, 11));
    } else {
        response = route(request);
    }
    // Halves whatever body was chosen, for example 4096 noise bytes become 2048, or a gzip catalog
    // is cut mid-stream.
    if (fault.truncateGzip) {
        response.body.resize(response.body.size() / 2);
    }
    response.delayMs = fault.delayMs;
    response.resetMidBody = fault.resetMidBody;
    response.dripMs = fault.dripMs;
    return response;
}

ServerResponse DemoStore::route(const RecordedRequest& request) {
    const std::string path = request.path();
    const std::string query = request.query();
    // HEAD is routed the same way as GET.
    const bool get = request.method == "GET" || request.method == "HEAD";

    // Only the exact catalog paths of the demo countries, in either language, match. Anything else
    // under /supercat/ gets a 404.
    if (get && path.rfind("/supercat/", 0) == 0) {
        for (const std::string& country : demoCountries()) {
            for (bool chinese : {false, true}) {
                if (path == catalogPath(country, chinese)) {
                    return page(200, "OK", "application/x-gzip", compressedCatalog(chinese));
                }
            }
        }
        return notFound();
    }
    // Products are listed only for filterQuery "price:on-sale"; any other query gives an empty
    // list. atoi turns a missing or non-numeric start into 0. rows defaults to 10 and is capped at
    // 100, so rows=500 asks for 100.
    if (get && path == "/xsearch/store/zh_tw/usa/products") {
        std::vector<std::string> paths;
        if (RecordedRequest::parameter(query, "filterQuery") == "price:on-sale") {
            paths = onSalePaths();
        }
        int start = std::atoi(RecordedRequest::parameter(query, "start").c_str());
        std::string rowsText = RecordedRequest::parameter(query, "rows");
        int rows = rowsText.empty() ? 10 : std::atoi(rowsText.c_str());
        return page(200, "OK", "application/json; charset=utf-8",
                    onSaleSearchPage(paths, start, std::min(rows, 100)));
    }
    // country and currency are taken raw, so the same undecoded text keys ratingFaults_ and
    // slowRegions.
    if (get && path == "/supercarp/rating/offers/anonymous") {
        std::string country = rawParameter(query, "country");
        std::string currency = rawParameter(query, "currency");
        int flood = 0;
        RatingOverrides overrides;
        {
            std::lock_guard lock(mutex_);
            flood = options_.ratingFloodOffers;
            // Empty overrides are not copied, so the default RatingOverrides is passed instead.
            if (!options_.ratingOverrides.empty()) {
                overrides = options_.ratingOverrides;
            }
        }
        ServerResponse answer = page(200, "OK", "application/xml; charset=utf-8",
                                     ratingAnswer(splitList(rawParameter(query, "offerIds"), ','),
                                                  country, currency, flood, overrides));
        // The answer is built unlocked, then the lock is taken again to apply the country's fault
        // and delay.
        std::lock_guard lock(mutex_);
        auto fault = ratingFaults_.find(country);
        switch (fault == ratingFaults_.end() ? RatingFault::None : fault->second) {
        case RatingFault::None:
            break;
        case RatingFault::Reset:
            answer.resetMidBody = true;
            break;
        case RatingFault::Status500:
            answer = page(500, reasonFor(500), "text/html; charset=utf-8",
                          "<html><body>500</body></html>\n");
            break;
        case RatingFault::EmptyBody:
            answer.body.clear();
            break;
        case RatingFault::NotXml:
            answer.body = "offerRatingResults: none today\n";
            break;
        case RatingFault::Nonsense: {
            std::string& body = answer.body;
            // Every finalTotalAmount value becomes "NaN". The search resumes one character past
            // the tag just handled, so each replacement is seen only once.
            for (std::size_t at = body.find("<finalTotalAmount>"); at != std::string::npos;
                 at = body.find("<finalTotalAmount>", at + 1)) {
                const std::size_t from = at + std::string_view("<finalTotalAmount>").size();
                const std::size_t to = body.find('<', from);
                body.replace(from, to - from, "NaN");
            }
            break;
        }
        case RatingFault::OtherRoot:
            answer.body = "<?xml version=\"1.0\"?><error><offerRatingResults><offerRatingResult>"
                          "<offerId>x</offerId></offerRatingResult></offerRatingResults></error>";
            break;
        }
        auto slow = options_.slowRegions.find(country);
        // A slow region's own delay replaces the shared rating delay. It does not add to it.
        answer.delayMs = slow != options_.slowRegions.end() ? slow->second : options_.ratingDelayMs;
        return answer;
    }
    if (get && path == "/Lumaro/TarnPatch.cfg") {
        return page(200, "OK", "text/plain; charset=utf-8", announcementText());
    }
    if (get && path.rfind("/usa/zh-tw/store", 0) == 0) {
        return page(200, "OK", "text/html; charset=utf-8",
                    "<html><head><meta charset=\"utf-8\"><title>演示商店</title></head><body>"
                    "<h1>演示商店页面</h1><p>" +
                        escapeMarkup(path) + "</p></body></html>\n");
    }
    if (get && path == "/stats/eurofxref/eurofxref-daily.xml") {
        return rateSiteAnswer(RateSite::Ecb, {});
    }
    if (get && path == "/hl/") {
        return rateSiteAnswer(RateSite::Cha123, RecordedRequest::parameter(query, "to"));
    }
    if (get && path == "/hl.asp") {
        return rateSiteAnswer(RateSite::Ip138, RecordedRequest::parameter(query, "to"));
    }
    // "/CNY_USD/" gives rest "USD/" and currency "USD". With no slash, the whole rest is the
    // currency.
    if (get && path.rfind("/CNY_", 0) == 0) {
        std::string rest = path.substr(5);
        return rateSiteAnswer(RateSite::Guzhi91, rest.substr(0, rest.find('/')));
    }
    // This site posts a form, so its "to" field is read from the request body. A GET of "/" falls
    // through to the home page below.
    if (path == "/" && request.method == "POST") {
        return rateSiteAnswer(RateSite::Cha55, RecordedRequest::parameter(request.body, "to"));
    }
    if (get && path == "/") {
        return page(200, "OK", "text/html; charset=utf-8",
                    "<html><head><meta charset=\"utf-8\"><title>Pricewren 演示商店</title></head>"
                    "<body><h1>Pricewren 演示商店</h1></body></html>\n");
    }
    return notFound();
}

// refused beats an injected status, and an injected status beats a failing currency, which alone
// gives 500. For example, with failingCurrency "JPY" and status 0, only JPY requests get 500.
// delayMs applies to every outcome, including a refused connection.
ServerResponse DemoStore::rateSiteAnswer(RateSite site, const std::string& currency) {
    RateSiteSwitch behaviour;
    {
        std::lock_guard lock(mutex_);
        behaviour = rateSwitches_[static_cast<int>(site)];
    }
    ServerResponse response;
    const bool failing =
        !behaviour.failingCurrency.empty() && behaviour.failingCurrency == currency;
    if (behaviour.refused) {
        response.resetWithoutAnswer = true;
    } else if (behaviour.status != 0 || failing) {
        const int status = behaviour.status != 0 ? behaviour.status : 500;
        response = page(status, reasonFor(status), "text/html; charset=utf-8",
                        "<html><body>" + std::to_string(status) + "</body></html>\n");
    } else {
        const std::string body = behaviour.withoutPattern ? rateSitePageWithoutRate(site, currency)
                                                          : rateSitePage(site, currency);
        // The euro reference file is served as text/xml. It is reached with an empty currency from
        // route.
        if (site == RateSite::Ecb) {
            response = page(200, "OK", "text/xml", body);
        } else if (site == RateSite::Ip138) {
            // This site answers in the Chinese national encoding, as such sites often still do.
            response = page(200, "OK", "text/html; charset=gb2312", toGbk(body));
        } else {
            response = page(200, "OK", "text/html; charset=utf-8", body);
        }
    }
    response.delayMs = behaviour.delayMs;
    return response;
}

} // namespace pricewren

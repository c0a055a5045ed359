#pragma once
// The baseline of the start-up benchmark: the catalog fetched with plain libcurl (one easy
// handle, a fresh connection, the store's CA trusted), optionally inflated by zlib as it arrives.

#include <string>

namespace pricewren::bench {

struct CurlFetch {
    bool ok = false;
    std::string body;         // the gzip bytes as received (when not inflated on the fly)
    std::size_t inflated = 0; // bytes inflated on the fly
    double seconds = 0;
};

// GET url; with inflateOnTheFly the body is inflated as it arrives and not kept.
CurlFetch curlFetch(const std::string& url, const std::string& caFile, bool inflateOnTheFly);

} // namespace pricewren::bench

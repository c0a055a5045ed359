#pragma once
// The baseline of the start-up benchmark: the catalog fetched with plain libcurl (one easy
// handle, a fresh connection, the store's CA trusted), optionally inflated by zlib as it arrives
// into a text kept in memory, as any reader of the catalog needs it.

#include <string>

namespace pricewren::bench {

struct CurlFetch {
    bool ok = false;
    std::string body;         // the gzip bytes as received (when not inflated on the fly)
    std::size_t inflated = 0; // bytes inflated on the fly
    double seconds = 0;
};

// GET url. Inflate::No keeps the gzip bytes; otherwise the body is inflated as it arrives and
// the gzip bytes are not kept; KeepText appends the text to one string (as a reader of the
// catalog needs it), DropText inflates into a small window only (the least work there is).
enum class Inflate { No, KeepText, DropText };
CurlFetch curlFetch(const std::string& url, const std::string& caFile, Inflate inflate);

} // namespace pricewren::bench

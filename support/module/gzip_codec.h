#pragma once
// GzipCodec: gzip (RFC 1952) decoding fed in pieces of at most 8192 bytes with an 8192-byte
// output window, as the catalog download needs it; zlib does the inflating.

#include "support/core/texts.h"

namespace pricewren {

class GzipCodec {
public:
    // Makes the decoder available; returns whether it is.
    bool load();
    bool loaded() const { return loaded_; }
    // gzip-compresses data.
    Bytes compress(std::string_view data) const;
    // The most that decompress produces: a small body must not inflate until memory runs out.
    static constexpr size_t kMaxOutputBytes = size_t{1} << 30;

    // Decodes a gzip stream. A bad or truncated stream gives what was decoded up to there;
    // bytes after the end of the stream are not decoded; non-gzip input gives empty bytes, and
    // so does a stream that would decode to more than maxOutput bytes.
    // streamEnded, when given, tells whether the stream reached its proper end (a cut-off
    // stream decodes to a prefix of its data).
    Bytes decompress(std::string_view data, size_t maxOutput = kMaxOutputBytes,
                     bool* streamEnded = nullptr) const;

private:
    bool loaded_ = false;
};

} // namespace pricewren

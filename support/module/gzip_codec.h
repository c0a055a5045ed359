#pragma once
// GzipCodec: gzip (RFC 1952) decoding of a whole body, and GzipStream, the same decoding fed
// piece by piece as a body arrives; zlib does the inflating.

#include "support/core/large_text.h"
#include "support/core/texts.h"

#include <memory>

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
    // The same into a LargeText, for a text of megabytes; expectedOutput, when known, is about
    // the size it will reach.
    LargeText decompressLarge(std::string_view data, size_t maxOutput, size_t expectedOutput,
                              bool* streamEnded = nullptr) const;

private:
    bool loaded_ = false;
};

// Decodes one gzip stream from pieces handed over as they arrive (a download's body), straight
// into one growing text, so that the decoding is done when the last piece has come. The results
// are GzipCodec::decompress's: input that is no gzip decodes to nothing, a bad or cut-off stream
// to what was decoded up to there, bytes after the end of the stream are not decoded, and a
// stream that would decode to more than maxOutput bytes fails.
class GzipStream {
public:
    // expectedOutput, when known, is about the size the text will reach.
    explicit GzipStream(size_t maxOutput = GzipCodec::kMaxOutputBytes, size_t expectedOutput = 0);
    ~GzipStream();
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    // Decodes the next piece. Returns false once the stream has gone past maxOutput or zlib
    // could not be started: its result is then worth nothing and further pieces are ignored.
    bool feed(std::string_view piece);
    // The stream reached its proper end (a cut-off stream decodes to a prefix of its data).
    bool ended() const { return ended_; }
    bool failed() const { return failed_; }
    // The decoded text; empty after a failure. Leaves the stream empty: further pieces are
    // ignored until reset.
    LargeText take();
    // Starts a new stream (the answer after a redirect brings a body of its own).
    void reset();

private:
    void reserveText();

    struct Inflater;
    std::unique_ptr<Inflater> inflater_;
    size_t maxOutput_;
    size_t expectedOutput_;
    LargeText text_;
    bool ended_ = false;
    bool stopped_ = false; // a bad stream or its end: further input is not decoded
    bool failed_ = false;
};

} // namespace pricewren

#include "support/module/gzip_codec.h"

#include <algorithm>
#include <array>
#include <zlib.h>

namespace pricewren {

namespace {

// The decoder is offered at most this much input at a time and writes into a window of the
// same size, so its own buffers stay small whatever the size of the catalog.
constexpr size_t kPieceSize = 8192;

// windowBits for deflate and inflate: the largest window, wrapped in a gzip header and trailer.
constexpr int kGzipWindowBits = 16 + MAX_WBITS;

// zlib's own default level: the catalog generator and the demo store compress tens of
// megabytes, where the higher levels cost several times the time for a few percent.
constexpr int kCompressionLevel = 6;

// zlib counts in uInt; larger inputs are handed over in slices of this size.
constexpr size_t kMaxSlice = 1u << 30;

Bytef* inputBytes(std::string_view data, size_t offset) {
    // zlib never writes through next_in; its type simply predates const.
    return reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
}

} // namespace

bool GzipCodec::load() {
    // A zlib of another major version than the headers would not share their stream layout.
    loaded_ = zlibVersion()[0] == ZLIB_VERSION[0];
    return loaded_;
}

Bytes GzipCodec::decompress(std::string_view data, size_t maxOutput, bool* streamEnded) const {
    if (streamEnded != nullptr) {
        *streamEnded = false;
    }
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK)
        return {};

    Bytes result;
    std::array<char, kPieceSize> window{};
    size_t readPosition = 0;
    for (;;) {
        const size_t pieceSize = std::min(kPieceSize, data.size() - readPosition);
        stream.next_in = inputBytes(data, readPosition);
        stream.avail_in = static_cast<uInt>(pieceSize);
        stream.next_out = reinterpret_cast<Bytef*>(window.data());
        stream.avail_out = static_cast<uInt>(window.size());

        const int rc = inflate(&stream, Z_NO_FLUSH);
        const size_t taken = pieceSize - stream.avail_in;
        const size_t produced = window.size() - stream.avail_out;
        if (produced > maxOutput - result.size()) {
            // Past the bound the result is worth nothing: the caller sees a failed decode.
            inflateEnd(&stream);
            return {};
        }
        result.append(window.data(), produced);
        readPosition += taken;

        // Z_STREAM_END ends the stream (anything after it stays undecoded), an error ends a
        // bad stream, and Z_BUF_ERROR means the decoder wants input that the data does not
        // have: a truncated or empty stream ends here with what was decoded.
        if (rc == Z_STREAM_END && streamEnded != nullptr)
            *streamEnded = true;
        if (rc != Z_OK)
            break;
        if (taken == 0 && produced == 0)
            break;
    }
    inflateEnd(&stream);
    return result;
}

Bytes GzipCodec::compress(std::string_view data) const {
    z_stream stream{};
    if (deflateInit2(&stream, kCompressionLevel, Z_DEFLATED, kGzipWindowBits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return {};

    // deflateBound is enough for a single pass; the loop below still grows the buffer should
    // it ever not be.
    Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    size_t consumed = 0;
    size_t written = 0;
    int rc = Z_OK;
    while (rc == Z_OK || rc == Z_BUF_ERROR) {
        if (stream.avail_in == 0 && consumed < data.size()) {
            const size_t slice = std::min(kMaxSlice, data.size() - consumed);
            stream.next_in = inputBytes(data, consumed);
            stream.avail_in = static_cast<uInt>(slice);
            consumed += slice;
        }
        if (written == out.size())
            out.resize(out.size() + out.size() / 2 + kPieceSize);
        const size_t room = std::min(kMaxSlice, out.size() - written);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + written);
        stream.avail_out = static_cast<uInt>(room);

        const int flush = consumed == data.size() ? Z_FINISH : Z_NO_FLUSH;
        rc = deflate(&stream, flush);
        written += room - stream.avail_out;
        if (rc == Z_STREAM_END)
            break;
    }
    deflateEnd(&stream);
    if (rc != Z_STREAM_END)
        return {};
    out.resize(written);
    return out;
}

} // namespace pricewren

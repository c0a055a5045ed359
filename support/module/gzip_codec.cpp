#include "support/module/gzip_codec.h"

#include <algorithm>
#include <cstdint>
#include <span>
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

// decompress feeds its input to the stream decoder in slices of this size.
constexpr size_t kFeedSlice = 64 * 1024;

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
    return decompressLarge(data, maxOutput, 0, streamEnded).release();
}

LargeText GzipCodec::decompressLarge(std::string_view data, size_t maxOutput, size_t expectedOutput,
                                     bool* streamEnded) const {
    GzipStream stream(maxOutput, expectedOutput);
    // Handed over as a download would bring it: in slices (which measured faster than one
    // call over the whole body).
    for (size_t at = 0; at < data.size() && !stream.failed() && !stream.ended(); at += kFeedSlice) {
        stream.feed(data.substr(at, kFeedSlice));
    }
    if (data.empty()) {
        stream.feed({});
    }
    if (streamEnded != nullptr) {
        *streamEnded = stream.ended() && !stream.failed();
    }
    return stream.take();
}

struct GzipStream::Inflater {
    z_stream stream{};
    bool ready = false;
    Inflater() { ready = inflateInit2(&stream, kGzipWindowBits) == Z_OK; }
    ~Inflater() {
        if (ready) {
            inflateEnd(&stream);
        }
    }
};

GzipStream::GzipStream(size_t maxOutput, size_t expectedOutput)
    : inflater_(std::make_unique<Inflater>()), maxOutput_(maxOutput),
      expectedOutput_(expectedOutput) {
    failed_ = !inflater_->ready;
    reserveText();
}

void GzipStream::reserveText() {
    // Room for one more byte than the bound allows, so that a stream going past it is seen.
    const size_t room = maxOutput_ < SIZE_MAX ? maxOutput_ + 1 : maxOutput_;
    text_.reserve(room, expectedOutput_);
}

GzipStream::~GzipStream() = default;

void GzipStream::reset() {
    inflater_ = std::make_unique<Inflater>();
    reserveText();
    ended_ = false;
    stopped_ = false;
    failed_ = !inflater_->ready;
}

bool GzipStream::feed(std::string_view piece) {
    if (failed_) {
        return false;
    }
    if (stopped_) {
        return true;
    }
    z_stream& stream = inflater_->stream;
    stream.next_in = inputBytes(piece, 0);
    stream.avail_in = static_cast<uInt>(std::min(piece.size(), kMaxSlice));
    for (;;) {
        const std::span<char> room = text_.room();
        const size_t roomBytes = std::min(room.size(), kMaxSlice);
        int rc = Z_BUF_ERROR;
        if (roomBytes > 0) {
            stream.next_out = reinterpret_cast<Bytef*>(room.data());
            stream.avail_out = static_cast<uInt>(roomBytes);
            rc = inflate(&stream, Z_NO_FLUSH);
            text_.grow(roomBytes - stream.avail_out);
        }
        if (text_.size() > maxOutput_ || roomBytes == 0) {
            // Past the bound the result is worth nothing: the caller sees a failed decode.
            failed_ = true;
            text_.clear();
            return false;
        }
        // Z_STREAM_END ends the stream (anything after it stays undecoded) and an error ends a
        // bad stream with what was decoded; Z_BUF_ERROR only says that no progress was
        // possible: this piece is used up, or (with room left) the output is full.
        if (rc == Z_STREAM_END) {
            ended_ = true;
            stopped_ = true;
            return true;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            stopped_ = true;
            return true;
        }
        if (stream.avail_in == 0 && stream.avail_out > 0) {
            return true;
        }
    }
}

LargeText GzipStream::take() {
    stopped_ = true;
    return std::move(text_);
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

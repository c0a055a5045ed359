/*
 * Checks GzipCodec and GzipStream against zlib and against each other: whole-body round trips at
 * sizes around 8192 bytes, and the gzip header and trailer that compress writes. It also covers
 * how decompress treats foreign input, trailing bytes, cut-off streams, a damaged CRC and an
 * output bound. The streaming tests feed the same compressed bodies in pieces of several sizes and
 * require the same text, ended and failed answers as the whole-body decoder. Inputs come from two
 * generators: noise that deflate cannot shrink, and numbered lines that shrink well but never
 * repeat a line.
 */
#include "support/module/gzip_codec.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace pricewren {
namespace {

// Deterministic bytes that deflate cannot shrink, so that their streams span many pieces.
Bytes noise(size_t size, uint32_t seed) {
    Bytes out(size, '\0');
    uint32_t state = seed;
    for (char& c : out) {
        // A linear congruential step. Only the top byte of the state is kept, since the low bits
        // of such a generator repeat with short periods.
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return out;
}

// Text that compresses well but whose every line differs, so seams show as wrong lines.
Bytes numberedLines(size_t size) {
    Bytes out;
    for (int i = 0; out.size() < size; ++i)
        out += "{\"offerId\":\"OFB-EAST:" + std::to_string(i) + "\",\"type\":\"Base Game\"}\n";
    // Cuts the last line short when size falls inside it, so the text need not end with a newline.
    out.resize(size);
    return out;
}

uint32_t readLittleEndian32(const Bytes& bytes, size_t at) {
    uint32_t value = 0;
    // Builds from the highest byte down, so bytes 01 02 03 04 give 0x04030201.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

GzipCodec loadedCodec() {
    GzipCodec codec;
    // A failed load is reported, but the test goes on with the codec as it is.
    EXPECT_TRUE(codec.load());
    return codec;
}

struct RoundTripCase {
    const char* name;
    Bytes data;
};

TEST(GzipCodecTest, RoundTripReturnsTheDataWhole) {
    const RoundTripCase cases[] = {
        {"one byte", "x"},
        {"exactly one window of noise", noise(8192, 1)},
        {"exactly three windows of noise", noise(3 * 8192, 2)},
        {"exactly 64 windows of text", numberedLines(64 * 8192)},
        {"one byte past a window", numberedLines(8193)},
        {"one byte short of two windows", noise(2 * 8192 - 1, 3)},
        {"high ratio between noise", noise(20000, 4) + Bytes(3 << 20, '\0') + noise(20000, 5)},
        {"large mixed catalog-like text", numberedLines(6 << 20) + noise(300000, 6)},
    };
    const GzipCodec codec = loadedCodec();
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty output would mean compress failed, and every later comparison would then prove
        // nothing.
        const Bytes packed = codec.compress(c.data);
        ASSERT_FALSE(packed.empty());
        const Bytes unpacked = codec.decompress(packed);
        ASSERT_EQ(unpacked.size(), c.data.size());
        // EXPECT_TRUE on == keeps a failure from printing megabytes of data; the size check above
        // gives the readable message.
        EXPECT_TRUE(unpacked == c.data);
    }
}

TEST(GzipCodecTest, HighRatioFromASinglePieceIsDecodedWhole) {
    // Far more than one window of output from far less than one piece of input: every call
    // after the first resumes inside the same input piece.
    const Bytes data = Bytes(1 << 20, 'a') + "end";
    const GzipCodec codec = loadedCodec();
    const Bytes packed = codec.compress(data);
    // Keeps the packed input under 8192 bytes, as the test's claim needs.
    ASSERT_LT(packed.size(), 8192u);
    EXPECT_TRUE(codec.decompress(packed) == data);
}

TEST(GzipCodecTest, CompressWritesARealGzipMember) {
    const Bytes data = numberedLines(100000);
    const Bytes packed = loadedCodec().compress(data);
    // 18 bytes is the smallest gzip member: a 10-byte header and an 8-byte trailer.
    ASSERT_GE(packed.size(), 18u);
    EXPECT_LT(packed.size(), data.size() / 4);
    // 0x1f 0x8b are the gzip magic bytes, and the third byte names the compression method.
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
    EXPECT_EQ(packed[2], 8); // deflate
    // crc32(0, nullptr, 0) gives zlib's starting CRC value.
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()),
                            static_cast<uInt>(data.size()));
    // The trailer holds the CRC-32 of the data and then its length modulo 2^32, both
    // little-endian.
    EXPECT_EQ(readLittleEndian32(packed, packed.size() - 8), static_cast<uint32_t>(crc));
    EXPECT_EQ(readLittleEndian32(packed, packed.size() - 4), static_cast<uint32_t>(data.size()));
}

TEST(GzipCodecTest, CompressOfNothingIsAValidEmptyStream) {
    const GzipCodec codec = loadedCodec();
    const Bytes packed = codec.compress("");
    // Even empty data gives a header and trailer, which must decode to nothing.
    EXPECT_FALSE(packed.empty());
    EXPECT_EQ(codec.decompress(packed), "");
}

// Bytes that a zlib-wrapped (not gzip) stream of the same data would have.
Bytes zlibWrapped(const Bytes& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size, '\0');
    // compress rewrites size to the length it wrote; its return code is not checked.
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

TEST(GzipCodecTest, InputThatIsNotGzipGivesEmptyBytes) {
    // None of these has a usable gzip header: 0xe0 sets flag bits that gzip reserves, method 7 is
    // not deflate, and a zlib stream has its own two-byte header.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", ""},
        {"plain JSON", "{\"offers\":[]}"},
        {"noise", noise(50000, 7)},
        {"magic bytes only", "\x1f\x8b"},
        {"gzip header with reserved flags", Bytes("\x1f\x8b\x08\xe0", 4) + noise(100, 8)},
        {"gzip header with an unknown method", Bytes("\x1f\x8b\x07\x00", 4) + noise(100, 8)},
        {"zlib stream without gzip wrapper", zlibWrapped(numberedLines(5000))},
    };
    const GzipCodec codec = loadedCodec();
    for (const auto& [name, input] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(codec.decompress(input), "");
    }
}

TEST(GzipCodecTest, BytesAfterTheStreamAreNotDecoded) {
    const GzipCodec codec = loadedCodec();
    const Bytes first = numberedLines(20000);
    const Bytes packed = codec.compress(first);
    const std::vector<std::pair<const char*, Bytes>> trailers = {
        {"garbage", "garbage after the stream"},
        {"a second gzip member", codec.compress("second member")},
        {"a large tail", noise(100000, 9)},
    };
    for (const auto& [name, trailer] : trailers) {
        SCOPED_TRACE(name);
        // Only the first member is decoded; a second member is not appended to the result.
        EXPECT_TRUE(codec.decompress(packed + trailer) == first);
    }
}

TEST(GzipCodecTest, TruncatedStreamGivesTheDecodedPrefix) {
    const GzipCodec codec = loadedCodec();
    const Bytes data = numberedLines(200000) + noise(50000, 10);
    const Bytes packed = codec.compress(data);
    // The cuts shrink in turn, which the prefix-length check below relies on, from one byte short
    // of the whole stream down to 10 bytes, no more than a gzip header.
    const size_t cuts[] = {
        packed.size() - 1, packed.size() - 8, packed.size() / 2, 8192, 8191, 100, 10};
    // One past the data size, so the check on the first cut always passes.
    size_t previous = data.size() + 1;
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        // Starts true so that the check shows decompress wrote false.
        bool ended = true;
        const Bytes decoded = codec.decompress(std::string_view(packed).substr(0, cut),
                                               GzipCodec::kMaxOutputBytes, &ended);
        EXPECT_FALSE(ended) << "a cut-off stream must not count as whole";
        EXPECT_TRUE(data.compare(0, decoded.size(), decoded) == 0) << "not a prefix";
        // Cutting off more never decodes more.
        EXPECT_LE(decoded.size(), previous);
        previous = decoded.size();
    }
    // Starts false, for the same reason in the other direction.
    bool ended = false;
    EXPECT_TRUE(codec.decompress(packed, GzipCodec::kMaxOutputBytes, &ended) == data);
    EXPECT_TRUE(ended);
    // Only the trailer missing: every byte of the data was already decoded.
    EXPECT_EQ(codec.decompress(std::string_view(packed).substr(0, packed.size() - 8)).size(),
              data.size());
    // Half the stream decodes to a real part of the data, not to nothing.
    EXPECT_GT(codec.decompress(std::string_view(packed).substr(0, packed.size() / 2)).size(),
              8192u);
}

TEST(GzipCodecTest, DamagedTrailerKeepsWhatWasDecoded) {
    const GzipCodec codec = loadedCodec();
    const Bytes data = numberedLines(50000);
    Bytes packed = codec.compress(data);
    // The last 8 to last 5 bytes are the CRC field, so this changes the CRC while the deflate data
    // stays sound.
    packed[packed.size() - 6] = static_cast<char>(packed[packed.size() - 6] ^ 0x5a); // CRC
    // A CRC mismatch does not discard what was decoded.
    EXPECT_TRUE(codec.decompress(packed) == data);
}

TEST(GzipCodecTest, OutputPastTheBoundGivesEmptyBytes) {
    const GzipCodec codec = loadedCodec();
    const std::string zeros(3'000'000, '\0');
    const Bytes packed = codec.compress(zeros);
    ASSERT_LT(packed.size(), 10'000u); // a bomb in miniature: tiny input, large output

    struct Case {
        size_t bound;
        bool whole;
    };
    // The bound is all or nothing. Output of exactly the bound passes whole, while one byte short,
    // 8192 or 0 gives empty bytes, not a truncated prefix.
    const Case cases[] = {{zeros.size(), true},
                          {zeros.size() + 1, true},
                          {zeros.size() - 1, false},
                          {8192, false},
                          {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        const Bytes out = codec.decompress(packed, c.bound);
        if (c.whole) {
            EXPECT_TRUE(out == zeros);
        } else {
            EXPECT_TRUE(out.empty());
        }
    }
    // The default bound is 1 GiB.
    EXPECT_EQ(GzipCodec::kMaxOutputBytes, size_t{1} << 30);
}

} // namespace
} // namespace pricewren

namespace pricewren {
namespace {

// Feeds the bytes to a stream in pieces of the given size (0: all at once).
struct StreamResult {
    Bytes text;
    bool ended = false;
    bool failed = false;
};
StreamResult feedInPieces(std::string_view bytes, size_t pieceSize,
                          size_t maxOutput = GzipCodec::kMaxOutputBytes) {
    GzipStream stream(maxOutput);
    // Piece size 0 means one piece holding everything; the max with 1 keeps the step above zero
    // for empty input.
    const size_t step = pieceSize == 0 ? std::max<size_t>(bytes.size(), 1) : pieceSize;
    for (size_t at = 0; at < bytes.size(); at += step) {
        stream.feed(bytes.substr(at, step));
    }
    StreamResult result;
    result.ended = stream.ended();
    result.failed = stream.failed();
    result.text = stream.take().release();
    return result;
}

TEST(GzipStreamTest, PiecesOfAnySizeDecodeAsTheWholeBodyDoes) {
    const GzipCodec codec = loadedCodec();
    const Bytes data = numberedLines(3 << 20) + noise(200000, 9);
    const Bytes gzip = codec.compress(data);
    ASSERT_FALSE(gzip.empty());
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{8192}, size_t{16384}, size_t{0}}) {
        SCOPED_TRACE(piece);
        // Single bytes over megabytes are slow; the first kilobytes show the seams as well.
        const std::string_view input = piece == 1 ? std::string_view(gzip).substr(0, 4096) : gzip;
        const StreamResult result = feedInPieces(input, piece);
        EXPECT_FALSE(result.failed);
        // The first 4096 compressed bytes decode to more than 4096 bytes of text, but the stream
        // has not ended.
        if (piece == 1) {
            EXPECT_FALSE(result.ended);
            EXPECT_EQ(result.text, data.substr(0, result.text.size()));
            EXPECT_GT(result.text.size(), 4096u);
        } else {
            EXPECT_TRUE(result.ended);
            EXPECT_TRUE(result.text == data) << "decoded " << result.text.size() << " bytes";
        }
    }
}

TEST(GzipStreamTest, ResultsMatchTheWholeBodyDecoder) {
    const GzipCodec codec = loadedCodec();
    const Bytes data = numberedLines(1 << 20);
    const Bytes gzip = codec.compress(data);
    struct Case {
        const char* name;
        Bytes input;
        size_t maxOutput;
        bool ended;
        bool failed;
    };
    // Noise and empty input are neither ended nor failed. Only passing the output bound fails, and
    // then both decoders give empty text.
    const Case cases[] = {
        {"whole", gzip, GzipCodec::kMaxOutputBytes, true, false},
        {"cut short: a prefix, not ended", gzip.substr(0, gzip.size() / 2),
         GzipCodec::kMaxOutputBytes, false, false},
        {"bytes after the end are not decoded", gzip + Bytes(5000, 'x'), GzipCodec::kMaxOutputBytes,
         true, false},
        {"no gzip at all", noise(10000, 4), GzipCodec::kMaxOutputBytes, false, false},
        {"empty", Bytes(), GzipCodec::kMaxOutputBytes, false, false},
        {"exactly at the output bound", gzip, data.size(), true, false},
        {"one byte past the output bound", gzip, data.size() - 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StreamResult streamed = feedInPieces(c.input, 16384, c.maxOutput);
        bool whole = false;
        const Bytes decoded = codec.decompress(c.input, c.maxOutput, &whole);
        EXPECT_EQ(streamed.ended, c.ended);
        EXPECT_EQ(streamed.failed, c.failed);
        // The whole-body decoder's flag is true just when the stream ended without failing.
        EXPECT_EQ(whole, c.ended && !c.failed);
        EXPECT_TRUE(streamed.text == decoded);
        if (c.failed) {
            EXPECT_TRUE(streamed.text.empty());
        } else {
            EXPECT_EQ(streamed.text, data.substr(0, streamed.text.size()));
        }
    }
}

TEST(GzipStreamTest, ResetStartsANewStream) {
    const GzipCodec codec = loadedCodec();
    const Bytes first = numberedLines(300000);
    const Bytes second = "second answer";
    // A bound one byte short of the first body makes the first stream fail.
    GzipStream stream(first.size() - 1);
    stream.feed(codec.compress(first));
    EXPECT_TRUE(stream.failed());
    // reset clears the failure, so the same object decodes a new body.
    stream.reset();
    stream.feed(codec.compress(second));
    EXPECT_TRUE(stream.ended());
    EXPECT_EQ(stream.take().view(), second);
}

} // namespace
} // namespace pricewren

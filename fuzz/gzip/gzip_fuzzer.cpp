// Arbitrary bytes as a gzip stream, and the same bytes through a compress/decompress round trip.

#include "support/module/gzip_codec.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pricewren::GzipCodec codec = [] {
        pricewren::GzipCodec c;
        c.load();
        return c;
    }();
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // Whatever the bytes, decoding ends and gives at most what deflate can expand them to.
    const pricewren::Bytes decoded = codec.decompress(input);
    if (decoded.size() > size * 1032 + 8192)
        __builtin_trap();

    // The output bound holds: past it the result is empty, up to it the result is whole.
    if (!decoded.empty()) {
        const size_t bound = data[0] % 2 ? decoded.size() : decoded.size() - 1;
        const pricewren::Bytes bounded = codec.decompress(input, bound);
        if (bound == decoded.size() ? bounded != decoded : !bounded.empty())
            __builtin_trap();
    }

    const pricewren::Bytes packed = codec.compress(input);
    if (packed.empty() || codec.decompress(packed) != input)
        __builtin_trap();

    // A stream followed by other bytes decodes to the stream's data only.
    if (codec.decompress(packed + std::string(input)) != input)
        __builtin_trap();
    return 0;
}

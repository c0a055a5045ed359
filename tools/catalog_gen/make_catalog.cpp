// make_catalog N out.json [--gzip] [--lang en|zh_TW] [--seed S]
// Writes a synthetic store catalog of N offers, optionally gzip-compressed as the store sends it.

#include "support/module/gzip_codec.h"
#include "tools/catalog_gen/catalog_generator.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// Prints to stderr and returns exit status 2. Every argument error returns through here.
int usage() {
    std::fprintf(stderr, "usage: make_catalog N out.json [--gzip] [--lang en|zh_TW] [--seed S]\n");
    return 2;
}

// The whole text must parse. "12x", an empty text and out-of-range values all fail, because
// from_chars reports an error or stops early.
template <typename Number> bool readNumber(std::string_view text, Number& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return usage();
    }
    pricewren::CatalogOptions options;
    // N must be a non-negative int. "0" is accepted and writes an empty catalog.
    if (!readNumber(argv[1], options.offers) || options.offers < 0) {
        return usage();
    }
    const std::string outPath = argv[2];
    bool gzip = false;
    for (int i = 3; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--gzip") {
            gzip = true;
        } else if (arg == "--lang" && i + 1 < argc) {
            const std::string_view lang = argv[++i];
            if (lang != "en" && lang != "zh_TW") {
                return usage();
            }
            options.chineseNames = lang == "zh_TW";
        } else if (arg == "--seed" && i + 1 < argc) {
            // seed is unsigned, so a text such as "-1" fails to parse and is rejected.
            if (!readNumber(argv[++i], options.seed)) {
                return usage();
            }
        } else {
            return usage();
        }
    }
    const pricewren::GeneratedCatalog catalog = pricewren::generateCatalog(options);
    const std::string bytes = gzip ? pricewren::GzipCodec().compress(catalog.json) : catalog.json;
    // An empty result from compressing a non-empty JSON text counts as a compression failure. The
    // JSON always holds at least the outer braces.
    if (bytes.empty() && !catalog.json.empty()) {
        std::fprintf(stderr, "make_catalog: compression failed\n");
        return 1;
    }
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checked after close, so this catches a failed open as well as a failed write or flush.
    if (!out) {
        std::fprintf(stderr, "make_catalog: cannot write %s\n", outPath.c_str());
        return 1;
    }
    std::printf("%d offers, %zu bytes written to %s\n", options.offers, bytes.size(),
                outPath.c_str());
    return 0;
}

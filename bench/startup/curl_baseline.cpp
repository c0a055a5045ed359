/*
 * Fetches a URL with one libcurl easy handle and times it, either keeping the raw body or passing
 * each received chunk through a zlib gzip inflater. A Sink given as write data carries the mode,
 * the z_stream and the outputs; onBody is the write callback. curlFetch initialises the stream
 * before the transfer and ends it afterwards, then reports success, body, inflated byte count and
 * seconds.
 */
#include "bench/startup/curl_baseline.h"

#include <array>
#include <chrono>
#include <curl/curl.h>
#include <zlib.h>

namespace pricewren::bench {

namespace {

struct Sink {
    bool inflating = false;
    bool keepText = false;
    z_stream stream{};
    bool failed = false;
    std::string body;
    std::string text;
    std::size_t inflated = 0;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    if (!sink->inflating) {
        sink->body.append(data, bytes);
        return bytes;
    }
    // One 64 KiB output window, reused for each pass; a chunk is inflated in passes until zlib has
    // taken all of its input.
    std::array<unsigned char, 64 * 1024> out{};
    sink->stream.next_in = reinterpret_cast<Bytef*>(data);
    sink->stream.avail_in = static_cast<uInt>(bytes);
    while (sink->stream.avail_in > 0) {
        sink->stream.next_out = out.data();
        sink->stream.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&sink->stream, Z_NO_FLUSH);
        const std::size_t produced = out.size() - sink->stream.avail_out;
        if (sink->keepText)
            sink->text.append(reinterpret_cast<const char*>(out.data()), produced);
        sink->inflated += produced;
        // Any bytes after the gzip end are left uninflated, yet the whole chunk is still reported
        // as taken.
        if (rc == Z_STREAM_END) {
            break;
        }
        if (rc != Z_OK) {
            sink->failed = true;
            // Returning fewer bytes than given makes libcurl abort the transfer with a write
            // error, so the fetch is not ok.
            return 0;
        }
    }
    return bytes;
}

} // namespace

CurlFetch curlFetch(const std::string& url, const std::string& caFile, Inflate inflate) {
    const bool inflateOnTheFly = inflate != Inflate::No;
    CurlFetch result;
    Sink sink;
    sink.inflating = inflateOnTheFly;
    sink.keepText = inflate == Inflate::KeepText;
    // 16 + MAX_WBITS makes zlib expect a gzip header and trailer; if setup fails the result keeps
    // ok false and seconds 0.
    if (inflateOnTheFly && inflateInit2(&sink.stream, 16 + MAX_WBITS) != Z_OK) {
        return result;
    }
    // The clock covers creating and cleaning up the easy handle as well as the transfer.
    const auto start = std::chrono::steady_clock::now();
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (inflateOnTheFly) {
        inflateEnd(&sink.stream);
    }
    // Success needs a completed transfer, HTTP 200 and no inflate error.
    result.ok = rc == CURLE_OK && status == 200 && !sink.failed;
    result.body = std::move(sink.body);
    result.inflated = sink.inflated;
    return result;
}

} // namespace pricewren::bench

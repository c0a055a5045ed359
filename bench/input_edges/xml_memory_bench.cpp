// The XML reader's peak heap while it loads a 20 MB body, against the body's size, for bodies of
// three shapes: a rating answer of many results, a rates file of many currencies and bare empty
// elements (the most elements a body of that size can hold). The baseline is one plain copy of
// the body in the same run. Every allocation of the process is counted.
//
// Prints: RESULT name=xml_peak_memory body_mb=<size> ratio=<worst peak / body over the shapes>
//                baseline_ratio=<a plain copy's peak / body>
//         info shape=<name> peak_mb=<> ratio=<> ms=<> nodes=<>
// Options: --mb N (20).

#include "support/xml/xml_document.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <string>

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void counted(void* block) {
    if (block == nullptr) {
        return;
    }
    const std::size_t now = liveBytes += malloc_usable_size(block);
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

void* allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    counted(block);
    return block;
}

void release(void* block) noexcept {
    if (block != nullptr) {
        liveBytes -= malloc_usable_size(block);
        std::free(block);
    }
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}

namespace {

using Clock = std::chrono::steady_clock;

std::string ratingAnswer(std::size_t bytes) {
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                       "<offerRatingResults>";
    for (int i = 0; body.size() < bytes; ++i) {
        body += "<offerRatingResult><offerId>Origin.OFR.50.";
        body += std::to_string(1000000 + i);
        body += "</offerId><rating currency=\"USD\"><originalTotalAmount>59.99"
                "</originalTotalAmount><finalTotalAmount>29.99</finalTotalAmount></rating>"
                "</offerRatingResult>";
    }
    return body + "</offerRatingResults>";
}

std::string ratesFile(std::size_t bytes) {
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><gesmes:Envelope><Cube>"
                       "<Cube time=\"2026-12-11\">";
    while (body.size() < bytes) {
        body += "\n\t\t\t<Cube currency=\"USD\" rate=\"1.0850\"/>";
    }
    return body + "</Cube></Cube></gesmes:Envelope>";
}

std::string bareElements(std::size_t bytes) {
    std::string body = "<r>";
    while (body.size() < bytes) {
        body += "<a/>";
    }
    return body + "</r>";
}

struct Measure {
    double ratio = 0;
    double ms = 0;
    int nodes = 0;
};

Measure measure(const std::string& body) {
    const std::size_t before = liveBytes.load();
    peakBytes = before;
    const auto start = Clock::now();
    int nodes = 0;
    {
        pricewren::XmlDocument document;
        document.loadBytes(body);
        nodes = document.nodeCount();
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return {static_cast<double>(peakBytes.load() - before) / static_cast<double>(body.size()), ms,
            nodes};
}

} // namespace

int main(int argc, char** argv) {
    std::size_t megabytes = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--mb") == 0) {
            megabytes = static_cast<std::size_t>(std::atoi(argv[i + 1]));
        }
    }
    const std::size_t bytes = megabytes * 1000 * 1000;

    double baseline = 0;
    {
        const std::string body = ratingAnswer(bytes);
        const std::size_t before = liveBytes.load();
        peakBytes = before;
        const std::string copy = body;
        baseline =
            static_cast<double>(peakBytes.load() - before) / static_cast<double>(body.size());
    }

    const struct {
        const char* name;
        std::string (*make)(std::size_t);
    } shapes[] = {{"rating_answer", ratingAnswer},
                  {"rates_file", ratesFile},
                  {"bare_elements", bareElements}};
    double worst = 0;
    for (const auto& shape : shapes) {
        const std::string body = shape.make(bytes);
        const Measure m = measure(body);
        std::printf("info shape=%s peak_mb=%.1f ratio=%.2f ms=%.0f nodes=%d\n", shape.name,
                    m.ratio * static_cast<double>(body.size()) / 1e6, m.ratio, m.ms, m.nodes);
        worst = m.ratio > worst ? m.ratio : worst;
    }
    std::printf("RESULT name=xml_peak_memory body_mb=%zu ratio=%.2f baseline_ratio=%.2f\n",
                megabytes, worst, baseline);
    return 0;
}

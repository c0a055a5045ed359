// Times the road from the downloaded gzip bytes to rows in the game list's Qt model (offscreen):
// decompress, parse, the listing's reads, the rows appended in batches, the sale-first order.
// The baseline does the same with zlib and RapidJSON into rows of strings, in the same run.
//
// Prints: RESULT name=listing ratio=<listing/baseline> seconds=<listing> peak_rss_mb=<peak>
//         bytes_per_offer=<peak resident bytes / offers in the catalog>

#include "app/startup.h"
#include "bench/listing_bench/baseline_listing.h"
#include "bench/listing_bench/memory_peak.h"
#include "catalog/catalog_listing.h"
#include "catalog/kept_catalog.h"
#include "support/globals/program_globals.h"
#include "support/module/gzip_codec.h"
#include "tools/catalog_gen/catalog_generator.h"
#include "ui/main_window.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace pricewren;

namespace {

constexpr int offerCount = 12000;
constexpr int repetitions = 3;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    setUpGlobals();

    std::size_t plainBytes = 0;
    Bytes gzip;
    std::string onSale;
    std::vector<std::string> onSaleList;
    {
        CatalogOptions options;
        options.offers = offerCount;
        GeneratedCatalog catalog = generateCatalog(options);
        plainBytes = catalog.json.size();
        gzip = globals().gzipCodec->compress(catalog.json);
        // A store sale of about 1,500 products, as a large seasonal sale has.
        int onSaleCount = 0;
        for (const auto& offer : catalog.offers) {
            if (offer.purchasable && !offer.offerPath.empty() && onSaleCount < 1500) {
                onSale += offer.offerPath + "\r\n";
                onSaleList.push_back(offer.offerPath);
                ++onSaleCount;
            }
        }
    }
    const OnSalePaths onSalePaths(onSaleList);

    double listingSeconds = 1e9;
    double peakMb = 0;
    double extraMb = 0;
    int rows = 0;
    for (int r = 0; r < repetitions; ++r) {
        auto window = std::make_unique<MainWindow>();
        const double before = bench::residentMb();
        const bool peakReset = bench::resetPeak();
        const auto start = std::chrono::steady_clock::now();
        // As the program inflates a catalog (a download or a kept one).
        LargeText text = globals().gzipCodec->decompressLarge(gzip, GzipCodec::kMaxOutputBytes,
                                                              kCatalogTextBytes);
        const std::vector<std::string> labels =
            listCatalogInto(window->gameList(), std::move(text), onSalePaths);
        orderBySale(window->gameList(), labels);
        window->gameList().setCurrentRow(0);
        listingSeconds = std::min(listingSeconds, secondsSince(start));
        if (r == 0 && peakReset) {
            peakMb = bench::peakResidentMb();
            extraMb = peakMb - before;
        }
        rows = window->gameList().rowCount();
    }

    double baselineSeconds = 1e9;
    std::size_t baselineRowCount = 0;
    for (int r = 0; r < repetitions; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const auto baseline = bench::baselineRows(gzip, onSale);
        baselineSeconds = std::min(baselineSeconds, secondsSince(start));
        baselineRowCount = baseline.size();
    }

    const double plainMb = static_cast<double>(plainBytes) / (1024.0 * 1024.0);
    std::printf("offers=%d catalog_mb=%.2f gzip_mb=%.2f rows=%d baseline_rows=%zu\n", offerCount,
                plainMb, static_cast<double>(gzip.size()) / (1024.0 * 1024.0), rows,
                baselineRowCount);
    std::printf("listing_seconds=%.4f baseline_seconds=%.4f listing_extra_rss_mb=%.1f "
                "(%.2fx the catalog)\n",
                listingSeconds, baselineSeconds, extraMb, extraMb / plainMb);
    // Per offer, so that growth of the listing's memory shows whatever the catalog's size.
    const double mb = 1024.0 * 1024.0;
    std::printf("listing_extra_bytes_per_offer=%.0f\n", extraMb * mb / offerCount);
    std::printf("RESULT name=listing ratio=%.2f seconds=%.4f peak_rss_mb=%.1f "
                "bytes_per_offer=%.0f\n",
                listingSeconds / baselineSeconds, listingSeconds, peakMb, peakMb * mb / offerCount);
    return 0;
}

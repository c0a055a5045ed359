// json_bench [offers] [repeats] [--no-walk]
// Parses a synthetic catalog and reads, for every offer, the values the catalog listing reads;
// the same work with a RapidJSON DOM is the baseline. Also times the plain linear walk on a
// smaller catalog, the cost every query would have without the index.

#include "support/json/json_document.h"
#include "tests/support/json/literal_walk.h"
#include "tools/catalog_gen/catalog_generator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <rapidjson/document.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Tally {
    std::size_t values = 0;
    std::size_t bytes = 0;
    void add(const std::string& value) {
        ++values;
        bytes += value.size();
    }
};

// Member paths relative to one offer. Dotted parts step into nested objects and [0] picks the
// first array element. Each reader appends them to a prefix such as "offers[3]." and must read
// them in this order so the counts stay comparable.
const char* const offerMembers[] = {
    "countries.isPurchasable",
    "itemName",
    "gameDistributionSubType",
    "offerType",
    "offerId",
    "countries.hasSubscriberDiscount",
    "countries.giftable",
    "offerPath",
    "i18n.displayName",
    "platforms[0].releaseDate",
};

// The listing's reads through JsonDocument: paths built per offer, values copied out.
Tally readWithDocument(const std::string& text) {
    Tally tally;
    pricewren::JsonDocument doc;
    // A failed parse aborts, so a timing never covers a partial read.
    if (!doc.parse(text)) {
        std::abort();
    }
    // The array's length gives the number of offers. Each offer's reads are then full paths from
    // the root, built afresh per offer: with i = 3, "offers[3].itemName".
    const int offers = doc.memberCount("offers");
    for (int i = 0; i < offers; ++i) {
        const std::string at = "offers[" + std::to_string(i) + "].";
        for (const char* member : offerMembers) {
            tally.add(doc.getValue(at + member));
        }
        // Locales are counted per offer and read one by one, as "offers[3].softwareLocales[0]",
        // "offers[3].softwareLocales[1]" and so on.
        const int locales = doc.memberCount(at + "softwareLocales");
        for (int j = 0; j < locales; ++j) {
            tally.add(doc.getValue(at + "softwareLocales[" + std::to_string(j) + "]"));
        }
    }
    return tally;
}

// Null when the value is not an object or lacks the name. The reads below can then pass through
// absent parts without checking each level.
const rapidjson::Value* member(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) {
        return nullptr;
    }
    const auto found = object.FindMember(name);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

// Null, numbers and other non-strings give an empty string. The read is still counted by the
// caller, so each path in offerMembers adds exactly one value.
std::string stringOf(const rapidjson::Value* value) {
    return value && value->IsString() ? std::string(value->GetString(), value->GetStringLength())
                                      : std::string();
}

Tally readWithRapidJson(const std::string& text) {
    Tally tally;
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError()) {
        std::abort();
    }
    const rapidjson::Value* offers = member(doc, "offers");
    if (!offers || !offers->IsArray()) {
        std::abort();
    }
    // For each offer, the ten reads follow offerMembers' order, then one read per locale. The
    // values total must match readWithDocument's, or main reports a mismatch.
    for (const rapidjson::Value& offer : offers->GetArray()) {
        const rapidjson::Value* countries = member(offer, "countries");
        const rapidjson::Value* i18n = member(offer, "i18n");
        const rapidjson::Value* platforms = member(offer, "platforms");
        // Only the first platform is read, and only when the array has one.
        const rapidjson::Value* first =
            platforms && platforms->IsArray() && !platforms->Empty() ? &(*platforms)[0] : nullptr;
        tally.add(stringOf(countries ? member(*countries, "isPurchasable") : nullptr));
        tally.add(stringOf(member(offer, "itemName")));
        tally.add(stringOf(member(offer, "gameDistributionSubType")));
        tally.add(stringOf(member(offer, "offerType")));
        tally.add(stringOf(member(offer, "offerId")));
        tally.add(stringOf(countries ? member(*countries, "hasSubscriberDiscount") : nullptr));
        tally.add(stringOf(countries ? member(*countries, "giftable") : nullptr));
        tally.add(stringOf(member(offer, "offerPath")));
        tally.add(stringOf(i18n ? member(*i18n, "displayName") : nullptr));
        tally.add(stringOf(first ? member(*first, "releaseDate") : nullptr));
        const rapidjson::Value* locales = member(offer, "softwareLocales");
        if (locales && locales->IsArray()) {
            for (const rapidjson::Value& locale : locales->GetArray()) {
                tally.add(stringOf(&locale));
            }
        }
    }
    return tally;
}

// The same reads through the plain walk over the node list.
Tally readWithLiteralWalk(const pricewren::JsonDocument& doc) {
    // The whole node list is copied out first. Every read after it is a scan of that flat list,
    // which is what makes this walk quadratic in the offer count.
    std::vector<pricewren::JsonNode> nodes;
    doc.allNodes(nodes);
    Tally tally;
    const int offers = pricewren::testing::literalMemberCount(nodes, "offers");
    for (int i = 0; i < offers; ++i) {
        const std::string at = "offers[" + std::to_string(i) + "].";
        for (const char* name : offerMembers) {
            tally.add(pricewren::testing::literalWalk(nodes, at + name).value);
        }
        const int locales = pricewren::testing::literalMemberCount(nodes, at + "softwareLocales");
        for (int j = 0; j < locales; ++j) {
            tally.add(pricewren::testing::literalWalk(nodes, at + "softwareLocales[" +
                                                                 std::to_string(j) + "]")
                          .value);
        }
    }
    return tally;
}

// Keeps the fastest of `repeats` runs; the tally left behind is the last run's. With zero repeats,
// the result stays 1e30 and the tally is untouched.
template <typename Work> double bestOf(int repeats, Work work, Tally& tally) {
    double best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        const auto start = Clock::now();
        // The tally is assigned from each run's return value, so the compiler cannot drop the
        // reads as unused.
        tally = work();
        best = std::min(best, secondsSince(start));
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    // Arguments are positional; atoi turns a non-number into 0.
    const int offers = argc > 1 ? std::atoi(argv[1]) : 12000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    // --no-walk is recognised only as the third argument.
    const bool walk = !(argc > 3 && std::string(argv[3]) == "--no-walk");
    pricewren::CatalogOptions options;
    options.offers = offers;
    options.chineseNames = true;
    const std::string text = pricewren::generateCatalog(options).json;
    const double megabytes = static_cast<double>(text.size()) / (1024.0 * 1024.0);

    Tally ours;
    Tally theirs;
    const double ourSeconds = bestOf(
        repeats, [&] { return readWithDocument(text); }, ours);
    const double theirSeconds = bestOf(
        repeats, [&] { return readWithRapidJson(text); }, theirs);
    // Both readers must have made the same number of reads for the timing ratio to compare like
    // with like.
    if (ours.values != theirs.values) {
        std::fprintf(stderr, "value counts differ: %zu against %zu\n", ours.values, theirs.values);
        return 1;
    }

    // A fresh parse outside the timings, used only for the node count and the node list's memory.
    pricewren::JsonDocument doc;
    doc.parse(text);
    const double nodeBytes = static_cast<double>(doc.memoryBytes());
    std::printf("catalog: %d offers, %.1f MB, %d nodes (%.1f per offer), %zu values read\n", offers,
                megabytes, doc.nodeCount(), static_cast<double>(doc.nodeCount()) / offers,
                ours.values);
    std::printf("JsonDocument %.1f ms, RapidJSON %.1f ms (parse and listing reads, best of %d)\n",
                ourSeconds * 1e3, theirSeconds * 1e3, repeats);
    std::printf("node list memory: %.1f MB = %.2f x the text\n", nodeBytes / (1024.0 * 1024.0),
                nodeBytes / static_cast<double>(text.size()));

    // The plain walk is quadratic; time it on 1,000 offers and scale by the square.
    pricewren::CatalogOptions small = options;
    // The walk's catalog keeps the full run's options (Chinese names) and only shrinks the offer
    // count.
    small.offers = 1000;
    pricewren::JsonDocument smallDoc;
    smallDoc.parse(pricewren::generateCatalog(small).json);
    Tally walked;
    const auto walkStart = Clock::now();
    // With --no-walk the timed span is empty, so the printed walk time and its estimate come out
    // near zero.
    if (walk) {
        walked = readWithLiteralWalk(smallDoc);
    }
    const double walkSeconds = secondsSince(walkStart);
    // Linear ratio of offer counts, squared in the printout. With the default 12000 offers, the
    // scale is 12, so the estimate is the 1000-offer time × 144.
    const double scale = static_cast<double>(offers) / small.offers;
    std::printf("literal walk: %.2f s for 1000 offers (%zu values); about %.0f s for %d offers\n",
                walkSeconds, walked.values, walkSeconds * scale * scale, offers);

    rusage usage{};
    // ru_maxrss is in kilobytes on Linux, hence the / 1024 below. It is the whole process's peak,
    // including catalog generation and both readers.
    getrusage(RUSAGE_SELF, &usage);
    // A ratio below 1 means JsonDocument beat RapidJSON. mb_per_s divides the text size by
    // JsonDocument's best time.
    std::printf("RESULT name=json ratio=%.2f mb_per_s=%.1f peak_rss_mb=%.1f\n",
                ourSeconds / theirSeconds, megabytes / ourSeconds,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}

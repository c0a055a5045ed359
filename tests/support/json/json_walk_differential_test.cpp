// The document answers path queries through an index; these tests hold its answers against the
// literal walk over the node list, on random, mutated and cut-off documents and on catalogs.

#include "support/json/json_document.h"
#include "tests/support/json/literal_walk.h"
#include "tools/catalog_gen/catalog_generator.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace pricewren {
namespace {

using testing::literalMemberCount;
using testing::literalWalk;
using testing::WalkAnswer;

// Small key and index vocabularies make duplicate keys and repeated chains common.
const char* const keys[] = {"a", "b", "c", "", "a.b", "x[1]"};

// Builds random JSON text. Past depth 4 only picks 0 to 4 remain, which are scalars or a missing
// value, so the recursion ends. Picks 5 and 6 both make objects, so objects come twice as often as
// arrays.
void randomValue(std::mt19937& rng, std::string& out, int depth) {
    const int pick = static_cast<int>(rng() % (depth > 4 ? 5 : 8));
    switch (pick) {
    case 0:
        out += std::to_string(static_cast<int>(rng() % 200) - 50);
        break;
    case 1:
        // One string in four holds an escaped quote, which a reader that ignores escapes would end
        // early.
        out += "\"s" + std::to_string(rng() % 10) + (rng() % 4 == 0 ? "\\\"q" : "") + "\"";
        break;
    case 2:
        out += rng() % 2 ? "true" : "null";
        break;
    case 3:
        // "1.50" is a number the number test rejects, and "x y" is a bare value with a space
        // inside.
        out += rng() % 2 ? "1.50" : "x y";
        break;
    case 4:
        out += "";
        break; // a missing value
    case 5:
    case 6: {
        out += '{';
        const int members = static_cast<int>(rng() % 4);
        for (int m = 0; m < members; ++m) {
            if (m) {
                out += ',';
            }
            out += '"';
            // The vocabulary includes an empty key and keys holding '.' or '[', which splitPath
            // cannot give back as a single part.
            out += keys[rng() % std::size(keys)];
            out += "\":";
            randomValue(rng, out, depth + 1);
        }
        out += '}';
        break;
    }
    default: {
        out += '[';
        const int elements = static_cast<int>(rng() % 4);
        for (int e = 0; e < elements; ++e) {
            if (e) {
                out += ',';
            }
            randomValue(rng, out, depth + 1);
        }
        out += ']';
        break;
    }
    }
}

// Applies up to three edits, each a deletion, an insertion of a structural or ordinary character,
// or a cut; the loop stops once the text is empty.
std::string mutate(std::mt19937& rng, std::string text) {
    const char inserts[] = {'{', '}', '[', ']', ',', ':', '"', '\\', ' ', 'a', '1'};
    const int edits = static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const std::size_t at = rng() % text.size();
        switch (rng() % 3) {
        case 0:
            text.erase(at, 1);
            break;
        case 1:
            text.insert(text.begin() + static_cast<std::ptrdiff_t>(at),
                        inserts[rng() % std::size(inserts)]);
            break;
        default:
            text.resize(at);
            break; // cut off
        }
    }
    return text;
}

// Paths from the vocabulary and from the names actually present, in several spellings.
std::vector<std::string> queriesFor(std::mt19937& rng, const std::vector<JsonNode>& nodes) {
    // "JSON" is the root's own name, so queries also test that a path never matches the root by
    // name.
    std::vector<std::string> parts = {"a", "b", "c", "", "[0]", "[1]", "[2]", "[3]", "JSON"};
    for (const JsonNode& node : nodes) {
        parts.push_back(node.name);
    }
    // Degenerate paths that split into empty parts or stray brackets.
    std::vector<std::string> queries = {"", ".", "[", "..", "a.", "[0][0]"};
    // For some nodes, the names last seen at each level above them, whether or not a shallower
    // node came in between: right for sound nesting, a trap where the depth jumped.
    std::vector<std::string> lastSeen;
    for (std::size_t k = 1; k < nodes.size(); ++k) {
        // Depth 2 gives level 1; the root is never visited because the loop starts at the second
        // node. Levels above 64 are skipped to bound path length.
        const int level = nodes[k].depth - 1;
        if (level < 1 || level > 64) {
            continue;
        }
        // New levels start as "a" until a node at that level is seen.
        lastSeen.resize(std::max(lastSeen.size(), static_cast<std::size_t>(level)), "a");
        lastSeen[static_cast<std::size_t>(level - 1)] = nodes[k].name;
        if (rng() % 3 == 0) {
            std::string path;
            for (int d = 0; d < level; ++d) {
                path += (d ? "." : "") + lastSeen[static_cast<std::size_t>(d)];
            }
            queries.push_back(path);
        }
    }
    // Forty random paths of one to four parts. An index part joins without a dot half the time, so
    // both "x[0]" and "x.[0]" spellings occur.
    for (int q = 0; q < 40; ++q) {
        const int length = 1 + static_cast<int>(rng() % 4);
        std::string path;
        for (int k = 0; k < length; ++k) {
            const std::string& part = parts[rng() % parts.size()];
            if (k > 0 && !(part.size() > 0 && part[0] == '[' && rng() % 2)) {
                path += '.';
            }
            path += part;
        }
        queries.push_back(path);
    }
    return queries;
}

// literalWalk and literalMemberCount are the reference. Both query methods must match its value,
// type and position, and memberCount must match too. The text goes into each message so a failure
// can be reproduced.
void expectSameAnswers(const JsonDocument& doc, const std::vector<JsonNode>& nodes,
                       const std::string& path, const std::string& text) {
    const WalkAnswer expected = literalWalk(nodes, path);
    WalkAnswer fast;
    fast.value = doc.getValue(path, &fast.type, &fast.position);
    ASSERT_EQ(fast, expected) << "path '" << path << "' in " << text;
    WalkAnswer exact;
    exact.value = doc.getValueExact(path, &exact.type, &exact.position);
    ASSERT_EQ(exact, expected) << "exact, path '" << path << "' in " << text;
    ASSERT_EQ(doc.memberCount(path), literalMemberCount(nodes, path)) << path << " in " << text;
}

// Each round builds a random document. One in three is wrapped twice under key "a" to make
// duplicate keys, odd rounds are mutated, and every third round is cut at a random point.
TEST(JsonWalkDifferentialTest, RandomAndMalformedDocuments) {
    std::mt19937 rng(20240611);
    int documents = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        randomValue(rng, text, 0);
        if (rng() % 3 == 0) {
            text = "{\"a\":" + text + ",\"a\":" + text + "}";
        }
        if (round % 2) {
            text = mutate(rng, text);
        }
        if (round % 3 == 0 && !text.empty()) {
            // The modulo keeps the cut strictly shorter than the text.
            text.resize(rng() % text.size()); // cut off
        }
        JsonDocument doc;
        doc.parse(text);
        std::vector<JsonNode> nodes;
        doc.allNodes(nodes);
        for (const std::string& path : queriesFor(rng, nodes)) {
            expectSameAnswers(doc, nodes, path, text);
            // ASSERT inside the helper leaves only the helper, so the test checks for a fatal
            // failure and stops rather than flooding the log.
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
        ++documents;
    }
    // Confirms that every round ran to completion.
    EXPECT_EQ(documents, 4000);
}

// Depth sequences that only cut-off input produces: a jump of two levels, and a chain whose
// middle level is missing until a node fills it in again.
TEST(JsonWalkDifferentialTest, DepthJumpsFromCutOffInput) {
    const char* const texts[] = {
        R"({"a":[{"b":1,"c":{"d":2)",
        R"({"a":[{"b":[{"c":1)",
        R"([[{"a":1},{"a":2)",
        R"({"a":[{"a":[{"a":1)",
        R"({"b":1,"a":[{"b":2,"a":{"b":3)",
        R"({"a":{"b":1},"c":[{"x":1)",
    };
    for (const char* text : texts) {
        JsonDocument doc;
        doc.parse(text);
        std::vector<JsonNode> nodes;
        doc.allNodes(nodes);
        // A fresh fixed seed per text makes each text's queries reproducible.
        std::mt19937 rng(7);
        for (const std::string& path : queriesFor(rng, nodes)) {
            expectSameAnswers(doc, nodes, path, text);
        }
        for (const char* path : {"a", "a[0]", "a[0].b", "a[0].c.d", "b", "[0]", "[0].a", "a.b",
                                 "a.b.[0]", "a.b.x", "c.[0]", "c.[0].x"}) {
            expectSameAnswers(doc, nodes, path, text);
        }
    }
}

// Many leaves first, then the same keys again with objects of many members: every later member
// joins a chain that an early, tightly packed position started, and long arrays under them.
TEST(JsonWalkDifferentialTest, CrowdedDuplicateChains) {
    // First 300 leaf keys k0 to k299, then the same keys as objects. Each key divisible by 7 gets
    // 30 members and a 28-element list; the others get 10 members and a one-element list. Trailing
    // commas before "end" keep the text valid.
    std::string text = "{";
    for (int k = 0; k < 300; ++k) {
        text += "\"k" + std::to_string(k) + "\":1,";
    }
    for (int k = 0; k < 300; ++k) {
        text += "\"k" + std::to_string(k) + "\":{";
        for (int m = 0; m < (k % 7 == 0 ? 30 : 10); ++m) {
            text += "\"m" + std::to_string(m) + "\":" + std::to_string(k * 100 + m) + ",";
        }
        text += "\"list\":[" +
                std::string(k % 7 == 0 ? "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,"
                                         "17,18,19,20,21,22,23,24,25,26,27,28"
                                       : "0") +
                "]},";
    }
    text += "\"end\":0}";
    JsonDocument doc;
    ASSERT_TRUE(doc.parse(text));
    std::vector<JsonNode> nodes;
    doc.allNodes(nodes);
    for (int k = 0; k < 300; k += 3) {
        // 13 and 29 exist only in the larger objects and lists, and 30 lies past the end of both
        // sizes, so hits and misses are both checked.
        for (const int m : {0, 9, 13, 29, 30}) {
            const std::string head = "k" + std::to_string(k);
            // The last argument only labels failures.
            expectSameAnswers(doc, nodes, head + ".m" + std::to_string(m), head);
            expectSameAnswers(doc, nodes, head + ".list[" + std::to_string(m) + "]", head);
        }
        expectSameAnswers(doc, nodes, "k" + std::to_string(k), "k");
    }
    // Worked: 294 is divisible by 7, so m29 holds 294*100+29 = 29429, and the later object k294
    // answers rather than the earlier leaf. 287 = 7*41, so list[27] is the 28th element, 28.
    EXPECT_EQ(doc.getValue("k294.m29"), "29429");
    EXPECT_EQ(doc.getValue("k287.list[27]"), "28");
}

// The paths the catalog listing reads, on a generated catalog, and what the generator says it
// wrote into each offer.
TEST(JsonWalkDifferentialTest, CatalogListingPaths) {
    // Both name languages are run, with the same offer count and seed.
    for (const bool chinese : {false, true}) {
        CatalogOptions options;
        options.offers = 120;
        options.seed = 5;
        options.chineseNames = chinese;
        const GeneratedCatalog catalog = generateCatalog(options);
        JsonDocument doc;
        ASSERT_TRUE(doc.parse(catalog.json));
        std::vector<JsonNode> nodes;
        doc.allNodes(nodes);
        ASSERT_EQ(doc.memberCount("offers"), options.offers);
        for (int i = 0; i < options.offers; ++i) {
            const std::string at = "offers[" + std::to_string(i) + "]";
            const GeneratedOffer& offer = catalog.offers[static_cast<std::size_t>(i)];
            // The paths the listing reads, plus a second platform and an unknown member that may
            // be absent, so misses are checked as well as hits.
            const std::string paths[] = {
                at + ".countries.isPurchasable",
                at + ".itemName",
                at + ".gameDistributionSubType",
                at + ".offerType",
                at + ".offerId",
                at + ".countries.hasSubscriberDiscount",
                at + ".countries.giftable",
                at + ".offerPath",
                at + ".i18n.displayName",
                at + ".platforms[0].releaseDate",
                at + ".softwareLocales",
                at + ".softwareLocales[0]",
                at + ".platforms[1].releaseDate",
                at + ".nothing",
            };
            for (const std::string& path : paths) {
                expectSameAnswers(doc, nodes, path, at);
            }
            EXPECT_EQ(doc.getValue(at + ".offerId"), offer.offerId);
            EXPECT_EQ(doc.getValue(at + ".offerPath"), offer.offerPath);
            EXPECT_EQ(doc.getValue(at + ".offerType"), offer.offerType);
            EXPECT_EQ(doc.getValue(at + ".itemName"), offer.itemName);
            EXPECT_EQ(doc.getValue(at + ".i18n.displayName"), offer.displayName);
            EXPECT_EQ(doc.getValue(at + ".gameDistributionSubType"), offer.subType);
            EXPECT_EQ(doc.getValue(at + ".platforms[0].releaseDate"), offer.releaseDate);
            // Flags are stored as "Y" strings and compared with the generator's booleans.
            EXPECT_EQ(doc.getValue(at + ".countries.isPurchasable") == "Y", offer.purchasable);
            EXPECT_EQ(doc.getValue(at + ".countries.giftable") == "Y", offer.giftable);
            EXPECT_EQ(doc.getValue(at + ".countries.hasSubscriberDiscount") == "Y", offer.discount);
            const int locales = doc.memberCount(at + ".softwareLocales");
            // ASSERT because the loop below indexes the generator's locale list by the document's
            // count.
            ASSERT_EQ(static_cast<std::size_t>(locales), offer.softwareLocales.size());
            for (int j = 0; j < locales; ++j) {
                EXPECT_EQ(doc.getValue(at + ".softwareLocales[" + std::to_string(j) + "]"),
                          offer.softwareLocales[static_cast<std::size_t>(j)]);
            }
        }
    }
}

} // namespace
} // namespace pricewren

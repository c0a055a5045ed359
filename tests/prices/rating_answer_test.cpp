/*
 * Checks how readRatingAnswer turns a rating service's XML answer into RatingResult entries, and
 * how RunPriceTable and PriceTableWriter store those entries in a table of PriceRecord rows, one
 * price slot per region. The reader tests cover malformed bodies, NUL bytes, missing or empty
 * fields, the regular price kept beside a sale, and filtering by the set of offers asked for. The
 * table tests show that a region number k from 1 to 23 writes slot k-1. They also show that an
 * unknown offer is appended, that the first row with an id is the one written, and that applying
 * regions in any order gives the table region order gives. ratingAnswerCap and isRatingAnswer are
 * checked for size bounds and for telling a rating answer from other pages.
 */
#include "prices/rating_answer.h"
#include "prices/run_price_table.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <random>

namespace pricewren {
namespace {

// Wraps an id and the inner XML of its rating element in one offerRatingResult, so each case
// spells out only the fields it is about.
std::string result(const std::string& id, const std::string& rating) {
    return "<offerRatingResult><offerId>" + id + "</offerId><rating>" + rating +
           "</rating></offerRatingResult>";
}

// Adds the XML declaration and the offerRatingResults root around the results, giving a body
// shaped like a whole answer.
std::string answer(const std::string& results) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><offerRatingResults>" + results +
           "</offerRatingResults>";
}

TEST(RatingAnswerTest, ReadsIdsAndFinalAmounts) {
    struct Case {
        std::string name;
        std::string body;
        std::vector<std::pair<std::string, std::string>> results;
    };
    // Two results come back in the order they appear, and 0.00 is kept as its own text rather than
    // dropped as empty.
    const std::string two = answer(result("A", "<finalTotalAmount>59.90</finalTotalAmount>") +
                                   result("B", "<finalTotalAmount>0.00</finalTotalAmount>"));
    // The NUL cases show the body is read only up to its first NUL byte. The second cuts the
    // answer after 60 characters, inside the first result, so even the whole valid answer after
    // the NUL is never seen and nothing comes back. A missing amount reads as "0", but an empty
    // element stays "".
    const std::vector<Case> cases = {
        {"two results in answer order", two, {{"A", "59.90"}, {"B", "0.00"}}},
        {"no finalTotalAmount gives 0",
         answer(result("A", "<originalUnitPrice>5</originalUnitPrice>")),
         {{"A", "0"}}},
        {"an empty amount stays empty", answer(result("A", "<finalTotalAmount/>")), {{"A", ""}}},
        {"the body ends at its first NUL",
         answer(result("A", "<finalTotalAmount>1</finalTotalAmount>")) + std::string(1, '\0') +
             "<garbage>",
         {{"A", "1"}}},
        {"a NUL inside cuts the rest",
         answer(result("A", "<finalTotalAmount>1")).substr(0, 60) + std::string(1, '\0') + two,
         {}},
        {"a result without offerId is left out",
         answer("<offerRatingResult><rating><finalTotalAmount>3</finalTotalAmount></rating>"
                "</offerRatingResult>" +
                result("B", "<finalTotalAmount>4</finalTotalAmount>")),
         {{"B", "4"}}},
        {"a result with an empty offerId is left out",
         answer(result("", "<finalTotalAmount>3</finalTotalAmount>") +
                result("B", "<finalTotalAmount>4</finalTotalAmount>")),
         {{"B", "4"}}},
        {"another root",
         "<error><offerRatingResults>" + result("A", "<finalTotalAmount>1</finalTotalAmount>") +
             "</offerRatingResults></error>",
         {}},
        {"no XML", "Service Unavailable", {}},
        {"empty", "", {}},
        {"no results", answer(""), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> read;
        // Only id and amount are compared here; the regular price is checked in the next test.
        for (const RatingResult& r : readRatingAnswer(c.body)) {
            read.emplace_back(r.offerId, r.amount);
        }
        EXPECT_EQ(read, c.results);
    }
}

TEST(RatingAnswerTest, KeepsARegularPriceOnlyWhenItCanSayWhatASaleTookOff) {
    struct Case {
        std::string name;
        std::string rating;
        std::string amount;
        std::string regular;
    };
    // The regular price survives only when the final amount is present and a plain decimal, and
    // the regular price is a plain positive decimal no lower than it, in either tag order. A
    // missing final amount reads as "0" yet still keeps no regular price, and 0 against 0 keeps
    // none either.
    const std::vector<Case> cases = {
        {"absent", "<finalTotalAmount>9.99</finalTotalAmount>", "9.99", ""},
        {"equal to the price",
         "<originalUnitPrice>9.99</originalUnitPrice><finalTotalAmount>9.99</finalTotalAmount>",
         "9.99", "9.99"},
        {"above the price: a sale",
         "<originalUnitPrice>39.99</originalUnitPrice><finalTotalAmount>9.99</finalTotalAmount>",
         "9.99", "39.99"},
        {"after the price in the answer",
         "<finalTotalAmount>9.99</finalTotalAmount><originalUnitPrice>39.99</originalUnitPrice>",
         "9.99", "39.99"},
        {"below the price",
         "<originalUnitPrice>5.00</originalUnitPrice><finalTotalAmount>9.99</finalTotalAmount>",
         "9.99", ""},
        {"not a number",
         "<originalUnitPrice>N/A</originalUnitPrice><finalTotalAmount>9.99</finalTotalAmount>",
         "9.99", ""},
        {"an exponent is no price",
         "<originalUnitPrice>1e3</originalUnitPrice><finalTotalAmount>9.99</finalTotalAmount>",
         "9.99", ""},
        {"zero", "<originalUnitPrice>0</originalUnitPrice><finalTotalAmount>0</finalTotalAmount>",
         "0", ""},
        {"negative",
         "<originalUnitPrice>-39.99</originalUnitPrice><finalTotalAmount>9.99</finalTotalAmount>",
         "9.99", ""},
        {"empty", "<originalUnitPrice/><finalTotalAmount>9.99</finalTotalAmount>", "9.99", ""},
        {"a free game on a regular price",
         "<originalUnitPrice>19.99</originalUnitPrice><finalTotalAmount>0.00</finalTotalAmount>",
         "0.00", "19.99"},
        {"a price that is no number keeps no regular one",
         "<originalUnitPrice>19.99</originalUnitPrice><finalTotalAmount>abc</finalTotalAmount>",
         "abc", ""},
        {"no final amount: no sale either", "<originalUnitPrice>19.99</originalUnitPrice>", "0",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case holds one result for offer A, so exactly one RatingResult must come back
        // before its fields are looked at.
        const std::vector<RatingResult> read = readRatingAnswer(answer(result("A", c.rating)));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].amount, c.amount);
        EXPECT_EQ(read[0].regular, c.regular);

        // The table keeps it in the same slot as the price, and a later answer without one
        // clears it rather than leaving a sale that ended.
        std::vector<PriceRecord> table;
        RunPriceTable run(table);
        // Region 4 is slot 3 of the row made for A, in both prices and regularPrices.
        run.apply(4, read);
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table[0].prices[3], c.amount);
        EXPECT_EQ(table[0].regularPrices[3], c.regular);
        run.apply(4,
                  readRatingAnswer(answer(result("A", "<finalTotalAmount>1</finalTotalAmount>"))));
        EXPECT_EQ(table[0].regularPrices[3], "");
    }
}

// With an asked-for set the repeated offer collapses to one result. Its amount and its regular
// price both come from the last mention, so the 40 from the first mention does not stay beside the
// 12.
TEST(RatingAnswerTest, ARepeatedOfferKeepsTheRegularPriceOfItsLastMention) {
    const std::unordered_set<std::string> asked = {"A"};
    const std::vector<RatingResult> read =
        readRatingAnswer(answer(result("A", "<originalUnitPrice>40</originalUnitPrice>"
                                            "<finalTotalAmount>10</finalTotalAmount>") +
                                result("A", "<finalTotalAmount>12</finalTotalAmount>")),
                         asked);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].amount, "12");
    EXPECT_EQ(read[0].regular, "");
}

TEST(RatingAnswerTest, TableKeepsFirstRecordAndTouchesOnlyItsSlot) {
    // Three rows with A twice: stores for A must land in row 0, and row 2 is never touched.
    std::vector<PriceRecord> table(3);
    table[0].offerId = "A";
    table[0].prices[0] = "old TW";
    table[0].prices[4] = "old JP";
    table[1].offerId = "B";
    table[2].offerId = "A"; // a later duplicate is never written
    PriceTableWriter writer(table);

    // Region 1 writes slot 0, and A's slot 4 keeps its old text.
    writer.store(1, {"A", "10"});
    writer.store(2, {"C", "20"}); // a new offer: appended with 23 empty prices
    writer.store(23, {"C", "30"});
    // Regions 0 and 24 lie outside 1..23 and change nothing, so B's row stays all empty.
    writer.store(0, {"B", "ignored"});
    writer.store(24, {"B", "ignored"});

    // Only C was new, so exactly one row was appended: 3 + 1 = 4.
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[0].prices[0], "10");
    EXPECT_EQ(table[0].prices[4], "old JP");
    EXPECT_EQ(table[2].prices[0], "");
    EXPECT_EQ(table[3].offerId, "C");
    for (std::size_t k = 0; k < 23; ++k) {
        const std::string want = k == 1 ? "20" : k == 22 ? "30" : "";
        EXPECT_EQ(table[3].prices[k], want) << k;
        EXPECT_EQ(table[1].prices[k], "") << k;
    }
    // find gives the first row with the id, or null when none has it.
    EXPECT_EQ(writer.find("A"), &table[0]);
    EXPECT_EQ(writer.find("C"), &table[3]);
    EXPECT_EQ(writer.find("D"), nullptr);
}

TEST(RatingAnswerTest, KeepsOnlyTheOffersAskedForOncePerOffer) {
    const std::unordered_set<std::string> asked = {"A", "B"};
    struct Case {
        std::string name;
        std::string body;
        std::vector<std::pair<std::string, std::string>> results;
    };
    const std::string a1 = result("A", "<finalTotalAmount>1</finalTotalAmount>");
    const std::string a2 = result("A", "<finalTotalAmount>2</finalTotalAmount>");
    const std::string b = result("B", "<finalTotalAmount>5</finalTotalAmount>");
    const std::string x = result("X", "<finalTotalAmount>9</finalTotalAmount>");
    // Offers outside the asked-for set are dropped, and a repeated offer keeps the place of its
    // first mention but the amount of its last.
    const std::vector<Case> cases = {
        {"offers not asked for are dropped", answer(x + a1 + x + b), {{"A", "1"}, {"B", "5"}}},
        {"only offers not asked for", answer(x + x), {}},
        {"a repeated offer: first place, last amount",
         answer(a1 + b + a2),
         {{"A", "2"}, {"B", "5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> read;
        for (const RatingResult& r : readRatingAnswer(c.body, asked)) {
            read.emplace_back(r.offerId, r.amount);
        }
        EXPECT_EQ(read, c.results);
        // The table ends the same as with every mention of every offer applied in turn.
        std::vector<PriceRecord> everything;
        std::vector<PriceRecord> kept;
        // The same body is stored twice: once with every result filtered by hand and stored in
        // turn, once through the reader's own filter. The rows must match, so collapsing repeats
        // in the reader changes nothing the table would show.
        PriceTableWriter all(everything);
        for (const RatingResult& r : readRatingAnswer(c.body)) {
            if (asked.contains(r.offerId)) {
                all.store(3, r);
            }
        }
        PriceTableWriter some(kept);
        for (const RatingResult& r : readRatingAnswer(c.body, asked)) {
            some.store(3, r);
        }
        ASSERT_EQ(kept.size(), everything.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].offerId, everything[i].offerId);
            EXPECT_EQ(kept[i].prices, everything[i].prices);
        }
    }
}

// For n offers asked, ratingAnswerCap(n) is at least 64 KiB even for none and grows with n. For
// 300 offers it lies between 300 × 2048 = 614400 bytes and 4 MiB.
TEST(RatingAnswerTest, TheCapGrowsWithTheOffersAskedAndStaysAFewMebibytes) {
    EXPECT_GE(ratingAnswerCap(0), std::size_t{64} * 1024);
    EXPECT_LT(ratingAnswerCap(1), ratingAnswerCap(300));
    // Room for 300 results far longer than the service's own...
    EXPECT_GE(ratingAnswerCap(300), std::size_t{300} * 2048);
    // ...and nowhere near a flood of 200,000 results (about 40 MB).
    EXPECT_LE(ratingAnswerCap(300), std::size_t{4} * 1024 * 1024);
}

// Region k's answer in a small world of offers: each region names some of them, in an order of
// its own, some twice.
std::vector<RatingResult> regionAnswer(int k) {
    std::vector<RatingResult> results;
    for (int n = 0; n < 12; ++n) {
        // Region k names offer (n(k+3)+k) mod 15, which gives each region its own order with
        // repeats; for k=1, n=0 gives O1, n=1 gives O5, and n=4 gives 17 mod 15, so O2.
        const int offer = (n * (k + 3) + k) % 15;
        // Some offers are skipped per region; for k=1, n=8 gives O3, and (3+1) mod 4 is 0, so it
        // is left out.
        if ((offer + k) % 4 == 0) {
            continue; // missing in this region
        }
        // The amount "k.n" names region and position, so a wrong slot or a wrong mention shows up
        // in the comparison.
        results.push_back(
            {"O" + std::to_string(offer), std::to_string(k) + "." + std::to_string(n)});
    }
    return results;
}

TEST(RatingAnswerTest, AnyArrivalOrderEndsInTheTableOfRegionOrder) {
    // Both runs start from these rows, so they must stay in place; E's slot 5 holds text no region
    // writes.
    std::vector<PriceRecord> earlier(2);
    earlier[0].offerId = "O7";
    earlier[0].prices[0] = "old";
    earlier[1].offerId = "E";
    earlier[1].prices[5] = "kept";

    // Region order, as one region after the other would fill it.
    std::vector<PriceRecord> serial = earlier;
    // The reference table: regions 1 to 23 stored one after the other with a plain writer.
    PriceTableWriter writer(serial);
    for (int k = 1; k <= 23; ++k) {
        for (const RatingResult& r : regionAnswer(k)) {
            writer.store(k, r);
        }
    }

    std::vector<int> reversed(23);
    // reversed holds 23 down to 1. It is the first order tried, followed by six shuffles of it.
    std::iota(reversed.rbegin(), reversed.rend(), 1);
    std::vector<std::vector<int>> orders = {reversed};
    // A fixed seed keeps the shuffled orders the same on every run, so a failure can be repeated.
    std::mt19937 shuffle(20);
    for (int i = 0; i < 6; ++i) {
        std::vector<int> order = reversed;
        std::shuffle(order.begin(), order.end(), shuffle);
        orders.push_back(order);
    }
    for (const std::vector<int>& order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        std::vector<PriceRecord> table = earlier;
        RunPriceTable run(table);
        std::size_t made = 0;
        for (int k : order) {
            // The sizes apply returns are summed, and the total must equal the rows appended
            // beyond the earlier ones.
            made += run.apply(k, regionAnswer(k)).size();
        }
        ASSERT_EQ(table.size(), serial.size());
        EXPECT_EQ(made, serial.size() - earlier.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(table[i].offerId, serial[i].offerId) << i;
            EXPECT_EQ(table[i].prices, serial[i].prices) << i;
            // run.find must point at the row that holds each id, whatever order built the table.
            EXPECT_EQ(run.find(table[i].offerId), &table[i]);
        }
    }
}

// A page with status 200 is a rating answer only when the rating service's element is its root.
TEST(RatingAnswerTest, TellsARatingAnswerFromAnyOtherPage) {
    struct Case {
        const char* body;
        bool rating;
    };
    // An XML declaration or a comment may come before the root, but the root's name must match
    // exactly. A longer name, the element nested under html or error, bare text and an empty body
    // are all rejected.
    const Case cases[] = {
        {"<offerRatingResults></offerRatingResults>", true},
        {"<?xml version=\"1.0\"?>\n<offerRatingResults><offerRatingResult/></offerRatingResults>",
         true},
        {"<!-- served --><offerRatingResults/>", true},
        {"<!DOCTYPE html><html><body>维护中</body></html>", false},
        {"<html><body><offerRatingResults/></body></html>", false},
        {"<error><offerRatingResults/></error>", false},
        {"<offerRatingResultsX/>", false},
        {"", false},
        {"offerRatingResults", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(isRatingAnswer(c.body), c.rating);
    }
}

} // namespace
} // namespace pricewren

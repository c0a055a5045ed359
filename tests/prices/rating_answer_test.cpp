#include "prices/rating_answer.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

std::string result(const std::string& id, const std::string& rating) {
    return "<offerRatingResult><offerId>" + id + "</offerId><rating>" + rating +
           "</rating></offerRatingResult>";
}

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
    const std::string two = answer(result("A", "<finalTotalAmount>59.90</finalTotalAmount>") +
                                   result("B", "<finalTotalAmount>0.00</finalTotalAmount>"));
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
        for (const RatingResult& r : readRatingAnswer(c.body)) {
            read.emplace_back(r.offerId, r.amount);
        }
        EXPECT_EQ(read, c.results);
    }
}

TEST(RatingAnswerTest, TableKeepsFirstRecordAndTouchesOnlyItsSlot) {
    std::vector<PriceRecord> table(3);
    table[0].offerId = "A";
    table[0].prices[0] = "old TW";
    table[0].prices[4] = "old JP";
    table[1].offerId = "B";
    table[2].offerId = "A"; // a later duplicate is never written
    PriceTableWriter writer(table);

    writer.store(1, {"A", "10"});
    writer.store(2, {"C", "20"}); // a new offer: appended with 23 empty prices
    writer.store(23, {"C", "30"});
    writer.store(0, {"B", "ignored"});
    writer.store(24, {"B", "ignored"});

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
    EXPECT_EQ(writer.find("A"), &table[0]);
    EXPECT_EQ(writer.find("C"), &table[3]);
    EXPECT_EQ(writer.find("D"), nullptr);
}

} // namespace
} // namespace pricewren

#include "prices/sale.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pricewren {
namespace {

TEST(SaleTest, DiscountInWholePercentOnlyWhenTheRegularPriceIsAbove) {
    struct Case {
        std::string price;
        std::string regular;
        std::optional<int> percent;
    };
    const std::vector<Case> cases = {
        {"9.99", "39.99", 75},  // 75.02 %
        {"29.99", "59.99", 50}, // 50.008 %
        {"0.00", "19.99", 100}, // given away for a while
        {"19.99", "19.99", {}}, // the regular price: no sale
        {"20.00", "19.99", {}}, // above the regular price: no sale either
        {"199.60", "200", {}},  // 0.2 %: nothing worth a mark
        {"199.00", "200", 1},   // 0.5 % rounds up
        {"9.99", "", {}},       // no regular price
        {"", "39.99", {}},      // no price
        {"9.99", "abc", {}},    // not a price
        {"9.99", "1e3", {}},    // an exponent is not a price either
        {"1000000", "100000000", 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price + " of " + c.regular);
        EXPECT_EQ(discountPercent(c.price, c.regular), c.percent);
    }
}

} // namespace
} // namespace pricewren
